#pragma once
// When the requests of a run may go: the run's "Max requests per second"
// (every request of a run, each redirect hop and each external link check
// included, takes a turn here, and turns are at least 1/rate seconds apart,
// whichever thread asks), and the pauses of hosts that asked us to slow down
// (a request to a paused host waits for the pause to end; other hosts' go on).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

namespace crawlspect {

class RequestPacer {
 public:
  using Clock = std::chrono::steady_clock;

  // Requests per second; zero or less (or not a number) lifts the limit. A
  // new rate is a new run: no host stays paused.
  void setRate(double perSecond);
  // Lowers the rate to perSecond when it is faster (or unlimited); never raises it.
  void capRate(double perSecond);
  // No new request to host (see throttleHostKey) before until; a pause
  // already longer stays.
  void pauseHost(const std::string& host, Clock::time_point until);
  // When host is paused, the end of its pause.
  bool hostPaused(const std::string& host, Clock::time_point& until);
  // Waits for the end of host's pause, then for this request's turn. False
  // when stop was requested before it came (see interrupt()): the request
  // must not be made.
  bool waitTurn(const std::string& host, const std::atomic<bool>* stop);
  // Takes a turn when one is due now; otherwise says when the next is due.
  bool tryTurn(Clock::time_point& due);
  // Wakes every waitTurn, so that a stop request set before is seen at once.
  void interrupt();

 private:
  std::mutex m_lock;
  std::condition_variable m_wake;
  Clock::duration m_spacing{0};
  Clock::time_point m_next{};                         // the earliest time of the next turn
  std::map<std::string, Clock::time_point> m_paused;  // by host, until when
};

}  // namespace crawlspect
