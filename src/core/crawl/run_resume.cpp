#include "core/crawl/run_resume.h"

#include <unordered_set>

#include "core/crawl/internal_url_list.h"
#include "core/store/database.h"
#include "core/store/statements.h"

namespace crawlspect {

ResumePoint readResumePoint(Database& db, const InternalUrlList& list, const std::string& startUrl) {
  ResumePoint point;
  db.forEachRow(sql::kSelectStartLink, [&](const RowView& row) { point.startLink = row.text(0); });
  std::unordered_set<std::string> done;
  db.forEachRow(sql::kSelectSignalUrls, [&](const RowView& row) { done.emplace(row.text(0)); });
  // Pages are stored strictly in list order: the done ones are the first.
  while (point.pagesDone < list.size() && done.count(list.url(point.pagesDone)) != 0) ++point.pagesDone;
  db.forEachRow(sql::kSelectRobotsFiles, [&](const RowView& row) { point.robotsFiles.emplace_back(row.text(0)); });
  db.forEachRow(sql::kSelectRobotsBlocked, [&](const RowView& row) { point.blocked.emplace_back(row.text(0)); });
  db.forEachRow(sql::kSelectFirstResponse, [&](const RowView& row) {
    if (row.text(0) == startUrl && row.text(1) != "0") point.probeRecorded = startUrl;
  });
  return point;
}

void dropEndChecks(Database& db) {
  db.execute(sql::kDeleteSitemaps);
  db.execute(sql::kDeleteSitemapUrls);
  db.execute(sql::kDeleteExternalRedirects);
  db.execute(sql::kDeleteExternalResponses);
}

}  // namespace crawlspect
