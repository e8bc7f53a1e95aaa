#include "core/results/crawl_depth.h"

#include <gtest/gtest.h>

#include "result_fixture.h"

using namespace crawlspect;
using testsupport::ResultFixture;

namespace {

// The links as a crawl stores them, page after page in list order.
TEST(CrawlDepth, FirstPageInListOrderThatLinksDecides) {
  ResultFixture f;
  f.link("", "http://s/", "")
      .link("http://s/", "http://s/a", "a")
      .link("http://s/", "http://s/b", "b")
      .link("http://s/", "http://x.example/", "out", "External")
      .link("http://s/a", "http://s/", "home")  // a link back does not move the start
      .link("http://s/a", "http://s/c", "c")
      .link("http://s/b", "http://s/c", "c again")  // already at depth 2
      .link("http://s/b", "http://s/d", "d")
      .link("http://s/c", "http://s/e", "e")
      .link("http://s/d", "http://s/b", "b again");
  const CrawlDepths depths = crawlDepths(f.db);
  const std::pair<const char*, int> cases[] = {
      {"http://s/", 0},  {"http://s/a", 1}, {"http://s/b", 1}, {"http://x.example/", 1},
      {"http://s/c", 2}, {"http://s/d", 2}, {"http://s/e", 3}, {"http://s/nowhere", -1},
  };
  for (const auto& [url, depth] : cases) EXPECT_EQ(depths.depthOf(url), depth) << url;
  EXPECT_EQ(depths.size(), 7u);
}

TEST(CrawlDepth, WithoutTheStartRowTheFirstSourceIsTheStartAndUnreachedSourcesAreSkipped) {
  ResultFixture f;
  EXPECT_TRUE(crawlDepths(f.db).empty());
  f.link("http://s/", "http://s/a", "a")
      .link("http://s/orphan", "http://s/z", "z")
      .link("http://s/a", "http://s/b", "b");
  const CrawlDepths depths = crawlDepths(f.db);
  EXPECT_EQ(depths.depthOf("http://s/"), 0);
  EXPECT_EQ(depths.depthOf("http://s/b"), 2);
  EXPECT_EQ(depths.depthOf("http://s/z"), -1);
}

}  // namespace
