#include "core/results/url_table.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unordered_map>

#include "core/platform/text.h"
#include "core/results/csv_export.h"
#include "core/store/database.h"
#include "core/store/statements.h"

namespace crawlspect {

namespace fs = std::filesystem;

namespace {

// The TEMP table's column of each UrlColumn, and whether it holds numbers.
struct ColumnInfo {
  const char* header;
  const char* column;
  bool number;
};
constexpr std::array<ColumnInfo, kUrlColumnCount> kColumns = {{
    {"Address", "ADDRESS", false},
    {"Status", "STATUS", true},
    {"Indexability", "INDEXABILITY", false},
    {"Content Type", "CONTENT_TYPE", false},
    {"Title", "TITLE", false},
    {"Title Length", "TITLE_LENGTH", true},
    {"Description", "DESCRIPTION", false},
    {"Description Length", "DESCRIPTION_LENGTH", true},
    {"H1", "H1", false},
    {"H1 Count", "H1_COUNT", true},
    {"Word Count", "WORD_COUNT", true},
    {"Response Time", "RESPONSE_TIME", true},
    {"Size", "SIZE", true},
    {"Depth", "DEPTH", true},
    {"Inlinks", "INLINKS", true},
    {"Outlinks", "OUTLINKS", true},
    {"Canonical", "CANONICAL", false},
    {"Redirect To", "REDIRECT_TO", false},
}};

constexpr const char* kClassCaptions[kUrlClassCount] = {"All", "HTML",   "2xx",           "3xx",    "4xx",
                                                        "5xx", "Failed", "Non-indexable", "Blocked"};
constexpr const char* kClassConditions[kUrlClassCount] = {"1",
                                                          "IS_HTML = 1",
                                                          "STATUS BETWEEN 200 AND 299",
                                                          "STATUS BETWEEN 300 AND 399",
                                                          "STATUS BETWEEN 400 AND 499",
                                                          "STATUS BETWEEN 500 AND 599",
                                                          "FAILED = 1",
                                                          "NON_INDEXABLE = 1",
                                                          "BLOCKED = 1"};

// Where the rows are built: a TEMP table of the reading connection, or the
// project's own table, which a crawl stores at its end with what it was built
// from (kStoredStamp), so that a table over the project later reads it as it
// stands while the project has not changed since.
constexpr const char* kTempRows = "temp.URL_ROWS";
constexpr const char* kStoredRows = "main.URL_TABLE";
constexpr const char* kStoredStamp = "main.URL_TABLE_STAMP";

// The columns after "CREATE TABLE name (".
constexpr const char* kRowsTableColumns =
    "ORD INTEGER PRIMARY KEY, ADDRESS TEXT, STATUS INTEGER, INDEXABILITY TEXT, "
    "CONTENT_TYPE TEXT, TITLE TEXT, TITLE_LENGTH INTEGER, DESCRIPTION TEXT, DESCRIPTION_LENGTH INTEGER, H1 TEXT, "
    "H1_COUNT INTEGER, WORD_COUNT INTEGER, RESPONSE_TIME INTEGER, SIZE INTEGER, DEPTH INTEGER, INLINKS INTEGER, "
    "OUTLINKS INTEGER, CANONICAL TEXT, REDIRECT_TO TEXT, IS_HTML INTEGER, FAILED INTEGER, NON_INDEXABLE INTEGER, "
    "BLOCKED INTEGER, FIRST_LINK INTEGER, LAST_LINK INTEGER);";
// Its column names in order, as pragma_table_info lists them.
constexpr const char* kRowsTableNames =
    "ORD,ADDRESS,STATUS,INDEXABILITY,CONTENT_TYPE,TITLE,TITLE_LENGTH,DESCRIPTION,DESCRIPTION_LENGTH,H1,H1_COUNT,"
    "WORD_COUNT,RESPONSE_TIME,SIZE,DEPTH,INLINKS,OUTLINKS,CANONICAL,REDIRECT_TO,IS_HTML,FAILED,NON_INDEXABLE,BLOCKED,"
    "FIRST_LINK,LAST_LINK";

// What the rows are built from, in one text: the last rowid of each table
// read (LINKS and TAGS only ever grow) and the number of rows of each table a
// run may also take rows from (a resumed run drops its external checks).
constexpr std::string_view kSelectSourceStamp =
    "SELECT (SELECT coalesce(MAX(rowid), 0) FROM LINKS) || ' ' || (SELECT coalesce(MAX(rowid), 0) FROM TAGS) || ' ' "
    "|| (SELECT COUNT(*) || '/' || coalesce(MAX(rowid), 0) FROM PAGES) || ' ' "
    "|| (SELECT COUNT(*) || '/' || coalesce(MAX(rowid), 0) FROM RESPONSES) || ' ' "
    "|| (SELECT COUNT(*) || '/' || coalesce(MAX(rowid), 0) FROM PAGE_SIGNALS) || ' ' "
    "|| (SELECT COUNT(*) || '/' || coalesce(MAX(rowid), 0) FROM ROBOTS_BLOCKED);";
constexpr const char* kRowColumns =
    "ADDRESS, STATUS, INDEXABILITY, CONTENT_TYPE, TITLE, TITLE_LENGTH, DESCRIPTION, DESCRIPTION_LENGTH, H1, "
    "H1_COUNT, WORD_COUNT, RESPONSE_TIME, SIZE, DEPTH, INLINKS, OUTLINKS, CANONICAL, REDIRECT_TO, IS_HTML, FAILED, "
    "NON_INDEXABLE, BLOCKED";

// What a fetch row says, the same for every kind of row: R is the URL's
// latest fetch (or none).
#define CRAWLSPECT_FETCH_FACTS                                             \
  "R.STATUS, R.CONTENT_TYPE, CAST(round(R.TIME_MS) AS INTEGER), R.BYTES, " \
  "CASE WHEN R.HOPS > 0 THEN R.FINAL_URL ELSE '' END, "                    \
  "coalesce(R.CONTENT_TYPE LIKE 'text/html%', 0), "                        \
  "coalesce(R.ERROR <> '' AND R.ERROR NOT LIKE 'http:%' AND R.ERROR NOT LIKE 'robots:%', 0), "

// The pages of the internal list, in list order, with their latest fetch and
// latest indexability verdict.
constexpr std::string_view kInsertPageRows =
    "INSERT INTO {rows} (ADDRESS, STATUS, CONTENT_TYPE, RESPONSE_TIME, SIZE, REDIRECT_TO, IS_HTML, FAILED, "
    "INDEXABILITY, TITLE, TITLE_LENGTH, DESCRIPTION, DESCRIPTION_LENGTH, H1, H1_COUNT, WORD_COUNT, DEPTH, INLINKS, "
    "OUTLINKS, CANONICAL, NON_INDEXABLE, BLOCKED, FIRST_LINK, LAST_LINK) "
    "SELECT P.URL, " CRAWLSPECT_FETCH_FACTS
    "CASE S.INDEXABLE WHEN 1 THEN 'Indexable' WHEN 0 THEN 'Non-indexable: ' || S.REASON ELSE '' END, "
    "P.TITLE, length(P.TITLE), P.DESCRIPTION, length(P.DESCRIPTION), P.H1TAG, "
    "(SELECT COUNT(*) FROM TAGS T WHERE T.TAG = 'H1' AND T.URL = P.URL), S.WORD_COUNT, K.DEPTH, "
    "coalesce(K.INLINKS, 0), coalesce(K.OUTLINKS, 0), S.CANONICAL, coalesce(S.INDEXABLE = 0, 0), "
    "coalesce(R.ERROR LIKE 'robots:%', 0) OR P.URL IN (SELECT URL FROM ROBOTS_BLOCKED), K.FIRST_LINK, K.LAST_LINK "
    "FROM PAGES P "
    "LEFT JOIN PAGE_SIGNALS S ON S.rowid = (SELECT MAX(rowid) FROM PAGE_SIGNALS WHERE URL = P.URL) "
    "LEFT JOIN RESPONSES R ON R.rowid = (SELECT MAX(rowid) FROM RESPONSES WHERE URL = P.URL AND EXTERNAL = 0) "
    "LEFT JOIN temp.URL_LINK_FACTS K ON K.PAGE = P.rowid "
    "ORDER BY P.rowid;";
// The internal URLs robots.txt kept out of the list (when the run obeyed it),
// then the external links checked, each once, in the order fetched.
constexpr std::string_view kInsertFetchRows =
    "INSERT INTO {rows} (ADDRESS, STATUS, CONTENT_TYPE, RESPONSE_TIME, SIZE, REDIRECT_TO, IS_HTML, FAILED, "
    "INDEXABILITY, DEPTH, INLINKS, OUTLINKS, NON_INDEXABLE, BLOCKED) "
    "SELECT R.URL, " CRAWLSPECT_FETCH_FACTS
    "CASE S.INDEXABLE WHEN 1 THEN 'Indexable' WHEN 0 THEN 'Non-indexable: ' || S.REASON ELSE '' END, "
    "CASE WHEN R.EXTERNAL = 0 THEN K.DEPTH END, coalesce(K.INLINKS, 0), 0, coalesce(S.INDEXABLE = 0, 0), "
    "R.EXTERNAL = 0 "
    "FROM RESPONSES R LEFT JOIN temp.URL_OTHER_FACTS K ON K.URL = R.URL "
    "LEFT JOIN PAGE_SIGNALS S ON R.EXTERNAL = 0 AND S.rowid = (SELECT MAX(rowid) FROM PAGE_SIGNALS WHERE URL = R.URL) "
    "WHERE R.rowid = (SELECT MAX(X.rowid) FROM RESPONSES X WHERE X.URL = R.URL AND X.EXTERNAL = R.EXTERNAL) "
    "AND (R.EXTERNAL = 1 OR (R.ERROR LIKE 'robots:%' AND R.URL NOT IN (SELECT URL FROM PAGES))) "
    "ORDER BY R.EXTERNAL, R.rowid;";
#undef CRAWLSPECT_FETCH_FACTS

// A page's facts by its PAGES rowid; another URL's by its text.
constexpr std::string_view kInsertLinkFacts =
    "INSERT INTO temp.URL_LINK_FACTS (PAGE, DEPTH, INLINKS, OUTLINKS, FIRST_LINK, LAST_LINK) VALUES (?,?,?,?,?,?);";
constexpr std::string_view kInsertOtherFacts = "INSERT INTO temp.URL_OTHER_FACTS (URL, DEPTH, INLINKS) VALUES (?,?,?);";

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

struct LinkFacts {
  long long depth = -1;  // unknown
  long long inlinks = 0;
  long long outlinks = 0;
  long long firstLink = 0;  // the LINKS rowids of the page's own links
  long long lastLink = 0;
};

std::string columnList() {
  std::string out;
  for (const ColumnInfo& c : kColumns) {
    if (!out.empty()) out += ", ";
    out += "U.";
    out += c.column;
  }
  return out;
}

// The statement with each "{rows}" naming the rows' table.
std::string onRows(std::string_view sql, std::string_view rowsTable) {
  std::string out(sql);
  for (std::size_t at = out.find("{rows}"); at != std::string::npos; at = out.find("{rows}", at + rowsTable.size()))
    out.replace(at, 6, rowsTable);
  return out;
}

std::string pageSelect(std::string_view rowsTable) {
  static const std::string text = "SELECT " + columnList() +
                                  " FROM temp.URL_VIEW V JOIN {rows} U ON U.ORD = V.ORD "
                                  "WHERE V.POS > ? AND V.POS <= ? ORDER BY V.POS;";
  return onRows(text, rowsTable);
}

void computeLinkFacts(Database& db);

// Reads the project's tables into rowsTable, made anew.
void buildRows(Database& db, std::string_view rowsTable) {
  // The rows live in a temporary file behind the connection's page cache,
  // not wholly in memory.
  db.executeScript(onRows("PRAGMA temp_store=FILE; DROP TABLE IF EXISTS {rows}; CREATE TABLE {rows} (", rowsTable) +
                   kRowsTableColumns);
  computeLinkFacts(db);
  db.execute(onRows(kInsertPageRows, rowsTable));
  db.execute(onRows(kInsertFetchRows, rowsTable));
  db.executeScript("DROP TABLE temp.URL_LINK_FACTS; DROP TABLE temp.URL_OTHER_FACTS;");
}

// Whether the project holds rows a crawl stored that still match it.
bool storedRowsCurrent(Database& db) {
  if (!db.hasTable("URL_TABLE") || !db.hasTable("URL_TABLE_STAMP")) return false;
  // A file from elsewhere may hold anything under these names.
  if (db.query("SELECT group_concat(name, ',') FROM (SELECT name FROM pragma_table_info('URL_TABLE') ORDER BY cid);")
          .text(0, 0) != kRowsTableNames)
    return false;
  const QueryResult stamp = db.query(std::string("SELECT STAMP FROM ") + kStoredStamp + ";");
  return stamp.rows.size() == 1 && stamp.text(0, 0) == db.query(kSelectSourceStamp).text(0, 0);
}

}  // namespace

const std::vector<std::string>& urlTableHeaders() {
  static const std::vector<std::string> headers = [] {
    std::vector<std::string> out;
    for (const ColumnInfo& c : kColumns) out.emplace_back(c.header);
    return out;
  }();
  return headers;
}

const char* urlClassCaption(UrlClass shown) { return kClassCaptions[static_cast<std::size_t>(shown)]; }

namespace {

// The crawl is breadth-first in list order and each page's links are stored
// in that order, so one pass over LINKS in the order found meets a page's
// links only after the link that brought the page into the list: a URL's
// depth is its first linking page's depth + 1, the start URL's 0. The same
// pass counts each URL's links in and out.
void computeLinkFacts(Database& db) {
  db.executeScript(
      "DROP TABLE IF EXISTS temp.URL_LINK_FACTS; DROP TABLE IF EXISTS temp.URL_OTHER_FACTS;"
      "CREATE TEMP TABLE URL_LINK_FACTS (PAGE INTEGER PRIMARY KEY, DEPTH INTEGER, INLINKS INTEGER, OUTLINKS INTEGER, "
      "FIRST_LINK INTEGER, LAST_LINK INTEGER);"
      "CREATE TEMP TABLE URL_OTHER_FACTS (URL TEXT PRIMARY KEY, DEPTH INTEGER, INLINKS INTEGER);");
  // The pages in list order, each found by its URL; other URLs (external
  // links, URLs kept out of the list) by theirs.
  std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>> pageOf;
  std::vector<std::string> pageRowids;
  std::vector<LinkFacts> pages;
  db.forEachRow("SELECT rowid, URL FROM PAGES ORDER BY rowid;", [&](const RowView& row) {
    char buffer[24];
    if (pageOf.emplace(std::string(row.text(1)), pages.size()).second) {
      pageRowids.emplace_back(row.text(0, buffer));
      pages.emplace_back();
    }
  });
  if (!pages.empty()) pages.front().depth = 0;
  std::unordered_map<std::string, LinkFacts, TextHash, std::equal_to<>> others;
  auto factsOf = [&](std::string_view url) -> LinkFacts& {
    if (const auto page = pageOf.find(url); page != pageOf.end()) return pages[page->second];
    auto it = others.find(url);
    if (it == others.end()) it = others.emplace(std::string(url), LinkFacts{}).first;
    return it->second;
  };
  LinkFacts* source = nullptr;
  std::string sourceUrl;
  db.forEachRow("SELECT URL, LINK, rowid FROM LINKS ORDER BY rowid;", [&](const RowView& row) {
    const std::string_view from = row.text(0);
    const std::string_view link = row.text(1);
    if (from.empty()) {  // the start URL's own row
      LinkFacts& start = factsOf(link);
      if (start.depth < 0) start.depth = 0;
      return;
    }
    char buffer[24];
    const std::string_view rowidText = row.text(2, buffer);
    long long rowid = 0;
    std::from_chars(rowidText.data(), rowidText.data() + rowidText.size(), rowid);
    if (!source || from != sourceUrl) {
      sourceUrl.assign(from);
      source = &factsOf(sourceUrl);  // element addresses survive a rehash
    }
    if (source->outlinks++ == 0) source->firstLink = rowid;
    source->lastLink = rowid;
    LinkFacts& target = factsOf(link);
    ++target.inlinks;
    if (target.depth < 0 && source->depth >= 0) target.depth = source->depth + 1;
  });
  const bool batch = db.beginBatch();
  try {
    // In PAGES order, so that each row is appended to the table's end.
    for (std::size_t i = 0; i < pages.size(); ++i) {
      const LinkFacts& f = pages[i];
      const std::string depth = std::to_string(f.depth), in = std::to_string(f.inlinks),
                        out = std::to_string(f.outlinks), first = std::to_string(f.firstLink),
                        last = std::to_string(f.lastLink);
      db.execute(kInsertLinkFacts, {pageRowids[i], f.depth < 0 ? BoundValue() : BoundValue(depth), BoundValue(in),
                                    BoundValue(out), BoundValue(first), BoundValue(last)});
    }
    for (const auto& [url, f] : others) {
      const std::string depth = std::to_string(f.depth), in = std::to_string(f.inlinks);
      db.execute(kInsertOtherFacts, {url, f.depth < 0 ? BoundValue() : BoundValue(depth), BoundValue(in)});
    }
  } catch (...) {
    if (batch) db.endBatch();
    throw;
  }
  if (batch) db.endBatch();
}

}  // namespace

void storeUrlTableRows(Database& project, bool always) {
  if (!always &&
      std::stoll(project.query("SELECT coalesce(MAX(rowid), 0) FROM LINKS;").text(0, 0)) < kStoredRowsMinLinks)
    return;
  const bool batch = project.beginBatch();
  try {
    // The stamp is read first: rows that a writer adds meanwhile make it
    // older than the rows, never the other way round.
    const std::string stamp = project.query(kSelectSourceStamp).text(0, 0);
    project.executeScript(std::string("DROP TABLE IF EXISTS ") + kStoredStamp + ";");
    buildRows(project, kStoredRows);
    project.executeScript(std::string("CREATE TABLE ") + kStoredStamp + " (STAMP TEXT);");
    project.execute(std::string("INSERT INTO ") + kStoredStamp + " (STAMP) VALUES (?);", {stamp});
  } catch (...) {
    if (batch) project.endBatch();
    throw;
  }
  if (batch) project.endBatch();
}

void UrlTable::rebuild(const std::optional<UrlQuery>& query) {
  m_built = false;
  m_rowCount = m_totalCount = 0;
  m_db.executeScript("DROP TABLE IF EXISTS temp.URL_VIEW; DROP TABLE IF EXISTS temp.URL_SEARCH;");
  m_searchBuilt = false;
  if (storedRowsCurrent(m_db)) {
    m_db.executeScript("DROP TABLE IF EXISTS temp.URL_ROWS;");
    m_rows = kStoredRows;
  } else {
    buildRows(m_db, kTempRows);
    m_rows = kTempRows;
  }
  m_totalCount = static_cast<std::size_t>(std::stoull(m_db.query("SELECT COUNT(*) FROM " + m_rows + ";").text(0, 0)));
  m_built = true;
  apply(query ? *query : m_query);
}

void UrlTable::prepareSearch() {
  if (m_searchBuilt || !m_built) return;
  std::string text;
  for (const ColumnInfo& c : kColumns)
    text += std::string(text.empty() ? "" : " || char(10) || ") + "coalesce(" + c.column + ", '')";
  m_db.executeScript(
      "DROP TABLE IF EXISTS temp.URL_SEARCH; CREATE TEMP TABLE URL_SEARCH (ORD INTEGER PRIMARY KEY, TEXT TEXT);");
  m_db.execute("INSERT INTO temp.URL_SEARCH (ORD, TEXT) SELECT ORD, lower(" + text + ") FROM " + m_rows +
               " ORDER BY ORD;");
  m_searchBuilt = true;
}

std::size_t UrlTable::apply(const UrlQuery& query) {
  m_query = query;
  m_rowCount = 0;
  m_db.executeScript(
      "DROP TABLE IF EXISTS temp.URL_VIEW; DROP TABLE IF EXISTS temp.URL_ONLY;"
      "CREATE TEMP TABLE URL_VIEW (POS INTEGER PRIMARY KEY, ORD INTEGER);");
  if (!m_built) return 0;
  std::string where = kClassConditions[static_cast<std::size_t>(query.shown)];
  if (!query.onlyUrlsSelect.empty()) {
    m_db.executeScript("CREATE TEMP TABLE URL_ONLY (URL TEXT PRIMARY KEY);");
    // The statement is the program's own (an audit rule's), never typed in;
    // one statement, the source of an INSERT into a TEMP table, it can only
    // read the project.
    m_db.execute("INSERT OR IGNORE INTO temp.URL_ONLY (URL) " + query.onlyUrlsSelect);
    where += " AND ADDRESS IN (SELECT URL FROM temp.URL_ONLY)";
  }
  const std::string needle = lowerAscii(query.text);
  if (!needle.empty() && !query.textColumn) {
    prepareSearch();
    where += " AND ORD IN (SELECT ORD FROM temp.URL_SEARCH WHERE instr(TEXT, ?1) > 0)";
  } else if (!needle.empty()) {
    where +=
        std::string(" AND instr(lower(") + kColumns[static_cast<std::size_t>(*query.textColumn)].column + "), ?1) > 0";
  }
  std::string order;
  if (query.sortColumn) {
    order = std::string(kColumns[static_cast<std::size_t>(*query.sortColumn)].column) +
            (query.descending ? " DESC, " : " ASC, ");
  }
  order += "ORD";
  const std::string sql =
      "INSERT INTO temp.URL_VIEW (ORD) SELECT ORD FROM " + m_rows + " WHERE " + where + " ORDER BY " + order + ";";
  if (needle.empty())
    m_db.execute(sql);
  else
    m_db.execute(sql, {needle});
  m_rowCount = static_cast<std::size_t>(std::stoull(m_db.query("SELECT COUNT(*) FROM temp.URL_VIEW;").text(0, 0)));
  return m_rowCount;
}

Table UrlTable::rows(std::size_t offset, std::size_t limit) {
  Table out(urlTableHeaders());
  if (!m_built) return out;
  const std::string from = std::to_string(offset), to = std::to_string(offset + limit);
  std::vector<std::string> cells(kUrlColumnCount);
  m_db.forEachRow(pageSelect(m_rows), {from, to}, [&](const RowView& row) {
    char buffer[24];
    for (std::size_t i = 0; i < kUrlColumnCount; ++i) cells[i].assign(row.text(i, buffer));
    out.addRow(cells);
  });
  return out;
}

void UrlTable::forEachRow(const std::function<void(const RowView&)>& onRow) {
  if (!m_built) return;
  const std::string to = std::to_string(m_rowCount);
  m_db.forEachRow(pageSelect(m_rows), {"0", to}, onRow);
}

namespace {

constexpr std::string_view kSelectDetailRow =
    "SELECT INDEXABILITY, DEPTH, INLINKS, OUTLINKS, FIRST_LINK, LAST_LINK "
    "FROM {rows} WHERE ADDRESS = ? ORDER BY ORD LIMIT 1;";
constexpr std::string_view kSelectDetailFetch =
    "SELECT STATUS, FINAL_STATUS, FINAL_URL, HOPS, CONTENT_TYPE, BYTES, TTFB_MS, TIME_MS, ERROR, RETRIES "
    "FROM RESPONSES WHERE URL = ? ORDER BY rowid DESC LIMIT 1;";
constexpr std::string_view kSelectDetailPage =
    "SELECT TITLE, length(TITLE), DESCRIPTION, length(DESCRIPTION) FROM PAGES WHERE URL = ? LIMIT 1;";
constexpr std::string_view kSelectDetailSignals =
    "SELECT CANONICAL, META_ROBOTS, X_ROBOTS_TAG, ROBOTS_TXT, WORD_COUNT, IMAGES, IMAGES_NO_ALT, INDEXABLE, REASON "
    "FROM PAGE_SIGNALS WHERE URL = ? ORDER BY rowid DESC LIMIT 1;";
constexpr std::string_view kSelectDetailHeadings =
    "SELECT TAG, VALUE FROM TAGS WHERE TAG = 'H1' AND URL = ? UNION ALL "
    "SELECT TAG, VALUE FROM TAGS WHERE TAG = 'H2' AND URL = ?;";
// At most kMaxDetailLinks.
constexpr std::string_view kSelectDetailInlinks =
    "SELECT URL, ANCHOR, FOLLOW FROM LINKS WHERE LINK = ? AND URL <> '' ORDER BY rowid LIMIT 10000;";
constexpr std::string_view kSelectDetailOutlinks =
    "SELECT LINK, ANCHOR, TYPE, FOLLOW FROM LINKS WHERE rowid BETWEEN ? AND ? AND URL = ? ORDER BY rowid;";

// Fact lines from one row of a statement: each named column's text.
void addFacts(Table& facts, Database& db, std::string_view sql, std::initializer_list<BoundValue> values,
              std::initializer_list<const char*> names) {
  db.forEachRow(sql, values, [&](const RowView& row) {
    std::size_t i = 0;
    for (const char* name : names) {
      char buffer[24];
      if (name) facts.addRow({name, row.text(i, buffer)});
      ++i;
    }
  });
}

}  // namespace

UrlDetails UrlTable::details(const std::string& url) {
  UrlDetails out{url, Table({"Fact", "Value"}), Table({"Source URL", "Anchor Text", "Follow"}),
                 Table({"Link URL", "Anchor Text", "Type", "Follow"}), Table({"Hop", "Redirects To", "Status"})};
  if (!m_built) return out;
  std::string firstLink, lastLink;
  m_db.forEachRow(onRows(kSelectDetailRow, m_rows), {url}, [&](const RowView& row) {
    char buffer[24];
    out.facts.addRow({"Indexability", row.text(0)});
    out.facts.addRow({"Depth", row.text(1, buffer)});
    out.facts.addRow({"Inlinks", row.text(2, buffer)});
    out.facts.addRow({"Outlinks", row.text(3, buffer)});
    firstLink = row.text(4, buffer);
    lastLink = row.text(5, buffer);
  });
  addFacts(out.facts, m_db, kSelectDetailFetch, {url},
           {"Status", "Final Status", "Final URL", "Redirects", "Content Type", "Size", "Time to First Byte",
            "Response Time", "Error", "Retries"});
  addFacts(out.facts, m_db, kSelectDetailPage, {url}, {"Title", "Title Length", "Description", "Description Length"});
  m_db.forEachRow(kSelectDetailHeadings, {url, url}, [&](const RowView& row) {
    out.facts.addRow({row.text(0), row.text(1)});
  });
  addFacts(out.facts, m_db, kSelectDetailSignals, {url},
           {"Canonical", "Meta Robots", "X-Robots-Tag", "robots.txt", "Word Count", "Images", "Images Without Alt",
            nullptr, nullptr});
  m_db.forEachRow(kSelectDetailInlinks, {url}, [&](const RowView& row) {
    out.inlinks.addRow({row.text(0), row.text(1), row.text(2)});
  });
  if (!firstLink.empty() && firstLink != "0")
    m_db.forEachRow(kSelectDetailOutlinks, {firstLink, lastLink, url}, [&](const RowView& row) {
      out.outlinks.addRow({row.text(0), row.text(1), row.text(2), row.text(3)});
    });
  m_db.forEachRow(sql::kSelectRedirectsOf, {url}, [&](const RowView& row) {
    char buffer[24], status[24];
    out.redirects.addRow({row.text(0, buffer), row.text(1), row.text(2, status)});
  });
  return out;
}

namespace {

std::string failure(const std::string& fileName, int error) {
  return "Cannot write \"" + fileName + "\": " + std::strerror(error);
}

// Writes to a new file beside fileName, renamed over it once complete, so a
// failure leaves an older file as it was.
template <class Write>
void writeBeside(const std::string& fileName, Write write) {
  const std::string part = fileName + ".part";
  try {
    write(part);
  } catch (...) {
    std::error_code ec;
    fs::remove(part, ec);
    throw;
  }
  std::error_code ec;
  fs::rename(part, fileName, ec);
  if (ec) {
    fs::remove(part, ec);
    throw FileWriteError(failure(fileName, EACCES));
  }
}

}  // namespace

void exportUrlTableCsv(UrlTable& table, const std::string& fileName, char separator, CsvCells cells) {
  writeBeside(fileName, [&](const std::string& part) {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    if (!out) throw FileWriteError(failure(fileName, errno ? errno : EACCES));
    out << "\xEF\xBB\xBF";
    const std::vector<std::string>& headers = urlTableHeaders();
    for (std::size_t i = 0; i < headers.size(); ++i) out << (i ? std::string(1, separator) : "") << headers[i];
    out << "\r\n";
    table.forEachRow([&](const RowView& row) {
      char buffer[24];
      for (std::size_t i = 0; i < kUrlColumnCount; ++i) {
        if (i) out << separator;
        out << csvField(row.text(i, buffer), separator, cells);
      }
      out << "\r\n";
    });
    out.flush();
    if (!out) throw FileWriteError(failure(fileName, errno ? errno : EIO));
  });
}

void exportUrlTableXlsx(UrlTable& table, const std::string& fileName) {
  writeBeside(fileName, [&](const std::string& part) {
    // Constant memory: each row goes to the sheet's file as it is written,
    // so the rows are never all in memory.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(part.c_str(), &options);
    if (!book) throw FileWriteError(failure(fileName, ENOMEM));
    lxw_worksheet* sheet = workbook_add_worksheet(book, "All URLs");
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    const std::vector<std::string>& headers = urlTableHeaders();
    for (std::size_t i = 0; i < headers.size(); ++i)
      worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(i), headers[i].c_str(), bold);
    lxw_row_t line = 1;
    std::string text;
    try {
      table.forEachRow([&](const RowView& row) {
        for (std::size_t i = 0; i < kUrlColumnCount; ++i) {
          if (row.isNull(i)) continue;
          const auto col = static_cast<lxw_col_t>(i);
          const std::string_view cell = row.text(i);
          double number = 0;
          if (kColumns[i].number && std::from_chars(cell.data(), cell.data() + cell.size(), number).ec == std::errc()) {
            worksheet_write_number(sheet, line, col, number, nullptr);
          } else if (!cell.empty()) {
            // A cell of a sheet holds at most 32,767 characters: a longer
            // text is cut there, between two characters.
            std::size_t keep = std::min<std::size_t>(cell.size(), 32767);
            while (keep < cell.size() && keep > 0 && (static_cast<unsigned char>(cell[keep]) & 0xC0) == 0x80) --keep;
            text.assign(cell.substr(0, keep));
            worksheet_write_string(sheet, line, col, text.c_str(), nullptr);
          }
        }
        ++line;
      });
    } catch (...) {
      workbook_close(book);
      throw;
    }
    const lxw_error closed = workbook_close(book);
    if (closed != LXW_NO_ERROR) throw FileWriteError("Cannot write \"" + fileName + "\": " + lxw_strerror(closed));
  });
}

}  // namespace crawlspect
