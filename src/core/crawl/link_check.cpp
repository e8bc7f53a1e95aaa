// PageFetcher::checkLinks: many short transfers at once on one libcurl multi
// handle, each link's check a small state machine (HEAD or GET, hop by hop).
#include <curl/curl.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

#include "core/crawl/curl_transfer.h"
#include "core/crawl/page_fetcher.h"
#include "core/crawl/throttling.h"
#include "core/platform/text.h"

namespace crawlspect {

using namespace transfer;

namespace {

struct LinkCheck {
  FetchOutcome outcome;
  std::string current;  // the address of the next (or running) request
  bool head = true;
  int redirectResponses = 0;
  bool finished = false;
  bool begun = false;
  Clock::time_point deadline;  // of the whole check, from its first request
  // Since when the check waits for its host's pause: no part of its time limit.
  std::optional<Clock::time_point> pausedSince;
  // The running request.
  std::unique_ptr<Transfer> transfer;
  char errbuf[CURL_ERROR_SIZE] = {0};
  curl_slist* headers = nullptr;
  std::string host;
};

struct HostQueue {
  std::deque<std::size_t> waiting;
  int running = 0;
};

class LinkChecker {
 public:
  LinkChecker(const RequestSettings& settings, std::size_t bodyLimit, const std::atomic<bool>* stop,
              RequestPacer& pacer, std::atomic<int>& inFlight)
      : m_settings(settings),
        m_bodyLimit(bodyLimit),
        m_stop(stop),
        m_pacer(pacer),
        m_inFlight(inFlight),
        m_multi(curl_multi_init()) {}
  ~LinkChecker() {
    for (auto& [handle, index] : m_running) {
      curl_multi_remove_handle(m_multi, handle);
      curl_easy_cleanup(handle);
      curl_slist_free_all(m_checks[index]->headers);
    }
    m_inFlight -= static_cast<int>(m_running.size());
    curl_multi_cleanup(m_multi);
  }
  LinkChecker(const LinkChecker&) = delete;
  LinkChecker& operator=(const LinkChecker&) = delete;

  CURLM* multi() const { return m_multi; }

  void run(const std::vector<std::string>& urls, const std::function<void(const FetchOutcome&)>& onChecked) {
    if (!m_multi) return;
    for (const std::string& url : urls) {
      auto check = std::make_unique<LinkCheck>();
      check->outcome.url = url;
      check->outcome.finalUrl = url;
      check->outcome.external = true;
      check->current = url;
      m_checks.push_back(std::move(check));
      enqueue(m_checks.size() - 1);
    }
    std::size_t delivered = 0;
    auto deliver = [&] {
      while (delivered < m_checks.size() && m_checks[delivered]->finished) onChecked(m_checks[delivered++]->outcome);
    };
    for (;;) {
      if (m_stop && m_stop->load()) {
        // What has finished is kept; the rest is dropped.
        for (; delivered < m_checks.size(); ++delivered)
          if (m_checks[delivered]->finished) onChecked(m_checks[delivered]->outcome);
        return;
      }
      // Milliseconds until the rate limit's next turn or the end of a host's
      // pause, when a request waits for one.
      const int untilTurn = schedule();
      if (m_running.empty() && untilTurn < 0) break;
      int active = 0;
      curl_multi_perform(m_multi, &active);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(m_multi, &left))
        if (msg->msg == CURLMSG_DONE) finishRequest(msg->easy_handle, msg->data.result);
      // The checks libcurl does not make while it waits: stop, time-outs.
      // Without transfers, the wait is woken by a stop (interruptWaits).
      std::vector<CURL*> overdue;
      int wait = untilTurn >= 0 ? untilTurn : 100;
      for (auto& [handle, index] : m_running) {
        Transfer& t = *m_checks[index]->transfer;
        if (onProgress(&t, 0, 0, 0, 0) != 0)
          overdue.push_back(handle);
        else
          wait = std::min(wait, nextCheckMs(t));
      }
      for (CURL* handle : overdue) finishRequest(handle, CURLE_ABORTED_BY_CALLBACK);
      deliver();
      if (!m_running.empty() || untilTurn >= 0) curl_multi_poll(m_multi, nullptr, 0, wait, nullptr);
    }
    deliver();
  }

 private:
  void enqueue(std::size_t index) {
    LinkCheck& check = *m_checks[index];
    check.host = throttleHostKey(check.current);
    m_hosts[check.host].waiting.push_back(index);
  }

  static int millisecondsUntil(Clock::time_point due) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left + 1, 1, 3600000));
  }

  // Starts waiting requests while there is room, host by host, each at its
  // turn of the rate limit; a paused host's wait for the end of its pause.
  // Gives the milliseconds until the next turn or pause end when a request
  // was held back for one, else -1.
  int schedule() {
    auto next = Clock::time_point::max();
    for (auto& [host, queue] : m_hosts) {
      if (queue.waiting.empty()) continue;
      if (Clock::time_point until; m_pacer.hostPaused(host, until)) {
        next = std::min(next, until);
        continue;
      }
      while (m_running.size() < static_cast<std::size_t>(PageFetcher::kLinkChecksAtOnce) &&
             queue.running < PageFetcher::kLinkChecksPerHost && !queue.waiting.empty()) {
        if (Clock::time_point due; !m_pacer.tryTurn(due)) return millisecondsUntil(std::min(next, due));
        const std::size_t index = queue.waiting.front();
        queue.waiting.pop_front();
        startRequest(index, queue);
      }
      if (m_running.size() >= static_cast<std::size_t>(PageFetcher::kLinkChecksAtOnce)) return -1;
    }
    return next == Clock::time_point::max() ? -1 : millisecondsUntil(next);
  }

  void startRequest(std::size_t index, HostQueue& queue) {
    LinkCheck& check = *m_checks[index];
    if (!check.begun) check.deadline = Clock::now() + std::chrono::milliseconds(m_settings.maxFetchMs);
    check.begun = true;
    if (check.pausedSince) check.deadline += Clock::now() - *std::exchange(check.pausedSince, std::nullopt);
    check.transfer = std::make_unique<Transfer>();
    Transfer& t = *check.transfer;
    t.keepBody = false;
    t.limit = m_bodyLimit;
    t.responseTimeout = std::chrono::milliseconds(m_settings.responseMs);
    t.deadline = check.deadline;
    t.maxFetchTime = std::chrono::milliseconds(m_settings.maxFetchMs);
    t.watch = &m_watch;
    check.errbuf[0] = 0;
    check.headers = curl_slist_append(nullptr, (std::string("Accept: ") + kAccept).c_str());
    CURL* handle = openRequest(check.current, m_settings, t, check.headers, check.errbuf, check.head);
    if (!handle || curl_multi_add_handle(m_multi, handle) != CURLM_OK) {
      if (handle) curl_easy_cleanup(handle);
      curl_slist_free_all(check.headers);
      check.outcome.failure = FetchFailure::Connect;
      check.outcome.failureMessage = "Could not create the HTTP client.";
      check.finished = true;
      return;
    }
    ++queue.running;
    ++m_inFlight;
    m_running.emplace(handle, index);
  }

  void finishRequest(CURL* handle, CURLcode rc) {
    const auto found = m_running.find(handle);
    if (found == m_running.end()) return;
    const std::size_t index = found->second;
    m_running.erase(found);
    --m_inFlight;
    LinkCheck& check = *m_checks[index];
    --m_hosts[check.host].running;
    curl_multi_remove_handle(m_multi, handle);

    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    const char* location = nullptr;
    curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &location);
    const std::string destination = location ? location : "";
    const char* contentTypeInfo = nullptr;
    curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &contentTypeInfo);
    // Copied now: the handle owns the text.
    const std::string contentType = contentTypeInfo ? contentTypeInfo : "";
    curl_off_t bytes = 0;
    curl_easy_getinfo(handle, check.head ? CURLINFO_CONTENT_LENGTH_DOWNLOAD_T : CURLINFO_SIZE_DOWNLOAD_T, &bytes);
    const double ttfb = status != 0 ? infoMs(handle, CURLINFO_STARTTRANSFER_TIME_T) : 0;
    FetchOutcome& outcome = check.outcome;
    outcome.timeMs += infoMs(handle, CURLINFO_TOTAL_TIME_T);
    curl_easy_cleanup(handle);
    curl_slist_free_all(check.headers);
    check.headers = nullptr;
    const Transfer t = std::move(*check.transfer);
    check.transfer.reset();

    if (t.cutByStop) return;  // dropped with the rest
    // A server that refuses HEAD, or a HEAD that fails, is asked again with a GET.
    if (check.head && (rc != CURLE_OK || status == 405 || status == 501)) {
      check.head = false;
      enqueue(index);
      return;
    }
    // A site that throttles us is asked again after the pause, as a page is.
    auto throttleStep = ThrottleStep::Error;
    if (rc == CURLE_OK && isThrottleStatus(status)) {
      throttleStep =
          onThrottleAnswer(m_pacer, check.host, status, t.retryAfter, check.outcome.retries, kMaxThrottleRetries);
      if (throttleStep == ThrottleStep::Retry) {
        check.pausedSince = Clock::now();
        enqueue(index);
        return;
      }
    }
    if (check.redirectResponses == 0) {
      outcome.firstStatus = status;
      outcome.ttfbMs = ttfb;
    }
    outcome.finalStatus = status;
    outcome.finalUrl = check.current;
    outcome.contentType = contentType;
    outcome.bodyBytes = std::max<curl_off_t>(0, bytes);
    check.finished = true;
    if (rc != CURLE_OK) {
      Failure failure = transferFailure(t, rc, check.errbuf);
      outcome.failure = failure.kind;
      outcome.failureMessage = std::move(failure.message);
      return;
    }
    if (status >= 300 && status <= 399 && !destination.empty()) {
      if (Failure refused = refusedRedirect(++check.redirectResponses, destination);
          refused.kind != FetchFailure::None) {
        outcome.failure = refused.kind;
        outcome.failureMessage = std::move(refused.message);
        return;
      }
      outcome.hops.push_back({destination, status});
      check.current = destination;
      check.finished = false;
      enqueue(index);
      return;
    }
    if (!isSuccess(status)) {
      outcome.failure = throttleStep == ThrottleStep::Throttled ? FetchFailure::Throttled : FetchFailure::Http;
      outcome.failureMessage = t.statusLine.empty() ? "HTTP status " + std::to_string(status) : t.statusLine;
    }
  }

  RequestSettings m_settings;
  std::size_t m_bodyLimit;
  const std::atomic<bool>* m_stop;
  RequestPacer& m_pacer;
  std::atomic<int>& m_inFlight;
  StopWatch m_watch{m_stop, nullptr};
  CURLM* m_multi;
  std::vector<std::unique_ptr<LinkCheck>> m_checks;
  std::map<std::string, HostQueue> m_hosts;
  std::unordered_map<CURL*, std::size_t> m_running;
};

}  // namespace

void PageFetcher::checkLinks(const std::vector<std::string>& urls, const std::atomic<bool>* stopRequested,
                             const std::function<void(const FetchOutcome&)>& onChecked) {
  RequestSettings settings;
  {
    std::lock_guard lock(m_settingsLock);
    settings = {m_agent, m_connectMs, m_responseMs, m_maxFetchMs};
  }
  LinkChecker checker(settings, m_bodyLimit, stopRequested, m_pacer, m_inFlight);
  {
    std::lock_guard lock(m_pollsLock);
    m_polls.push_back(checker.multi());
  }
  checker.run(urls, onChecked);
  std::lock_guard lock(m_pollsLock);
  std::erase(m_polls, checker.multi());
}

}  // namespace crawlspect
