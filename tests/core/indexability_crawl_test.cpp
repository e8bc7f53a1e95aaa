// One crawl of a site with a noindex page, a canonicalised page, a folder
// robots.txt disallows, a 404, a page missing its title and description, and
// sitemaps (named by robots.txt, an index, a gzip file) listing a page no link
// leads to: the project's signals, the audit's indexability section and the
// XML sitemap written from it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/crawl/sitemaps.h"
#include "core/platform/loop_desktop.h"
#include "core/results/indexability_report.h"
#include "crawl_harness.h"
#include "gzip.h"
#include "test_server.h"

using namespace crawlspect;
using testsupport::TestServer;

namespace {

using testsupport::gzipped;

using Rows = std::vector<std::string>;

std::string words(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += "word ";
  return text;
}

std::string fullPage(const std::string& title, const std::string& head = "") {
  return "<head><title>" + title + "</title><meta name=description content=\"about " + title + "\">" + head +
         "</head><body><h1>" + title + "</h1><p>" + words(250) + "</p><img src=a.png alt=a>";
}

class IndexabilityCrawl : public ::testing::Test, public testsupport::CrawlHarness {
 protected:
  IndexabilityCrawl() {
    settings.linkRules = LinkRules::Standard;
    settings.checkSitemaps = true;
    site.page("/", fullPage("home", "<link rel=alternate hreflang=fr href=/fr/>") +
                       "<a href=/noindex>n</a><a href=/canon>c</a><a href=/private/x>p</a><a href=/missing>m</a>"
                       "<a href=/fr/>fr</a>")
        .page("/noindex", fullPage("noindex", "<meta name=robots content=\"noindex, follow\">"))
        .page("/canon", fullPage("canon", "<link rel=canonical href=\"/\">"))
        .page("/private/x", fullPage("private"))
        .status("/missing", 404, "<title></title>not here")
        .page("/fr/", "<h1>Bonjour</h1><h1>Salut</h1><p>un deux trois</p><img src=b.png>");
    // The addresses in robots.txt and the sitemaps are absolute: made when asked, once the port is known.
    auto absolute = [this](const std::string& body, const char* type) {
      return [this, body, type](const httplib::Request&, httplib::Response& res) {
        std::string text = body;
        for (std::size_t at; (at = text.find("ORIGIN")) != std::string::npos;) text.replace(at, 6, site.origin());
        res.set_content(text, type);
      };
    };
    site.raw().Get("/robots.txt",
                   absolute("User-agent: *\nDisallow: /private/\nSitemap: ORIGIN/sitemap_index.xml\n", "text/plain"));
    site.raw().Get("/sitemap_index.xml", absolute("<sitemapindex><sitemap><loc>ORIGIN/pages.xml.gz</loc></sitemap>"
                                                  "<sitemap><loc>ORIGIN/gone.xml</loc></sitemap></sitemapindex>",
                                                  "application/xml"));
    site.raw().Get("/pages.xml.gz", [this](const httplib::Request&, httplib::Response& res) {
      const std::string o = site.origin();
      res.set_content(gzipped("<urlset><url><loc>" + o + "/</loc></url><url><loc>" + o +
                              "/noindex</loc></url><url><loc>" + o + "/unlinked</loc></url></urlset>"),
                      "application/gzip");
    });
    site.start();
  }

  TestServer site;
};

TEST_F(IndexabilityCrawl, signalsAuditAndSitemapOfOneSite) {
  ASSERT_TRUE(crawl(site.url("/")));
  const std::string o = site.origin();
  EXPECT_EQ(rowsOf("SELECT URL, INDEXABLE, REASON, CANONICAL, ROBOTS_TXT FROM PAGE_SIGNALS ORDER BY rowid"),
            (Rows{o + "/|1|||allowed", o + "/noindex|0|noindex||allowed",
                  o + "/canon|0|canonicalised|" + o + "/|allowed", o + "/private/x|0|blocked by robots.txt||blocked",
                  o + "/missing|0|non-200||allowed", o + "/fr/|1|||allowed"}));
  EXPECT_EQ(rowsOf("SELECT URL, LANG, HREF FROM HREFLANG"), (Rows{o + "/|fr|" + o + "/fr/"}));
  EXPECT_EQ(rowsOf("SELECT URL, STATUS, ERROR LIKE 'http:%', KIND, URLS FROM SITEMAPS ORDER BY rowid"),
            (Rows{o + "/sitemap_index.xml|200|0|sitemapindex|2", o + "/pages.xml.gz|200|0|urlset|3",
                  o + "/gone.xml|404|1||0"}));

  AuditReport report;
  appendIndexabilityAudit(report, db, desktop);
  Rows lines;
  for (std::size_t i = 0; i < report.lineCount(); ++i) lines.emplace_back(report.lineText(i));
  EXPECT_EQ(lines, (Rows{
                       "Hreflang without return link URL:" + o + "/ -> " + o + "/fr/",
                       "Noindex URL:" + o + "/noindex",
                       "In sitemap, not indexable URL:" + o + "/noindex",
                       "Canonicalised URL:" + o + "/canon -> " + o + "/",
                       "Missing title URL:" + o + "/fr/",
                       "Missing description URL:" + o + "/fr/",
                       "Multiple H1 (2) URL:" + o + "/fr/",
                       "Images without alt (1) URL:" + o + "/fr/",
                       "Thin content (5 words) URL:" + o + "/fr/",
                       "In sitemap, not found by the crawl URL:" + o + "/unlinked",
                   }));
  const IndexabilityCounts counts = countIndexability(db, desktop);
  EXPECT_EQ(counts.indexable, 2u);
  EXPECT_EQ(counts.nonIndexable, 4u);

  // The XML sitemap of the indexable pages reads back as a sitemap of them.
  const std::string file = dir.file("sitemap.xml");
  EXPECT_EQ(writeXmlSitemap(file, db, desktop), Rows{file});
  const SitemapDocument back = readSitemap(testsupport::readFile(file));
  EXPECT_EQ(back.kind, SitemapKind::UrlSet) << back.error;
  EXPECT_EQ(back.locations, (Rows{o + "/", o + "/fr/"}));
}

TEST(XmlSitemap, EscapesAndSplitsIntoAnIndex) {
  EXPECT_EQ(xmlUrlSet({"http://s.test/a?x=1&y='2'<>"}),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n"
            "  <url><loc>http://s.test/a?x=1&amp;y=&apos;2&apos;&lt;&gt;</loc></url>\n</urlset>\n");
  testsupport::TempDir dir;
  Database db;
  db.connect(dir.file("p.db"));
  db.executeScript(
      "CREATE TABLE PAGE_SIGNALS (URL TEXT, CANONICAL TEXT, META_ROBOTS TEXT, X_ROBOTS_TAG TEXT, ROBOTS_TXT TEXT, "
      "WORD_COUNT INTEGER, IMAGES INTEGER, IMAGES_NO_ALT INTEGER, INDEXABLE INTEGER, REASON TEXT);"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50001) "
      "INSERT INTO PAGE_SIGNALS (URL, INDEXABLE) SELECT 'https://s.test/p' || i, 1 FROM n;");
  LoopDesktop problems;
  const std::string file = dir.file("site map.xml");
  const Rows written = writeXmlSitemap(file, db, problems);
  ASSERT_EQ(written, (Rows{dir.file("site map-1.xml"), dir.file("site map-2.xml"), file}));
  const SitemapDocument index = readSitemap(testsupport::readFile(file));
  EXPECT_EQ(index.kind, SitemapKind::Index);
  EXPECT_EQ(index.locations, (Rows{"https://s.test/site%20map-1.xml", "https://s.test/site%20map-2.xml"}));
  EXPECT_EQ(readSitemap(testsupport::readFile(written[0])).locations.size(), kUrlsPerSitemapFile);
  EXPECT_EQ(readSitemap(testsupport::readFile(written[1])).locations, Rows{"https://s.test/p50001"});
}

}  // namespace
