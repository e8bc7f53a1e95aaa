#include "core/pagefacts/page_signals.h"

#include "core/platform/text.h"

namespace crawlspect {

namespace {
bool isAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
}  // namespace

bool relHolds(std::string_view rel, std::string_view token) {
  std::size_t i = 0;
  while (i < rel.size()) {
    while (i < rel.size() && isAsciiSpace(rel[i])) ++i;
    std::size_t end = i;
    while (end < rel.size() && !isAsciiSpace(rel[end])) ++end;
    if (end > i && lowerAscii(rel.substr(i, end - i)) == token) return true;
    i = end;
  }
  return false;
}

PageSignalFacts readPageSignalFacts(const HtmlDocument& doc) {
  PageSignalFacts facts;
  facts.tally = doc.tally();
  for (const HtmlElement& el : doc.all()) {
    if (el.hasTagName("link")) {
      const std::string rel = el.attribute("rel").value_or("");
      auto href = el.attribute("href");
      if (!href) continue;
      if (!facts.canonicalHref && relHolds(rel, "canonical")) {
        facts.canonicalHref = trimControl(*href);
      } else if (relHolds(rel, "alternate")) {
        if (auto lang = el.attribute("hreflang")) facts.hreflang.push_back({trimControl(*lang), trimControl(*href)});
      }
    } else if (el.hasTagName("meta")) {
      const auto name = el.attribute("name");
      if (!name || lowerAscii(trimControl(*name)) != "robots") continue;
      const std::string content = trimControl(el.attribute("content").value_or(""));
      if (content.empty()) continue;
      if (!facts.metaRobots.empty()) facts.metaRobots += ", ";
      facts.metaRobots += content;
    } else if (el.hasTagName("base") && !facts.baseHref) {
      facts.baseHref = el.attribute("href");
    }
  }
  return facts;
}

PageSignalFacts readPageSignalFacts(std::string_view pageText) {
  return readPageSignalFacts(HtmlDocument(pageText, NamedReferences::Html5, kSignalElements));
}

}  // namespace crawlspect
