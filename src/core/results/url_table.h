#pragma once
// The "All URLs" table: one row per URL of the internal list, in list order,
// then the URLs robots.txt kept out of it, then the external links that were
// checked, each with its status, indexability, page facts, depth and link
// counts. The rows are built once per refresh into a TEMP table of the
// reading connection it is given (or read from the project, where its crawl
// stored them and nothing changed since: storeUrlTableRows); a sort, a quick filter and a class filter
// make an ordered view of them, read a window of rows at a time, so that no
// caller ever holds the whole table.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/results/csv_cells.h"
#include "core/results/table.h"

namespace crawlspect {

class Database;
class RowView;

enum class UrlColumn {
  Address,
  Status,
  Indexability,
  ContentType,
  Title,
  TitleLength,
  Description,
  DescriptionLength,
  H1,
  H1Count,
  WordCount,
  ResponseTime,
  Size,
  Depth,
  Inlinks,
  Outlinks,
  Canonical,
  RedirectTo,
};
inline constexpr std::size_t kUrlColumnCount = 18;

// "Address", "Status", ... in the order of UrlColumn.
const std::vector<std::string>& urlTableHeaders();

enum class UrlClass { All, Html, Success, Redirection, ClientError, ServerError, Failed, NonIndexable, Blocked };
inline constexpr std::size_t kUrlClassCount = 9;
// "All", "HTML", "2xx", "3xx", "4xx", "5xx", "Failed", "Non-indexable", "Blocked"
const char* urlClassCaption(UrlClass shown);

// What the view shows and in which order.
struct UrlQuery {
  std::optional<UrlColumn> sortColumn;  // none: list order
  bool descending = false;
  std::string text;                     // rows with a cell holding it (ASCII letters in any case); empty: all
  std::optional<UrlColumn> textColumn;  // the cell looked in; none: any column
  UrlClass shown = UrlClass::All;
  // Only URLs this statement returns: one SELECT without values whose first
  // column is a URL, run on the reading connection. Empty: no restriction.
  std::string onlyUrlsSelect;
};

// What stands behind one row: its fetch and page facts as lines of "Fact"
// and "Value", the links to it and from it, and its redirects.
struct UrlDetails {
  std::string url;
  Table facts;      // "Fact", "Value"
  Table inlinks;    // "Source URL", "Anchor Text", "Follow" (the first kMaxDetailLinks)
  Table outlinks;   // "Link URL", "Anchor Text", "Type", "Follow"
  Table redirects;  // "Hop", "Redirects To", "Status"
};
inline constexpr std::size_t kMaxDetailLinks = 10000;

class UrlTable {
 public:
  // reader: a connection of the caller's, which the table uses alone (its
  // TEMP tables live there) and from one thread at a time.
  explicit UrlTable(Database& reader) : m_db(reader) {}

  // Reads the project's tables into the rows anew, then the view of the
  // query given (or the current one). Raises DbError.
  void rebuild(const std::optional<UrlQuery>& query = std::nullopt);
  // Makes the query's view (after a rebuild); its number of rows. A
  // restriction that is not one statement or fails raises DbError (or
  // std::logic_error), and the view is then empty.
  std::size_t apply(const UrlQuery& query);
  const UrlQuery& query() const { return m_query; }
  // Makes the text a filter in any column searches (every cell of a row in
  // one text), unless made since the last rebuild; the first such filter
  // makes it otherwise.
  void prepareSearch();
  std::size_t rowCount() const { return m_rowCount; }
  // Every row before any filter.
  std::size_t totalCount() const { return m_totalCount; }

  // The view's rows [offset, offset + limit), every column as text, in view
  // order. Raises DbError.
  Table rows(std::size_t offset, std::size_t limit);
  // Every row of the view in order, handed over as it is read; the row's
  // cells are its columns in UrlColumn order. Raises DbError.
  void forEachRow(const std::function<void(const RowView&)>& onRow);
  // The details of a URL of the table (after a rebuild). Raises DbError.
  UrlDetails details(const std::string& url);

 private:
  Database& m_db;
  std::string m_rows;  // the table the rows are read from
  UrlQuery m_query;
  bool m_built = false;
  bool m_searchBuilt = false;  // every row's cells in one text, for a filter in any column
  std::size_t m_rowCount = 0;
  std::size_t m_totalCount = 0;
};

// Builds the rows into the project itself, with what they were built from,
// so that a UrlTable over the project reads them as they stand instead of
// building its own while the project's tables stay as they were: a crawl
// does it once its pages are in. Only a project of at least
// kStoredRowsMinLinks links gets them (unless always): below that a table
// builds its own in well under a second, and the crawl is spared the pass
// over its links (about a microsecond a link). Needs a writable
// connection; raises DbError.
inline constexpr long long kStoredRowsMinLinks = 300000;
void storeUrlTableRows(Database& project, bool always = false);

// The view as CSV (header line, then every row; a byte order mark first and
// CR LF line ends, as every export) and as an XLSX workbook of one sheet,
// both written row by row as they are read. Each raises FileWriteError or DbError.
void exportUrlTableCsv(UrlTable& table, const std::string& fileName, char separator,
                       CsvCells cells = CsvCells::FormulaSafe);
void exportUrlTableXlsx(UrlTable& table, const std::string& fileName);

}  // namespace crawlspect
