#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "core/store/database.h"
#include "crawl_tables.h"
#include "process.h"
#include "temp_dir.h"
#include "test_server.h"

using testsupport::cliPath;
using testsupport::readFile;
using testsupport::runProcess;

namespace {

namespace fs = std::filesystem;

using Rows = testsupport::TableRows;
using testsupport::crawlTables;

// Pages whose rows are committed in a working file being written, -1 while it cannot be read.
int pagesDone(const std::string& file) {
  try {
    crawlspect::Database db;
    db.connectUntrusted(file, 100);
    return std::stoi(
        db.query("SELECT COUNT(*) FROM PAGES P WHERE EXISTS (SELECT 1 FROM PAGE_SIGNALS S WHERE S.URL = P.URL)")
            .text(0, 0));
  } catch (const crawlspect::DbError&) {
    return -1;
  }
}

// A small site with what a run keeps apart from its pages (a redirect, a
// 404, robots.txt with a rule and a sitemap, hreflang, a canonical, an
// external link); requests for the paths in `stalled` are held unanswered
// until released, so that a run can be caught after a known page.
class ResumeSite : public ::testing::Test {
 protected:
  ResumeSite() {
    m_site.raw().Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::unique_lock lock(m_gateLock);
        m_gateOpen.wait_for(lock, std::chrono::seconds(60), [&] { return !m_stalled.count(req.path); });
      }
      if (req.path == "/r") {
        res.status = 301;
        res.set_header("Location", url("/a"));
        return;
      }
      const auto found = m_pages.find(req.path);
      res.status = found == m_pages.end() ? 404 : 200;
      const bool text = req.path == "/robots.txt";
      const bool xml = req.path == "/sitemap.xml";
      res.set_content(found == m_pages.end() ? "gone" : found->second,
                      text ? "text/plain" : (xml ? "application/xml" : "text/html"));
    });
    m_site.start();
    m_pages = {
        {"/robots.txt", "User-agent: *\nDisallow: /private/\nSitemap: " + url("/sitemap.xml") + "\n"},
        {"/sitemap.xml",
         "<?xml version=\"1.0\"?><urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">"
         "<url><loc>" +
             url("/") + "</loc></url><url><loc>" + url("/gone") + "</loc></url></urlset>"},
        {"/",
         "<title>Home</title><link rel=alternate hreflang=de href=/c><a href=/a>A</a> <a href=/b>B</a> "
         "<a href=/r>R</a> <a href=/missing>M</a> <a href=/private/p>P</a> <a href=http://elsewhere.invalid/>X</a>"},
        {"/a", "<title>A</title><h1>First</h1><h2>Second</h2><a href=/d>D</a> <a href=/c>C</a>"},
        {"/b", "<title>B</title><meta name=description content=Bee><link rel=canonical href=/a><a href=/>Home</a>"},
        {"/c", "<title>C</title><link rel=alternate hreflang=en href=/><a href=/a>A again</a>"},
        {"/d", "<title>D</title><meta name=robots content=noindex>"},
        {"/private/p", "<title>Private</title>"}};
  }
  ~ResumeSite() override { stall({}); }

  std::string url(const std::string& path) const { return m_site.url(path); }
  void stall(std::set<std::string> paths) {
    {
      std::lock_guard lock(m_gateLock);
      m_stalled = std::move(paths);
    }
    m_gateOpen.notify_all();
  }
  std::vector<std::string> crawlArgs(const std::string& project) const {
    return {cliPath(), "crawl", url("/"), "--project", project, "--sitemaps", "--response-timeout", "30000"};
  }

  testsupport::TempDir dir;

 private:
  std::map<std::string, std::string> m_pages;
  std::mutex m_gateLock;
  std::condition_variable m_gateOpen;
  std::set<std::string> m_stalled;
  testsupport::TestServer m_site;
};

TEST_F(ResumeSite, AKilledRunResumedEqualsTheRunNeverInterrupted) {
  const std::string whole = dir.file("whole.db");
  const auto reference = runProcess(crawlArgs(whole));
  ASSERT_EQ(reference.exitCode, 0) << reference.err;
  const std::map<std::string, Rows> expected = crawlTables(whole);
  const Rows& pages = expected.at("PAGES");
  ASSERT_EQ(pages.size(), 8u);  // the redirect's target and the 404 included
  ASSERT_EQ(expected.at("SITEMAP_URLS").size(), 2u);

  // Killed with k pages committed: after the first, in the middle, after the
  // last (in the sitemap check); every later request is held back meanwhile.
  for (const std::size_t k : {std::size_t{1}, pages.size() / 2, pages.size()}) {
    SCOPED_TRACE("killed after " + std::to_string(k) + " pages");
    const std::string project = dir.file("run" + std::to_string(k) + ".db");
    // The project of an earlier crawl, which the killed run must leave as it was.
    fs::copy_file(whole, project);
    const std::string earlier = readFile(project);
    std::set<std::string> later = {"/sitemap.xml"};
    for (std::size_t i = k; i < pages.size(); ++i) later.insert(pages[i][0].substr(url("/").size() - 1));
    stall(later);

    const int child = testsupport::startProcess(crawlArgs(project));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (pagesDone(project + ".crawl") < static_cast<int>(k) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    testsupport::killProcess(child);
    stall({});
    EXPECT_EQ(readFile(project), earlier);
    {
      // Opened as the resume opens it, its log taken in.
      crawlspect::Database db;
      db.connect(project + ".crawl");
      EXPECT_EQ(db.query("PRAGMA integrity_check").text(0, 0), "ok");
      EXPECT_EQ(db.query("SELECT STATE FROM RUN").text(0, 0), "running");
    }
    ASSERT_EQ(pagesDone(project + ".crawl"), static_cast<int>(k));

    const auto resumed = runProcess({cliPath(), "crawl", "--resume", "--project", project});
    ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
    EXPECT_FALSE(fs::exists(project + ".crawl"));
    EXPECT_EQ(crawlTables(project), expected);
  }
}

TEST_F(ResumeSite, ResumeRefusesWhatCannotBeTakenUp) {
  const std::string complete = dir.file("complete.db");
  ASSERT_EQ(runProcess(crawlArgs(complete)).exitCode, 0);
  const std::string before = readFile(complete);
  struct Case {
    std::vector<std::string> args;
    std::string problem;
  };
  const std::vector<Case> cases = {
      {{"--resume", "--project", complete}, "Nothing to resume: the run in " + complete + " is complete"},
      {{"--resume"}, "--resume needs --project FILE"},
      {{"--resume", "--project", dir.file("none.db")}, "Cannot resume: " + dir.file("none.db") + " does not exist"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {cliPath(), "crawl"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const auto result = runProcess(argv);
    EXPECT_EQ(result.exitCode, 2) << c.problem;
    EXPECT_NE(result.err.find(c.problem), std::string::npos) << result.err;
  }

  // A stopped run, taken up with a setting it may not change, then with one it may.
  {
    crawlspect::Database db;
    db.connect(complete);
    db.execute("UPDATE RUN SET STATE='stopped'");
  }
  const auto otherScope = runProcess({cliPath(), "crawl", "--resume", "--project", complete, "--scope", "subdomain"});
  EXPECT_EQ(otherScope.exitCode, 2);
  EXPECT_NE(otherScope.err.find("Cannot resume: the run in " + complete + " was crawled with another --scope"),
            std::string::npos)
      << otherScope.err;
  const auto faster = runProcess({cliPath(), "crawl", "--resume", "--project", complete, "--parallel", "4"});
  ASSERT_EQ(faster.exitCode, 0) << faster.err;
  crawlspect::Database db;
  db.connectUntrusted(complete, 1000);
  EXPECT_EQ(db.query("SELECT PARALLEL_REQUESTS, STATE FROM RUN").rows,
            (std::vector<std::vector<crawlspect::DbValue>>{{"4", "complete"}}));
  EXPECT_NE(readFile(complete), before);
}

}  // namespace
