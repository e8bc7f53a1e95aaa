#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <map>

#include "core/store/database.h"
#include "process.h"
#include "temp_dir.h"
#include "test_server.h"

using testsupport::cliPath;
using testsupport::readFile;
using testsupport::runProcess;

namespace {

namespace fs = std::filesystem;

// A site served in two versions, and a crawl of each saved as a project: the
// title of /a changed and it is now noindex, /b no longer linked, /c now 404, /d added.
class CrawlDiff : public ::testing::Test {
 protected:
  CrawlDiff() {
    ::setenv("LC_ALL", "C", 1);  // "," between CSV fields
    m_site.raw().Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
      const auto& pages = m_versions[m_version.load()];
      const auto found = pages.find(req.path);
      res.status = found == pages.end() ? 404 : 200;
      res.set_content(found == pages.end() ? "error page" : found->second, "text/html");
    });
    m_site.start();
    for (int version = 0; version < 2; ++version) {
      m_version = version;
      const auto crawl = runProcess({cliPath(), "crawl", m_site.url("/"), "--project", project(version)});
      EXPECT_EQ(crawl.exitCode, 0) << crawl.err;
    }
  }
  std::string url(const std::string& path) const { return m_site.url(path); }
  std::string project(int version) const { return dir.file(version == 0 ? "old.db" : "new.db"); }
  // A copy of a version's project, changed by SQL.
  std::string changedCopy(int version, const std::string& name, const std::string& script) {
    const std::string copy = dir.file(name);
    fs::copy_file(project(version), copy);
    crawlspect::Database db;
    db.connect(copy);
    db.executeScript(script);
    db.disconnect();
    return copy;
  }

  testsupport::TempDir dir;

 private:
  const std::map<std::string, std::string> m_versions[2] = {
      {{"/", "<title>Home</title><a href=\"/a\">A</a> <a href=\"/b\">B</a> <a href=\"/c\">C</a>"},
       {"/a", "<title>A</title><h1>A</h1>"},
       {"/b", "<title>B</title>"},
       {"/c", "<title>C</title>"}},
      {{"/", "<title>Home</title><a href=\"/a\">A</a> <a href=\"/c\">C</a> <a href=\"/d\">D</a>"},
       {"/a", "<title>A, renamed</title><meta name=robots content=noindex><h1>A</h1>"},
       {"/b", "<title>B</title>"},
       {"/d", "<title>D</title>"}}};
  std::atomic<int> m_version{0};
  testsupport::TestServer m_site;
};

std::string summary(int added, int removed, int status, int title, int indexability = 0, int canonical = 0) {
  return "Added\t" + std::to_string(added) + "\nRemoved\t" + std::to_string(removed) + "\nStatus changed\t" +
         std::to_string(status) + "\nTitle changed\t" + std::to_string(title) +
         "\nDescription changed\t0\nH1 changed\t0\nIndexability changed\t" + std::to_string(indexability) +
         "\nCanonical changed\t" + std::to_string(canonical) + "\n";
}

std::map<std::string, std::string> filesIn(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file()) files[entry.path().filename().string()] = readFile(entry.path().string());
  return files;
}

TEST_F(CrawlDiff, ChangesInTheNewCrawlsOrderThenTheRemovedUrls) {
  const auto before = filesIn(dir.path());
  const auto diff = runProcess({cliPath(), "diff", project(0), project(1)});
  EXPECT_EQ(diff.exitCode, 1) << diff.err;
  // The 404 page of /c has no title of its own.
  EXPECT_EQ(diff.out, "Title changed URL:" + url("/a") +
                          "\nIndexability changed (indexable -> noindex) URL:" + url("/a") +
                          "\nStatus changed (200 -> 404) URL:" + url("/c") + "\nTitle changed URL:" + url("/c") +
                          "\nIndexability changed (indexable -> non-200) URL:" + url("/c") +
                          "\nAdded URL:" + url("/d") + "\nRemoved URL:" + url("/b") + "\n\n" + summary(1, 1, 1, 2, 2));
  EXPECT_EQ(diff.err, "");

  const auto same = runProcess({cliPath(), "diff", project(1), project(1)});
  EXPECT_EQ(same.exitCode, 0) << same.err;
  EXPECT_EQ(same.out, summary(0, 0, 0, 0));
  // Both projects were only read: not a byte changed, no companion file made.
  EXPECT_EQ(filesIn(dir.path()), before);
}

// Indexability and canonical come from PAGE_SIGNALS when both projects have
// it; a page one crawl never read counts for its presence only.
TEST_F(CrawlDiff, IndexabilityAndCanonicalWhenBothProjectsHaveSignals) {
  const std::string table = "DELETE FROM PAGE_SIGNALS;";
  const auto row = [&](const std::string& path, const std::string& canonical, int indexable,
                       const std::string& reason) {
    return "INSERT INTO PAGE_SIGNALS (URL, CANONICAL, INDEXABLE, REASON) VALUES ('" + url(path) + "', '" + canonical +
           "', " + std::to_string(indexable) + ", '" + reason + "');";
  };
  const std::string older =
      changedCopy(0, "old-signals.db", table + row("/", "", 1, "") + row("/a", "", 1, "") + row("/c", "", 1, ""));
  const std::string newer =
      changedCopy(1, "new-signals.db",
                  table + row("/", url("/other"), 0, "noindex") + row("/a", "", 0, "noindex") +
                      row("/c", "", 0, "non-200") + "UPDATE PAGES SET TITLE = NULL WHERE URL = '" + url("/a") + "';");
  const std::string out = dir.file("out");
  const auto diff = runProcess({cliPath(), "diff", older, newer, "--export-dir", out});
  EXPECT_EQ(diff.exitCode, 1) << diff.err;
  EXPECT_EQ(diff.err, "");
  EXPECT_EQ(diff.out,
            "Indexability changed (indexable -> noindex) URL:" + url("/") + "\nCanonical changed URL:" + url("/") +
                "\nStatus changed (200 -> 404) URL:" + url("/c") + "\nTitle changed URL:" + url("/c") +
                "\nIndexability changed (indexable -> non-200) URL:" + url("/c") + "\nAdded URL:" + url("/d") +
                "\nRemoved URL:" + url("/b") + "\n\n" + summary(1, 1, 1, 1, 2, 1));
  EXPECT_EQ(readFile(out + "/changes.csv"),
            "\xEF\xBB\xBF"
            "Change,URL,Old,New\r\n"
            "Indexability changed," +
                url("/") + ",indexable,noindex\r\nCanonical changed," + url("/") + ",," + url("/other") +
                "\r\nStatus changed," + url("/c") + ",200,404\r\nTitle changed," + url("/c") +
                ",C,\r\nIndexability changed," + url("/c") + ",indexable,non-200\r\nAdded," + url("/d") +
                ",,\r\nRemoved," + url("/b") + ",,\r\n");

  // One project without the table (one of an older version): those two kinds are left out, and said so.
  const std::string unjudged = changedCopy(0, "old-unjudged.db", "DROP TABLE PAGE_SIGNALS;");
  const auto half = runProcess({cliPath(), "diff", unjudged, newer});
  EXPECT_EQ(half.exitCode, 1);
  EXPECT_NE(half.out.find("\nIndexability changed\t0\nCanonical changed\t0\n"), std::string::npos) << half.out;
  EXPECT_EQ(half.err, "Indexability and canonical not compared: " + unjudged + " has no PAGE_SIGNALS table\n");

  const auto unwritable = runProcess({cliPath(), "diff", older, newer, "--export-dir", "/proc/no-such-dir"});
  EXPECT_EQ(unwritable.exitCode, 2);
  EXPECT_NE(unwritable.err.find("Cannot write file \"/proc/no-such-dir/changes.csv\""), std::string::npos)
      << unwritable.err;
}

// What is not a readable project is trouble (status 2) with one line naming
// the file and why, on either side, before anything is printed.
TEST_F(CrawlDiff, FilesThatAreNoProjectsAreRefused) {
  testsupport::writeFile(dir.file("junk.db"), "not a database");
  const std::string view = changedCopy(0, "view.db", "DROP TABLE PAGES; CREATE VIEW PAGES AS SELECT * FROM TAGS;");
  const std::string badSignals =
      changedCopy(0, "signals.db", "DROP TABLE PAGE_SIGNALS; CREATE TABLE PAGE_SIGNALS (URL TEXT);");
  const struct {
    std::string file;
    std::string reason;
  } cases[] = {
      {dir.file("none.db"), "no such file"},
      {dir.file("junk.db"), "file is not a database"},
      {view, "not a project: PAGES is a view, not a table"},
      {badSignals,
       "not a project: PAGE_SIGNALS does not have the columns "
       "URL,CANONICAL,META_ROBOTS,X_ROBOTS_TAG,ROBOTS_TXT,WORD_COUNT,IMAGES,IMAGES_NO_ALT,INDEXABLE,REASON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    for (const auto& args : {std::vector<std::string>{c.file, project(1)}, {project(1), c.file}}) {
      const auto r = runProcess({cliPath(), "diff", args[0], args[1]});
      EXPECT_EQ(r.exitCode, 2);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "Cannot open project \"" + c.file + "\": " + c.reason + "\n");
    }
  }
}

}  // namespace
