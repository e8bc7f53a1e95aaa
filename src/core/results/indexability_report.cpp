#include "core/results/indexability_report.h"

#include <filesystem>
#include <map>
#include <string_view>

#include "core/crawl/indexability.h"
#include "core/crawl/url_functions.h"
#include "core/platform/problem_reporter.h"
#include "core/platform/text.h"
#include "core/results/csv_export.h"
#include "core/results/table.h"
#include "core/store/database.h"
#include "core/store/statements.h"

namespace crawlspect {

namespace {

// A failed statement is reported and its lines so far are dropped.
template <typename Each>
bool eachRow(AuditReport& report, Database& db, std::string_view sql, ProblemReporter& problems, Each each) {
  const std::size_t before = report.lineCount();
  try {
    db.forEachRow(sql, each);
    return true;
  } catch (const DbError& e) {
    report.keepLines(before);
    problems.reportProblem("", statementErrorReport(e.what()));
    return false;
  }
}

bool isHtml(std::string_view contentType) {
  return contentType.empty() || findNoCase(contentType, "html") != std::string_view::npos;
}

class IndexabilityWriter {
 public:
  explicit IndexabilityWriter(AuditReport& report) : m_report(report) {}

  void line(AuditRule rule, std::string_view wording, std::string_view url, std::string_view value = {},
            std::string_view target = {}) {
    m_report.appendRun(wording, AuditColour::Black);
    if (!value.empty()) {
      m_text.assign(" (").append(value).append(")");
      m_report.appendRun(m_text, AuditColour::Red);
    }
    m_report.appendRun(" URL:", AuditColour::Black);
    m_report.appendRun(url, AuditColour::Blue);
    if (!target.empty()) {
      m_report.appendRun(" -> ", AuditColour::Black);
      m_report.appendRun(target, AuditColour::Blue);
    }
    m_report.endLine(rule);
  }

 private:
  AuditReport& m_report;
  std::string m_text;
};

}  // namespace

IndexabilityCounts countIndexability(Database& db, ProblemReporter& problems) {
  IndexabilityCounts counts;
  try {
    db.forEachRow(sql::kCountIndexability, [&](const RowView& row) {
      char buffer[24];
      counts.indexable = static_cast<std::size_t>(cellNumber(row.text(0, buffer)));
      counts.nonIndexable = static_cast<std::size_t>(cellNumber(row.text(1, buffer)));
    });
  } catch (const DbError& e) {
    counts = {};
    problems.reportProblem("", statementErrorReport(e.what()));
  }
  return counts;
}

void appendIndexabilitySummary(Table& summary, const IndexabilityCounts& counts) {
  summary.addRow({"Indexable Pages", std::to_string(counts.indexable)});
  summary.addRow({"Non-Indexable Pages", std::to_string(counts.nonIndexable)});
}

void appendIndexabilityAudit(AuditReport& report, Database& db, ProblemReporter& problems) {
  IndexabilityWriter out(report);
  // The alternates without a return link, by page, in the order found.
  std::map<std::string, std::vector<std::string>, std::less<>> withoutReturn;
  if (!eachRow(report, db, sql::kSelectHreflangWithoutReturn, problems,
               [&](const RowView& row) { withoutReturn[std::string(row.text(0))].emplace_back(row.text(1)); }))
    return;
  // Each sitemap URL once, in sitemap order: in the crawl's list or not, and
  // how it was judged (-1: never).
  struct SitemapUrl {
    std::string url;
    bool listed;
    int indexable;
  };
  std::vector<SitemapUrl> sitemapUrls;
  std::map<std::string, bool, std::less<>> inSitemap;
  if (!eachRow(report, db, sql::kSelectSitemapUrlsForAudit, problems, [&](const RowView& row) {
        char listed[24], indexable[24];
        sitemapUrls.push_back({std::string(row.text(0)), cellNumber(row.text(1, listed)) != 0,
                               row.isNull(2) ? -1 : static_cast<int>(cellNumber(row.text(2, indexable)))});
        inSitemap.emplace(sitemapUrls.back().url, true);
      }))
    return;

  eachRow(report, db, sql::kSelectPagesForIndexabilityAudit, problems, [&](const RowView& row) {
    char b1[24], b2[24], b3[24], b4[24], b5[24];
    const std::string_view url = row.text(0);
    const long long h1Count = cellNumber(row.text(3, b1));
    const long long status = cellNumber(row.text(4, b2));
    const std::string_view contentType = row.text(5);
    const std::string_view error = row.text(6);
    const std::string_view canonical = row.text(7);
    const long long words = cellNumber(row.text(10, b3));
    const long long imagesWithoutAlt = cellNumber(row.text(11, b4));
    const bool indexable = cellNumber(row.text(12, b5)) == 1;
    const bool success = status >= 200 && status <= 299 && error.empty();
    const bool judged = success && isHtml(contentType);
    if (judged) {
      if (row.text(1).empty()) out.line(AuditRule::MissingTitle, "Missing title", url);
      if (row.text(2).empty()) out.line(AuditRule::MissingDescription, "Missing description", url);
      if (h1Count == 0) out.line(AuditRule::MissingH1, "Missing H1", url);
      if (h1Count > 1) out.line(AuditRule::MultipleH1, "Multiple H1", url, std::to_string(h1Count));
    }
    if (success && (saysNoindex(row.text(8)) || saysNoindex(row.text(9)))) out.line(AuditRule::Noindex, "Noindex", url);
    if (success && pointsElsewhere(url, canonical))
      out.line(AuditRule::Canonicalised, "Canonicalised", url, {}, canonical);
    if (auto found = withoutReturn.find(url); found != withoutReturn.end())
      for (const std::string& alternate : found->second)
        out.line(AuditRule::HreflangWithoutReturn, "Hreflang without return link", url, {}, alternate);
    if (judged && imagesWithoutAlt > 0)
      out.line(AuditRule::ImagesWithoutAlt, "Images without alt", url, std::to_string(imagesWithoutAlt));
    if (judged && words < kThinContentWords)
      out.line(AuditRule::ThinContent, "Thin content", url, std::to_string(words) + " words");
    if (!indexable && inSitemap.count(url) != 0)
      out.line(AuditRule::InSitemapNotIndexable, "In sitemap, not indexable", url);
  });
  // The pages of the list were judged above.
  for (const SitemapUrl& listedUrl : sitemapUrls) {
    if (listedUrl.listed) continue;
    if (listedUrl.indexable < 0)
      out.line(AuditRule::InSitemapNotFound, "In sitemap, not found by the crawl", listedUrl.url);
    else if (listedUrl.indexable != 1)
      out.line(AuditRule::InSitemapNotIndexable, "In sitemap, not indexable", listedUrl.url);
  }
}

const std::vector<std::string>& pageSignalHeaders() {
  static const std::vector<std::string> headers = {"URL",         "Indexable",         "Reason",     "Canonical",
                                                   "Meta Robots", "X-Robots-Tag",      "robots.txt", "Words",
                                                   "Images",      "Images without alt"};
  return headers;
}

Table loadPageSignals(Database& db, ProblemReporter& problems) {
  return readTable(db, sql::kSelectPageSignals, {}, pageSignalHeaders(), problems);
}

Table indexabilityRows(const Table& signals, IndexabilityFilter shown) {
  Table rows(pageSignalHeaders());
  std::vector<std::string> cells(rows.columnCount());
  for (std::size_t r = 0; r < signals.size(); ++r) {
    const bool indexable = signals.cell(r, 1) == "1";
    if ((shown == IndexabilityFilter::Indexable && !indexable) ||
        (shown == IndexabilityFilter::NonIndexable && indexable))
      continue;
    for (std::size_t c = 0; c < cells.size(); ++c) cells[c] = signals.cell(r, c);
    cells[1] = indexable ? "Yes" : "No";
    rows.addRow(cells);
  }
  return rows;
}

std::string exportIndexabilityFiles(const std::string& dir, Database& db, char separator, ProblemReporter& problems,
                                    CsvCells cells) {
  const QueryExport exports[] = {
      {"indexability.csv",
       sql::kSelectPageSignalsForExport,
       {"URL", "Indexable", "Reason", "Canonical", "Meta_Robots", "X_Robots_Tag", "Word_Count"}},
      {"hreflang.csv", sql::kSelectHreflang, {"URL", "Lang", "Href"}},
  };
  return exportQueries(dir, exports, db, separator, problems, cells);
}

namespace {

void appendEscaped(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
}

constexpr std::string_view kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
constexpr std::string_view kSitemapNamespace = "http://www.sitemaps.org/schemas/sitemap/0.9";

std::string locList(std::string_view root, std::string_view entry, const std::vector<std::string>& urls) {
  std::string out(kXmlHead);
  out.append("<").append(root).append(" xmlns=\"").append(kSitemapNamespace).append("\">\n");
  for (const std::string& url : urls) {
    out.append("  <").append(entry).append("><loc>");
    // An XML document cannot hold most control characters, not even escaped.
    std::string clean;
    for (const char c : url)
      if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') clean += c;
    appendEscaped(out, clean);
    out.append("</loc></").append(entry).append(">\n");
  }
  out.append("</").append(root).append(">\n");
  return out;
}

}  // namespace

std::string xmlUrlSet(const std::vector<std::string>& urls) { return locList("urlset", "url", urls); }

std::vector<std::string> writeXmlSitemap(const std::string& path, Database& db, ProblemReporter& problems) {
  std::vector<std::string> urls;
  try {
    db.forEachRow(sql::kSelectIndexableUrls, [&](const RowView& row) { urls.emplace_back(row.text(0)); });
  } catch (const DbError& e) {
    problems.reportProblem("", statementErrorReport(e.what()));
    urls.clear();
  }
  if (urls.size() <= kUrlsPerSitemapFile) {
    writeFileReplacing(path, xmlUrlSet(urls));
    return {path};
  }
  const std::filesystem::path whole(path);
  const std::string stem = whole.stem().string();
  const std::string extension = whole.extension().string();
  std::string siteRootUrl;
  if (auto first = resolveHttpUrl(urls.front(), "/", false)) siteRootUrl = first->url;
  std::vector<std::string> written;
  std::vector<std::string> parts;
  for (std::size_t from = 0, n = 1; from < urls.size(); from += kUrlsPerSitemapFile, ++n) {
    const std::size_t to = std::min(urls.size(), from + kUrlsPerSitemapFile);
    const std::string name = stem + "-" + std::to_string(n) + extension;
    const std::string file = (whole.parent_path() / name).string();
    writeFileReplacing(file, xmlUrlSet(std::vector<std::string>(urls.begin() + static_cast<std::ptrdiff_t>(from),
                                                                urls.begin() + static_cast<std::ptrdiff_t>(to))));
    written.push_back(file);
    parts.push_back(siteRootUrl + percentEncoded(name));
  }
  writeFileReplacing(path, locList("sitemapindex", "sitemap", parts));
  written.push_back(path);
  return written;
}

}  // namespace crawlspect
