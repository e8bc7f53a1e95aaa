#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>

#include "cli/cli.h"
#include "cli/cli_project.h"
#include "cli/terminal_text.h"
#include "core/results/csv_export.h"
#include "core/results/indexability_report.h"
#include "core/results/url_table.h"
#include "core/store/database.h"

namespace crawlspect::cli {

namespace fs = std::filesystem;

namespace {

struct ReportOptions {
  std::string project;
  ResultOutput output;
};

int runReport(const ReportOptions& opts) {
  std::error_code ec;
  if (!fs::is_regular_file(opts.project, ec)) {
    std::cerr << "Cannot open project \"" << opts.project << "\": no such file" << std::endl;
    return 1;
  }
  try {
    CliProject session;
    if (!session.store.openProject(opts.project, session.list)) return 1;
    const int status = showResults(session, opts.output);
    // A statement that failed on the file (a table missing, a page of it
    // malformed) was reported as it came: the report is not the project's.
    return session.desktop.messages().empty() ? status : 1;
  } catch (const std::runtime_error& e) {
    std::cerr << e.what() << std::endl;
    return 1;
  }
}

}  // namespace

void addResultOutputOptions(CLI::App& cmd, ResultOutput& output, const std::string& exportDirHelp) {
  cmd.add_option("--export-dir", output.exportDir, exportDirHelp);
  cmd.add_flag("--raw-csv", output.rawCsv,
               "Write every CSV cell exactly as stored, for programs; by default a cell a spreadsheet would run "
               "as a formula (starting with =, +, -, @, tab or CR) gets a leading apostrophe");
  cmd.add_flag("--fail-on-broken", output.failOnBroken,
               "Exit with status 3 when a crawled page links to a broken target");
}

namespace {

// One line per row, the cells between tabs; a tab or a control character
// inside a cell is written as its escape, so every line keeps the header's columns.
void printUrlTable(std::ostream& out, UrlTable& table) {
  auto cellText = [](std::string_view cell) {
    std::string safe = terminalSafe(cell);
    for (std::size_t at = safe.find('\t'); at != std::string::npos; at = safe.find('\t', at))
      safe.replace(at, 1, "\\x09");
    return safe;
  };
  const std::vector<std::string>& headers = urlTableHeaders();
  for (std::size_t i = 0; i < headers.size(); ++i) out << (i ? "\t" : "") << headers[i];
  out << '\n';
  table.forEachRow([&](const RowView& row) {
    char buffer[24];
    for (std::size_t i = 0; i < kUrlColumnCount; ++i) out << (i ? "\t" : "") << cellText(row.text(i, buffer));
    out << '\n';
  });
  out << std::flush;
}

// urls.csv and urls.xlsx of the whole table, in list order.
std::string exportUrlFiles(const std::string& dir, UrlTable& table, char separator, CsvCells cells) {
  std::string messages;
  auto attempt = [&messages](auto write) {
    try {
      write();
    } catch (const FileWriteError& e) {
      messages += (messages.empty() ? "" : "\n") + std::string(e.what());
    }
  };
  attempt([&] { exportUrlTableCsv(table, (fs::path(dir) / "urls.csv").string(), separator, cells); });
  attempt([&] { exportUrlTableXlsx(table, (fs::path(dir) / "urls.xlsx").string()); });
  return messages;
}

}  // namespace

int showResults(CliProject& session, const ResultOutput& output) {
  const RegionalSettings regional = RegionalSettings::fromEnvironment();
  const std::string& exportDir = output.exportDir;
  std::optional<UrlTable> urls;
  if (output.printUrls || !exportDir.empty()) {
    urls.emplace(session.db);
    urls->rebuild();
  }
  if (output.printUrls) printUrlTable(std::cout, *urls);
  if (output.printUrls && exportDir.empty()) return 0;
  // Without exports only the summary and the audit are printed: the two
  // largest lists are counted, not kept.
  const RefreshResult result = refreshResults(session.db, session.list, regional, session.desktop, !exportDir.empty());
  if (!output.printUrls) printSummaryAndAudit(std::cout, result);
  const int found = output.failOnBroken && result.responses.brokenLinks > 0 ? kExitBrokenLinks : 0;
  if (exportDir.empty()) return found;
  const CsvCells cells = output.rawCsv ? CsvCells::Raw : CsvCells::FormulaSafe;
  std::string error = exportAllLists(exportDir, result, regional.listSeparator, cells);
  auto addError = [&error](const std::string& more) {
    if (!more.empty()) error += (error.empty() ? "" : "\n") + more;
  };
  addError(exportResponseFiles(exportDir, session.db, regional.listSeparator, session.desktop, cells));
  addError(exportIndexabilityFiles(exportDir, session.db, regional.listSeparator, session.desktop, cells));
  addError(exportUrlFiles(exportDir, *urls, regional.listSeparator, cells));
  try {
    writeXmlSitemap((fs::path(exportDir) / "sitemap.xml").string(), session.db, session.desktop);
  } catch (const FileWriteError& e) {
    addError(e.what());
  }
  if (error.empty()) return found;
  std::cerr << error << std::endl;
  return 1;
}

void printSummaryAndAudit(std::ostream& out, const RefreshResult& result) {
  for (std::size_t i = 0; i < result.summary.size(); ++i)
    out << result.summary.cell(i, 0) << '\t' << result.summary.cell(i, 1) << '\n';
  // The audit quotes titles, descriptions and URLs as the site wrote them.
  out << '\n';
  for (std::size_t i = 0; i < result.audit.lineCount(); ++i) out << terminalSafe(result.audit.lineText(i)) << '\n';
  out << std::flush;
}

void addReportCommand(CLI::App& app, Commands& commands) {
  auto opts = std::make_shared<ReportOptions>();
  auto* cmd = app.add_subcommand("report", "Show a saved project's summary and audit report, and export its lists");
  cmd->add_option("PROJECT", opts->project, "Project database file")->required();
  cmd->add_flag("--urls", opts->output.printUrls,
                "Print the table of every URL (address, status, indexability, page facts, depth, links in and out) "
                "as tab-separated lines, header first, instead of the summary and the audit");
  addResultOutputOptions(
      *cmd, opts->output,
      "Write the seven list exports, the three response exports and the two indexability exports "
      "as CSV files, the table of every URL as urls.csv and urls.xlsx, and sitemap.xml of the indexable "
      "pages, into this folder");
  commands.emplace_back(cmd, [opts] { return runReport(*opts); });
}

}  // namespace crawlspect::cli
