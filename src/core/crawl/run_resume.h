#pragma once
// Where a stopped or cut-off run stands, read back from its project, so that
// the run can go on as if it had never been interrupted. A page counts as
// done when its rows were committed: its PAGE_SIGNALS row is written in the
// same transaction as the rest of them, for every page the run took in.
#include <cstddef>
#include <string>
#include <vector>

namespace crawlspect {

class Database;
class InternalUrlList;

struct ResumePoint {
  // The start URL as the run took it in (where it redirected, when it did):
  // the LINK of the LINKS row without a source. Empty when the run had not
  // got that far, and is then best begun again.
  std::string startLink;
  // The internal URL list's first positions whose pages are done.
  std::size_t pagesDone = 0;
  // The robots.txt addresses the run read (ROBOTS_TXT), in order.
  std::vector<std::string> robotsFiles;
  // The URLs robots.txt disallowed (ROBOTS_BLOCKED).
  std::vector<std::string> blocked;
  // The start URL when its first fetch redirected and is a RESPONSES row of
  // its own (the crawl then records no second fetch of it); else empty.
  std::string probeRecorded;
};

// list: the project's internal URL list, as opening it rebuilt it. startUrl:
// the RUN row's. Raises DbError.
ResumePoint readResumePoint(Database& db, const InternalUrlList& list, const std::string& startUrl);

// Removes what the sitemap check and the external link check wrote, which
// run again whole when the run is taken up. Raises DbError.
void dropEndChecks(Database& db);

}  // namespace crawlspect
