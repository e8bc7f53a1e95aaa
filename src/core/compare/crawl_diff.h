#pragma once
// What changed between two crawls of a site: URLs added and removed, and for
// each URL both crawls read, its status, title, description, first H1,
// indexability and canonical. Each project is read once into a snapshot;
// the comparison runs on the two snapshots.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/results/table.h"

namespace crawlspect {

class Database;

// What one project holds of its crawl, for comparing.
struct CrawlSnapshot {
  struct Page {
    std::string url;
    bool read = false;  // TITLE is not NULL
    std::string title;
    std::string description;
    std::string h1;
  };
  struct Signals {
    std::string indexability;  // "indexable", or the reason it is not
    std::string canonical;
  };
  std::vector<Page> pages;  // in list order, each URL once
  // The status of each URL's latest fetch of the crawl; nullopt when the
  // project has no RESPONSES table (a project of the first version).
  std::optional<std::unordered_map<std::string, std::string>> statuses;
  // nullopt when the project has no PAGE_SIGNALS table.
  std::optional<std::unordered_map<std::string, Signals>> signals;
};

// Reads the crawl of a project. Raises DbError.
CrawlSnapshot readCrawlSnapshot(Database& db);

enum class ChangeKind { Added, Removed, Status, Title, Description, H1, Indexability, Canonical };
inline constexpr std::size_t kChangeKindCount = 8;

// "Added", "Removed", "Status changed", "Title changed", "Description
// changed", "H1 changed", "Indexability changed", "Canonical changed"
std::string_view changeKindName(ChangeKind kind);

struct CrawlChange {
  ChangeKind kind;
  std::string url;
  std::string oldValue;  // empty for Added and Removed
  std::string newValue;
};

struct CrawlComparison {
  // The new crawl's URLs in its list order, each with its changes in the
  // order of ChangeKind; then the removed URLs in the old crawl's order.
  std::vector<CrawlChange> changes;
  std::array<std::size_t, kChangeKindCount> counts{};
  // False when a project lacks the table the kinds come from: those kinds
  // were not compared (and count 0).
  bool statusCompared = false;
  bool signalsCompared = false;
};

// A URL both crawls hold but one of them never read is compared for its
// presence only.
CrawlComparison compareCrawls(const CrawlSnapshot& older, const CrawlSnapshot& newer);

// "Added URL:<url>", "Status changed (200 -> 404) URL:<url>",
// "Indexability changed (indexable -> noindex) URL:<url>", "Title changed URL:<url>"...
std::string changeLine(const CrawlChange& change);

// "Change", "URL", "Old", "New": one row per change, in order.
Table changeTable(const CrawlComparison& comparison);

}  // namespace crawlspect
