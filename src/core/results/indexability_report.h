#pragma once
// What PAGE_SIGNALS, HREFLANG and the sitemap tables say, as the front ends
// show it: the two summary counts, the audit's indexability section, the
// exports (indexability.csv, hreflang.csv) and the XML sitemap of the
// indexable pages.
#include <cstddef>
#include <string>
#include <vector>

#include "core/results/audit.h"
#include "core/results/csv_cells.h"
#include "core/results/table.h"

namespace crawlspect {

class Database;
class ProblemReporter;

struct IndexabilityCounts {
  std::size_t indexable = 0;
  std::size_t nonIndexable = 0;
};

// A failed statement is reported and the counts stay 0.
IndexabilityCounts countIndexability(Database& db, ProblemReporter& problems);
// "Indexable Pages", "Non-Indexable Pages" as Key/Value rows.
void appendIndexabilitySummary(Table& summary, const IndexabilityCounts& counts);

// The pages under 200 words are thin.
inline constexpr long long kThinContentWords = 200;

// For every read page in list order: "Missing title", "Missing description",
// "Missing H1", "Multiple H1 (<n>)", "Noindex", "Canonicalised ... -> <canonical>",
// "Hreflang without return link ... -> <alternate>", "Images without alt (<n>)",
// "Thin content (<n> words)", "In sitemap, not indexable" lines (title,
// description, H1, images and words judged on 2xx HTML pages only); then
// "In sitemap, not found by the crawl" for every sitemap URL the crawl never
// met, and "In sitemap, not indexable" for one it left unfetched, in sitemap order.
void appendIndexabilityAudit(AuditReport& report, Database& db, ProblemReporter& problems);

// "URL", "Indexable", "Reason", "Canonical", "Meta Robots", "X-Robots-Tag",
// "robots.txt", "Words", "Images", "Images without alt".
const std::vector<std::string>& pageSignalHeaders();
// Every PAGE_SIGNALS row under pageSignalHeaders().
Table loadPageSignals(Database& db, ProblemReporter& problems);

// The filter of the window's indexability list.
enum class IndexabilityFilter { All, Indexable, NonIndexable };
inline constexpr const char* kIndexabilityFilterCaptions[] = {"All", "Indexable", "Non-Indexable"};
// The rows of a loadPageSignals table that the filter lets through, with
// "Indexable" shown as "Yes" or "No".
Table indexabilityRows(const Table& pageSignals, IndexabilityFilter shown);

// indexability.csv and hreflang.csv into dir (which exists). Every file is
// tried; the messages of the failed ones, one per line, or empty.
std::string exportIndexabilityFiles(const std::string& dir, Database& db, char separator, ProblemReporter& problems,
                                    CsvCells cells = CsvCells::FormulaSafe);

// At most this many URLs in one sitemap file (the protocol's limit).
inline constexpr std::size_t kUrlsPerSitemapFile = 50000;

// An XML sitemap (urlset, UTF-8) of the indexable pages at path. More pages
// than one file may hold go into files beside it named after it
// ("sitemap-1.xml", ...), and path becomes their sitemap index, whose
// addresses are those of the files at the root of the first page's site.
// Returns the files written; throws FileWriteError.
std::vector<std::string> writeXmlSitemap(const std::string& path, Database& db, ProblemReporter& problems);
// The text of one urlset file of these addresses.
std::string xmlUrlSet(const std::vector<std::string>& urls);

}  // namespace crawlspect
