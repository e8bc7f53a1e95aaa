#pragma once
// crawlspect-cli commands. Each registers its subcommand and what runs when it is chosen.
#include <CLI/CLI.hpp>
#include <functional>
#include <ostream>
#include <utility>
#include <vector>

#include "core/results/result_lists.h"

namespace crawlspect::cli {

using Commands = std::vector<std::pair<CLI::App*, std::function<int()>>>;

void addFetchCommand(CLI::App& app, Commands& commands);
void addCrawlCommand(CLI::App& app, Commands& commands);
void addAnalyzeCommand(CLI::App& app, Commands& commands);
void addReportCommand(CLI::App& app, Commands& commands);
void addDiffCommand(CLI::App& app, Commands& commands);

// The summary rows as Key<TAB>Value, an empty line, then the audit report,
// one line each. The seven list exports of a run: crawlspect::exportAllLists.
void printSummaryAndAudit(std::ostream& out, const RefreshResult& result);
class CliProject;
// The exit status of a run that found a broken link, with --fail-on-broken.
inline constexpr int kExitBrokenLinks = 3;
// The exit status of a crawl whose start URL could not be fetched.
inline constexpr int kExitStartUrlFailed = 4;
// What a command does with its results: the folder for the exports (none
// when empty), how their cells are written, whether a broken link fails it.
struct ResultOutput {
  std::string exportDir;
  bool rawCsv = false;
  bool failOnBroken = false;
  bool printUrls = false;  // the URL table as TSV instead of the summary and the audit
};
// --export-dir, --raw-csv and --fail-on-broken of crawl and report.
void addResultOutputOptions(CLI::App& cmd, ResultOutput& output, const std::string& exportDirHelp);
// One refresh of the session's project: summary and audit (or, with
// printUrls, the URL table) to stdout, then, with a folder, the seven list
// exports, the response and indexability exports and the URL table's. 0;
// 1 when an export failed; else kExitBrokenLinks when failOnBroken and a
// crawled page links to a broken target.
int showResults(CliProject& session, const ResultOutput& output);

}  // namespace crawlspect::cli
