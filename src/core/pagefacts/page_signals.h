#pragma once
// What a page says about its own indexing, read from the same parse as its
// other facts: its canonical link, its robots META directives, its hreflang
// alternates, and the counts of words and images the parse took on the way.
// The addresses are as written; the crawl resolves them against the page.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/pagefacts/html_document.h"

namespace crawlspect {

struct HreflangLink {
  std::string lang;  // the hreflang value as written ("de-AT", "x-default")
  std::string href;
};

struct PageSignalFacts {
  std::optional<std::string> canonicalHref;  // the first link whose rel holds "canonical"
  std::string metaRobots;                    // every robots META content, joined by ", "
  std::vector<HreflangLink> hreflang;        // link rel="alternate" with an hreflang, in document order
  std::optional<std::string> baseHref;       // the first base element's href
  PageTally tally;
};

// From a document parsed with kSignalElements among its kept elements.
PageSignalFacts readPageSignalFacts(const HtmlDocument& doc);
// One parse for these facts alone, for pages whose other facts are read from
// the text (the classic link rules).
PageSignalFacts readPageSignalFacts(std::string_view pageText);

// True when the rel value (blank-separated tokens, any letter case) holds token.
bool relHolds(std::string_view rel, std::string_view token);

inline constexpr std::string_view kSignalElements[] = {"meta", "link", "base"};

}  // namespace crawlspect
