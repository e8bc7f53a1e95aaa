#include "core/results/crawl_depth.h"

#include "core/store/database.h"
#include "core/store/statements.h"

namespace crawlspect {

int CrawlDepths::depthOf(std::string_view url) const {
  const auto found = m_depths.find(url);
  return found == m_depths.end() ? -1 : found->second;
}

CrawlDepths crawlDepths(Database& db) {
  CrawlDepths result;
  auto& depths = result.m_depths;
  // A page's links are stored together, so the source's depth is looked up
  // once per run of rows from the same page.
  std::string source;
  int sourceDepth = -1;
  bool sourceKnown = false;
  db.forEachRow(sql::kSelectLinkPairsInOrder, [&](const RowView& row) {
    const std::string_view from = row.text(0);
    const std::string_view to = row.text(1);
    if (!sourceKnown || from != source) {
      source.assign(from);
      sourceKnown = true;
      if (from.empty()) {
        sourceDepth = -1;  // the start URL's own row
      } else {
        const auto found = depths.find(from);
        // A project without the start URL's row: its first page is the start.
        if (found == depths.end() && depths.empty())
          sourceDepth = depths.emplace(source, 0).first->second;
        else
          sourceDepth = found == depths.end() ? -2 : found->second;
      }
    }
    if (sourceDepth == -2 || to.empty()) return;  // a page nothing led to
    if (depths.find(to) == depths.end()) depths.emplace(std::string(to), sourceDepth + 1);
  });
  return result;
}

}  // namespace crawlspect
