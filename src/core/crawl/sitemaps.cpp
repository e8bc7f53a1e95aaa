#include "core/crawl/sitemaps.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <zlib.h>

#include <atomic>
#include <deque>
#include <memory>
#include <set>

#include "core/crawl/page_fetcher.h"
#include "core/crawl/url_functions.h"
#include "core/platform/text.h"
#include "core/store/project_store.h"

namespace crawlspect {

namespace {

bool isGzip(std::string_view bytes) {
  return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1F &&
         static_cast<unsigned char>(bytes[1]) == 0x8B;
}

// The inflated bytes; throws std::runtime_error for broken or oversized data.
std::string inflateGzip(std::string_view bytes) {
  z_stream stream{};
  // 16 + MAX_WBITS: gzip framing only.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) throw std::runtime_error("gzip: cannot start inflating");
  std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&stream, inflateEnd);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  std::string out;
  char buffer[64 * 1024];
  for (;;) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    const int rc = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - stream.avail_out);
    if (out.size() > kMaxSitemapBytes) throw std::runtime_error("gzip: more than 50 MB uncompressed");
    if (rc == Z_STREAM_END) return out;
    if (rc != Z_OK) throw std::runtime_error(std::string("gzip: ") + (stream.msg ? stream.msg : "broken data"));
    if (stream.avail_in == 0 && stream.avail_out != 0) throw std::runtime_error("gzip: data cut short");
  }
}

std::string_view localName(const xmlNode* node) {
  return node->name ? std::string_view(reinterpret_cast<const char*>(node->name)) : std::string_view();
}

const xmlNode* firstElement(const xmlNode* node) {
  while (node && node->type != XML_ELEMENT_NODE) node = node->next;
  return node;
}

}  // namespace

std::string_view sitemapKindName(SitemapKind kind) {
  switch (kind) {
    case SitemapKind::UrlSet:
      return "urlset";
    case SitemapKind::Index:
      return "sitemapindex";
    case SitemapKind::Invalid:
      break;
  }
  return "";
}

SitemapDocument readSitemap(std::string_view bytes) {
  SitemapDocument sitemap;
  std::string inflated;
  if (isGzip(bytes)) {
    try {
      inflated = inflateGzip(bytes);
    } catch (const std::runtime_error& e) {
      sitemap.error = e.what();
      return sitemap;
    }
    bytes = inflated;
  }
  if (bytes.size() > kMaxSitemapBytes) {
    sitemap.error = "more than 50 MB";
    return sitemap;
  }
  // No network, no entity expansion (XML_PARSE_NOENT stays off), no DTD loading.
  constexpr int kOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOBLANKS;
  std::unique_ptr<xmlDoc, void (*)(xmlDoc*)> doc(
      xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, kOptions), xmlFreeDoc);
  if (!doc) {
    sitemap.error = "not well-formed XML";
    return sitemap;
  }
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  const std::string_view rootName = root ? localName(root) : "";
  std::string_view entryName;
  if (rootName == "urlset") {
    sitemap.kind = SitemapKind::UrlSet;
    entryName = "url";
  } else if (rootName == "sitemapindex") {
    sitemap.kind = SitemapKind::Index;
    entryName = "sitemap";
  } else {
    sitemap.error = "the root element is neither urlset nor sitemapindex";
    return sitemap;
  }
  for (const xmlNode* entry = firstElement(root->children); entry; entry = firstElement(entry->next)) {
    if (localName(entry) != entryName) continue;
    for (const xmlNode* field = firstElement(entry->children); field; field = firstElement(field->next)) {
      if (localName(field) != "loc") continue;
      xmlChar* text = xmlNodeGetContent(field);
      if (text) {
        std::string loc = trimControl(reinterpret_cast<const char*>(text));
        xmlFree(text);
        if (!loc.empty()) sitemap.locations.push_back(std::move(loc));
      }
      break;
    }
  }
  return sitemap;
}

std::vector<std::string> sitemapRoots(const std::vector<std::string>& fromRobotsTxt, const std::string& startUrl) {
  if (!fromRobotsTxt.empty()) return fromRobotsTxt;
  auto resolved = resolveHttpUrl(startUrl, "/sitemap.xml", false);
  if (!resolved) return {};
  return {resolved->url};
}

void checkSitemaps(PageFetcher& fetcher, ProjectStore& store, const std::vector<std::string>& roots,
                   const StopWatch* watch) {
  std::deque<std::string> waiting;
  std::set<std::string> seen;
  auto enqueue = [&](const std::string& address) {
    auto resolved = resolveHttpUrl("", tidyHref(address), false);
    if (resolved && seen.size() < kMaxSitemapFiles && seen.insert(resolved->url).second)
      waiting.push_back(resolved->url);
  };
  for (const std::string& root : roots) enqueue(root);
  while (!waiting.empty()) {
    if (watch && watch->stopRequested && watch->stopRequested->load()) return;
    const std::string address = std::move(waiting.front());
    waiting.pop_front();
    PageFetcher::FetchedPage fetched = fetcher.fetchBytes(address, watch);
    if (fetched.outcome.cutByStop) return;
    std::vector<std::string> pages;
    std::size_t listed = 0;
    std::string error = fetched.outcome.errorText();
    SitemapKind kind = SitemapKind::Invalid;
    if (!fetched.outcome.failed()) {
      SitemapDocument sitemap = readSitemap(fetched.text);
      kind = sitemap.kind;
      if (kind == SitemapKind::Invalid) error = "sitemap: " + sitemap.error;
      listed = sitemap.locations.size();
      for (const std::string& loc : sitemap.locations) {
        if (kind == SitemapKind::Index)
          enqueue(loc);
        else if (auto resolved = resolveHttpUrl(address, tidyHref(loc), false))
          pages.push_back(std::move(resolved->url));
      }
    }
    store.recordSitemap(address, fetched.outcome.finalStatus, error, std::string(sitemapKindName(kind)), listed, pages);
  }
}

}  // namespace crawlspect
