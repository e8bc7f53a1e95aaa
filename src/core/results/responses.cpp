#include "core/results/responses.h"

#include <charconv>
#include <filesystem>
#include <string_view>

#include "core/platform/problem_reporter.h"
#include "core/results/csv_export.h"
#include "core/store/database.h"
#include "core/store/statements.h"

namespace crawlspect {

namespace {

std::size_t countOf(std::string_view text) {
  std::size_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

long statusOf(std::string_view text) {
  long value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace

ResponseCounts countResponses(Database& db, ProblemReporter& problems) {
  ResponseCounts counts;
  try {
    db.forEachRow(sql::kCountResponses, [&](const RowView& row) {
      char buffer[24];
      counts.success = countOf(row.text(0, buffer));
      counts.redirection = countOf(row.text(1, buffer));
      counts.clientError = countOf(row.text(2, buffer));
      counts.serverError = countOf(row.text(3, buffer));
      counts.failed = countOf(row.text(4, buffer));
    });
    db.forEachRow(sql::kCountBrokenLinks, [&](const RowView& row) {
      char buffer[24];
      counts.brokenLinks = countOf(row.text(0, buffer));
    });
  } catch (const DbError& e) {
    counts = {};
    problems.reportProblem("", statementErrorReport(e.what()));
  }
  return counts;
}

void appendResponseSummary(Table& summary, const ResponseCounts& counts) {
  const std::pair<const char*, std::size_t> rows[] = {
      {"Responses 2xx", counts.success},     {"Responses 3xx", counts.redirection},
      {"Responses 4xx", counts.clientError}, {"Responses 5xx", counts.serverError},
      {"Failed Fetches", counts.failed},     {"Broken Links", counts.brokenLinks},
  };
  for (const auto& [key, value] : rows) summary.addRow({key, std::to_string(value)});
}

void appendResponseAudit(AuditReport& report, Database& db, ProblemReporter& problems) {
  const std::size_t before = report.lineCount();
  std::string text;
  auto urlPart = [&](std::string_view url) {
    report.appendRun(" URL:", AuditColour::Black);
    report.appendRun(url, AuditColour::Blue);
  };
  auto opening = [&](std::string_view wording, std::string_view value) {
    report.appendRun(wording, AuditColour::Black);
    text.assign("(").append(value).append(")");
    report.appendRun(text, AuditColour::Red);
  };
  try {
    db.forEachRow(sql::kSelectResponsesForAudit, [&](const RowView& row) {
      char status[24], finalStatus[24], hops[24], linkedFrom[24];
      const std::string_view url = row.text(0);
      const std::string_view first = row.text(1, status);
      const std::string_view last = row.text(2, finalStatus);
      const std::string_view finalUrl = row.text(3);
      const std::string_view hopCount = row.text(4, hops);
      const std::string_view error = row.text(5);
      const std::string_view pages = row.text(6, linkedFrom);
      const std::size_t redirects = countOf(hopCount);
      if (redirects > 0) {
        if (redirects >= 2)
          opening("Redirect chain ", std::string(hopCount) + " hops");
        else
          opening("Redirect ", first);
        urlPart(url);
        report.appendRun(" -> ", AuditColour::Black);
        report.appendRun(finalUrl, AuditColour::Blue);
        report.endLine(redirects >= 2 ? AuditRule::RedirectChain : AuditRule::Redirect);
      }
      const long lastStatus = statusOf(last);
      if (!error.empty() && !error.starts_with("http:")) {
        opening("Failed ", error.substr(0, error.find(':')));
        urlPart(url);
        report.endLine(AuditRule::FailedFetch);
      } else if (lastStatus >= 500) {
        opening("Server error ", last);
        urlPart(url);
        report.endLine(AuditRule::ServerError);
      } else if (lastStatus >= 400) {
        opening("Broken link ", last);
        urlPart(url);
        text.assign(" (linked from ").append(pages).append(" pages)");
        report.appendRun(text, AuditColour::Black);
        report.endLine(AuditRule::BrokenLink);
      }
    });
  } catch (const DbError& e) {
    report.keepLines(before);
    problems.reportProblem("", statementErrorReport(e.what()));
  }
}

void appendRobotsAudit(AuditReport& report, Database& db, ProblemReporter& problems) {
  const std::size_t before = report.lineCount();
  try {
    db.forEachRow(sql::kSelectRobotsBlocked, [&](const RowView& row) {
      report.appendRun("Blocked by robots.txt URL:", AuditColour::Black);
      report.appendRun(row.text(0), AuditColour::Blue);
      report.endLine(AuditRule::BlockedByRobots);
    });
  } catch (const DbError& e) {
    report.keepLines(before);
    problems.reportProblem("", statementErrorReport(e.what()));
  }
}

Table loadResponses(Database& db, ProblemReporter& problems) {
  return readTable(db, sql::kSelectResponses, {},
                   {"URL", "Status", "Final Status", "Final URL", "Hops", "Content Type", "Bytes", "TTFB (ms)",
                    "Time (ms)", "Error", "External", "Retries"},
                   problems);
}

Table responseCodeRows(const Table& responses, ResponseClass shown) {
  enum Column { Url, Status, FinalStatus, FinalUrl, Hops, ContentType, Bytes, Ttfb, Time, Error, External };
  Table rows({"URL", "Status", "Final URL", "Content Type", "Bytes", "Time (ms)"});
  for (std::size_t r = 0; r < responses.size(); ++r) {
    const long status = statusOf(responses.cell(r, Status));
    const std::string_view error = responses.cell(r, Error);
    bool wanted = true;
    switch (shown) {
      case ResponseClass::All:
        break;
      case ResponseClass::Success:
      case ResponseClass::Redirection:
      case ResponseClass::ClientError:
      case ResponseClass::ServerError:
        wanted = status / 100 == static_cast<long>(shown) + 1;
        break;
      case ResponseClass::Failed:
        wanted = !error.empty() && !error.starts_with("http:");
        break;
      case ResponseClass::External:
        wanted = responses.cell(r, External) == "1";
        break;
    }
    if (wanted)
      rows.addRow({responses.cell(r, Url), responses.cell(r, Status), responses.cell(r, FinalUrl),
                   responses.cell(r, ContentType), responses.cell(r, Bytes), responses.cell(r, Time)});
  }
  return rows;
}

Table loadRedirectChain(Database& db, const std::string& url, ProblemReporter& problems) {
  return readTable(db, sql::kSelectRedirectsOf, {url}, {"Hop", "Target", "Status"}, problems);
}

std::string exportResponseFiles(const std::string& dir, Database& db, char separator, ProblemReporter& problems,
                                CsvCells cells) {
  const QueryExport exports[] = {
      {"responses.csv",
       sql::kSelectResponses,
       {"URL", "Status", "Final_Status", "Final_URL", "Hops", "Content_Type", "Bytes", "TTFB_ms", "Time_ms", "Error",
        "External", "Retries"}},
      {"redirects.csv", sql::kSelectRedirects, {"URL", "Hop", "Target", "Status"}},
      {"broken_links.csv", sql::kSelectBrokenLinks, {"Source", "Link", "Anchor", "Status", "Error"}},
  };
  return exportQueries(dir, exports, db, separator, problems, cells);
}

}  // namespace crawlspect
