#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>

#include "cli/cli.h"
#include "cli/cli_project.h"
#include "cli/interrupt_to_stop.h"
#include "cli/terminal_text.h"
#include "core/crawl/crawl_run.h"
#include "core/crawl/link_intake.h"
#include "core/crawl/page_fetcher.h"
#include "core/crawl/run_record.h"
#include "core/pagefacts/page_record.h"
#include "core/platform/text.h"
#include "core/results/url_table.h"
#include "core/settings/settings.h"

namespace crawlspect::cli {

namespace {

// The built-in values of the window's option lines.
const OptionValues kBuiltIn = builtInOptions("");

struct CrawlOptions {
  std::string startUrl;
  std::string project;
  ResultOutput output;
  int limit = kBuiltIn.pageLimit;
  std::string scope = "domain";
  std::string linkRules = "standard";
  bool keepAnchors = false;
  std::string ignoreExtensions = kBuiltIn.ignoreExtensions;
  std::string ignoreUrlsFile;
  std::string agent = kBuiltIn.agent;
  int connectMs = std::stoi(kBuiltIn.connectionTimeout);
  int responseMs = std::stoi(kBuiltIn.responseTimeout);
  int maxFetchMs = PageFetcher::kDefaultMaxFetchMs;
  bool checkExternal = false;
  bool checkSitemaps = false;
  int parallel = 1;
  double maxRate = 0;
  std::string robots = "report";
  bool resume = false;
  // The options given on the command line, by name ("--scope").
  std::set<std::string> given;
};

// What the working file beside a project is called: a run writes it as it
// goes and renames a copy over the project at its end.
std::string workingFileBeside(const std::string& project) { return project + ".crawl"; }

// What a run shows in a window, for a terminal: one line per page on stderr
// ("position / total  Loading: URL  (requests in flight, pages/s)"), "Stopping..." when a stop begins, and
// the failures the run absorbed.
class ConsoleObserver : public CrawlObserver {
 public:
  explicit ConsoleObserver(Desktop& desktop) : m_desktop(desktop) {}

  void runStateChanged(RunState state) override {
    if (state == RunState::Stopping) std::cerr << "Stopping..." << std::endl;
  }
  void pageStarted(const PageProgress& page) override {
    m_total = "Total URLs: " + std::to_string(page.total);
    std::cerr << page.index + 1 << " / " << page.total << "  Loading: " << terminalSafe(page.url) << "  ("
              << runPaceText(page) << ")" << std::endl;
  }
  void pageFinished(std::size_t, std::size_t total) override { m_total = "Total URLs: " + std::to_string(total); }
  void pageFailed(const std::string& message) override {
    m_desktop.showMessage("Crawlspect", terminalSafe(message), MessageIcon::Error);
  }
  void startUrlFailed(const std::string& reason) override {
    m_startUrlFailed = true;
    std::cerr << "Start URL failed: " << terminalSafe(reason) << std::endl;
  }
  bool startFailed() const { return m_startUrlFailed; }
  void sitemapCheckStarted() override { std::cerr << "Reading the XML sitemaps" << std::endl; }
  void externalCheckStarted(std::size_t links) override {
    std::cerr << "Checking " << links << " external links" << std::endl;
  }
  // "Total URLs: N" as last shown; empty when no page was crawled.
  const std::string& totalLine() const { return m_total; }

 private:
  Desktop& m_desktop;
  std::string m_total;
  bool m_startUrlFailed = false;
};

// The run's settings as the options give them; nullopt (after saying why) when they cannot be read.
std::optional<CrawlSettings> settingsOfOptions(const CrawlOptions& opts) {
  CrawlSettings settings;
  settings.startUrl = opts.startUrl;
  settings.scope = opts.scope == "subdomain" ? CrawlScope::Subdomain : CrawlScope::Domain;
  settings.pageLimit = opts.limit;
  settings.removeAnchors = !opts.keepAnchors;
  settings.linkRules = opts.linkRules == "classic" ? LinkRules::Classic : LinkRules::Standard;
  settings.ignoreExtensions = opts.ignoreExtensions;
  settings.userAgent = opts.agent;
  settings.connectionTimeout = std::chrono::milliseconds(opts.connectMs);
  settings.responseTimeout = std::chrono::milliseconds(opts.responseMs);
  settings.maxFetchTime = std::chrono::milliseconds(opts.maxFetchMs);
  settings.checkExternalLinks = opts.checkExternal;
  settings.checkSitemaps = opts.checkSitemaps;
  settings.parallelRequests = opts.parallel;
  settings.maxRequestsPerSecond = opts.maxRate;
  settings.robots = robotsModeFromName(opts.robots).value_or(RobotsMode::Report);
  if (!opts.ignoreUrlsFile.empty()) {
    std::ifstream in(opts.ignoreUrlsFile, std::ios::binary);
    if (!in) {
      std::cerr << "Cannot read " << opts.ignoreUrlsFile << std::endl;
      return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    settings.ignoreUrlPrefixes = ignoreUrlLines(text.str());
  }
  return settings;
}

// The stored run's settings with the options given changed: those that may
// differ take the given value; any other must say what the run has already.
// nullopt (after saying why) when one does not.
std::optional<CrawlSettings> resumedSettings(const CrawlOptions& opts, const CrawlSettings& stored,
                                             const CrawlSettings& given) {
  CrawlSettings settings = stored;
  settings.parallelRequests = opts.given.count("--parallel") ? given.parallelRequests : stored.parallelRequests;
  settings.maxRequestsPerSecond =
      opts.given.count("--max-rate") ? given.maxRequestsPerSecond : stored.maxRequestsPerSecond;
  if (opts.given.count("--connection-timeout")) settings.connectionTimeout = given.connectionTimeout;
  if (opts.given.count("--response-timeout")) settings.responseTimeout = given.responseTimeout;
  if (opts.given.count("--max-fetch-time")) settings.maxFetchTime = given.maxFetchTime;
  using Same = bool (*)(const CrawlSettings&, const CrawlSettings&);
  const std::pair<const char*, Same> fixed[] = {
      {"START_URL",
       [](const CrawlSettings& a, const CrawlSettings& b) {
         return normalizedStartUrl(a.startUrl) == normalizedStartUrl(b.startUrl);
       }},
      {"--limit", [](const CrawlSettings& a, const CrawlSettings& b) { return a.pageLimit == b.pageLimit; }},
      {"--scope", [](const CrawlSettings& a, const CrawlSettings& b) { return a.scope == b.scope; }},
      {"--link-rules", [](const CrawlSettings& a, const CrawlSettings& b) { return a.linkRules == b.linkRules; }},
      {"--robots", [](const CrawlSettings& a, const CrawlSettings& b) { return a.robots == b.robots; }},
      {"--keep-anchors",
       [](const CrawlSettings& a, const CrawlSettings& b) { return a.removeAnchors == b.removeAnchors; }},
      {"--ignore-extensions",
       [](const CrawlSettings& a, const CrawlSettings& b) {
         return trimControl(a.ignoreExtensions) == trimControl(b.ignoreExtensions);
       }},
      {"--ignore-urls",
       [](const CrawlSettings& a, const CrawlSettings& b) { return a.ignoreUrlPrefixes == b.ignoreUrlPrefixes; }},
      {"--agent", [](const CrawlSettings& a, const CrawlSettings& b) { return a.userAgent == b.userAgent; }},
      {"--check-external",
       [](const CrawlSettings& a, const CrawlSettings& b) { return a.checkExternalLinks == b.checkExternalLinks; }},
      {"--sitemaps", [](const CrawlSettings& a, const CrawlSettings& b) { return a.checkSitemaps == b.checkSitemaps; }},
  };
  for (const auto& [option, same] : fixed) {
    if (!opts.given.count(option) || same(stored, given)) continue;
    std::cerr << "Cannot resume: the run in " << opts.project << " was crawled with another "
              << (std::string_view(option) == "START_URL" ? "start URL" : option)
              << "; only --parallel, --max-rate and the three time-outs may differ." << std::endl;
    return std::nullopt;
  }
  return settings;
}

int runCrawl(const CrawlOptions& opts) {
  const std::optional<CrawlSettings> given = settingsOfOptions(opts);
  if (!given) return 2;
  if (opts.resume && opts.project.empty()) {
    std::cerr << "crawlspect-cli: --resume needs --project FILE\nTry 'crawlspect-cli help crawl' for more information."
              << std::endl;
    return 2;
  }
  if (!opts.resume && normalizedStartUrl(given->startUrl).empty()) {
    std::cerr << "crawlspect-cli: START_URL is empty\nTry 'crawlspect-cli help crawl' for more information."
              << std::endl;
    return 2;
  }

  // Before any other thread starts, so that all of them inherit the blocked SIGINT.
  InterruptToStop interrupt;
  // With a project, the run writes the working file beside it as it goes:
  // a kill leaves the project as it was and the working file to resume.
  const std::string workingFile = opts.project.empty() ? std::string() : workingFileBeside(opts.project);
  // A folder the run cannot write to is told before any page is fetched for nothing.
  if (!workingFile.empty() && !opts.resume) {
    std::error_code ec;
    if (std::filesystem::exists(workingFile, ec))
      std::cerr << "Starting afresh: " << workingFile
                << " of a run that did not end is replaced (crawl --resume would take it up)" << std::endl;
    std::ofstream probe(workingFile, std::ios::binary | std::ios::app);
    if (!probe) {
      std::cerr << "Cannot write " << opts.project << ": " << std::error_code(errno, std::generic_category()).message()
                << std::endl;
      return 1;
    }
  }
  CliProject session(workingFile);
  session.store.deferLinkIndexes(true);
  PageFetcher fetcher;
  ConsoleObserver observer(session.desktop);
  CrawlRun run(session.desktop, observer, session.store, session.list, fetcher, RegionalSettings::fromEnvironment());
  run.setPageStep([&session](const std::string& url, const std::string& text, const HtmlDocument* document) {
    return preparePageRecord(session.db, session.desktop, "Crawlspect", url, text, document);
  });
  // A large saved project's All URLs table then opens without reading every link again.
  run.setEndStep([](Database& project) { storeUrlTableRows(project); });

  bool runNeeded = true;
  std::optional<CrawlSettings> settings = given;
  if (opts.resume) {
    std::error_code ec;
    const bool fromWorkingFile = std::filesystem::exists(workingFile, ec);
    if (!fromWorkingFile && !std::filesystem::exists(opts.project, ec)) {
      std::cerr << "Cannot resume: " << opts.project << " does not exist" << std::endl;
      return 2;
    }
    // Nothing is deleted when the file cannot be taken up.
    session.keepWorkingFile = fromWorkingFile;
    const bool opened = fromWorkingFile ? session.store.continueWorkingFile(session.list)
                                        : session.store.openProject(opts.project, session.list);
    if (!opened) return 2;
    std::optional<StoredRun> stored;
    try {
      stored = latestRun(session.db);
    } catch (const DbError& e) {
      std::cerr << "Cannot resume: " << e.what() << std::endl;
      return 2;
    }
    if (!stored) {
      std::cerr << "Cannot resume: " << opts.project << " holds no run" << std::endl;
      return 2;
    }
    if (stored->state == RunRowState::Complete) {
      if (!fromWorkingFile) {
        std::cerr << "Nothing to resume: the run in " << opts.project << " is complete" << std::endl;
        return 2;
      }
      // A run that ended but was not yet saved over the project: only the save is left.
      runNeeded = false;
    }
    settings = resumedSettings(opts, stored->settings, *given);
    if (!settings) return 2;
    session.keepWorkingFile = false;
  }

  if (runNeeded) {
    // Ctrl+C stops the run the way "STOP" does, on the main thread.
    interrupt.watch([&session, &run] { session.desktop.postToMain([&run] { run.requestStop(); }); });
    if (opts.resume)
      run.resume(*settings);
    else
      run.start(*settings);
    session.desktop.serveUntil([&run] { return !run.active(); });
    run.shutdown();
    std::cerr << observer.totalLine() << std::endl;
  }

  session.store.keepLinkIndexesFromNow();  // when the run has not built them already
  int status = 0;
  if (!opts.project.empty()) {
    try {
      session.store.saveCopy(opts.project);
    } catch (const StoreError& e) {
      std::cerr << "Cannot write " << opts.project << ": " << e.what() << "; the crawl stays in " << workingFile
                << " (crawl --resume --project " << opts.project << " writes it)" << std::endl;
      session.keepWorkingFile = true;
      status = 1;
    }
  }
  const int shown = showResults(session, opts.output);
  if (shown == 1) status = 1;
  // Every failure the run absorbed (a statement that could not be written, a
  // page that could not be read) was shown as it came; a project with holes
  // must not pass for a complete one.
  const std::size_t failures = session.desktop.messages().size();
  if (failures > 0) {
    std::cerr << failures << (failures == 1 ? " failure" : " failures")
              << " while crawling: the project holds only what could be stored." << std::endl;
    status = 1;
  }
  // A run that could not even begin must not pass for an empty site.
  if (status == 0 && observer.startFailed()) status = kExitStartUrlFailed;
  if (status == 0) status = shown;
  return status;
}

}  // namespace

void addCrawlCommand(CLI::App& app, Commands& commands) {
  auto opts = std::make_shared<CrawlOptions>();
  auto* cmd = app.add_subcommand("crawl", "Crawl a site into a project database");
  cmd->add_option("START_URL", opts->startUrl, "Where the crawl begins (with --resume: the run's own)");
  cmd->add_option("--project", opts->project,
                  "Write the project to this file: FILE.crawl beside it as the run goes, FILE itself when it has "
                  "ended");
  cmd->add_flag("--resume", opts->resume,
                "Continue the run stored in --project FILE (or in FILE.crawl, left by a run that was killed) "
                "with its own settings; only --parallel, --max-rate and the time-outs may differ");
  addResultOutputOptions(
      *cmd, opts->output,
      "Write the seven list exports, the three response exports and the two indexability exports as "
      "CSV files, the table of every URL as urls.csv and urls.xlsx, and sitemap.xml of the indexable "
      "pages, into this folder after the run");
  cmd->add_flag("--check-external", opts->checkExternal,
                "After the crawl, check each distinct external http(s) link once");
  cmd->add_flag("--sitemaps", opts->checkSitemaps,
                "After the crawl, read the XML sitemaps robots.txt names (else /sitemap.xml) and compare them "
                "with the crawl");
  cmd->add_option("--limit", opts->limit, "Internal URL limit")
      ->check(CLI::Range(kPageLimitMin, kPageLimitMax))
      ->capture_default_str();
  cmd->add_option("--scope", opts->scope, "Internal means the same domain or the same host")
      ->check(CLI::IsMember({"domain", "subdomain"}))
      ->capture_default_str();
  cmd->add_option("--link-rules", opts->linkRules,
                  "standard: links and texts as a browser reads them; classic: the original rules")
      ->check(CLI::IsMember({"standard", "classic"}))
      ->capture_default_str();
  cmd->add_option("--robots", opts->robots,
                  "report: crawl disallowed URLs and mark them; obey: leave them unfetched; ignore: never read "
                  "robots.txt")
      ->check(CLI::IsMember({"report", "obey", "ignore"}))
      ->capture_default_str();
  cmd->add_flag("--keep-anchors", opts->keepAnchors, "Keep #fragments in links");
  cmd->add_option("--ignore-extensions", opts->ignoreExtensions, "Blank-separated extensions to skip")
      ->capture_default_str();
  cmd->add_option("--ignore-urls", opts->ignoreUrlsFile, "File with URL prefixes to skip, one per line")
      ->check(CLI::ExistingFile);
  cmd->add_option("--agent", opts->agent, "User-Agent header")->capture_default_str();
  cmd->add_option("--connection-timeout", opts->connectMs, "Connection time-out in milliseconds")
      ->capture_default_str();
  cmd->add_option("--response-timeout", opts->responseMs, "Response time-out in milliseconds")->capture_default_str();
  cmd->add_option("--max-fetch-time", opts->maxFetchMs, "Longest time one page's fetch may take, in milliseconds")
      ->capture_default_str();
  cmd->add_option("--parallel", opts->parallel, "Pages fetched at once; the results are the same for every number")
      ->check(CLI::Range(1, kMaxParallelRequests))
      ->capture_default_str();
  cmd->add_option("--max-rate", opts->maxRate,
                  "Max requests per second over the whole run, the external check included; 0: no limit")
      ->check(CLI::Range(0.0, 1000000.0))
      ->capture_default_str();
  commands.emplace_back(cmd, [opts, cmd] {
    if (!opts->resume && opts->startUrl.empty()) {
      std::cerr << "crawlspect-cli: missing START_URL\nTry 'crawlspect-cli help crawl' for more information."
                << std::endl;
      return 2;
    }
    for (const CLI::Option* option : cmd->get_options())
      if (option->count() > 0) opts->given.insert(option->get_name());
    if (!opts->startUrl.empty()) opts->given.insert("START_URL");
    return runCrawl(*opts);
  });
}

}  // namespace crawlspect::cli
