#include "core/results/chart_data.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "core/platform/problem_reporter.h"
#include "core/results/crawl_depth.h"
#include "core/results/table.h"
#include "core/store/database.h"
#include "core/store/statements.h"

namespace crawlspect {

namespace {

template <typename Read>
void readChart(std::vector<ChartBar>& bars, ProblemReporter& problems, Read read) {
  try {
    read();
  } catch (const DbError& e) {
    bars.clear();
    problems.reportProblem("", statementErrorReport(e.what()));
  }
}

}  // namespace

bool ChartData::empty() const {
  auto none = [](const std::vector<ChartBar>& bars) {
    return std::all_of(bars.begin(), bars.end(), [](const ChartBar& bar) { return bar.count == 0; });
  };
  return none(statusClasses) && none(responseTimes) && none(indexability) && none(depths);
}

std::size_t responseTimeBucket(long long milliseconds) {
  std::size_t bucket = 0;
  while (bucket < std::size(kResponseTimeBounds) && milliseconds >= kResponseTimeBounds[bucket]) ++bucket;
  return bucket;
}

std::vector<ChartBar> statusClassBars(const ResponseCounts& counts) {
  return {{"2xx", counts.success},
          {"3xx", counts.redirection},
          {"4xx", counts.clientError},
          {"5xx", counts.serverError},
          {"Failed", counts.failed}};
}

ChartData loadChartData(Database& db, const ResponseCounts& counts, ProblemReporter& problems) {
  ChartData data;
  data.statusClasses = statusClassBars(counts);

  for (const char* caption : kResponseTimeBuckets) data.responseTimes.push_back({caption, 0});
  readChart(data.responseTimes, problems, [&] {
    db.forEachRow(sql::kSelectCrawlResponseTimes, [&](const RowView& row) {
      char buffer[24];
      ++data.responseTimes[responseTimeBucket(cellNumber(row.text(0, buffer)))].count;
    });
  });

  readChart(data.indexability, problems, [&] {
    db.forEachRow(sql::kCountIndexabilityReasons, [&](const RowView& row) {
      char buffer[24];
      const std::string_view reason = row.text(0);
      data.indexability.push_back({reason.empty() ? "Indexable" : std::string(reason),
                                   static_cast<std::size_t>(cellNumber(row.text(1, buffer)))});
    });
  });

  readChart(data.depths, problems, [&] {
    const CrawlDepths depths = crawlDepths(db);
    std::vector<std::size_t> perDepth;
    db.forEachRow(sql::kSelectPageUrls, [&](const RowView& row) {
      const int depth = depths.depthOf(row.text(0));
      if (depth < 0) return;
      const auto bar = static_cast<std::size_t>(std::min(depth, kDeepestDepthBar));
      if (perDepth.size() <= bar) perDepth.resize(bar + 1, 0);
      ++perDepth[bar];
    });
    for (std::size_t depth = 0; depth < perDepth.size(); ++depth)
      data.depths.push_back(
          {std::to_string(depth) + (depth == static_cast<std::size_t>(kDeepestDepthBar) ? "+" : ""), perDepth[depth]});
  });
  return data;
}

}  // namespace crawlspect
