// A server that answers 429 or 503 asks us to slow down: its host is paused
// for its Retry-After (or a back-off), the URL asked again up to three times,
// and a page that never got through is a throttled fetch, not a broken link.
// The timings are read from the servers' own logs of arrivals.
#include "core/crawl/throttling.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <mutex>

#include "core/results/audit.h"
#include "core/results/responses.h"
#include "crawl_harness.h"
#include "test_server.h"

using namespace crawlspect;
using namespace std::chrono_literals;
using testsupport::TestServer;

namespace {

TEST(RetryAfter, IsReadAsSecondsOrAnHttpDateWithinAMinute) {
  // Sun, 06 Nov 1994 08:49:37 GMT
  const auto now = std::chrono::system_clock::from_time_t(784111777);
  const struct {
    const char* value;
    std::optional<std::chrono::milliseconds> wait;
  } cases[] = {
      {"1", 1s},
      {" 5\t", 5s},
      {"0", 0s},
      {"120", 60s},
      {"99999999999999999999", 60s},
      {"Sun, 06 Nov 1994 08:49:47 GMT", 10s},
      {"Sunday, 06-Nov-94 08:49:47 GMT", 10s},
      {"Sun Nov  6 08:49:47 1994", 10s},
      {"Sun, 06 Nov 1994 09:49:37 GMT", 60s},
      {"Sun, 06 Nov 1994 08:00:00 GMT", 0s},
      {"", std::nullopt},
      {"soon", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseRetryAfter(c.value, now), c.wait) << '"' << c.value << '"';

  // Without a Retry-After, 1 s doubled for every answer before.
  EXPECT_EQ(throttlePause(std::nullopt, 0), 1s);
  EXPECT_EQ(throttlePause(std::nullopt, 2), 4s);
  EXPECT_EQ(throttlePause(std::chrono::milliseconds(7000), 2), 7s);
}

// When each request to a path arrived, by the server's clocks.
class ArrivalLog {
 public:
  struct Arrival {
    std::chrono::steady_clock::time_point steady;
    std::chrono::system_clock::time_point system;
  };
  // Notes the arrival; gives how many requests to the path came before it.
  int note(const std::string& path) {
    std::lock_guard lock(m_lock);
    auto& list = m_arrivals[path];
    list.push_back({std::chrono::steady_clock::now(), std::chrono::system_clock::now()});
    return static_cast<int>(list.size()) - 1;
  }
  std::vector<Arrival> of(const std::string& path) {
    std::lock_guard lock(m_lock);
    return m_arrivals[path];
  }

 private:
  std::mutex m_lock;
  std::map<std::string, std::vector<Arrival>> m_arrivals;
};

std::string httpDate(std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm parts{};
  gmtime_r(&t, &parts);
  char text[64];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
  return text;
}

class ThrottledCrawl : public ::testing::Test, public testsupport::CrawlHarness {
 protected:
  ThrottledCrawl() { settings.linkRules = LinkRules::Standard; }

  // path answers with status (and Retry-After, when not empty) its first
  // `throttled` times, then with a page.
  void throttle(TestServer& server, const std::string& path, int status, std::function<std::string()> retryAfter,
                int throttled) {
    server.raw().Get(path, [=, this](const httplib::Request& req, httplib::Response& res) {
      const int before = arrivals.note(req.path);
      desktop.postToMain([] {});  // a test's wait looks again
      if (before < throttled) {
        res.status = status;
        if (const std::string value = retryAfter(); !value.empty()) res.set_header("Retry-After", value);
        res.set_content("slow down", "text/html");
      } else {
        res.set_content("<title>Got through</title>", "text/html");
      }
    });
  }
  std::string row(const std::string& url, const std::string& columns) {
    const QueryResult result = db.query("SELECT " + columns + " FROM RESPONSES WHERE URL=?", {url});
    std::string text;
    for (std::size_t c = 0; c < result.columns.size(); ++c) text += (c ? "|" : "") + result.text(0, c);
    return text;
  }
  std::string auditText() {
    AuditReport report;
    appendResponseAudit(report, db, desktop);
    return report.plainText("\n");
  }

  ArrivalLog arrivals;
  TestServer site;
};

TEST_F(ThrottledCrawl, APageThatGetsThroughIsASuccessOneThatNeverDoesFailsThrottled) {
  const struct {
    const char* path;
    int status;
    const char* retryAfter;
    int throttled;  // answers before the page
  } answers[] = {
      {"/busy", 429, "1", 1},          {"/swamped", 429, "0", 99},  {"/strained", 503, "", 1},
      {"/external-busy", 429, "1", 1}, {"/external", 429, "0", 99},
  };
  for (const auto& a : answers)
    throttle(
        site, a.path, a.status, [value = std::string(a.retryAfter)] { return value; }, a.throttled);
  // The external links are this server under another name (its port is known once it runs).
  const auto elsewhere = [this] { return "http://localhost:" + std::to_string(site.port()); };
  site.raw().Get("/", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content("<a href=\"/busy\">b</a><a href=\"/swamped\">s</a><a href=\"/strained\">d</a><a href=\"" +
                        elsewhere() + "/external-busy\">e</a><a href=\"" + elsewhere() + "/external\">e</a>",
                    "text/html");
  });
  site.start();
  settings.checkExternalLinks = true;
  // The pauses are no part of a fetch's time limit either.
  settings.maxFetchTime = 800ms;
  ASSERT_TRUE(crawl(site.url("/")));

  // Status, final status, error class, retries.
  const std::string columns = "STATUS, FINAL_STATUS, substr(ERROR, 1, instr(ERROR || ':', ':') - 1), RETRIES";
  EXPECT_EQ(row(site.url("/busy"), columns), "200|200||1");
  EXPECT_EQ(row(site.url("/strained"), columns), "200|200||1");
  EXPECT_EQ(row(site.url("/swamped"), columns), "429|429|throttled|3");
  EXPECT_EQ(row(elsewhere() + "/external-busy", columns + ", EXTERNAL"), "200|200||1|1");
  EXPECT_EQ(row(elsewhere() + "/external", columns + ", EXTERNAL"), "429|429|throttled|3|1");
  EXPECT_EQ(arrivals.of("/swamped").size(), 4u);
  EXPECT_EQ(arrivals.of("/external").size(), 4u);
  // The page that got through was read; its pause counts for nothing of its time.
  EXPECT_EQ(db.query("SELECT TITLE FROM PAGES WHERE URL=?", {site.url("/busy")}).text(0, 0), "Got through");
  EXPECT_LT(std::stod(row(site.url("/busy"), "TIME_MS")), 1000.0);

  // The server's Retry-After, or else the first back-off step, between the two requests.
  for (const char* path : {"/busy", "/strained", "/external-busy"}) {
    const auto times = arrivals.of(path);
    ASSERT_EQ(times.size(), 2u) << path;
    EXPECT_GE(times[1].steady - times[0].steady, 1s) << path;
  }

  // Two throttled fetches: failed, neither a 4xx broken link nor in broken_links.csv.
  const ResponseCounts counts = countResponses(db, desktop);
  EXPECT_EQ(counts.failed, 2u);
  EXPECT_EQ(counts.brokenLinks, 0u);
  EXPECT_EQ(db.query("SELECT COUNT(*) FROM RESPONSES WHERE RETRIES > 0").text(0, 0), "5");
  const std::string audit = auditText();
  EXPECT_NE(audit.find("Failed (throttled) URL:" + site.url("/swamped") + "\n"), std::string::npos) << audit;
  EXPECT_EQ(audit.find("Broken link"), std::string::npos) << audit;
  EXPECT_EQ(audit.find("busy"), std::string::npos) << audit;
}

TEST_F(ThrottledCrawl, AnHttpDateIsWaitedFor) {
  std::string comeBack;
  throttle(
      site, "/dated", 503,
      [&comeBack] {
        // Two whole seconds ahead, as a date can only say whole seconds.
        const auto at = std::chrono::system_clock::now() + 2s;
        comeBack = httpDate(at);
        return comeBack;
      },
      1);
  site.page("/", "<a href=\"/dated\">d</a>");
  site.start();
  ASSERT_TRUE(crawl(site.url("/")));
  EXPECT_EQ(row(site.url("/dated"), "STATUS, RETRIES"), "200|1");
  const auto times = arrivals.of("/dated");
  ASSERT_EQ(times.size(), 2u);
  const time_t dated = curl_getdate(comeBack.c_str(), nullptr);
  EXPECT_GE(times[1].system, std::chrono::system_clock::from_time_t(dated)) << comeBack;
}

// A host that asks for a minute: the pages of another host are fetched
// meanwhile, and STOP ends the wait and the run at once.
TEST_F(ThrottledCrawl, OtherHostsGoOnAndStopEndsTheWait) {
  TestServer other;
  other.raw().Get(R"(/o\d)", [this](const httplib::Request& req, httplib::Response& res) {
    arrivals.note(req.path);
    desktop.postToMain([] {});
    res.set_content("other", "text/html");
  });
  other.start();
  throttle(
      site, "/held", 429, [] { return "60"; }, 99);
  std::string links = "<a href=\"/held\">h</a>";
  for (int i = 1; i <= 3; ++i) links += "<a href=\"" + other.url("/o" + std::to_string(i)) + "\">o</a>";
  site.page("/", links);
  site.start();
  settings.parallelRequests = 4;
  begin(site.url("/"));
  ASSERT_TRUE(desktop.runUntil([&] { return arrivals.of("/held").size() == 1 && arrivals.of("/o3").size() == 1; }));
  run.requestStop();
  // Far less than the minute asked for.
  ASSERT_TRUE(desktop.runUntil([&] { return !run.active(); }, 10s));
  desktop.pump();
  EXPECT_EQ(observer.end, RunEnd::Stopped);
  EXPECT_EQ(arrivals.of("/held").size(), 1u);
  // The run's rows end before the page it was waiting for.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM RESPONSES WHERE URL <> '" + site.url("/") + "'"), "0");
}

}  // namespace
