#include "core/results/chart_data.h"

#include <gtest/gtest.h>

#include <ostream>

#include "result_fixture.h"

using namespace crawlspect;
using testsupport::ResultFixture;
using Bars = std::vector<ChartBar>;

namespace crawlspect {
// A failed comparison shows the bars.
void PrintTo(const ChartBar& bar, std::ostream* out) { *out << bar.label << "=" << bar.count; }
}  // namespace crawlspect

namespace {

TEST(ChartData, ResponseTimeBucketsTakeTheirLowerBound) {
  const std::pair<long long, std::size_t> cases[] = {{0, 0},    {249, 0},   {250, 1},  {499, 1},  {500, 2},
                                                     {999, 2},  {1000, 3},  {1999, 3}, {2000, 4}, {4999, 4},
                                                     {5000, 5}, {90000, 5}, {-1, 0}};
  for (const auto& [ms, bucket] : cases) EXPECT_EQ(responseTimeBucket(ms), bucket) << ms;
}

TEST(ChartData, ChartsOfASmallProject) {
  ResultFixture f;
  f.db.upgradeSchema();
  // A start page, two pages under it, one two clicks down, and a page nothing links to.
  for (const char* url : {"http://s/", "http://s/a", "http://s/b", "http://s/c", "http://s/lost"}) f.queued(url);
  f.link("", "http://s/", "")
      .link("http://s/", "http://s/a", "a")
      .link("http://s/", "http://s/b", "b")
      .link("http://s/a", "http://s/c", "c")
      .link("http://s/a", "http://x.example/", "out", "External");
  struct Fetch {
    const char* url;
    const char* status;
    const char* timeMs;
    const char* error;
    const char* external;
  };
  const Fetch fetches[] = {
      {"http://s/", "200", "120", "", "0"},
      {"http://s/a", "200", "600", "", "0"},
      {"http://s/b", "404", "2500", "http: 404", "0"},
      {"http://s/c", "0", "7000", "timeout: too slow", "0"},
      {"http://s/private", "0", "0", "robots: blocked", "0"},  // never fetched: no time
      {"http://x.example/", "301", "300", "", "1"},            // external check: not the site's time
  };
  for (const Fetch& r : fetches)
    f.db.execute(sql::kInsertResponse,
                 {r.url, r.status, r.status, r.url, "0", "text/html", "10", "1", r.timeMs, r.error, r.external, "0"});
  auto signals = [&](const char* url, const char* indexable, const char* reason) {
    f.db.execute(sql::kInsertPageSignals, {url, "", "", "", "allowed", "300", "0", "0", indexable, reason});
  };
  signals("http://s/", "1", "");
  signals("http://s/a", "1", "");
  signals("http://s/b", "0", "non-200");
  signals("http://s/c", "0", "non-200");
  signals("http://s/lost", "0", "noindex");

  const ChartData charts = loadChartData(f.db, countResponses(f.db, f.desktop), f.desktop);
  EXPECT_TRUE(f.desktop.messages().empty());
  EXPECT_EQ(charts.statusClasses, (Bars{{"2xx", 2}, {"3xx", 1}, {"4xx", 1}, {"5xx", 0}, {"Failed", 1}}));
  EXPECT_EQ(charts.responseTimes,
            (Bars{{"0-0.25", 1}, {"0.25-0.5", 0}, {"0.5-1", 1}, {"1-2", 0}, {"2-5", 1}, {"5+", 1}}));
  EXPECT_EQ(charts.indexability, (Bars{{"Indexable", 2}, {"non-200", 2}, {"noindex", 1}}));
  EXPECT_EQ(charts.depths, (Bars{{"0", 1}, {"1", 2}, {"2", 1}}));
  EXPECT_FALSE(charts.empty());
}

TEST(ChartData, DeepPagesShareTheLastBar) {
  ResultFixture f;
  f.db.upgradeSchema();
  std::string previous;
  for (int depth = 0; depth <= kDeepestDepthBar + 2; ++depth) {
    const std::string url = "http://s/" + std::to_string(depth);
    f.queued(url).link(previous, url, "next");
    previous = url;
  }
  const Bars depths = loadChartData(f.db, {}, f.desktop).depths;
  ASSERT_EQ(depths.size(), static_cast<std::size_t>(kDeepestDepthBar) + 1);
  EXPECT_EQ(depths.back(), (ChartBar{"10+", 3}));
  EXPECT_EQ(depths.front(), (ChartBar{"0", 1}));
}

}  // namespace
