// One crawl of a site that breaks every rule of the audit once or more: the
// overview counts exactly the audit's lines of each rule, and each rule's
// statement selects the URLs those lines name.
#include "core/results/issues_overview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "core/results/result_lists.h"
#include "crawl_harness.h"
#include "test_server.h"

using namespace crawlspect;
using testsupport::TestServer;

namespace {

std::string words(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += "word ";
  return text;
}

std::string page(const std::string& title, const std::string& description, const std::string& head = "",
                 const std::string& body = "") {
  return "<head><title>" + title + "</title><meta name=description content=\"" + description + "\">" + head +
         "</head><body><h1>" + title + "</h1><p>" + words(250) + "</p><img src=a.png alt=a>" + body;
}

// The URL a line names: after " URL:", up to " -> " or the broken link's count.
std::string lineUrl(std::string_view line) {
  const std::size_t at = line.find(" URL:");
  if (at == std::string_view::npos) return {};
  std::string_view url = line.substr(at + 5);
  url = url.substr(0, std::min(url.find(" -> "), url.find(" (linked from")));
  return std::string(url);
}

class IssuesCrawl : public ::testing::Test, public testsupport::CrawlHarness {
 protected:
  IssuesCrawl() {
    settings.linkRules = LinkRules::Standard;
    settings.checkSitemaps = true;
    const std::string longPath = "/long-" + std::string(80, 'x');
    site.page("/", page("home", "the home page", "<link rel=alternate hreflang=fr href=/fr/>",
                        "<a href=/noindex>n</a><a href=/canon>c</a><a href=/private/x>p</a><a href=/missing>m</a>"
                        "<a href=/fr/>fr</a><a href=/error>e</a><a href=/reset>r</a><a href=/moved>v</a>"
                        "<a href=/chain/1>h</a><a href=/slow>s</a><a href=/dup1>1</a><a href=/dup2>2</a>"
                        "<a href=" +
                            longPath + ">l</a>"))
        .page("/noindex", page("noindex", "not for the index", "<meta name=robots content=\"noindex, follow\">"))
        .page("/canon", page("canon", "points home", "<link rel=canonical href=\"/\">"))
        .page("/private/x", page("private", "blocked"))
        .status("/missing", 404, "<title></title>not here")
        .status("/error", 500, "<title>oops</title>")
        .cutOff("/reset", "<p>half", 1000)
        .redirect("/moved", "/")
        .redirectChain("/chain", 2, "/")
        .slow("/slow", "<p>slow</p>", 3, 700)
        .page("/dup1", page("same title", "same description"))
        .page("/dup2", page("same title", "same description"))
        .page(longPath, page(std::string(70, 'T'), std::string(170, 'D')))
        .page("/fr/", "<h1>Bonjour</h1><h1>Salut</h1><p>un deux trois</p><img src=b.png>");
    site.raw().Get("/robots.txt", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content("User-agent: *\nDisallow: /private/\nSitemap: " + site.origin() + "/sitemap.xml\n", "text/plain");
    });
    site.raw().Get("/sitemap.xml", [this](const httplib::Request&, httplib::Response& res) {
      const std::string o = site.origin();
      res.set_content("<urlset><url><loc>" + o + "/</loc></url><url><loc>" + o + "/noindex</loc></url><url><loc>" + o +
                          "/unlinked</loc></url></urlset>",
                      "application/xml");
    });
    site.start();
  }

  TestServer site;
};

TEST_F(IssuesCrawl, CountsAreTheAuditLinesAndStatementsSelectTheirUrls) {
  ASSERT_TRUE(crawl(site.url("/")));
  const RefreshResult result = refreshResults(db, list, RegionalSettings::withDecimal(','), desktop);
  ASSERT_TRUE(desktop.messages().empty());
  const AuditReport& audit = result.audit;
  ASSERT_EQ(result.issues.size(), issueRules().size());

  for (const IssueRow& row : result.issues) {
    const IssueRule& rule = *row.rule;
    // The lines of the rule, found by their wording alone.
    std::size_t lines = 0;
    std::set<std::string> lineUrls;
    for (std::size_t i = 0; i < audit.lineCount(); ++i) {
      const std::string_view text = audit.lineText(i);
      const std::string opening(rule.caption);
      if (!text.starts_with(opening + " (") && !text.starts_with(opening + " URL:")) continue;
      ++lines;
      lineUrls.insert(lineUrl(text));
    }
    EXPECT_GT(row.count, 0u) << rule.key << ": the site breaks every rule";
    EXPECT_EQ(row.count, lines) << rule.key;

    std::set<std::string> selected;
    const QueryResult urls = db.query(rule.urlsSql);
    ASSERT_EQ(urls.columns, std::vector<std::string>{"URL"}) << rule.key;
    for (std::size_t r = 0; r < urls.rows.size(); ++r) selected.insert(urls.text(r, 0));
    // The shared-text lines name the text, not the pages.
    if (rule.rule == AuditRule::DuplicateTitle || rule.rule == AuditRule::DuplicateDescription ||
        rule.rule == AuditRule::DuplicateH1)
      EXPECT_EQ(selected, (std::set<std::string>{site.url("/dup1"), site.url("/dup2")})) << rule.key;
    else
      EXPECT_EQ(selected, lineUrls) << rule.key;
  }

  // Errors, then Warnings, then Notices, each by count.
  EXPECT_TRUE(std::is_sorted(result.issues.begin(), result.issues.end(), [](const IssueRow& a, const IssueRow& b) {
    return a.rule->severity != b.rule->severity ? a.rule->severity < b.rule->severity : a.count > b.count;
  }));
  std::set<std::string_view> keys;
  for (const IssueRule& rule : issueRules()) keys.insert(rule.key);
  EXPECT_EQ(keys.size(), issueRules().size());
}

TEST(IssuesOverview, EmptyProjectHasEveryRuleAtZeroAndEveryStatementRuns) {
  testsupport::TempDir dir;
  Database db;
  db.connect(dir.file("p.db"));
  db.ensureSchema();
  db.upgradeSchema();
  for (const IssueRow& row : issuesOverview(AuditReport{})) {
    EXPECT_EQ(row.count, 0u);
    EXPECT_TRUE(db.query(row.rule->urlsSql).rows.empty()) << row.rule->key;
  }
}

}  // namespace
