#include "core/crawl/indexability.h"

#include "core/crawl/fetch_outcome.h"
#include "core/crawl/url_functions.h"
#include "core/platform/text.h"

namespace crawlspect {

namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string_view unquoted(std::string_view s) {
  s = trimmed(s);
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  return s;
}

// Splits at each separator outside <...> and "...".
std::vector<std::string_view> splitOutside(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  bool inAngle = false;
  bool inQuote = false;
  std::size_t from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"' && !inAngle) inQuote = !inQuote;
    if (!inQuote) {
      if (c == '<') inAngle = true;
      if (c == '>') inAngle = false;
    }
    if (c == separator && !inAngle && !inQuote) {
      parts.push_back(text.substr(from, i - from));
      from = i + 1;
    }
  }
  parts.push_back(text.substr(from));
  return parts;
}

std::string absolute(const std::string& base, const std::string& href) {
  auto resolved = resolveHttpUrl(base, tidyHref(href), false);
  return resolved ? resolved->url : std::string();
}

}  // namespace

bool pointsElsewhere(std::string_view pageUrl, std::string_view canonical) {
  if (canonical.empty()) return false;
  const auto self = resolveHttpUrl("", pageUrl, false);
  return canonical != (self ? std::string_view(self->url) : pageUrl);
}

bool saysNoindex(std::string_view directives) {
  for (std::string_view part : splitOutside(directives, ',')) {
    // "otherbot: noindex" names a crawler first; "unavailable_after: <date>"
    // is no noindex either way.
    if (const std::size_t colon = part.rfind(':'); colon != std::string_view::npos) part = part.substr(colon + 1);
    const std::string word = lowerAscii(trimmed(part));
    if (word == "noindex" || word == "none") return true;
  }
  return false;
}

std::vector<HreflangLink> linkHeaderTargets(std::string_view header, std::string_view relToken) {
  std::vector<HreflangLink> found;
  for (std::string_view link : splitOutside(header, ',')) {
    link = trimmed(link);
    if (link.empty() || link.front() != '<') continue;
    const std::size_t close = link.find('>');
    if (close == std::string_view::npos) continue;
    HreflangLink target{{}, std::string(link.substr(1, close - 1))};
    bool relMatches = false;
    for (std::string_view param : splitOutside(link.substr(close + 1), ';')) {
      const std::size_t eq = param.find('=');
      if (eq == std::string_view::npos) continue;
      const std::string name = lowerAscii(trimmed(param.substr(0, eq)));
      const std::string_view value = unquoted(param.substr(eq + 1));
      if (name == "rel") relMatches = relHolds(value, relToken);
      if (name == "hreflang") target.lang = std::string(value);
    }
    if (relMatches) found.push_back(std::move(target));
  }
  return found;
}

PageSignals judgePage(const std::string& pageUrl, const std::string& base, const PageSignalFacts& facts,
                      const FetchOutcome& outcome, RobotsVerdict robots) {
  PageSignals signals;
  signals.url = pageUrl;
  signals.metaRobots = facts.metaRobots;
  signals.xRobotsTag = outcome.xRobotsTag;
  signals.robotsTxt = robots == RobotsVerdict::Allowed ? "allowed" : robots == RobotsVerdict::Blocked ? "blocked" : "";
  signals.wordCount = facts.tally.words;
  signals.images = facts.tally.images;
  signals.imagesWithoutAlt = facts.tally.imagesWithoutAlt;

  // The page's own canonical link first; the header speaks for pages that
  // cannot carry one (and for any page that does not).
  if (facts.canonicalHref) signals.canonical = absolute(base, *facts.canonicalHref);
  // A Link header's relative reference resolves against the response's own address.
  const std::string responseUrl = outcome.finalUrl.empty() ? pageUrl : outcome.finalUrl;
  if (signals.canonical.empty())
    for (const HreflangLink& target : linkHeaderTargets(outcome.linkHeader, "canonical")) {
      signals.canonical = absolute(responseUrl, target.href);
      if (!signals.canonical.empty()) break;
    }
  for (const HreflangLink& alternate : facts.hreflang)
    if (std::string href = absolute(base, alternate.href); !href.empty())
      signals.hreflang.push_back({alternate.lang, std::move(href)});
  for (const HreflangLink& alternate : linkHeaderTargets(outcome.linkHeader, "alternate"))
    if (std::string href = absolute(responseUrl, alternate.href); !href.empty() && !alternate.lang.empty())
      signals.hreflang.push_back({alternate.lang, std::move(href)});

  if (robots == RobotsVerdict::Blocked)
    signals.reason = kReasonBlocked;
  else if (outcome.redirected())
    signals.reason = kReasonRedirect;
  else if (outcome.finalStatus != 200 || outcome.failed())
    signals.reason = kReasonNon200;
  else if (saysNoindex(signals.metaRobots) || saysNoindex(signals.xRobotsTag))
    signals.reason = kReasonNoindex;
  else if (pointsElsewhere(pageUrl, signals.canonical))
    signals.reason = kReasonCanonicalised;
  signals.indexable = signals.reason.empty();
  return signals;
}

PageSignals blockedPage(const std::string& pageUrl) {
  PageSignals signals;
  signals.url = pageUrl;
  signals.robotsTxt = "blocked";
  signals.reason = kReasonBlocked;
  return signals;
}

}  // namespace crawlspect
