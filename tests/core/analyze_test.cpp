#include <gtest/gtest.h>

#include <mutex>

#include "core/analysis/page_analysis.h"
#include "core/platform/text.h"
#include "process.h"
#include "test_server.h"

using namespace crawlspect;
using testsupport::TestServer;

namespace crawlspect {
void PrintTo(const ImageRow& r, std::ostream* os) {
  *os << "{" << r.image << " | " << r.alt << " | " << r.title << "}";
}
}  // namespace crawlspect

namespace {

TEST(ImageScan, FollowsTheTextScanRules) {
  struct Case {
    std::string page;
    std::vector<ImageRow> rows;
  };
  const Case cases[] = {
      {R"(<img src="a.png" alt="A" title="T">)", {{"a.png", "A", "T"}}},
      // Back to back: the character after the first ">" is dropped, and with it the second tag.
      {R"(<img src="1.png"><img src="2.png">)", {{"1.png", "", ""}}},
      {"<img src=\"1.png\">\r\n<img src=\"2.png\">", {{"1.png", "", ""}, {"2.png", "", ""}}},
      // alt in the other quote character is not taken with src.
      {R"(<img src="a.png" alt='x'>)", {{"a.png", "", ""}}},
      {R"(<img src='a.png' alt='x' title="t">)", {{"a.png", "x", ""}}},
      {R"(<img src="" alt="e">)", {{"", "e", ""}}},
      {R"(<img src=a.png alt="x">)", {}},
      {R"(<img src = "a.png">)", {}},
      {"<img\tsrc=\"a.png\"> <IMG\nsrc=\"b.png\">", {}},
      {R"(<IMG SRC="Up.PNG" ALT="Big &amp; bold">)", {{"Up.PNG", "Big &amp; bold", ""}}},
      // A ">" inside a value ends the tag there.
      {R"(<img alt="a>b" src="c.png">)", {}},
      // Both quote characters carry a src: two rows from one tag.
      {R"(<img src="d.png" src='s.png' alt='sa'>)", {{"d.png", "", ""}, {"s.png", "sa", ""}}},
      // No ">" at all: nothing, and the scan ends.
      {R"(<img src="a.png" <img src="b.png")", {}},
      {R"(<img src="ä.png" title="ü">é<img src="x.png">)", {{"ä.png", "", "ü"}, {"x.png", "", ""}}},
  };
  for (const Case& c : cases) EXPECT_EQ(listImages(c.page), c.rows) << c.page;
}

TEST(Html2Txt, QueryValueEncoding) {
  EXPECT_EQ(html2txtQueryValue("https://a.example/p q?x=1&y=@!$'()*-._~#/ä"),
            "https%3A%2F%2Fa.example%2Fp+q%3Fx%3D1%26y%3D@!$'()*-._%7E%23%2F%C3%A4");
  EXPECT_EQ(html2txtAddress("127.0.0.1:8443", "http://b/"),
            "https://127.0.0.1:8443/services/html2txt?url=http%3A%2F%2Fb%2F");
}

PageReaders cannedReaders(std::string h1, std::string description) {
  PageReaders r;
  r.title = [](const std::string& page) { return page.empty() ? "" : "Tïtle"; };
  r.metaDescription = [description](const std::string& page) { return page.empty() ? "" : description; };
  r.h1 = [h1](const std::string& page) { return page.empty() ? "" : h1; };
  r.h2 = [](const std::string&) { return ""; };
  r.h3 = [](const std::string& page) { return page.empty() ? "" : "\xF0\x9F\x98\x80\r\n"; };  // one emoji: 2 units
  return r;
}

struct AnalyzeFixture : ::testing::Test {
  void SetUp() override {
    site.page("/page", "<img src=\"i.png\" alt=\"I\">\n<p>hi</p>");
    site.start();
    text.raw().Get("/services/html2txt", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex);
      target = req.target;
      ++requests;
      res.set_content("hi\n", "text/plain");
    });
    text.start();
  }
  // The stand-in service runs on this machine, so it may be asked about the
  // test pages here; its certificate is the tests' own.
  TextVersionService textHost() const {
    return {"127.0.0.1:" + std::to_string(text.port()), testsupport::testCertificate().certPath};
  }
  int requestCount() {
    std::lock_guard lock(mutex);
    return requests;
  }
  TestServer site{false};
  TestServer text{true};
  std::mutex mutex;
  std::string target;
  int requests = 0;
  PageFetcher fetcher;
};

TEST_F(AnalyzeFixture, FillsEveryPartAndCountsInUtf16Units) {
  const std::string url = site.url("/page");
  const PageAnalysis a = analyzePage(url, fetcher, cannedReaders("Hello\r\n", "one\ntwo"), textHost());
  EXPECT_EQ(a.source, "<img src=\"i.png\" alt=\"I\">\r\n<p>hi</p>\r\n");
  EXPECT_EQ(a.description, "one\r\ntwo");
  EXPECT_EQ(a.h1, (std::vector<std::string>{"Hello"}));
  EXPECT_TRUE(a.h2.empty());
  EXPECT_EQ(a.contents, "hi\r\n");
  EXPECT_EQ(target, "/services/html2txt?url=" + html2txtQueryValue(url));
  EXPECT_EQ(a.images, (std::vector<ImageRow>{{"i.png", "I", ""}}));
  EXPECT_EQ(a.counters, (AnalysisCounters{url.size(), 5, 8, 7, 0, 4, 4}));

  // Two empty h1 elements: two empty entries, counted 2 each.
  const PageAnalysis empty = analyzePage(url, fetcher, cannedReaders("\r\n\r\n", ""), textHost());
  EXPECT_EQ(empty.h1, (std::vector<std::string>{"", ""}));
  EXPECT_EQ(empty.counters.h1, 4u);
}

TEST_F(AnalyzeFixture, AnUnreachableServiceShowsTheFetchError) {
  const std::string refused = "127.0.0.1:" + std::to_string(testsupport::refusedPort());
  fetcher.setLastFetchError("stale error of an earlier fetch");
  const PageAnalysis a = analyzePage(site.url("/page"), fetcher, cannedReaders("", ""), {refused, ""});
  EXPECT_FALSE(a.contents.empty());
  EXPECT_EQ(a.contents.find("stale"), std::string::npos);
  EXPECT_EQ(a.counters.contents, utf16Length(a.contents));
}

TEST_F(AnalyzeFixture, TheServiceHearsOnlyOfFetchedPagesWithoutCredentialsAndMustProveWhoItIs) {
  // User name, password and fragment stay here; the rest of the address goes.
  const std::string page = site.url("/page?q=1");
  const std::string withSecrets = "http://alice:s3cret@" + page.substr(7) + "#access_token=xyz";
  const PageAnalysis a = analyzePage(withSecrets, fetcher, cannedReaders("", ""), textHost());
  EXPECT_EQ(a.url, withSecrets);
  EXPECT_EQ(a.contents, "hi\r\n");
  EXPECT_EQ(target, "/services/html2txt?url=" + html2txtQueryValue(page));
  EXPECT_EQ(requestCount(), 1);

  // A page that cannot be fetched: only the URL row and the reason are filled,
  // and the service is not asked.
  const std::string gone = "http://alice:s3cret@127.0.0.1:" + std::to_string(testsupport::refusedPort()) + "/page";
  const PageAnalysis b = analyzePage(gone, fetcher, cannedReaders("H\r\n", "d"), textHost());
  EXPECT_EQ(b.source, "");
  EXPECT_EQ(b.title, "");
  EXPECT_TRUE(b.h1.empty());
  EXPECT_TRUE(b.images.empty());
  EXPECT_FALSE(fetcher.lastFetchError().empty());
  EXPECT_EQ(b.contents, noTextVersionAfterFailedFetch(fetcher.lastFetchError()));
  EXPECT_EQ(b.counters, (AnalysisCounters{gone.size(), 0, 0, 0, 0, 0, utf16Length(b.contents)}));
  EXPECT_EQ(requestCount(), 1);

  // A page here is not sent to a service out there (which is never looked up).
  const PageAnalysis c = analyzePage(page, fetcher, cannedReaders("", ""), {"html2txt.example.invalid", ""});
  EXPECT_EQ(c.contents, textVersionRequest({"html2txt.example.invalid", ""}, page).refusal);
  EXPECT_FALSE(c.contents.empty());

  // A service whose certificate nothing vouches for hears nothing.
  const PageAnalysis d = analyzePage(page, fetcher, cannedReaders("", ""), {textHost().host, ""});
  EXPECT_NE(d.contents, "hi\r\n");
  EXPECT_FALSE(d.contents.empty());
  EXPECT_EQ(requestCount(), 1);
}

TEST_F(AnalyzeFixture, AnErrorEndsTheWorkSilentlyKeepingWhatWasFilled) {
  PageReaders readers = cannedReaders("Hello\r\n", "d");
  readers.h2 = [](const std::string&) -> std::string { throw std::runtime_error("reader failed"); };
  const PageAnalysis a = analyzePage(site.url("/page"), fetcher, readers, textHost());
  EXPECT_EQ(a.title, "Tïtle");
  EXPECT_EQ(a.h1, (std::vector<std::string>{"Hello"}));
  EXPECT_EQ(a.contents, "");
  EXPECT_TRUE(a.images.empty());
  EXPECT_EQ(a.counters, AnalysisCounters{});
}

TEST_F(AnalyzeFixture, CommandLinePrintsWhatTheWindowShows) {
  const std::string url = site.url("/page");
  const auto r = testsupport::runProcess({testsupport::cliPath(), "analyze", url, "--html2txt-host", textHost().host,
                                          "--html2txt-ca-file", textHost().caFile});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "URL (" + std::to_string(url.size()) + "): " + url +
                       "\nTitle (0): \nDescription (0):\nH1 (0):\nH2 (0):\nH3 (0):\nContents (4):\n  hi\n"
                       "Image\tAlt\tTitle\ni.png\tI\t\n");
}

}  // namespace
