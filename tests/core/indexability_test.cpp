// What a page says about its own indexing, and the one answer it sums up to;
// what the XML sitemaps say.
#include "core/crawl/indexability.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/crawl/fetch_outcome.h"
#include "core/crawl/sitemaps.h"
#include "core/pagefacts/page_reader.h"
#include "core/pagefacts/page_signals.h"
#include "gzip.h"

using namespace crawlspect;

namespace {

using testsupport::gzipped;

TEST(PageTally, CountsTheWordsAReaderSeesAndTheImagesWithoutAlt) {
  const struct {
    const char* html;
    long long words, images, withoutAlt;
  } cases[] = {
      {"<p>one two  three</p>", 3, 0, 0},
      // head, script, style, template and hidden text are not seen
      {"<head><title>a b</title><style>p{}</style></head><body><script>var x = 1;</script>"
       "<p hidden>gone gone</p><template>t t</template><p>seen</p></body>",
       1, 0, 0},
      // inline elements join a word, blocks and cells part it, nbsp parts it too
      {"<p>Hel<b>lo</b></p><div>a</div><div>b</div><table><tr><td>x</td><td>y</td></tr></table>one&nbsp;two", 7, 0, 0},
      // punctuation alone is no word; other scripts are
      {"<p>a | b - c — d</p><p>Grüße Привет 東京</p>", 7, 0, 0},
      {"<img src=a.png><img src=b.png alt=\"\"><img src=c.png ALT=c><div hidden><img src=d.png></div>", 0, 4, 2},
      {"", 0, 0, 0},
  };
  for (const auto& c : cases) {
    const ReadDocument read = readDocumentAndLinks(c.html, NamedReferences::Html5);
    const PageTally& tally = read.document->tally();
    EXPECT_EQ(tally.words, c.words) << c.html;
    EXPECT_EQ(tally.images, c.images) << c.html;
    EXPECT_EQ(tally.imagesWithoutAlt, c.withoutAlt) << c.html;
    // The classic rules' own parse counts alike.
    EXPECT_EQ(readPageSignalFacts(std::string_view(c.html)).tally.words, c.words) << c.html;
  }
}

FetchOutcome okOutcome(const std::string& url) {
  FetchOutcome outcome;
  outcome.url = outcome.finalUrl = url;
  outcome.firstStatus = outcome.finalStatus = 200;
  outcome.contentType = "text/html";
  return outcome;
}

TEST(Indexability, SumsThePageSignalsIntoOneAnswer) {
  const std::string page = "http://site.test/dir/page";
  const struct {
    const char* name;
    std::string html;
    long status;
    std::string xRobotsTag;
    std::string linkHeader;
    bool redirected;
    RobotsVerdict robots;
    std::string canonical;  // expected
    std::string reason;     // expected; empty: indexable
  } cases[] = {
      {"plain page", "<p>hi</p>", 200, "", "", false, RobotsVerdict::Allowed, "", ""},
      {"self canonical, relative", "<link rel=canonical href=page>", 200, "", "", false, RobotsVerdict::Allowed, page,
       ""},
      {"self canonical, other case of scheme and host", "<link rel=\"Canonical\" href=\"HTTP://SITE.test/dir/page\">",
       200, "", "", false, RobotsVerdict::NotAsked, page, ""},
      {"canonical elsewhere", "<link rel=\"canonical\" href=\"/other#top\">", 200, "", "", false,
       RobotsVerdict::Allowed, "http://site.test/other", "canonicalised"},
      {"canonical resolved against base", "<base href=\"http://cdn.test/x/\"><link rel=canonical href=y>", 200, "", "",
       false, RobotsVerdict::Allowed, "http://cdn.test/x/y", "canonicalised"},
      {"canonical from the Link header", "<p>pdf</p>", 200, "", "</other>; rel=\"canonical\"", false,
       RobotsVerdict::Allowed, "http://site.test/other", "canonicalised"},
      {"the page's canonical before the header's", "<link rel=canonical href=page>", 200, "",
       "<http://site.test/other>; rel=canonical", false, RobotsVerdict::Allowed, page, ""},
      {"meta noindex", "<meta name=\"ROBOTS\" content=\"NoIndex, follow\">", 200, "", "", false, RobotsVerdict::Allowed,
       "", "noindex"},
      {"meta none", "<meta name=robots content=none>", 200, "", "", false, RobotsVerdict::Allowed, "", "noindex"},
      {"nofollow alone is indexable", "<meta name=robots content=nofollow>", 200, "", "", false, RobotsVerdict::Allowed,
       "", ""},
      {"X-Robots-Tag for a named crawler", "<p>x</p>", 200, "otherbot: noindex", "", false, RobotsVerdict::Allowed, "",
       "noindex"},
      {"noindex before canonicalised", "<meta name=robots content=noindex><link rel=canonical href=/o>", 200, "", "",
       false, RobotsVerdict::Allowed, "http://site.test/o", "noindex"},
      {"a 404 is non-200 whatever it says", "<meta name=robots content=noindex>", 404, "", "", false,
       RobotsVerdict::Allowed, "", "non-200"},
      {"a redirect", "", 301, "", "", true, RobotsVerdict::Allowed, "", "redirect"},
      {"blocked comes first", "<meta name=robots content=noindex>", 200, "", "", false, RobotsVerdict::Blocked, "",
       "blocked by robots.txt"},
  };
  for (const auto& c : cases) {
    FetchOutcome outcome = okOutcome(page);
    outcome.firstStatus = outcome.finalStatus = c.status;
    if (c.status >= 400) outcome.failure = FetchFailure::Http;
    if (c.redirected) {
      outcome.hops.push_back({"http://site.test/new", 301});
      outcome.finalStatus = 200;
      outcome.finalUrl = "http://site.test/new";
    }
    outcome.xRobotsTag = c.xRobotsTag;
    outcome.linkHeader = c.linkHeader;
    const ReadDocument read = readDocumentAndLinks(c.html, NamedReferences::Html5);
    PageSignalFacts facts = readPageSignalFacts(*read.document);
    std::string base = page;
    if (read.links.baseHref) base = *read.links.baseHref;
    const PageSignals signals = judgePage(page, base, facts, outcome, c.robots);
    EXPECT_EQ(signals.canonical, c.canonical) << c.name;
    EXPECT_EQ(signals.reason, c.reason) << c.name;
    EXPECT_EQ(signals.indexable, c.reason.empty()) << c.name;
  }
}

TEST(Indexability, ReadsRobotsMetaHreflangAndLinkHeaders) {
  const ReadDocument read = readDocumentAndLinks(
      "<head><meta name=robots content=noarchive><meta name=description content=d>"
      "<meta name=robots content=\"noindex\"><link rel=alternate hreflang=de href=/de/>"
      "<link rel=\"alternate\" hreflang=\"x-default\" href=\"http://site.test/\">"
      "<link rel=alternate href=/feed type=application/rss+xml></head>",
      NamedReferences::Html5);
  const PageSignalFacts facts = readPageSignalFacts(*read.document);
  EXPECT_EQ(facts.metaRobots, "noarchive, noindex");
  ASSERT_EQ(facts.hreflang.size(), 2u);
  EXPECT_EQ(facts.hreflang[0].lang, "de");
  EXPECT_EQ(facts.hreflang[0].href, "/de/");

  FetchOutcome outcome = okOutcome("http://site.test/en/");
  outcome.linkHeader = "<http://site.test/fr/>; rel=\"alternate\"; hreflang=\"fr\", </en/>; rel=\"alternate next\"";
  const PageSignals signals =
      judgePage("http://site.test/en/", "http://site.test/en/", facts, outcome, RobotsVerdict::NotAsked);
  ASSERT_EQ(signals.hreflang.size(), 3u);
  EXPECT_EQ(signals.hreflang[0].href, "http://site.test/de/");
  EXPECT_EQ(signals.hreflang[2].lang, "fr");
  EXPECT_EQ(signals.robotsTxt, "");

  const auto targets = linkHeaderTargets("<a;b,c>; rel=\"canonical\", <d>; rel=prev", "canonical");
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(targets[0].href, "a;b,c");
  EXPECT_FALSE(saysNoindex("unavailable_after: 25 Jun 2010 15:00:00 PST"));
  EXPECT_TRUE(saysNoindex("max-snippet:-1, NOINDEX"));
}

TEST(Sitemaps, ReadsUrlSetsIndexesAndGzipAndRefusesWhatIsNone) {
  const std::string urlset =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">"
      "<url><loc> http://s.test/a?x=1&amp;y=2 </loc><lastmod>2026-01-01</lastmod></url>"
      "<url><loc>http://s.test/b</loc></url></urlset>";
  const struct {
    const char* name;
    std::string bytes;
    SitemapKind kind;
    std::vector<std::string> locations;
  } cases[] = {
      {"urlset", urlset, SitemapKind::UrlSet, {"http://s.test/a?x=1&y=2", "http://s.test/b"}},
      {"gzip", gzipped(urlset), SitemapKind::UrlSet, {"http://s.test/a?x=1&y=2", "http://s.test/b"}},
      {"index",
       "<sitemapindex xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\"><sitemap><loc>http://s.test/s1.xml.gz"
       "</loc></sitemap></sitemapindex>",
       SitemapKind::Index,
       {"http://s.test/s1.xml.gz"}},
      {"an external entity stays unread",
       "<!DOCTYPE urlset [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><urlset><url><loc>http://s.test/&x;</loc>"
       "</url></urlset>",
       SitemapKind::UrlSet,
       {"http://s.test/"}},
      {"html", "<html><body>not a sitemap</body></html>", SitemapKind::Invalid, {}},
      {"broken", "<urlset><url><loc>http://s.test/", SitemapKind::Invalid, {}},
      {"broken gzip", gzipped(urlset).substr(0, 20), SitemapKind::Invalid, {}},
  };
  for (const auto& c : cases) {
    const SitemapDocument sitemap = readSitemap(c.bytes);
    EXPECT_EQ(sitemap.kind, c.kind) << c.name;
    EXPECT_EQ(sitemap.locations, c.locations) << c.name;
    EXPECT_EQ(sitemap.error.empty(), c.kind != SitemapKind::Invalid) << c.name << ": " << sitemap.error;
  }
}

}  // namespace
