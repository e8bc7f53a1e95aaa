#pragma once
// How many clicks each URL lies from the start URL. The crawl walks its list
// breadth first and stores each page's links as it reads the page, so the
// first LINKS row that names a URL comes from the first page in list order
// that links to it: the URL's depth is that page's depth plus one.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace crawlspect {

class Database;

class CrawlDepths {
 public:
  // -1 for a URL no crawled page links to (nor the start URL).
  int depthOf(std::string_view url) const;
  std::size_t size() const { return m_depths.size(); }
  bool empty() const { return m_depths.empty(); }
  // Calls each(url, depth) for every URL reached, in no particular order.
  template <typename Each>
  void forEach(Each each) const {
    for (const auto& [url, depth] : m_depths) each(std::string_view(url), depth);
  }

 private:
  friend CrawlDepths crawlDepths(Database& db);
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  std::unordered_map<std::string, int, TextHash, std::equal_to<>> m_depths;
};

// One pass over LINKS in the order the links were stored: the start URL (the
// link of the row without a source page) is 0, every URL a page links to gets
// the page's depth plus one the first time it is named. Internal and external
// targets alike. Raises DbError.
CrawlDepths crawlDepths(Database& db);

}  // namespace crawlspect
