#pragma once
// The issues overview: every rule of the audit as one row with its severity,
// a one-line explanation, how many lines of the audit it wrote, and the
// statement that selects the URLs it names.
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "core/results/audit.h"

namespace crawlspect {

enum class IssueSeverity { Error, Warning, Notice };
// "Error", "Warning", "Notice".
std::string_view severityCaption(IssueSeverity severity);

struct IssueRule {
  AuditRule rule;
  std::string_view key;      // stable, for settings and scripts: "missing_title"
  std::string_view caption;  // as the audit line starts: "Missing title"
  IssueSeverity severity;
  std::string_view explanation;  // one line of plain English
  std::string_view urlsSql;      // "SELECT URL FROM ...": no values, no end mark
};

// Every rule, in the order the audit writes them.
std::span<const IssueRule> issueRules();
// The rule of an audit rule; nullptr for AuditRule::None.
const IssueRule* issueRule(AuditRule rule);

struct IssueRow {
  const IssueRule* rule = nullptr;
  std::size_t count = 0;  // lines of the audit
};

// One row per rule, counted from the audit's lines: Errors first, then
// Warnings, then Notices, each by count (largest first), then in rule order.
std::vector<IssueRow> issuesOverview(const AuditReport& audit);

}  // namespace crawlspect
