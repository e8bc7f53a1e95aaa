#pragma once
// The RUN row of a project: the settings a crawl ran with, when it started
// and ended, and how it stands. The row is the run's settings written out
// column by column, and reads back into the same CrawlSettings, so that a
// run can be taken up again from its project alone.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "core/crawl/crawl_run.h"

namespace crawlspect {

class Database;

// "running" until the run has ended, then "stopped" or "complete". A row
// still "running" in a saved project is a run that was cut off.
enum class RunRowState { Running, Stopped, Complete };
std::string_view runRowStateName(RunRowState state);

struct StoredRun {
  CrawlSettings settings;
  std::string started;  // ISO 8601, UTC
  std::string ended;    // empty while running
  RunRowState state = RunRowState::Running;
};

// "2026-12-13T10:04:12Z"
std::string utcTimestamp(std::chrono::system_clock::time_point when);

// A new RUN row for a run that starts now. Raises DbError.
void recordRunStart(Database& db, const CrawlSettings& settings, std::chrono::system_clock::time_point started);
// The latest RUN row gets its end. Raises DbError.
void recordRunEnd(Database& db, RunEnd end, std::chrono::system_clock::time_point ended);
// The latest RUN row takes the settings a run taken up again goes on with,
// and is running again (no end). Raises DbError.
void recordRunResumed(Database& db, const CrawlSettings& settings);
// The latest RUN row; nullopt when the project has none. Raises DbError,
// naming the column, for a row holding a value no run writes.
std::optional<StoredRun> latestRun(Database& db);

}  // namespace crawlspect
