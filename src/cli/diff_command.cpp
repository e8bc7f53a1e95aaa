#include <filesystem>
#include <iostream>
#include <memory>

#include "cli/cli.h"
#include "cli/terminal_text.h"
#include "core/compare/crawl_diff.h"
#include "core/platform/regional.h"
#include "core/results/csv_export.h"
#include "core/store/database.h"
#include "core/store/project_store.h"

namespace crawlspect::cli {

namespace fs = std::filesystem;

namespace {

// As diff(1): no changes, changes, trouble.
constexpr int kExitSame = 0;
constexpr int kExitChanged = 1;
constexpr int kExitTrouble = 2;

struct DiffOptions {
  std::string older;
  std::string newer;
  std::string exportDir;
};

// The crawl of a project, read straight from the file without ever writing
// to it; nullopt when it cannot be read (the reason is on standard error).
std::optional<CrawlSnapshot> readProject(const std::string& path) {
  const auto cannot = [&path](const std::string& reason) {
    std::cerr << "Cannot open project \"" << terminalSafe(path) << "\": " << terminalSafe(reason) << std::endl;
    return std::nullopt;
  };
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return cannot("no such file");
  try {
    Database db;
    db.connectUntrusted(path, ProjectStore::kProjectLockWaitMs);
    return readCrawlSnapshot(db);
  } catch (const DbError& e) {
    return cannot(e.what());
  }
}

int runDiff(const DiffOptions& opts) {
  const std::optional<CrawlSnapshot> older = readProject(opts.older);
  if (!older) return kExitTrouble;
  const std::optional<CrawlSnapshot> newer = readProject(opts.newer);
  if (!newer) return kExitTrouble;
  const CrawlComparison comparison = compareCrawls(*older, *newer);
  // Kinds a project has no table for are not compared, which must not read as "unchanged".
  if (!comparison.statusCompared)
    std::cerr << "Status not compared: " << terminalSafe(older->statuses ? opts.newer : opts.older)
              << " has no RESPONSES table" << std::endl;
  if (!comparison.signalsCompared)
    std::cerr << "Indexability and canonical not compared: " << terminalSafe(older->signals ? opts.newer : opts.older)
              << " has no PAGE_SIGNALS table" << std::endl;

  for (const CrawlChange& change : comparison.changes) std::cout << terminalSafe(changeLine(change)) << '\n';
  if (!comparison.changes.empty()) std::cout << '\n';
  for (std::size_t kind = 0; kind < kChangeKindCount; ++kind)
    std::cout << changeKindName(static_cast<ChangeKind>(kind)) << '\t' << comparison.counts[kind] << '\n';
  std::cout << std::flush;

  if (!opts.exportDir.empty()) {
    std::error_code ec;
    fs::create_directories(opts.exportDir, ec);
    try {
      writeFileReplacing((fs::path(opts.exportDir) / "changes.csv").string(),
                         csvOfTable(changeTable(comparison), RegionalSettings::fromEnvironment().listSeparator));
    } catch (const FileWriteError& e) {
      std::cerr << e.what() << std::endl;
      return kExitTrouble;
    }
  }
  return comparison.changes.empty() ? kExitSame : kExitChanged;
}

}  // namespace

void addDiffCommand(CLI::App& app, Commands& commands) {
  auto opts = std::make_shared<DiffOptions>();
  auto* cmd = app.add_subcommand("diff", "Show what changed between two saved crawls of a site");
  cmd->add_option("OLD", opts->older, "Project database of the earlier crawl")->required();
  cmd->add_option("NEW", opts->newer, "Project database of the later crawl")->required();
  cmd->add_option("--export-dir", opts->exportDir,
                  "Write changes.csv, one row per change with its old and new values, into this folder");
  commands.emplace_back(cmd, [opts] { return runDiff(*opts); });
}

}  // namespace crawlspect::cli
