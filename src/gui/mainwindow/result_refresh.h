#pragma once
// The refresh of the result lists: the grouped statements read a second
// connection on a thread of their own, so that a refresh of a large project
// never holds up the window; the finished lists are handed to the window on
// its own thread, a part in each turn of its event loop, so that no turn
// holds it up for long. A refresh asked for while one runs is run once after it.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/platform/regional.h"
#include "core/results/result_lists.h"

namespace crawlspect {
class Database;
class InternalUrlList;
}  // namespace crawlspect

namespace crawlspect::ui {

class QtDesktop;
class StepTimer;

class ResultRefresh {
 public:
  // What shows a result: the steps it returns run in order, each in a turn
  // of the window's event loop of its own. A step may leave what it replaced
  // in the result: the result is freed away from the window's thread.
  using Step = std::function<void()>;
  using Apply = std::function<std::vector<Step>(RefreshResult& result)>;
  // Told the project file as each refresh starts, for readers of their own.
  using Started = std::function<void(const std::string& projectPath)>;
  ResultRefresh(Database& db, const InternalUrlList& list, const RegionalSettings& regional, QtDesktop& desktop,
                Apply apply, Started started = {});
  ~ResultRefresh();

  // Starts a refresh, or marks one to follow the refresh under way. Nothing
  // without a project open.
  void request();
  // Until the refresh under way is shown; the one marked to follow is dropped.
  void wait();
  // True from the start of a refresh until its last step has run.
  bool running() const { return m_busy; }

 private:
  Database& m_db;
  const InternalUrlList& m_list;
  const RegionalSettings& m_regional;
  QtDesktop& m_desktop;
  Apply m_apply;
  Started m_started;
  void runNextStep();
  std::unique_ptr<StepTimer> m_stepTimer;
  std::vector<Step> m_steps;
  std::shared_ptr<RefreshResult> m_shown;  // the result the steps show
  std::shared_ptr<RefreshResult> m_spent;  // shown; the next refresh thread frees it
  bool m_busy = false;
  bool m_again = false;
  std::thread m_thread;
  std::atomic<bool> m_threadDone{true};
};

}  // namespace crawlspect::ui
