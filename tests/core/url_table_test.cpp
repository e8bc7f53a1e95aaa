#include "core/results/url_table.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/results/csv_export.h"
#include "process.h"
#include "result_fixture.h"

using crawlspect::UrlClass;
using crawlspect::UrlColumn;
using crawlspect::UrlQuery;
using crawlspect::UrlTable;
using testsupport::readFile;
using testsupport::ResultFixture;

namespace {

// A crawl of five pages from http://a.test/ (depths 0, 1, 1, 2, and one that
// redirects), a page robots.txt kept out, and an external link checked.
struct SmallCrawl {
  SmallCrawl() {
    f.read("http://a.test/", "Home", "Welcome").read("http://a.test/b", "Beta page", "=SUM(A1)");
    f.read("http://a.test/c", "Gamma", "").read("http://a.test/d", "Delta", "Deep").queued("http://a.test/old");
    f.tag("http://a.test/", "H1", "One").tag("http://a.test/", "H1", "Two").tag("http://a.test/b", "H1", "Beta");
    f.link("", "http://a.test/", "", "Internal", "");
    f.link("http://a.test/", "http://a.test/b", "B").link("http://a.test/", "http://a.test/c", "C");
    f.link("http://a.test/", "http://x.test/", "X", "External");
    f.link("http://a.test/b", "http://a.test/d", "D").link("http://a.test/b", "http://a.test/old", "Old");
    f.link("http://a.test/c", "http://a.test/d", "D again").link("http://a.test/d", "http://a.test/", "Home");
    response("http://a.test/", "200", "text/html; charset=utf-8", "", "0", "120.4");
    response("http://a.test/b", "200", "text/html", "", "0", "80");
    response("http://a.test/c", "404", "text/html", "", "0", "10");
    response("http://a.test/d", "0", "", "timeout: no data", "0", "5000");
    response("http://a.test/old", "301", "text/html", "", "0", "30", "http://a.test/c", "1");
    response("http://a.test/secret", "0", "", "robots: blocked", "0", "0");
    response("http://x.test/", "503", "text/plain", "", "1", "300");
    signals("http://a.test/", "http://a.test/", "350", "1", "");
    signals("http://a.test/b", "http://a.test/", "20", "0", "canonicalised");
  }
  void response(const std::string& url, const std::string& status, const std::string& type, const std::string& error,
                const std::string& external, const std::string& timeMs, const std::string& finalUrl = "",
                const std::string& hops = "0") {
    f.db.execute(crawlspect::sql::kInsertResponse, {url, status, status, finalUrl.empty() ? url : finalUrl, hops, type,
                                                    "1000", "1", timeMs, error, external, "0"});
  }
  void signals(const std::string& url, const std::string& canonical, const std::string& words,
               const std::string& indexable, const std::string& reason) {
    f.db.execute(crawlspect::sql::kInsertPageSignals, {url, canonical, "", "", "", words, "0", "0", indexable, reason});
  }
  std::vector<std::string> column(UrlColumn c, std::size_t offset = 0, std::size_t limit = 100) {
    const crawlspect::Table rows = table.rows(offset, limit);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < rows.size(); ++i) out.emplace_back(rows.cell(i, static_cast<std::size_t>(c)));
    return out;
  }
  std::vector<std::string> addresses() { return column(UrlColumn::Address); }

  ResultFixture f;
  UrlTable table{f.db};
};

using Strings = std::vector<std::string>;

TEST(UrlTable, OneRowPerUrlInListOrderWithItsFactsDepthAndLinks) {
  SmallCrawl s;
  s.table.rebuild();
  EXPECT_EQ(s.table.totalCount(), 7u);
  EXPECT_EQ(s.table.rowCount(), 7u);
  const crawlspect::Table rows = s.table.rows(0, 100);
  EXPECT_EQ(rows.headers(), crawlspect::urlTableHeaders());
  EXPECT_EQ(rows.row(0), (Strings{"http://a.test/", "200", "Indexable", "text/html; charset=utf-8", "Home", "4",
                                  "Welcome", "7", "", "2", "350", "120", "1000", "0", "1", "3", "http://a.test/", ""}));
  EXPECT_EQ(rows.row(1),
            (Strings{"http://a.test/b", "200", "Non-indexable: canonicalised", "text/html", "Beta page", "9",
                     "=SUM(A1)", "8", "", "1", "20", "80", "1000", "1", "1", "2", "http://a.test/", ""}));
  EXPECT_EQ(s.addresses(), (Strings{"http://a.test/", "http://a.test/b", "http://a.test/c", "http://a.test/d",
                                    "http://a.test/old", "http://a.test/secret", "http://x.test/"}));
  // The start URL 0, linked from it 1, from those 2; a URL linked twice
  // takes its first linking page's depth; an external link has none.
  EXPECT_EQ(s.column(UrlColumn::Depth), (Strings{"0", "1", "1", "2", "2", "", ""}));
  EXPECT_EQ(s.column(UrlColumn::Inlinks), (Strings{"1", "1", "1", "2", "1", "0", "1"}));
  EXPECT_EQ(s.column(UrlColumn::RedirectTo), (Strings{"", "", "", "", "http://a.test/c", "", ""}));
  // A window is the rows at its place, and no more.
  EXPECT_EQ(s.addresses().size(), 7u);
  EXPECT_EQ(s.column(UrlColumn::Address, 5, 10), (Strings{"http://a.test/secret", "http://x.test/"}));
  EXPECT_TRUE(s.table.rows(7, 10).empty());
}

// A crawl stores the rows with the project; a table over it reads them while
// the project is as it was then, and builds its own once anything it reads
// has changed (or when the stored table is not what it should be).
TEST(UrlTable, ReadsTheRowsACrawlStoredOnlyWhileTheProjectIsUnchanged) {
  const struct {
    const char* change;
    const char* sql;
  } changes[] = {
      {"a link",
       "INSERT INTO LINKS (URL, LINK, FOLLOW, TYPE, ANCHOR) VALUES ('http://a.test/d', 'http://a.test/c', "
       "'', 'Internal', 'C');"},
      {"a page", "INSERT INTO PAGES (URL) VALUES ('http://a.test/e');"},
      {"a heading", "INSERT INTO TAGS (URL, TAG, VALUE) VALUES ('http://a.test/c', 'H1', 'Gamma');"},
      {"a fetch dropped", "DELETE FROM RESPONSES WHERE EXTERNAL = 1;"},
      {"a verdict", "DELETE FROM PAGE_SIGNALS WHERE URL = 'http://a.test/b';"},
      {"a URL kept out", "INSERT INTO ROBOTS_BLOCKED (URL) VALUES ('http://a.test/secret');"},
      {"the stored table's columns", "ALTER TABLE URL_TABLE ADD COLUMN EXTRA TEXT;"},
  };
  for (const auto& [change, sql] : changes) {
    SmallCrawl s;
    s.table.rebuild();
    const crawlspect::Table built = s.table.rows(0, 100);
    // A project this small is not worth it, unless asked.
    crawlspect::storeUrlTableRows(s.f.db);
    EXPECT_FALSE(s.f.db.hasTable("URL_TABLE"));
    crawlspect::storeUrlTableRows(s.f.db, true);
    s.table.rebuild();
    EXPECT_EQ(s.table.rows(0, 100).rows(), built.rows()) << change;
    // What is shown now comes from the stored rows.
    s.f.db.execute("UPDATE URL_TABLE SET TITLE = 'stored' WHERE ADDRESS = 'http://a.test/';");
    s.table.rebuild();
    EXPECT_EQ(s.column(UrlColumn::Title, 0, 1), (Strings{"stored"})) << change;
    s.f.db.executeScript(sql);
    s.table.rebuild();
    EXPECT_EQ(s.column(UrlColumn::Title, 0, 1), (Strings{"Home"})) << change;
  }
}

TEST(UrlTable, SortsEveryColumnBySqlKeepingListOrderForTies) {
  SmallCrawl s;
  s.table.rebuild();
  UrlQuery q;
  q.sortColumn = UrlColumn::ResponseTime;
  q.descending = true;
  s.table.apply(q);
  EXPECT_EQ(s.addresses(), (Strings{"http://a.test/d", "http://x.test/", "http://a.test/", "http://a.test/b",
                                    "http://a.test/old", "http://a.test/c", "http://a.test/secret"}));
  // Numbers sort as numbers, ties (and missing values) in list order.
  q.sortColumn = UrlColumn::Inlinks;
  q.descending = false;
  s.table.apply(q);
  EXPECT_EQ(s.column(UrlColumn::Address, 0, 3), (Strings{"http://a.test/secret", "http://a.test/", "http://a.test/b"}));
  EXPECT_EQ(s.column(UrlColumn::Address, 6, 1), (Strings{"http://a.test/d"}));
  q.sortColumn = UrlColumn::Title;
  s.table.apply(q);
  EXPECT_EQ(s.column(UrlColumn::Title, 3), (Strings{"Beta page", "Delta", "Gamma", "Home"}));
  for (std::size_t c = 0; c < crawlspect::kUrlColumnCount; ++c) {
    q.sortColumn = static_cast<UrlColumn>(c);
    EXPECT_EQ(s.table.apply(q), 7u) << c;
  }
}

TEST(UrlTable, FiltersByTextClassAndAGivenStatement) {
  SmallCrawl s;
  s.table.rebuild();
  struct Case {
    UrlClass shown;
    std::string text;
    std::optional<UrlColumn> in;
    Strings expected;
  };
  const Case cases[] = {
      {UrlClass::All, "DELTA", std::nullopt, {"http://a.test/d"}},
      {UrlClass::All, "beta", std::nullopt, {"http://a.test/b"}},  // title and H1 of one page: once
      {UrlClass::All, "a.test/c", UrlColumn::RedirectTo, {"http://a.test/old"}},
      {UrlClass::All, "404", UrlColumn::Status, {"http://a.test/c"}},
      {UrlClass::All, "%", std::nullopt, {}},  // no wildcards
      {UrlClass::Html, "", std::nullopt, {"http://a.test/", "http://a.test/b", "http://a.test/c", "http://a.test/old"}},
      {UrlClass::Success, "", std::nullopt, {"http://a.test/", "http://a.test/b"}},
      {UrlClass::Redirection, "", std::nullopt, {"http://a.test/old"}},
      {UrlClass::ClientError, "", std::nullopt, {"http://a.test/c"}},
      {UrlClass::ServerError, "", std::nullopt, {"http://x.test/"}},
      {UrlClass::Failed, "", std::nullopt, {"http://a.test/d"}},
      {UrlClass::NonIndexable, "", std::nullopt, {"http://a.test/b"}},
      {UrlClass::Blocked, "", std::nullopt, {"http://a.test/secret"}},
      {UrlClass::Html, "home", UrlColumn::Title, {"http://a.test/"}},
  };
  for (const Case& c : cases) {
    UrlQuery q;
    q.shown = c.shown;
    q.text = c.text;
    q.textColumn = c.in;
    EXPECT_EQ(s.table.apply(q), c.expected.size()) << crawlspect::urlClassCaption(c.shown) << " " << c.text;
    EXPECT_EQ(s.addresses(), c.expected) << crawlspect::urlClassCaption(c.shown) << " " << c.text;
  }

  UrlQuery only;
  only.onlyUrlsSelect = "SELECT URL FROM PAGES WHERE TITLE LIKE '%a'";
  EXPECT_EQ(s.table.apply(only), 2u);
  EXPECT_EQ(s.addresses(), (Strings{"http://a.test/c", "http://a.test/d"}));
  // A rebuild keeps the view asked for.
  s.table.rebuild();
  EXPECT_EQ(s.table.rowCount(), 2u);
  only.onlyUrlsSelect = "SELECT URL FROM PAGES; DELETE FROM PAGES";
  EXPECT_THROW(s.table.apply(only), std::logic_error);
  EXPECT_EQ(s.table.rowCount(), 0u);
  EXPECT_TRUE(s.table.rows(0, 10).empty());
  EXPECT_EQ(s.f.db.query("SELECT COUNT(*) FROM PAGES").text(0, 0), "5");
}

TEST(UrlTable, ExportsTheViewAsCsvAndXlsx) {
  SmallCrawl s;
  s.table.rebuild();
  UrlQuery q;
  q.shown = UrlClass::Success;
  q.sortColumn = UrlColumn::Title;
  s.table.apply(q);
  const std::string csv = s.f.dir.file("urls.csv"), xlsx = s.f.dir.file("urls.xlsx");
  crawlspect::exportUrlTableCsv(s.table, csv, ',');
  const std::string text = readFile(csv);
  EXPECT_EQ(text.substr(0, 3 + 35),
            "\xEF\xBB\xBF"
            "Address,Status,Indexability,Content");
  EXPECT_NE(text.find("\r\nhttp://a.test/b,200,Non-indexable: canonicalised,text/html,Beta page,9,'=SUM(A1),8,"),
            std::string::npos);
  EXPECT_LT(text.find("a.test/b,"), text.find("a.test/,"));  // sorted by title
  crawlspect::exportUrlTableXlsx(s.table, xlsx);
  const auto sheet = testsupport::runProcess({"/usr/bin/unzip", "-p", xlsx, "xl/worksheets/sheet1.xml"});
  ASSERT_EQ(sheet.exitCode, 0) << sheet.err;
  // Texts as inline strings, numbers as numbers, the header row first.
  EXPECT_NE(sheet.out.find("<c r=\"A1\" s=\"1\" t=\"inlineStr\"><is><t>Address</t></is></c>"), std::string::npos);
  EXPECT_NE(sheet.out.find("<c r=\"A2\" t=\"inlineStr\"><is><t>http://a.test/b</t></is></c><c r=\"B2\"><v>200</v>"),
            std::string::npos)
      << sheet.out.substr(0, 2000);
  EXPECT_NE(sheet.out.find("<c r=\"G2\" t=\"inlineStr\"><is><t>=SUM(A1)</t></is></c>"), std::string::npos);
  EXPECT_NE(sheet.out.find("<c r=\"A3\" t=\"inlineStr\"><is><t>http://a.test/</t>"), std::string::npos);
  EXPECT_EQ(sheet.out.find("r=\"A4\""), std::string::npos);
  // A folder that cannot be written to fails, and says which file.
  try {
    crawlspect::exportUrlTableXlsx(s.table, s.f.dir.file("missing/urls.xlsx"));
    ADD_FAILURE() << "no error";
  } catch (const crawlspect::FileWriteError& e) {
    EXPECT_NE(std::string(e.what()).find("missing/urls.xlsx"), std::string::npos);
  }
}

}  // namespace

namespace {

TEST(UrlTable, DetailsOfARowHoldItsLinksRedirectsAndFacts) {
  SmallCrawl s;
  s.f.db.execute(crawlspect::sql::kInsertRedirect, {"http://a.test/old", "1", "http://a.test/c", "301"});
  s.table.rebuild();
  const crawlspect::UrlDetails home = s.table.details("http://a.test/");
  EXPECT_EQ(home.inlinks.rows(), (std::vector<Strings>{{"http://a.test/d", "Home", "Follow"}}));
  EXPECT_EQ(home.outlinks.rows(), (std::vector<Strings>{{"http://a.test/b", "B", "Internal", "Follow"},
                                                        {"http://a.test/c", "C", "Internal", "Follow"},
                                                        {"http://x.test/", "X", "External", "Follow"}}));
  auto fact = [](const crawlspect::UrlDetails& d, const std::string& name) {
    for (std::size_t i = 0; i < d.facts.size(); ++i)
      if (d.facts.cell(i, 0) == name) return std::string(d.facts.cell(i, 1));
    return std::string("<none>");
  };
  EXPECT_EQ(fact(home, "Title"), "Home");
  EXPECT_EQ(fact(home, "H1"), "One");
  EXPECT_EQ(fact(home, "Word Count"), "350");
  EXPECT_EQ(fact(home, "Indexability"), "Indexable");
  EXPECT_EQ(fact(home, "Depth"), "0");
  const crawlspect::UrlDetails old = s.table.details("http://a.test/old");
  EXPECT_EQ(old.redirects.rows(), (std::vector<Strings>{{"1", "http://a.test/c", "301"}}));
  EXPECT_EQ(fact(old, "Final URL"), "http://a.test/c");
  EXPECT_TRUE(old.outlinks.empty());
}

}  // namespace
