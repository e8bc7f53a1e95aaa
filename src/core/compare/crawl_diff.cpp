#include "core/compare/crawl_diff.h"

#include <string_view>

#include "core/store/database.h"
#include "core/store/statements.h"

namespace crawlspect {

namespace {

constexpr std::string_view kKindNames[] = {"Added",
                                           "Removed",
                                           "Status changed",
                                           "Title changed",
                                           "Description changed",
                                           "H1 changed",
                                           "Indexability changed",
                                           "Canonical changed"};
static_assert(std::size(kKindNames) == kChangeKindCount);

// Shown where a URL has no row of its own in a table the other project has.
constexpr std::string_view kNone = "none";

// Each page's position by URL, the page's URL kept by the vector.
std::unordered_map<std::string_view, std::size_t> positionsOf(const std::vector<CrawlSnapshot::Page>& pages) {
  std::unordered_map<std::string_view, std::size_t> positions;
  positions.reserve(pages.size());
  for (std::size_t i = 0; i < pages.size(); ++i) positions.emplace(pages[i].url, i);
  return positions;
}

template <class Map>
const typename Map::mapped_type* find(const Map& map, const std::string& url) {
  const auto found = map.find(url);
  return found == map.end() ? nullptr : &found->second;
}

}  // namespace

std::string_view changeKindName(ChangeKind kind) { return kKindNames[static_cast<std::size_t>(kind)]; }

CrawlSnapshot readCrawlSnapshot(Database& db) {
  CrawlSnapshot snapshot;
  // A URL has one PAGES row in a crawl's project; should a file hold more,
  // the first keeps its place and the first one read gives the facts.
  std::unordered_map<std::string, std::size_t> positions;
  db.forEachRow(sql::kSelectPagesToCompare, [&](const RowView& row) {
    std::string url(row.text(0));
    const bool read = !row.isNull(1);
    const auto [at, added] = positions.try_emplace(url, snapshot.pages.size());
    if (!added && (snapshot.pages[at->second].read || !read)) return;
    CrawlSnapshot::Page page{std::move(url), read, std::string(row.text(1)), std::string(row.text(2)),
                             std::string(row.text(3))};
    if (added)
      snapshot.pages.push_back(std::move(page));
    else
      snapshot.pages[at->second] = std::move(page);
  });
  if (db.hasTable("RESPONSES")) {
    auto& statuses = snapshot.statuses.emplace();
    db.forEachRow(sql::kSelectCrawlStatuses, [&](const RowView& row) {
      char number[24];
      statuses.insert_or_assign(std::string(row.text(0)), std::string(row.text(1, number)));
    });
  }
  if (db.hasTable("PAGE_SIGNALS")) {
    auto& signals = snapshot.signals.emplace();
    db.forEachRow(sql::kSelectSignalsToCompare, [&](const RowView& row) {
      char number[24];
      const std::string_view reason = row.text(2);
      std::string indexability = row.text(1, number) == "1" ? "indexable"
                                 : reason.empty()           ? "not indexable"
                                                            : std::string(reason);
      signals.insert_or_assign(std::string(row.text(0)),
                               CrawlSnapshot::Signals{std::move(indexability), std::string(row.text(3))});
    });
  }
  return snapshot;
}

CrawlComparison compareCrawls(const CrawlSnapshot& older, const CrawlSnapshot& newer) {
  CrawlComparison result;
  result.statusCompared = older.statuses && newer.statuses;
  result.signalsCompared = older.signals && newer.signals;
  const auto add = [&result](ChangeKind kind, const std::string& url, std::string_view oldValue = {},
                             std::string_view newValue = {}) {
    result.changes.push_back({kind, url, std::string(oldValue), std::string(newValue)});
    ++result.counts[static_cast<std::size_t>(kind)];
  };
  const auto oldPositions = positionsOf(older.pages);
  for (const CrawlSnapshot::Page& page : newer.pages) {
    const auto found = oldPositions.find(page.url);
    if (found == oldPositions.end()) {
      add(ChangeKind::Added, page.url);
      continue;
    }
    const CrawlSnapshot::Page& before = older.pages[found->second];
    if (!before.read || !page.read) continue;
    if (result.statusCompared) {
      const std::string* oldStatus = find(*older.statuses, page.url);
      const std::string* newStatus = find(*newer.statuses, page.url);
      const std::string_view oldText = oldStatus ? std::string_view(*oldStatus) : kNone;
      const std::string_view newText = newStatus ? std::string_view(*newStatus) : kNone;
      if (oldText != newText) add(ChangeKind::Status, page.url, oldText, newText);
    }
    if (before.title != page.title) add(ChangeKind::Title, page.url, before.title, page.title);
    if (before.description != page.description)
      add(ChangeKind::Description, page.url, before.description, page.description);
    if (before.h1 != page.h1) add(ChangeKind::H1, page.url, before.h1, page.h1);
    if (result.signalsCompared) {
      // A page without a row on one side (not read for signals) says nothing.
      const CrawlSnapshot::Signals* oldSignals = find(*older.signals, page.url);
      const CrawlSnapshot::Signals* newSignals = find(*newer.signals, page.url);
      if (oldSignals && newSignals) {
        if (oldSignals->indexability != newSignals->indexability)
          add(ChangeKind::Indexability, page.url, oldSignals->indexability, newSignals->indexability);
        if (oldSignals->canonical != newSignals->canonical)
          add(ChangeKind::Canonical, page.url, oldSignals->canonical, newSignals->canonical);
      }
    }
  }
  const auto newPositions = positionsOf(newer.pages);
  for (const CrawlSnapshot::Page& page : older.pages)
    if (!newPositions.contains(page.url)) add(ChangeKind::Removed, page.url);
  return result;
}

std::string changeLine(const CrawlChange& change) {
  std::string line(changeKindName(change.kind));
  if (change.kind == ChangeKind::Status || change.kind == ChangeKind::Indexability)
    line += " (" + change.oldValue + " -> " + change.newValue + ")";
  return line + " URL:" + change.url;
}

Table changeTable(const CrawlComparison& comparison) {
  Table table({"Change", "URL", "Old", "New"});
  for (const CrawlChange& change : comparison.changes)
    table.addRow({changeKindName(change.kind), change.url, change.oldValue, change.newValue});
  return table;
}

}  // namespace crawlspect
