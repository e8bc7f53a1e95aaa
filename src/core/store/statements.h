#pragma once
// Every SQL statement of the program, in its exact text, in one place. Each
// "?" takes one value, bound in the order the markers appear (Database), so a
// text of any content is stored and matched as it is.
#include <string_view>

namespace crawlspect::sql {

// Crawl thread.
// page URL
inline constexpr std::string_view kInsertNewPage = "insert into PAGES (URL) values (?);";
// source page, link, follow value, type, anchor text
inline constexpr std::string_view kInsertLink = "insert into LINKS (URL,LINK,FOLLOW,TYPE,ANCHOR) values (?,?,?,?,?);";

// One fetch's outcome (crawl thread, and the external link check): URL,
// first status, last status, last URL, redirects followed, content type, body
// bytes, time to first byte (ms), whole time (ms), "class: message" or empty,
// 1 for an external link's check, requests made again after a throttling answer.
inline constexpr std::string_view kInsertResponse =
    "insert into RESPONSES "
    "(URL,STATUS,FINAL_STATUS,FINAL_URL,HOPS,CONTENT_TYPE,BYTES,TTFB_MS,TIME_MS,ERROR,EXTERNAL,RETRIES) "
    "values (?,?,?,?,?,?,?,?,?,?,?,?);";
// URL, hop (from 1), where it pointed, the redirect response's status
inline constexpr std::string_view kInsertRedirect = "insert into REDIRECTS (URL,HOP,TARGET,STATUS) values (?,?,?,?);";
// A robots.txt fetch: the values of kInsertResponse but the last
inline constexpr std::string_view kInsertRobotsTxt =
    "insert into ROBOTS_TXT (URL,STATUS,FINAL_STATUS,FINAL_URL,HOPS,CONTENT_TYPE,BYTES,TTFB_MS,TIME_MS,ERROR) "
    "values (?,?,?,?,?,?,?,?,?,?);";
// An internal URL its site's robots.txt disallows: URL
inline constexpr std::string_view kInsertRobotsBlocked = "insert into ROBOTS_BLOCKED (URL) values (?);";
inline constexpr std::string_view kSelectRobotsBlocked = "SELECT URL FROM ROBOTS_BLOCKED ORDER BY rowid;";
// A page's indexability: URL, canonical, robots META, X-Robots-Tag, robots.txt
// verdict, words, images, images without alt, 1 or 0, reason
inline constexpr std::string_view kInsertPageSignals =
    "insert into PAGE_SIGNALS (URL,CANONICAL,META_ROBOTS,X_ROBOTS_TAG,ROBOTS_TXT,WORD_COUNT,IMAGES,IMAGES_NO_ALT,"
    "INDEXABLE,REASON) values (?,?,?,?,?,?,?,?,?,?);";
// page URL, hreflang value, alternate URL
inline constexpr std::string_view kInsertHreflang = "insert into HREFLANG (URL,LANG,HREF) values (?,?,?);";
// A sitemap read: its URL, status (0: no answer), "class: message" or empty,
// "urlset", "sitemapindex" or empty, URLs (or sitemaps) it listed
inline constexpr std::string_view kInsertSitemap =
    "insert into SITEMAPS (URL,STATUS,ERROR,KIND,URLS) values (?,?,?,?,?);";
// a URL a sitemap lists, the sitemap
inline constexpr std::string_view kInsertSitemapUrl = "insert into SITEMAP_URLS (URL,SITEMAP) values (?,?);";

// The run's row (run_record.cpp gives each column its value, in this order):
// the settings, then when it started (ISO 8601, UTC) and "running".
#define CRAWLSPECT_RUN_COLUMNS                                                                                \
  "START_URL,SCOPE,PAGE_LIMIT,LINK_RULES,REMOVE_ANCHORS,IGNORE_EXTENSIONS,IGNORE_URLS,CHECK_EXTERNAL,"        \
  "PARALLEL_REQUESTS,MAX_RATE,ROBOTS,USER_AGENT,CONNECTION_TIMEOUT_MS,RESPONSE_TIMEOUT_MS,MAX_FETCH_TIME_MS," \
  "CHECK_SITEMAPS,STARTED,STATE"
inline constexpr std::string_view kInsertRun =
    "insert into RUN (" CRAWLSPECT_RUN_COLUMNS ") values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);";
// when it ended, "stopped" or "complete": the latest run's row
inline constexpr std::string_view kUpdateRunEnd =
    "update RUN SET ENDED=?, STATE=? where rowid=(SELECT MAX(rowid) FROM RUN);";
// The latest run: the columns of kInsertRun, then ENDED.
inline constexpr std::string_view kSelectLatestRun =
    "SELECT " CRAWLSPECT_RUN_COLUMNS ",ENDED FROM RUN ORDER BY rowid DESC LIMIT 1;";
#undef CRAWLSPECT_RUN_COLUMNS
// A run taken up again: the settings as kInsertRun takes them (without
// STARTED and STATE), then "running"; its end is cleared.
inline constexpr std::string_view kUpdateRunResumed =
    "update RUN SET START_URL=?,SCOPE=?,PAGE_LIMIT=?,LINK_RULES=?,REMOVE_ANCHORS=?,IGNORE_EXTENSIONS=?,IGNORE_URLS=?,"
    "CHECK_EXTERNAL=?,PARALLEL_REQUESTS=?,MAX_RATE=?,ROBOTS=?,USER_AGENT=?,CONNECTION_TIMEOUT_MS=?,"
    "RESPONSE_TIMEOUT_MS=?,MAX_FETCH_TIME_MS=?,CHECK_SITEMAPS=?,ENDED=NULL,STATE=? "
    "where rowid=(SELECT MAX(rowid) FROM RUN);";

// Where a run stands, for taking it up again: the start URL as taken in,
// the pages whose rows were committed, the robots.txt files read, and
// whether the start URL's redirecting first fetch was recorded.
inline constexpr std::string_view kSelectStartLink = "SELECT LINK FROM LINKS WHERE URL='' ORDER BY rowid LIMIT 1;";
inline constexpr std::string_view kSelectSignalUrls = "SELECT URL FROM PAGE_SIGNALS;";
inline constexpr std::string_view kSelectRobotsFiles = "SELECT URL FROM ROBOTS_TXT ORDER BY rowid;";
inline constexpr std::string_view kSelectFirstResponse = "SELECT URL, HOPS FROM RESPONSES ORDER BY rowid LIMIT 1;";
// What the sitemap check and the external link check wrote (the redirects of
// the checked links are the last REDIRECTS rows, one per hop), for running
// them again whole.
inline constexpr std::string_view kDeleteSitemaps = "DELETE FROM SITEMAPS;";
inline constexpr std::string_view kDeleteSitemapUrls = "DELETE FROM SITEMAP_URLS;";
inline constexpr std::string_view kDeleteExternalRedirects =
    "DELETE FROM REDIRECTS WHERE rowid IN (SELECT rowid FROM REDIRECTS ORDER BY rowid DESC LIMIT "
    "(SELECT COALESCE(SUM(HOPS),0) FROM RESPONSES WHERE EXTERNAL=1));";
inline constexpr std::string_view kDeleteExternalResponses = "DELETE FROM RESPONSES WHERE EXTERNAL=1;";

// Page record.
// page URL
inline constexpr std::string_view kSelectPage = "SELECT * FROM PAGES where URL=?;";
// title, description, page URL
inline constexpr std::string_view kUpdatePageFacts = "update PAGES SET TITLE=?, DESCRIPTION=? where URL=?;";
// page URL, title, description
inline constexpr std::string_view kInsertPageFacts = "insert into PAGES (URL,TITLE,DESCRIPTION) values (?,?,?);";
// page URL, tag ("H1" or "H2"), heading line
inline constexpr std::string_view kInsertTag = "insert into TAGS (URL,TAG,VALUE) values (?,?,?);";
// The page's first H1 line, for the audit's H1 length rule: H1 line, page URL.
inline constexpr std::string_view kUpdatePageH1 = "update PAGES SET H1TAG=? where URL=?;";

// Project opening.
// In the order the pages were added: without the ORDER BY, the index on URL
// would hand them back sorted.
inline constexpr std::string_view kSelectPageUrls = "SELECT URL FROM PAGES ORDER BY rowid;";
// The load times of the crawled pages, latest fetch last.
inline constexpr std::string_view kSelectLoadTimes =
    "SELECT URL, TIME_MS FROM RESPONSES WHERE EXTERNAL=0 AND TIME_MS IS NOT NULL ORDER BY rowid;";

// Result lists.
inline constexpr std::string_view kGroupLinks =
    "SELECT LINK, COUNT(*) AS HOWMANY FROM LINKS group by LINK order by HOWMANY DESC;";
// tag ("H1" or "H2")
inline constexpr std::string_view kGroupTags =
    "SELECT VALUE, COUNT(*) AS HOWMANY FROM TAGS WHERE TAG=? group by VALUE order by HOWMANY DESC;";
inline constexpr std::string_view kGroupTitles =
    "SELECT TITLE, COUNT(*) AS HOWMANY FROM PAGES group by TITLE order by HOWMANY DESC;";
inline constexpr std::string_view kGroupDescriptions =
    "SELECT DESCRIPTION, COUNT(*) AS HOWMANY FROM PAGES group by DESCRIPTION order by HOWMANY DESC;";
inline constexpr std::string_view kGroupAnchors =
    "SELECT ANCHOR, COUNT(*) AS HOWMANY FROM LINKS group by ANCHOR order by HOWMANY DESC;";

// Audit.
inline constexpr std::string_view kSelectPagesByUrl = "SELECT * FROM PAGES order by URL;";

// Every link's page and target, in the order stored (the crawl's list order).
inline constexpr std::string_view kSelectLinkPairsInOrder = "SELECT URL, LINK FROM LINKS ORDER BY rowid;";

// The external link check: each external link once, in the order first found.
inline constexpr std::string_view kSelectExternalLinks =
    "SELECT LINK FROM LINKS WHERE TYPE='External' GROUP BY LINK ORDER BY MIN(rowid);";

// Responses. A target is broken when its first status is 400 or more or
// none came, or its fetch failed in any way but an http one that still
// ended on a 2xx/3xx response. A URL left unfetched because robots.txt
// disallows it is not broken, and stays out of the counts and the response
// audit (the robots audit lists it). Nor is one whose server kept asking us
// to slow down: that says nothing of the page (a failed fetch of its own).
#define CRAWLSPECT_BROKEN                                                                                    \
  "(R.ERROR NOT LIKE 'robots:%' AND R.ERROR NOT LIKE 'throttled:%' AND (R.STATUS >= 400 OR R.STATUS = 0 OR " \
  "(R.ERROR <> '' AND NOT (R.ERROR LIKE 'http:%' AND R.FINAL_STATUS BETWEEN 200 AND 399))))"
#define CRAWLSPECT_NOT_ROBOTS "R.ERROR NOT LIKE 'robots:%'"
// First status by class, then the fetches that failed without an http status to blame.
inline constexpr std::string_view kCountResponses =
    "SELECT SUM(STATUS BETWEEN 200 AND 299), SUM(STATUS BETWEEN 300 AND 399), SUM(STATUS BETWEEN 400 AND 499), "
    "SUM(STATUS BETWEEN 500 AND 599), SUM(ERROR <> '' AND ERROR NOT LIKE 'http:%') FROM RESPONSES R "
    "WHERE " CRAWLSPECT_NOT_ROBOTS ";";
// Distinct broken targets linked from crawled pages (the start URL's own row has no source).
inline constexpr std::string_view kCountBrokenLinks =
    "SELECT COUNT(DISTINCT L.LINK) FROM RESPONSES R CROSS JOIN LINKS L ON L.LINK = R.URL "
    "WHERE L.URL <> '' AND " CRAWLSPECT_BROKEN ";";
// Every fetch in the order it happened, with the pages linking to it when it is broken.
inline constexpr std::string_view kSelectResponsesForAudit =
    "SELECT R.URL, R.STATUS, R.FINAL_STATUS, R.FINAL_URL, R.HOPS, R.ERROR, CASE WHEN " CRAWLSPECT_BROKEN
    " THEN (SELECT COUNT(DISTINCT L.URL) FROM LINKS L WHERE L.LINK = R.URL AND L.URL <> '') ELSE 0 END "
    "FROM RESPONSES R WHERE " CRAWLSPECT_NOT_ROBOTS " ORDER BY R.rowid;";
// The time of every fetch of the crawl's own pages.
inline constexpr std::string_view kSelectCrawlResponseTimes =
    "SELECT TIME_MS FROM RESPONSES R WHERE R.EXTERNAL = 0 AND R.TIME_MS IS NOT NULL AND " CRAWLSPECT_NOT_ROBOTS ";";
inline constexpr std::string_view kSelectResponses =
    "SELECT URL, STATUS, FINAL_STATUS, FINAL_URL, HOPS, CONTENT_TYPE, BYTES, TTFB_MS, TIME_MS, ERROR, EXTERNAL, "
    "RETRIES FROM RESPONSES ORDER BY rowid;";
inline constexpr std::string_view kSelectRedirects = "SELECT URL, HOP, TARGET, STATUS FROM REDIRECTS ORDER BY rowid;";
// url
inline constexpr std::string_view kSelectRedirectsOf =
    "SELECT HOP, TARGET, STATUS FROM REDIRECTS WHERE URL=? ORDER BY HOP;";
// One row per link to a broken target, in the order the links were found.
inline constexpr std::string_view kSelectBrokenLinks =
    "SELECT L.URL, L.LINK, L.ANCHOR, R.FINAL_STATUS, R.ERROR FROM RESPONSES R CROSS JOIN LINKS L ON L.LINK = R.URL "
    "WHERE L.URL <> '' AND " CRAWLSPECT_BROKEN " ORDER BY L.rowid;";
// Indexability. A page's latest PAGE_SIGNALS row and its latest crawl fetch.
inline constexpr std::string_view kCountIndexability =
    "SELECT SUM(INDEXABLE = 1), SUM(INDEXABLE = 0) FROM PAGE_SIGNALS;";
// Every read page in list order: URL, title, description, H1 lines, first
// status, content type, error, canonical, robots META, X-Robots-Tag, words,
// images without alt, indexable.
#define CRAWLSPECT_H1_COUNT "(SELECT COUNT(*) FROM TAGS T WHERE T.TAG = 'H1' AND T.URL = P.URL)"
#define CRAWLSPECT_READ_PAGES                                                                                      \
  "FROM PAGES P JOIN PAGE_SIGNALS S ON S.rowid = (SELECT MAX(rowid) FROM PAGE_SIGNALS "                            \
  "WHERE URL = P.URL) LEFT JOIN RESPONSES R ON R.rowid = (SELECT MAX(rowid) FROM RESPONSES WHERE URL = P.URL AND " \
  "EXTERNAL = 0)"
inline constexpr std::string_view kSelectPagesForIndexabilityAudit =
    "SELECT P.URL, P.TITLE, P.DESCRIPTION, " CRAWLSPECT_H1_COUNT
    ", R.STATUS, R.CONTENT_TYPE, R.ERROR, S.CANONICAL, S.META_ROBOTS, S.X_ROBOTS_TAG, S.WORD_COUNT, S.IMAGES_NO_ALT, "
    "S.INDEXABLE " CRAWLSPECT_READ_PAGES " ORDER BY P.rowid;";
// Alternates that name a crawled page which does not name the page back:
// page URL, alternate URL, in the order found.
inline constexpr std::string_view kSelectHreflangWithoutReturn =
    "SELECT H.URL, H.HREF FROM HREFLANG H WHERE H.HREF <> H.URL "
    "AND EXISTS (SELECT 1 FROM PAGE_SIGNALS S WHERE S.URL = H.HREF) "
    "AND NOT EXISTS (SELECT 1 FROM HREFLANG B WHERE B.URL = H.HREF AND B.HREF = H.URL) ORDER BY H.rowid;";
// Each URL the sitemaps list, once, in the order listed: URL, whether the
// crawl's list holds it, its latest INDEXABLE (NULL when never judged).
inline constexpr std::string_view kSelectSitemapUrlsForAudit =
    "SELECT M.URL, EXISTS (SELECT 1 FROM PAGES P WHERE P.URL = M.URL), "
    "(SELECT S.INDEXABLE FROM PAGE_SIGNALS S WHERE S.URL = M.URL ORDER BY S.rowid DESC LIMIT 1) "
    "FROM SITEMAP_URLS M GROUP BY M.URL ORDER BY MIN(M.rowid);";
inline constexpr std::string_view kSelectPageSignalsForExport =
    "SELECT URL, INDEXABLE, REASON, CANONICAL, META_ROBOTS, X_ROBOTS_TAG, WORD_COUNT FROM PAGE_SIGNALS ORDER BY rowid;";
inline constexpr std::string_view kSelectPageSignals =
    "SELECT URL, INDEXABLE, REASON, CANONICAL, META_ROBOTS, X_ROBOTS_TAG, ROBOTS_TXT, WORD_COUNT, IMAGES, "
    "IMAGES_NO_ALT FROM PAGE_SIGNALS ORDER BY rowid;";
inline constexpr std::string_view kSelectHreflang = "SELECT URL, LANG, HREF FROM HREFLANG ORDER BY rowid;";
// The pages by indexability: the reason, or empty for an indexable page; how many.
inline constexpr std::string_view kCountIndexabilityReasons =
    "SELECT CASE WHEN INDEXABLE = 1 THEN '' ELSE IFNULL(REASON, '') END AS WHY, COUNT(*) FROM PAGE_SIGNALS "
    "GROUP BY WHY ORDER BY COUNT(*) DESC, WHY;";
// The indexable pages for an XML sitemap, in list order, each once.
inline constexpr std::string_view kSelectIndexableUrls =
    "SELECT URL FROM PAGE_SIGNALS WHERE INDEXABLE = 1 GROUP BY URL ORDER BY MIN(rowid);";
// Comparing two crawls: every PAGES row in list order, the statuses of the
// crawl's fetches (a URL's latest last), and each page's indexability and canonical.
inline constexpr std::string_view kSelectPagesToCompare =
    "SELECT URL, TITLE, DESCRIPTION, H1TAG FROM PAGES ORDER BY rowid;";
inline constexpr std::string_view kSelectCrawlStatuses =
    "SELECT URL, STATUS FROM RESPONSES WHERE EXTERNAL=0 ORDER BY rowid;";
inline constexpr std::string_view kSelectSignalsToCompare =
    "SELECT URL, INDEXABLE, REASON, CANONICAL FROM PAGE_SIGNALS ORDER BY rowid;";

// Detail lookups.
// tag, page URL
inline constexpr std::string_view kSelectTagsOfPage = "SELECT * FROM TAGS where TAG=? AND URL=?;";
// tag, heading line
inline constexpr std::string_view kSelectTagsWithValue = "SELECT * FROM TAGS where TAG=? AND VALUE=?;";
// link
inline constexpr std::string_view kSelectLinksTo = "SELECT * FROM LINKS where LINK=?;";
// anchor text
inline constexpr std::string_view kGroupLinksWithAnchor =
    "SELECT LINK, COUNT(*) AS HOWMANY FROM LINKS where ANCHOR=? group by LINK order by HOWMANY DESC;";
// title
inline constexpr std::string_view kSelectUrlsWithTitle = "SELECT URL FROM pages where TITLE=?;";
// description
inline constexpr std::string_view kSelectUrlsWithDescription = "SELECT URL FROM pages where DESCRIPTION=?;";

// Issues: the URLs each line of the audit names, one URL column, no values
// and no end mark, so that a list can take them as a subquery. They judge as
// the audit does, the rules over the read pages as the indexability section;
// lengths are in characters, where the audit counts one beyond the Basic
// Multilingual Plane (an emoji) twice.
#define CRAWLSPECT_ISSUE_PAGES(condition) "SELECT URL FROM (SELECT P.URL " CRAWLSPECT_READ_PAGES " WHERE " condition ")"
#define CRAWLSPECT_SUCCESS "(R.STATUS BETWEEN 200 AND 299 AND IFNULL(R.ERROR, '') = '')"
#define CRAWLSPECT_JUDGED \
  "(" CRAWLSPECT_SUCCESS " AND (IFNULL(R.CONTENT_TYPE, '') = '' OR R.CONTENT_TYPE LIKE '%html%'))"
#define CRAWLSPECT_FAILED "(IFNULL(R.ERROR, '') <> '' AND substr(R.ERROR, 1, 5) <> 'http:')"
#define CRAWLSPECT_FETCHES(condition) "SELECT URL FROM RESPONSES R WHERE " CRAWLSPECT_NOT_ROBOTS " AND " condition
#define CRAWLSPECT_SHARED(column)                                                                              \
  "SELECT URL FROM PAGES WHERE " column " <> '' AND " column " IN (SELECT " column " FROM PAGES WHERE " column \
  " <> '' GROUP BY " column " HAVING COUNT(*) > 1)"
// The load time the list shows is rounded to tenths of a second: slow from 2.05 s on.
inline constexpr std::string_view kIssueSlowLoad =
    "SELECT URL FROM PAGES P WHERE (SELECT TIME_MS FROM RESPONSES R WHERE R.URL = P.URL AND R.EXTERNAL = 0 "
    "AND R.TIME_MS IS NOT NULL ORDER BY R.rowid DESC LIMIT 1) >= 2050";
inline constexpr std::string_view kIssueLongUrl =
    "SELECT URL FROM PAGES WHERE length(URL) - CASE WHEN substr(URL, 1, 7) = 'http://' THEN 7 "
    "WHEN substr(URL, 1, 8) = 'https://' THEN 8 ELSE 0 END > 80";
inline constexpr std::string_view kIssueDuplicateTitle = CRAWLSPECT_SHARED("TITLE");
inline constexpr std::string_view kIssueDuplicateDescription = CRAWLSPECT_SHARED("DESCRIPTION");
inline constexpr std::string_view kIssueDuplicateH1 =
    "SELECT URL FROM TAGS WHERE TAG = 'H1' AND VALUE IN "
    "(SELECT VALUE FROM TAGS WHERE TAG = 'H1' GROUP BY VALUE HAVING COUNT(*) > 1)";
inline constexpr std::string_view kIssueLongTitle = "SELECT URL FROM PAGES WHERE length(TITLE) > 60";
inline constexpr std::string_view kIssueLongDescription = "SELECT URL FROM PAGES WHERE length(DESCRIPTION) > 160";
inline constexpr std::string_view kIssueLongH1 = "SELECT URL FROM PAGES WHERE length(H1TAG) > 60";
inline constexpr std::string_view kIssueRedirect = CRAWLSPECT_FETCHES("R.HOPS = 1");
inline constexpr std::string_view kIssueRedirectChain = CRAWLSPECT_FETCHES("R.HOPS >= 2");
inline constexpr std::string_view kIssueFailedFetch = CRAWLSPECT_FETCHES(CRAWLSPECT_FAILED);
inline constexpr std::string_view kIssueServerError =
    CRAWLSPECT_FETCHES("NOT " CRAWLSPECT_FAILED " AND R.FINAL_STATUS >= 500");
inline constexpr std::string_view kIssueBrokenLink =
    CRAWLSPECT_FETCHES("NOT " CRAWLSPECT_FAILED " AND R.FINAL_STATUS BETWEEN 400 AND 499");
inline constexpr std::string_view kIssueBlockedByRobots = "SELECT URL FROM ROBOTS_BLOCKED";
inline constexpr std::string_view kIssueMissingTitle =
    CRAWLSPECT_ISSUE_PAGES(CRAWLSPECT_JUDGED " AND IFNULL(P.TITLE, '') = ''");
inline constexpr std::string_view kIssueMissingDescription =
    CRAWLSPECT_ISSUE_PAGES(CRAWLSPECT_JUDGED " AND IFNULL(P.DESCRIPTION, '') = ''");
inline constexpr std::string_view kIssueMissingH1 =
    CRAWLSPECT_ISSUE_PAGES(CRAWLSPECT_JUDGED " AND " CRAWLSPECT_H1_COUNT " = 0");
inline constexpr std::string_view kIssueMultipleH1 =
    CRAWLSPECT_ISSUE_PAGES(CRAWLSPECT_JUDGED " AND " CRAWLSPECT_H1_COUNT " > 1");
inline constexpr std::string_view kIssueNoindex =
    CRAWLSPECT_ISSUE_PAGES(CRAWLSPECT_SUCCESS
                           " AND (S.REASON = 'noindex' OR S.META_ROBOTS LIKE '%noindex%' OR "
                           "S.X_ROBOTS_TAG LIKE '%noindex%')");
inline constexpr std::string_view kIssueCanonicalised =
    CRAWLSPECT_ISSUE_PAGES(CRAWLSPECT_SUCCESS " AND IFNULL(S.CANONICAL, '') NOT IN ('', P.URL)");
inline constexpr std::string_view kIssueHreflangWithoutReturn =
    "SELECT URL FROM HREFLANG H WHERE H.HREF <> H.URL AND EXISTS (SELECT 1 FROM PAGE_SIGNALS S WHERE S.URL = H.HREF) "
    "AND NOT EXISTS (SELECT 1 FROM HREFLANG B WHERE B.URL = H.HREF AND B.HREF = H.URL) "
    "AND EXISTS (SELECT 1 FROM PAGES P WHERE P.URL = H.URL)";
inline constexpr std::string_view kIssueImagesWithoutAlt =
    CRAWLSPECT_ISSUE_PAGES(CRAWLSPECT_JUDGED " AND S.IMAGES_NO_ALT > 0");
inline constexpr std::string_view kIssueThinContent =
    CRAWLSPECT_ISSUE_PAGES(CRAWLSPECT_JUDGED " AND S.WORD_COUNT < 200");
// A sitemap URL judged not indexable: a page of the list, or one left unfetched.
inline constexpr std::string_view kIssueInSitemapNotIndexable =
    "SELECT URL FROM SITEMAP_URLS M WHERE (SELECT S.INDEXABLE FROM PAGE_SIGNALS S WHERE S.URL = M.URL "
    "ORDER BY S.rowid DESC LIMIT 1) <> 1";
inline constexpr std::string_view kIssueInSitemapNotFound =
    "SELECT URL FROM SITEMAP_URLS M WHERE NOT EXISTS (SELECT 1 FROM PAGES P WHERE P.URL = M.URL) "
    "AND NOT EXISTS (SELECT 1 FROM PAGE_SIGNALS S WHERE S.URL = M.URL)";
#undef CRAWLSPECT_ISSUE_PAGES
#undef CRAWLSPECT_SUCCESS
#undef CRAWLSPECT_JUDGED
#undef CRAWLSPECT_FAILED
#undef CRAWLSPECT_FETCHES
#undef CRAWLSPECT_SHARED
#undef CRAWLSPECT_H1_COUNT
#undef CRAWLSPECT_READ_PAGES
#undef CRAWLSPECT_BROKEN
#undef CRAWLSPECT_NOT_ROBOTS

}  // namespace crawlspect::sql
