#pragma once
// XML sitemaps: reading one (a urlset of page addresses, or a sitemap index
// naming further sitemaps; either may come gzip-compressed), and the run's
// check that reads every sitemap a site declares and records the URLs they
// list, for the audit to compare with the crawl.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace crawlspect {

class PageFetcher;
class ProjectStore;
struct StopWatch;

enum class SitemapKind { Invalid, UrlSet, Index };

struct SitemapDocument {
  SitemapKind kind = SitemapKind::Invalid;
  std::vector<std::string> locations;  // every <loc> of a url (urlset) or a sitemap (index), trimmed
  std::string error;                   // why it is Invalid
};

// A sitemap's largest size, also after decompression (the protocol's own limit).
inline constexpr std::size_t kMaxSitemapBytes = 50u * 1024u * 1024u;
// Sitemap files one run reads at most, indexes included.
inline constexpr std::size_t kMaxSitemapFiles = 1000;

// Reads a sitemap from its bytes; gzip data (by its magic bytes, whatever the
// name or type says) is inflated first. The XML parse loads nothing from
// the network and expands no external entities.
SitemapDocument readSitemap(std::string_view bytes);

// "urlset", "sitemapindex" or empty.
std::string_view sitemapKindName(SitemapKind kind);

// Reads the sitemaps from roots on (the robots.txt Sitemap lines, else
// /sitemap.xml of the start URL's site), following sitemap indexes, each file
// once and at most kMaxSitemapFiles, until done or stopped. Every file read
// is a SITEMAPS row and every address it lists (resolved and normalised as a
// link is) a SITEMAP_URLS row.
void checkSitemaps(PageFetcher& fetcher, ProjectStore& store, const std::vector<std::string>& roots,
                   const StopWatch* watch);

// The sitemaps a run reads first: those robots.txt names, else the start
// site's /sitemap.xml.
std::vector<std::string> sitemapRoots(const std::vector<std::string>& fromRobotsTxt, const std::string& startUrl);

}  // namespace crawlspect
