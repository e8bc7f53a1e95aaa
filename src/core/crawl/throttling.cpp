#include "core/crawl/throttling.h"

#include <curl/curl.h>

#include <algorithm>

#include "core/platform/text.h"

namespace crawlspect {

std::optional<std::chrono::milliseconds> parseRetryAfter(std::string_view value,
                                                         std::chrono::system_clock::time_point now) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  if (value.empty()) return std::nullopt;
  const std::string text(value);
  if (std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    // Digits beyond what fits are past the cap anyway.
    if (text.size() > 6) return kMaxRetryAfter;
    return std::min<std::chrono::milliseconds>(std::chrono::seconds(std::stol(text)), kMaxRetryAfter);
  }
  // An HTTP date in any of its three forms; libcurl reads them as RFC 9110 asks.
  const time_t when = curl_getdate(text.c_str(), nullptr);
  if (when == -1) return std::nullopt;
  // Rounded up: the request must not come before the date.
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(std::chrono::system_clock::from_time_t(when) - now);
  return std::clamp<std::chrono::milliseconds>(wait, std::chrono::milliseconds(0), kMaxRetryAfter);
}

std::chrono::milliseconds throttlePause(const std::optional<std::chrono::milliseconds>& retryAfter, int answersBefore) {
  if (retryAfter) return *retryAfter;
  return std::min<std::chrono::milliseconds>(std::chrono::seconds(1) * (1 << std::clamp(answersBefore, 0, 6)),
                                             kMaxRetryAfter);
}

ThrottleStep onThrottleAnswer(RequestPacer& pacer, const std::string& host, long status,
                              std::string_view retryAfterValue, int& retries, int maxRetries) {
  const auto retryAfter = parseRetryAfter(retryAfterValue, std::chrono::system_clock::now());
  ThrottleStep step = ThrottleStep::Retry;
  if (retries >= maxRetries) step = status == 429 || retryAfter ? ThrottleStep::Throttled : ThrottleStep::Error;
  // A page's own server error asks nothing of the requests after it.
  if (step != ThrottleStep::Error)
    pacer.pauseHost(host, RequestPacer::Clock::now() + throttlePause(retryAfter, retries));
  if (step == ThrottleStep::Retry) ++retries;
  return step;
}

std::string throttleHostKey(const std::string& url) {
  std::string key;
  CURLU* parts = curl_url();
  char* text = nullptr;
  if (parts && curl_url_set(parts, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
      curl_url_get(parts, CURLUPART_HOST, &text, 0) == CURLUE_OK) {
    key = lowerAscii(text);
    curl_free(text);
    if (curl_url_get(parts, CURLUPART_PORT, &text, 0) == CURLUE_OK) {
      key += ':';
      key += text;
      curl_free(text);
    }
  }
  curl_url_cleanup(parts);
  return key;
}

}  // namespace crawlspect
