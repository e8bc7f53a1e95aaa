#include "core/crawl/run_record.h"

#include <gtest/gtest.h>

#include "core/store/database.h"
#include "temp_dir.h"

using namespace crawlspect;

namespace {

struct RunTable {
  RunTable() {
    db.connect(dir.file("p.db"));
    db.ensureSchema();
  }
  testsupport::TempDir dir;
  Database db;
};

// Every setting away from its default and each number different, so that
// two columns swapped cannot read back as the same settings.
CrawlSettings unusualSettings() {
  CrawlSettings s;
  s.startUrl = "https://example.com/start?x='1'";
  s.scope = CrawlScope::Subdomain;
  s.pageLimit = 123456789012;
  s.removeAnchors = false;
  s.ignoreExtensions = "css js";
  s.ignoreUrlPrefixes = {"https://example.com/private", "https://example.com/tmp"};
  s.userAgent = "Agent \"quoted\"";
  s.connectionTimeout = std::chrono::milliseconds(1111);
  s.responseTimeout = std::chrono::milliseconds(2222);
  s.maxFetchTime = std::chrono::milliseconds(3333);
  s.linkRules = LinkRules::Classic;
  s.checkExternalLinks = true;
  s.checkSitemaps = true;
  s.parallelRequests = 7;
  s.maxRequestsPerSecond = 2.5;
  s.robots = RobotsMode::Obey;
  return s;
}

TEST(RunRecord, TheRowGivesBackTheSettingsItWasWrittenFrom) {
  RunTable t;
  EXPECT_FALSE(latestRun(t.db).has_value());
  const auto noon = std::chrono::sys_days{std::chrono::year{2026} / 12 / 13} + std::chrono::hours(12);
  for (const CrawlSettings& settings : {CrawlSettings{}, unusualSettings()}) {
    recordRunStart(t.db, settings, noon);
    const auto stored = latestRun(t.db);
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(stored->settings == settings);
    EXPECT_EQ(stored->started, "2026-12-13T12:00:00Z");
    EXPECT_EQ(stored->ended, "");
    EXPECT_EQ(stored->state, RunRowState::Running);
  }
  recordRunEnd(t.db, RunEnd::Stopped, noon + std::chrono::seconds(61));
  EXPECT_EQ(latestRun(t.db)->state, RunRowState::Stopped);
  EXPECT_EQ(latestRun(t.db)->ended, "2026-12-13T12:01:01Z");
  recordRunEnd(t.db, RunEnd::Complete, noon);
  EXPECT_EQ(latestRun(t.db)->state, RunRowState::Complete);
  // Only the latest run's row is ended.
  EXPECT_EQ(t.db.query("SELECT STATE FROM RUN ORDER BY rowid").rows,
            (std::vector<std::vector<DbValue>>{{"running"}, {"complete"}}));
  EXPECT_EQ(t.db.query("SELECT PAGE_LIMIT, MAX_RATE, typeof(MAX_RATE) FROM RUN WHERE rowid = 2").rows,
            (std::vector<std::vector<DbValue>>{{"123456789012", "2.5", "real"}}));
}

// A row edited or made by another program is refused by the column that no
// run would have written, rather than read as some other setting.
TEST(RunRecord, ValuesNoRunWritesAreRefusedByColumn) {
  const struct {
    const char* column;
    const char* value;
  } cases[] = {
      {"SCOPE", "'galaxy'"}, {"PAGE_LIMIT", "'fifty'"}, {"PAGE_LIMIT", "NULL"},           {"REMOVE_ANCHORS", "2"},
      {"MAX_RATE", "-1"},    {"ROBOTS", "'Obey'"},      {"CONNECTION_TIMEOUT_MS", "1.5"}, {"STATE", "'paused'"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " = " + c.value);
    RunTable t;
    recordRunStart(t.db, CrawlSettings{}, std::chrono::system_clock::now());
    t.db.executeScript(std::string("UPDATE RUN SET ") + c.column + " = " + c.value + ";");
    try {
      latestRun(t.db);
      ADD_FAILURE() << "read as a run";
    } catch (const DbError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("the run's ") + c.column + " holds a value no run writes");
    }
  }
}

}  // namespace
