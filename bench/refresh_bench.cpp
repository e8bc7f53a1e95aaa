// One whole refresh (six grouped statements, summary, audit) on a project of
// 100,000 pages and 2,000,000 links. Prints the build time, the time of each
// part and of whole refreshes. With a file name the project is kept there and
// reused by the next run, which spares the build while tuning.
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>

#include "core/crawl/internal_url_list.h"
#include "core/platform/loop_desktop.h"
#include "core/platform/regional.h"
#include "core/results/chart_data.h"
#include "core/results/crawl_depth.h"
#include "core/results/issues_overview.h"
#include "core/results/result_lists.h"
#include "core/store/database.h"

using namespace crawlspect;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kPages = 100000;
constexpr int kLinks = 2000000;
constexpr int kExternalTargets = 5000;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// CPU time of this thread: on a machine shared with other work it shows the
// refresh's own cost, which the wall-clock figure mixes with waiting.
double cpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

void check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::exit(1);
  }
}

std::string pageUrl(int i) {
  // Every 50th URL is long enough for the audit's long-URL line.
  std::string url = "https://www.example.test/section-" + std::to_string(i % 200) + "/page-" + std::to_string(i);
  if (i % 50 == 0) url += "/" + std::string(60, 'x');
  return url;
}

void insertText(sqlite3_stmt* stmt, int column, const std::string& text) {
  sqlite3_bind_text(stmt, column, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void buildProject(const std::string& path) {
  sqlite3* db = nullptr;
  check(sqlite3_open(path.c_str(), &db), db);
  check(sqlite3_exec(db, kProjectSchema, nullptr, nullptr, nullptr), db);
  check(sqlite3_exec(db, "PRAGMA journal_mode=WAL; BEGIN;", nullptr, nullptr, nullptr), db);
  sqlite3_stmt *page, *tag, *link;
  check(sqlite3_prepare_v2(db, "insert into PAGES (URL,TITLE,DESCRIPTION) values (?,?,?);", -1, &page, nullptr), db);
  check(sqlite3_prepare_v2(db, "insert into TAGS (URL,TAG,VALUE) values (?,?,?);", -1, &tag, nullptr), db);
  check(
      sqlite3_prepare_v2(db, "insert into LINKS (URL,LINK,FOLLOW,TYPE,ANCHOR) values (?,?,?,?,?);", -1, &link, nullptr),
      db);
  std::mt19937 random(42);
  for (int i = 0; i < kPages; ++i) {
    const std::string url = pageUrl(i);
    insertText(page, 1, url);
    if (i % 20 == 19) {  // queued, not read yet
      sqlite3_bind_null(page, 2);
      sqlite3_bind_null(page, 3);
    } else {
      // Every 10th title is shared, every 7th too long; every 13th description too long.
      std::string title =
          i % 10 == 0 ? "Shared title " + std::to_string(i % 1000) : "Title of page " + std::to_string(i);
      if (i % 7 == 0) title += std::string(60, 't');
      std::string description = "Description of page " + std::to_string(i / 2);
      if (i % 13 == 0) description += std::string(160, 'd');
      insertText(page, 2, title);
      insertText(page, 3, description);
      insertText(tag, 1, url);
      insertText(tag, 2, "H1");
      insertText(tag, 3, i % 4 == 0 ? "Welcome" : "Heading " + std::to_string(i));
      check(sqlite3_step(tag), db);
      sqlite3_reset(tag);
      for (int h = 0; h < 3; ++h) {
        insertText(tag, 2, "H2");
        insertText(tag, 3, "Sub " + std::to_string((i * 3 + h) % 20000));
        check(sqlite3_step(tag), db);
        sqlite3_reset(tag);
      }
    }
    check(sqlite3_step(page), db);
    sqlite3_reset(page);
  }
  std::uniform_int_distribution<int> anyPage(0, kPages - 1);
  std::uniform_int_distribution<int> anyExternal(0, kExternalTargets - 1);
  for (int i = 0; i < kLinks; ++i) {
    const int source = i / (kLinks / kPages);
    const bool external = i % 10 == 0;
    const int target = external ? anyExternal(random) : anyPage(random);
    insertText(link, 1, pageUrl(source));
    insertText(link, 2, external ? "https://other" + std::to_string(target) + ".test/" : pageUrl(target));
    insertText(link, 3, i % 17 == 0 ? "NoFollow" : "Follow");
    insertText(link, 4, external ? "External" : "Internal");
    insertText(link, 5, i % 5 == 0 ? "Read more" : "Page " + std::to_string(target));
    check(sqlite3_step(link), db);
    sqlite3_reset(link);
  }
  sqlite3_finalize(page);
  sqlite3_finalize(tag);
  sqlite3_finalize(link);
  check(sqlite3_exec(db, "COMMIT; PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr), db);
  sqlite3_close(db);
}

}  // namespace

int main(int argc, char** argv) {
  const bool keep = argc > 1;
  const auto dir = std::filesystem::temp_directory_path() / ("crawlspect-bench-" + std::to_string(::getpid()));
  if (!keep) std::filesystem::create_directories(dir);
  const std::string path = keep ? argv[1] : (dir / "project.db").string();

  auto start = Clock::now();
  if (!keep || !std::filesystem::exists(path)) {
    buildProject(path);
    std::printf("build: %d pages, %d links in %.0f ms\n", kPages, kLinks, msSince(start));
  }

  InternalUrlList urls;
  const RegionalSettings regional = RegionalSettings::withDecimal('.');
  for (int i = 0; i < kPages; ++i) {
    urls.appendIfNew(pageUrl(i));
    if (i % 20 != 19) urls.setLoadTime(static_cast<std::size_t>(i), formatLoadTime((i % 31) / 10.0, regional));
  }

  Database db;
  db.connect(path, true);  // as the window's refresh connects
  LoopDesktop desktop;

  // Warm the map first, then each list: the statement alone, then with its rows taken in.
  refreshResults(db, urls, regional, desktop);
  for (ResultListId id : kAllResultLists) {
    double cpu0 = cpuMs();
    std::size_t rows = 0;
    forEachResultListRow(db, id, [&](const RowView&) { ++rows; });
    const double statement = cpuMs() - cpu0;
    cpu0 = cpuMs();
    const Table list = loadResultList(db, id, desktop);
    std::printf("%-20s %7zu rows: statement %6.1f ms CPU, list %6.1f ms CPU\n", resultListCaption(id), list.size(),
                statement, cpuMs() - cpu0);
  }
  double best = 1e9, bestCpu = 1e9;
  for (int run = 1; run <= 5; ++run) {
    start = Clock::now();
    const double cpu0 = cpuMs();
    const RefreshResult result = refreshResults(db, urls, regional, desktop);
    const double ms = msSince(start), cpu = cpuMs() - cpu0;
    best = std::min(best, ms);
    bestCpu = std::min(bestCpu, cpu);
    std::printf("whole refresh %d: %.1f ms wall, %.1f ms CPU (%zu audit lines)\n", run, ms, cpu,
                result.audit.lineCount());
  }
  start = Clock::now();
  const RefreshResult result = refreshResults(db, urls, regional, desktop);
  const auto audit0 = Clock::now();
  const AuditReport audit =
      buildAuditReport(result.internalUrls, result.list(ResultListId::Titles), result.list(ResultListId::Descriptions),
                       result.list(ResultListId::H1Tags), db, regional, desktop);
  std::printf("audit alone: %.1f ms\n", msSince(audit0));
  std::printf("best whole refresh: %.1f ms wall, %.1f ms CPU (target < 500 ms)\n", best, bestCpu);
  // What the window's refresh adds for the Issues and Charts tabs.
  const auto issues0 = Clock::now();
  const std::vector<IssueRow> issues = issuesOverview(result.audit);
  std::printf("issues overview: %.1f ms (%zu rules)\n", msSince(issues0), issues.size());
  const auto depths0 = Clock::now();
  const CrawlDepths depths = crawlDepths(db);
  std::printf("crawl depths: %.1f ms (%zu URLs)\n", msSince(depths0), depths.size());
  const auto charts0 = Clock::now();
  loadChartData(db, result.responses, desktop);
  std::printf("chart data: %.1f ms\n", msSince(charts0));
  if (!desktop.messages().empty()) std::printf("statement failures: %zu\n", desktop.messages().size());

  db.disconnect();
  if (!keep) std::filesystem::remove_all(dir);
  return 0;
}
