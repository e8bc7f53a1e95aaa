#include "gui/mainwindow/result_refresh.h"

#include <QTimer>
#include <algorithm>
#include <memory>

#include "core/crawl/internal_url_list.h"
#include "core/store/database.h"
#include "gui/qt_desktop.h"

namespace crawlspect::ui {

// The turn between two steps: a timer, so that the window's own events
// (painting, input, timers) come in between, which a chain of posted events
// would not let them.
class StepTimer : public QTimer {
 public:
  using QTimer::QTimer;
};

ResultRefresh::ResultRefresh(Database& db, const InternalUrlList& list, const RegionalSettings& regional,
                             QtDesktop& desktop, Apply apply, Started started)
    : m_db(db),
      m_list(list),
      m_regional(regional),
      m_desktop(desktop),
      m_apply(std::move(apply)),
      m_started(std::move(started)),
      m_stepTimer(std::make_unique<StepTimer>()) {
  m_stepTimer->setSingleShot(true);
  m_stepTimer->setInterval(1);
  QObject::connect(m_stepTimer.get(), &QTimer::timeout, [this] { runNextStep(); });
}

ResultRefresh::~ResultRefresh() {
  if (m_thread.joinable()) m_thread.join();
}

void ResultRefresh::request() {
  if (m_busy) {
    m_again = true;
    return;
  }
  if (!m_db.isConnected()) return;
  m_busy = true;
  if (m_thread.joinable()) m_thread.join();
  m_threadDone = false;
  if (m_started) m_started(m_db.path());
  m_thread = std::thread([this, path = m_db.path(), regional = m_regional, spent = std::move(m_spent)]() mutable {
    spent.reset();
    auto result = std::make_shared<RefreshResult>();
    Database reader;
    try {
      reader.connect(path, true);
      *result = crawlspect::refreshResults(reader, m_list, regional, m_desktop);
      result->charts = loadChartData(reader, result->responses, m_desktop);
    } catch (const DbError& e) {
      m_desktop.reportProblem("", connectionErrorReport(e.what()));
    }
    // Done before the result is queued, so that a wait for this thread is
    // woken by the result and finds it done.
    m_threadDone = true;
    m_desktop.postToMain([this, result] {
      m_shown = result;
      m_steps = m_apply(*result);
      std::reverse(m_steps.begin(), m_steps.end());
      runNextStep();
    });
  });
}

void ResultRefresh::runNextStep() {
  if (!m_steps.empty()) {
    const Step step = std::move(m_steps.back());
    m_steps.pop_back();
    step();
    m_stepTimer->start();
    return;
  }
  m_spent = std::move(m_shown);
  m_busy = false;
  if (m_again) {
    m_again = false;
    request();
  }
}

void ResultRefresh::wait() {
  m_again = false;
  // The refresh thread's last step queues its result, and each step of
  // showing it the next: each wakes this wait.
  m_desktop.serveUntil([this] { return !m_busy; });
  if (m_thread.joinable()) m_thread.join();
  m_again = false;
  m_desktop.processEvents();
}

}  // namespace crawlspect::ui
