// The "All URLs" table on a project of 100,000 pages and 2,000,000 links:
// the time to read the project into the table and show the first window of
// rows, to sort by each column, to filter, and to reach the last rows.
// Give it the project refresh_bench leaves behind (refresh_bench PATH); one
// fetch and one indexability row per page are added to it on the first run.
// Then the rows are built and stored in the project, as a crawl does at its
// end (and as the table does on each refresh while the crawl runs), the
// project is left as a saved one is (LINKS indexes, rollback mode), and the
// open reads the stored rows. window_refresh_gui_bench then opens the same
// project in the window.
//   build-rel/bench/refresh_bench /tmp/big.db && build-rel/bench/url_table_bench /tmp/big.db
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "core/results/url_table.h"
#include "core/store/database.h"

using namespace crawlspect;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A fetch and a verdict for every page, as a crawl would have left them.
void addFetches(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_stmt* count = nullptr;
  sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM RESPONSES", -1, &count, nullptr);
  const bool empty = sqlite3_step(count) == SQLITE_ROW && sqlite3_column_int(count, 0) == 0;
  sqlite3_finalize(count);
  if (empty) {
    const auto start = Clock::now();
    char* error = nullptr;
    sqlite3_exec(db,
                 "BEGIN;"
                 "INSERT INTO RESPONSES (URL,STATUS,FINAL_STATUS,FINAL_URL,HOPS,CONTENT_TYPE,BYTES,TTFB_MS,TIME_MS,"
                 "ERROR,EXTERNAL,RETRIES) SELECT URL, CASE WHEN rowid % 97 = 0 THEN 404 WHEN rowid % 89 = 0 THEN 301 "
                 "ELSE 200 END, 200, URL, 0, 'text/html; charset=utf-8', 10000 + rowid % 5000, rowid % 300, "
                 "(rowid * 7) % 3000, '', 0, 0 FROM PAGES WHERE TITLE IS NOT NULL;"
                 "INSERT INTO PAGE_SIGNALS (URL,CANONICAL,META_ROBOTS,X_ROBOTS_TAG,ROBOTS_TXT,WORD_COUNT,IMAGES,"
                 "IMAGES_NO_ALT,INDEXABLE,REASON) SELECT URL, URL, '', '', '', rowid % 2000, 3, rowid % 3, "
                 "rowid % 11 <> 0, CASE WHEN rowid % 11 = 0 THEN 'noindex' ELSE '' END FROM PAGES "
                 "WHERE TITLE IS NOT NULL;"
                 "COMMIT;",
                 nullptr, nullptr, &error);
    if (error) std::fprintf(stderr, "%s\n", error);
    sqlite3_free(error);
    std::printf("fetches and verdicts added in %.0f ms\n", msSince(start));
  }
  sqlite3_close(db);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PROJECT.db (made by refresh_bench PATH)\n", argv[0]);
    return 2;
  }
  addFetches(argv[1]);
  {
    Database writer;
    writer.connect(argv[1]);
    const auto start = Clock::now();
    storeUrlTableRows(writer, true);
    std::printf("rows built and stored (the end of a crawl; a refresh during one builds the same): %.0f ms\n",
                msSince(start));
    writer.ensureLinkIndexes();
  }
  // A saved project is one file in rollback mode, as the window opens it.
  {
    sqlite3* saved = nullptr;
    sqlite3_open(argv[1], &saved);
    sqlite3_exec(saved, "PRAGMA journal_mode=DELETE;", nullptr, nullptr, nullptr);
    sqlite3_close(saved);
  }
  Database db;
  db.connect(argv[1], true);  // as the window's URL table connects
  UrlTable table(db);

  auto start = Clock::now();
  table.rebuild();
  Table rows = table.rows(0, 200);
  std::printf("open: %zu rows, first %zu shown in %.0f ms (target <= 1000 ms)\n", table.totalCount(), rows.size(),
              msSince(start));
  start = Clock::now();
  table.rebuild();
  std::printf("open again: %.0f ms\n", msSince(start));
  // As the window does once the first rows are shown.
  start = Clock::now();
  table.prepareSearch();
  std::printf("text for a filter in any column made: %.0f ms\n", msSince(start));

  double worstSort = 0;
  UrlQuery query;
  for (std::size_t c = 0; c < kUrlColumnCount; ++c) {
    for (const bool descending : {false, true}) {
      query.sortColumn = static_cast<UrlColumn>(c);
      query.descending = descending;
      start = Clock::now();
      table.apply(query);
      rows = table.rows(0, 200);
      const double ms = msSince(start);
      worstSort = std::max(worstSort, ms);
      std::printf("sort by %-18s %s: %6.1f ms\n", urlTableHeaders()[c].c_str(), descending ? "desc" : "asc ", ms);
    }
  }
  std::printf("slowest sort: %.1f ms (target <= 500 ms)\n", worstSort);

  query = UrlQuery();
  double worstFilter = 0;
  const struct {
    const char* what;
    std::string text;
    std::optional<UrlColumn> column;
    UrlClass shown;
  } filters[] = {
      {"text in any column", "page-4711", std::nullopt, UrlClass::All},
      {"text in any column, none", "no such text", std::nullopt, UrlClass::All},
      {"text in Title", "shared", UrlColumn::Title, UrlClass::All},
      {"class 4xx", "", std::nullopt, UrlClass::ClientError},
      {"class Non-indexable", "", std::nullopt, UrlClass::NonIndexable},
      {"class HTML + text", "section-7", std::nullopt, UrlClass::Html},
  };
  for (const auto& f : filters) {
    query.text = f.text;
    query.textColumn = f.column;
    query.shown = f.shown;
    start = Clock::now();
    const std::size_t count = table.apply(query);
    rows = table.rows(0, 200);
    const double ms = msSince(start);
    worstFilter = std::max(worstFilter, ms);
    std::printf("filter %-26s %7zu rows: %6.1f ms\n", f.what, count, ms);
  }
  std::printf("slowest filter: %.1f ms (target <= 300 ms)\n", worstFilter);

  query = UrlQuery();
  query.sortColumn = UrlColumn::Title;
  const std::size_t count = table.apply(query);
  start = Clock::now();
  rows = table.rows(count - 200, 200);
  std::printf("last window of %zu rows (sorted by title): %.2f ms\n", rows.size(), msSince(start));
  start = Clock::now();
  rows = table.rows(count / 2, 200);
  std::printf("a window in the middle: %.2f ms\n", msSince(start));
  start = Clock::now();
  const UrlDetails details = table.details(std::string(rows.cell(0, 0)));
  std::printf("details of a row (%zu in, %zu out): %.1f ms\n", details.inlinks.size(), details.outlinks.size(),
              msSince(start));
  return 0;
}
