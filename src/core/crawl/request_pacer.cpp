#include "core/crawl/request_pacer.h"

#include <algorithm>
#include <cmath>

namespace crawlspect {

void RequestPacer::setRate(double perSecond) {
  std::lock_guard lock(m_lock);
  m_spacing = perSecond > 0 && std::isfinite(perSecond)
                  ? std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / perSecond))
                  : Clock::duration::zero();
  m_next = Clock::time_point{};
  m_paused.clear();
}

void RequestPacer::capRate(double perSecond) {
  if (!(perSecond > 0) || !std::isfinite(perSecond)) return;
  const auto spacing = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / perSecond));
  std::lock_guard lock(m_lock);
  m_spacing = std::max(m_spacing, spacing);
}

void RequestPacer::pauseHost(const std::string& host, Clock::time_point until) {
  std::lock_guard lock(m_lock);
  Clock::time_point& paused = m_paused[host];
  paused = std::max(paused, until);
}

bool RequestPacer::hostPaused(const std::string& host, Clock::time_point& until) {
  std::lock_guard lock(m_lock);
  const auto found = m_paused.find(host);
  if (found == m_paused.end()) return false;
  if (found->second <= Clock::now()) {
    m_paused.erase(found);
    return false;
  }
  until = found->second;
  return true;
}

bool RequestPacer::waitTurn(const std::string& host, const std::atomic<bool>* stop) {
  const auto stopped = [stop] { return stop && stop->load(); };
  std::unique_lock lock(m_lock);
  // The host's pause first, so that no turn of the rate is spent waiting for
  // it. A pause made longer meanwhile is waited for too.
  for (auto found = m_paused.find(host); found != m_paused.end(); found = m_paused.find(host)) {
    const Clock::time_point until = found->second;
    if (until <= Clock::now()) {
      m_paused.erase(found);
      break;
    }
    if (m_wake.wait_until(lock, until, stopped)) return false;
  }
  if (m_spacing == Clock::duration::zero()) return true;
  // Turns are handed out in the order they are asked for.
  const Clock::time_point turn = std::max(m_next, Clock::now());
  m_next = turn + m_spacing;
  return !m_wake.wait_until(lock, turn, stopped);
}

bool RequestPacer::tryTurn(Clock::time_point& due) {
  std::lock_guard lock(m_lock);
  if (m_spacing == Clock::duration::zero()) return true;
  const Clock::time_point now = Clock::now();
  if (m_next > now) {
    due = m_next;
    return false;
  }
  m_next = now + m_spacing;
  return true;
}

void RequestPacer::interrupt() {
  { std::lock_guard lock(m_lock); }
  m_wake.notify_all();
}

}  // namespace crawlspect
