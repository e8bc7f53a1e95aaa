#pragma once
// What the charts show, read from the project: the status classes of the
// fetches, their response times in fixed buckets, the pages by indexability
// (or the reason they are not indexable) and by crawl depth.
#include <cstddef>
#include <string>
#include <vector>

#include "core/results/responses.h"

namespace crawlspect {

class Database;
class ProblemReporter;

struct ChartBar {
  std::string label;
  std::size_t count = 0;
  bool operator==(const ChartBar&) const = default;
};

struct ChartData {
  std::vector<ChartBar> statusClasses;  // "2xx", "3xx", "4xx", "5xx", "Failed"
  std::vector<ChartBar> responseTimes;  // kResponseTimeBuckets, in order
  std::vector<ChartBar> indexability;   // "Indexable", then each reason, largest first
  std::vector<ChartBar> depths;         // "0", "1", ... up to kDeepestDepthBar+ ("10+")
  bool empty() const;
};

// Upper bounds (milliseconds, exclusive) of the response time buckets; the
// last bucket takes everything slower.
inline constexpr long long kResponseTimeBounds[] = {250, 500, 1000, 2000, 5000};
// In seconds.
inline constexpr const char* kResponseTimeBuckets[] = {"0-0.25", "0.25-0.5", "0.5-1", "1-2", "2-5", "5+"};
// The bucket of a response time.
std::size_t responseTimeBucket(long long milliseconds);
// Depths from this one on share the last bar.
inline constexpr int kDeepestDepthBar = 10;

// The status classes as the summary counts them.
std::vector<ChartBar> statusClassBars(const ResponseCounts& counts);
// Every chart: the status classes from counts, the rest read from db. A
// failed statement is reported and leaves its chart without bars.
ChartData loadChartData(Database& db, const ResponseCounts& counts, ProblemReporter& problems);

}  // namespace crawlspect
