#pragma once
// Every table a crawl writes, row by row in rowid order, without the columns
// that hold times: two crawls of the same site compare equal this way.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/store/database.h"

namespace testsupport {

using TableRows = std::vector<std::vector<std::string>>;

inline std::map<std::string, TableRows> crawlTables(crawlspect::Database& db) {
  static const std::set<std::string> kTimes = {"TTFB_MS", "TIME_MS", "STARTED", "ENDED"};
  std::map<std::string, TableRows> tables;
  for (const char* table : {"PAGES", "LINKS", "TAGS", "RESPONSES", "REDIRECTS", "ROBOTS_TXT", "ROBOTS_BLOCKED",
                            "PAGE_SIGNALS", "HREFLANG", "SITEMAPS", "SITEMAP_URLS", "RUN"}) {
    const crawlspect::QueryResult result = db.query(std::string("SELECT * FROM ") + table + " ORDER BY rowid");
    TableRows& rows = tables[table];
    for (std::size_t r = 0; r < result.rows.size(); ++r) {
      rows.emplace_back();
      for (std::size_t c = 0; c < result.columns.size(); ++c)
        if (!kTimes.count(result.columns[c]))
          rows.back().push_back(result.isNull(r, result.columns[c]) ? "NULL" : result.text(r, c));
    }
  }
  return tables;
}

inline std::map<std::string, TableRows> crawlTables(const std::string& project) {
  crawlspect::Database db;
  db.connectUntrusted(project, 1000);
  return crawlTables(db);
}

}  // namespace testsupport
