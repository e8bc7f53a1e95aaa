#include "core/results/issues_overview.h"

#include <algorithm>
#include <array>

#include "core/store/statements.h"

namespace crawlspect {

namespace {

using enum AuditRule;
using enum IssueSeverity;

constexpr std::array<IssueRule, kAuditRuleCount - 1> kRules = {{
    {SlowLoad, "slow_load", "Load time is slow", Warning, "The page took more than 2 seconds to load.",
     sql::kIssueSlowLoad},
    {LongUrl, "long_url", "URL length is big", Notice,
     "The address is longer than 80 characters; short addresses are easier to share and read.", sql::kIssueLongUrl},
    {DuplicateTitle, "duplicate_title", "Title is not unique", Warning,
     "Several pages share this title; counted once per shared title.", sql::kIssueDuplicateTitle},
    {DuplicateDescription, "duplicate_description", "Description is not unique", Notice,
     "Several pages share this description; counted once per shared description.", sql::kIssueDuplicateDescription},
    {DuplicateH1, "duplicate_h1", "H1 tag is not unique", Notice,
     "Several pages share this H1 heading; counted once per shared heading.", sql::kIssueDuplicateH1},
    {LongTitle, "long_title", "Title is too long", Notice,
     "The title is longer than 60 characters and may be cut short in search results.", sql::kIssueLongTitle},
    {LongDescription, "long_description", "Description is too long", Notice,
     "The description is longer than 160 characters and may be cut short in search results.",
     sql::kIssueLongDescription},
    {LongH1, "long_h1", "H1 Tag is too long", Notice, "The first H1 heading is longer than 60 characters.",
     sql::kIssueLongH1},
    {Redirect, "redirect", "Redirect", Notice, "The URL redirects once; links could point to where it ends.",
     sql::kIssueRedirect},
    {RedirectChain, "redirect_chain", "Redirect chain", Warning,
     "The URL redirects two or more times before it ends; each hop costs time.", sql::kIssueRedirectChain},
    {FailedFetch, "failed", "Failed", Error, "The URL could not be fetched: no answer, a time-out or a bad reply.",
     sql::kIssueFailedFetch},
    {ServerError, "server_error", "Server error", Error, "The server answered with a 5xx status.",
     sql::kIssueServerError},
    {BrokenLink, "broken_link", "Broken link", Error, "A linked URL answers with a 4xx status.", sql::kIssueBrokenLink},
    {BlockedByRobots, "blocked_by_robots", "Blocked by robots.txt", Notice,
     "The site's robots.txt asks crawlers not to fetch the URL.", sql::kIssueBlockedByRobots},
    {MissingTitle, "missing_title", "Missing title", Warning, "The page has no title.", sql::kIssueMissingTitle},
    {MissingDescription, "missing_description", "Missing description", Warning, "The page has no META description.",
     sql::kIssueMissingDescription},
    {MissingH1, "missing_h1", "Missing H1", Warning, "The page has no H1 heading.", sql::kIssueMissingH1},
    {MultipleH1, "multiple_h1", "Multiple H1", Notice, "The page has more than one H1 heading.", sql::kIssueMultipleH1},
    {Noindex, "noindex", "Noindex", Warning, "The page, linked from the site, asks search engines not to index it.",
     sql::kIssueNoindex},
    {Canonicalised, "canonicalised", "Canonicalised", Notice,
     "The page names another URL as its canonical, so it will not be indexed itself.", sql::kIssueCanonicalised},
    {HreflangWithoutReturn, "hreflang_without_return", "Hreflang without return link", Warning,
     "The page names a language alternate that does not name it back; counted once per alternate.",
     sql::kIssueHreflangWithoutReturn},
    {ImagesWithoutAlt, "images_without_alt", "Images without alt", Notice,
     "The page has images without alternative text.", sql::kIssueImagesWithoutAlt},
    {ThinContent, "thin_content", "Thin content", Notice, "The page has fewer than 200 words.", sql::kIssueThinContent},
    {InSitemapNotIndexable, "sitemap_not_indexable", "In sitemap, not indexable", Warning,
     "An XML sitemap lists the URL, but it cannot be indexed.", sql::kIssueInSitemapNotIndexable},
    {InSitemapNotFound, "sitemap_not_found", "In sitemap, not found by the crawl", Warning,
     "An XML sitemap lists the URL, but no link of the site leads to it.", sql::kIssueInSitemapNotFound},
}};

}  // namespace

std::string_view severityCaption(IssueSeverity severity) {
  switch (severity) {
    case IssueSeverity::Error:
      return "Error";
    case IssueSeverity::Warning:
      return "Warning";
    case IssueSeverity::Notice:
      return "Notice";
  }
  return {};
}

std::span<const IssueRule> issueRules() { return kRules; }

const IssueRule* issueRule(AuditRule rule) {
  for (const IssueRule& entry : kRules)
    if (entry.rule == rule) return &entry;
  return nullptr;
}

std::vector<IssueRow> issuesOverview(const AuditReport& audit) {
  const std::vector<std::size_t> counts = audit.ruleLineCounts();
  std::vector<IssueRow> rows;
  rows.reserve(kRules.size());
  for (const IssueRule& rule : kRules) rows.push_back({&rule, counts[static_cast<std::size_t>(rule.rule)]});
  std::stable_sort(rows.begin(), rows.end(), [](const IssueRow& a, const IssueRow& b) {
    if (a.rule->severity != b.rule->severity) return a.rule->severity < b.rule->severity;
    return a.count > b.count;
  });
  return rows;
}

}  // namespace crawlspect
