#include "core/crawl/run_record.h"

#include <charconv>
#include <ctime>
#include <string_view>
#include <vector>

#include "core/store/database.h"
#include "core/store/statements.h"

namespace crawlspect {

namespace {

constexpr std::string_view kStateNames[] = {"running", "stopped", "complete"};
constexpr std::string_view kScopeNames[] = {"none", "domain", "subdomain"};  // by CrawlScope
constexpr std::string_view kLinkRuleNames[] = {"standard", "classic"};       // by LinkRules

template <class Enum, std::size_t N>
bool enumFromName(const std::string_view (&names)[N], std::string_view text, Enum& out) {
  for (std::size_t i = 0; i < N; ++i)
    if (names[i] == text) {
      out = static_cast<Enum>(i);
      return true;
    }
  return false;
}

template <class Number>
bool numberFromText(std::string_view text, Number& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

template <class Number>
std::string textOfNumber(Number value) {
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end);
}

bool millisecondsFromText(std::string_view text, std::chrono::milliseconds& out) {
  std::int64_t ms = 0;
  if (!numberFromText(text, ms)) return false;
  out = std::chrono::milliseconds(ms);
  return true;
}

bool flagFromText(std::string_view text, bool& out) {
  if (text != "0" && text != "1") return false;
  out = text == "1";
  return true;
}

// One setting's column: its value as written, and the setting read back from
// it (false for a value no run writes). In the order of the RUN statements.
struct SettingColumn {
  const char* name;
  std::string (*write)(const CrawlSettings&);
  bool (*read)(CrawlSettings&, std::string_view);
};

// clang-format off
const SettingColumn kSettingColumns[] = {
    {"START_URL",
     [](const CrawlSettings& s) { return s.startUrl; },
     [](CrawlSettings& s, std::string_view t) { s.startUrl = t; return true; }},
    {"SCOPE",
     [](const CrawlSettings& s) { return std::string(kScopeNames[static_cast<int>(s.scope)]); },
     [](CrawlSettings& s, std::string_view t) { return enumFromName(kScopeNames, t, s.scope); }},
    {"PAGE_LIMIT",
     [](const CrawlSettings& s) { return textOfNumber(s.pageLimit); },
     [](CrawlSettings& s, std::string_view t) { return numberFromText(t, s.pageLimit); }},
    {"LINK_RULES",
     [](const CrawlSettings& s) { return std::string(kLinkRuleNames[static_cast<int>(s.linkRules)]); },
     [](CrawlSettings& s, std::string_view t) { return enumFromName(kLinkRuleNames, t, s.linkRules); }},
    {"REMOVE_ANCHORS",
     [](const CrawlSettings& s) { return std::string(s.removeAnchors ? "1" : "0"); },
     [](CrawlSettings& s, std::string_view t) { return flagFromText(t, s.removeAnchors); }},
    {"IGNORE_EXTENSIONS",
     [](const CrawlSettings& s) { return s.ignoreExtensions; },
     [](CrawlSettings& s, std::string_view t) { s.ignoreExtensions = t; return true; }},
    // One prefix a line: a prefix never holds a line break (ignoreUrlLines).
    {"IGNORE_URLS",
     [](const CrawlSettings& s) {
       std::string lines;
       for (const std::string& prefix : s.ignoreUrlPrefixes) lines += (lines.empty() ? "" : "\n") + prefix;
       return lines;
     },
     [](CrawlSettings& s, std::string_view t) {
       s.ignoreUrlPrefixes.clear();
       for (std::size_t from = 0; from < t.size();) {
         const std::size_t end = std::min(t.find('\n', from), t.size());
         s.ignoreUrlPrefixes.emplace_back(t.substr(from, end - from));
         from = end + 1;
       }
       return true;
     }},
    {"CHECK_EXTERNAL",
     [](const CrawlSettings& s) { return std::string(s.checkExternalLinks ? "1" : "0"); },
     [](CrawlSettings& s, std::string_view t) { return flagFromText(t, s.checkExternalLinks); }},
    {"PARALLEL_REQUESTS",
     [](const CrawlSettings& s) { return textOfNumber(s.parallelRequests); },
     [](CrawlSettings& s, std::string_view t) { return numberFromText(t, s.parallelRequests); }},
    {"MAX_RATE",
     [](const CrawlSettings& s) { return textOfNumber(s.maxRequestsPerSecond); },
     [](CrawlSettings& s, std::string_view t) {
       return numberFromText(t, s.maxRequestsPerSecond) && s.maxRequestsPerSecond >= 0;
     }},
    {"ROBOTS",
     [](const CrawlSettings& s) { return std::string(robotsModeName(s.robots)); },
     [](CrawlSettings& s, std::string_view t) {
       const auto mode = robotsModeFromName(t);
       if (mode) s.robots = *mode;
       return mode.has_value();
     }},
    {"USER_AGENT",
     [](const CrawlSettings& s) { return s.userAgent; },
     [](CrawlSettings& s, std::string_view t) { s.userAgent = t; return true; }},
    {"CONNECTION_TIMEOUT_MS",
     [](const CrawlSettings& s) { return textOfNumber(s.connectionTimeout.count()); },
     [](CrawlSettings& s, std::string_view t) { return millisecondsFromText(t, s.connectionTimeout); }},
    {"RESPONSE_TIMEOUT_MS",
     [](const CrawlSettings& s) { return textOfNumber(s.responseTimeout.count()); },
     [](CrawlSettings& s, std::string_view t) { return millisecondsFromText(t, s.responseTimeout); }},
    {"MAX_FETCH_TIME_MS",
     [](const CrawlSettings& s) { return textOfNumber(s.maxFetchTime.count()); },
     [](CrawlSettings& s, std::string_view t) { return millisecondsFromText(t, s.maxFetchTime); }},
    {"CHECK_SITEMAPS",
     [](const CrawlSettings& s) { return std::string(s.checkSitemaps ? "1" : "0"); },
     [](CrawlSettings& s, std::string_view t) { return flagFromText(t, s.checkSitemaps); }},
};
// clang-format on
constexpr std::size_t kSettingCount = std::size(kSettingColumns);

std::string_view stateName(RunEnd end) {
  return runRowStateName(end == RunEnd::Complete ? RunRowState::Complete : RunRowState::Stopped);
}

}  // namespace

std::string_view runRowStateName(RunRowState state) { return kStateNames[static_cast<int>(state)]; }

std::string utcTimestamp(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return std::string(text, length);
}

namespace {

// The settings column by column, with room for the columns after them.
std::vector<std::string> settingTexts(const CrawlSettings& settings) {
  std::vector<std::string> texts;
  texts.reserve(kSettingCount + 2);
  for (const SettingColumn& column : kSettingColumns) texts.push_back(column.write(settings));
  return texts;
}

}  // namespace

void recordRunStart(Database& db, const CrawlSettings& settings, std::chrono::system_clock::time_point started) {
  std::vector<std::string> texts = settingTexts(settings);
  texts.push_back(utcTimestamp(started));
  texts.emplace_back(runRowStateName(RunRowState::Running));
  const std::vector<BoundValue> values(texts.begin(), texts.end());
  db.execute(sql::kInsertRun, values);
}

void recordRunResumed(Database& db, const CrawlSettings& settings) {
  std::vector<std::string> texts = settingTexts(settings);
  texts.emplace_back(runRowStateName(RunRowState::Running));
  const std::vector<BoundValue> values(texts.begin(), texts.end());
  db.execute(sql::kUpdateRunResumed, values);
}

void recordRunEnd(Database& db, RunEnd end, std::chrono::system_clock::time_point ended) {
  db.execute(sql::kUpdateRunEnd, {utcTimestamp(ended), stateName(end)});
}

std::optional<StoredRun> latestRun(Database& db) {
  std::optional<StoredRun> run;
  std::string badColumn;
  db.forEachRow(sql::kSelectLatestRun, [&](const RowView& row) {
    StoredRun stored;
    char number[24];
    for (std::size_t i = 0; i < kSettingCount && badColumn.empty(); ++i)
      if (row.isNull(i) || !kSettingColumns[i].read(stored.settings, row.text(i, number)))
        badColumn = kSettingColumns[i].name;
    stored.started = row.text(kSettingCount);
    if (badColumn.empty() && !enumFromName(kStateNames, row.text(kSettingCount + 1), stored.state)) badColumn = "STATE";
    stored.ended = row.text(kSettingCount + 2);
    run = std::move(stored);
  });
  if (!badColumn.empty()) throw DbError("the run's " + badColumn + " holds a value no run writes");
  return run;
}

}  // namespace crawlspect
