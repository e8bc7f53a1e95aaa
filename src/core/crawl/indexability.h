#pragma once
// Whether a crawled page can appear in a search engine's results, and if
// not, why: its robots.txt verdict, its responses, its noindex directives
// (robots META, X-Robots-Tag header) and its canonical link (HTML or the
// HTTP Link header), summed into one answer. One PAGE_SIGNALS row per page.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/pagefacts/page_signals.h"

namespace crawlspect {

struct FetchOutcome;

// What the run's robots.txt handling said of a URL: not asked (the run
// ignores robots.txt), allowed, or disallowed.
enum class RobotsVerdict { NotAsked, Allowed, Blocked };

// Why a page is not indexable, in the order they are judged: the first that
// holds is the reason.
inline constexpr std::string_view kReasonBlocked = "blocked by robots.txt";
inline constexpr std::string_view kReasonRedirect = "redirect";
inline constexpr std::string_view kReasonNon200 = "non-200";
inline constexpr std::string_view kReasonNoindex = "noindex";
inline constexpr std::string_view kReasonCanonicalised = "canonicalised";

struct PageSignals {
  std::string url;
  std::string canonical;  // absolute; empty when the page names none
  std::string metaRobots;
  std::string xRobotsTag;
  std::string robotsTxt;  // "allowed", "blocked", or empty when robots.txt was not asked
  std::int64_t wordCount = 0;
  std::int64_t images = 0;
  std::int64_t imagesWithoutAlt = 0;
  bool indexable = false;
  std::string reason;                  // empty when indexable
  std::vector<HreflangLink> hreflang;  // href absolute; alternates that do not resolve are left out
};

// The page's signals. facts are those of the page's last response (empty for
// a page that was not read); base is where its relative links resolve
// (its <base href> already applied, else the page's URL).
PageSignals judgePage(const std::string& pageUrl, const std::string& base, const PageSignalFacts& facts,
                      const FetchOutcome& outcome, RobotsVerdict robots);
// A URL the run left unfetched because robots.txt disallows it.
PageSignals blockedPage(const std::string& pageUrl);

// True when the page names another page than itself as its canonical (an
// empty canonical names none).
bool pointsElsewhere(std::string_view pageUrl, std::string_view canonical);

// True when a robots directive list ("noindex, nofollow", "none",
// "otherbot: noindex") says noindex; a directive for a named crawler counts
// like a general one.
bool saysNoindex(std::string_view directives);

// The links of an HTTP Link header value whose rel holds relToken, with their
// hreflang parameter (empty when none): "<a>; rel=canonical, <b>; rel=alternate; hreflang=de".
std::vector<HreflangLink> linkHeaderTargets(std::string_view header, std::string_view relToken);

}  // namespace crawlspect
