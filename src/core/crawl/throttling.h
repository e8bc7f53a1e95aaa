#pragma once
// What a server that asks us to slow down gets: a 429 or 503 answer pauses
// new requests to its host, for as long as its Retry-After says (at most a
// minute) or else for a back-off that doubles with each such answer the same
// URL got (1, 2, 4 ... s), and the URL is asked again after the pause, up to
// kMaxThrottleRetries times.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "core/crawl/request_pacer.h"

namespace crawlspect {

inline constexpr int kMaxThrottleRetries = 3;
inline constexpr std::chrono::seconds kMaxRetryAfter{60};

inline bool isThrottleStatus(long status) { return status == 429 || status == 503; }

// A Retry-After value, delta-seconds or an HTTP date, as the wait from now,
// within 0..kMaxRetryAfter; nothing when the value is neither.
std::optional<std::chrono::milliseconds> parseRetryAfter(std::string_view value,
                                                         std::chrono::system_clock::time_point now);

// The pause after the answersBefore+1-th throttling answer to one URL: its
// Retry-After when it gave one, else 1 s doubled for each answer before.
std::chrono::milliseconds throttlePause(const std::optional<std::chrono::milliseconds>& retryAfter, int answersBefore);

// What a 429 or 503 answer to a request for host leads to. Retry: the host
// is paused (pacer) and the request is to be made again after the pause
// (retries is counted up). Otherwise the retries are used up, and Throttled
// says the server throttled us (a 429, or a 503 that named a time to come
// back; the host is paused for the requests after it), Error that the answer
// is the page's own (a 503 without Retry-After stays a server error).
enum class ThrottleStep { Retry, Throttled, Error };
ThrottleStep onThrottleAnswer(RequestPacer& pacer, const std::string& host, long status,
                              std::string_view retryAfterValue, int& retries, int maxRetries);

// The key of a URL's host for its pauses: the host name in lower case with
// the port when one is written; empty when the URL cannot be read.
std::string throttleHostKey(const std::string& url);

}  // namespace crawlspect
