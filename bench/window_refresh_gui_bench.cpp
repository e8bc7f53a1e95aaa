// The window with a large project: how long one refresh takes from request to
// lists shown, and the longest time the window's event loop was held up
// meanwhile; then the All URLs table: the time from opening the project to
// its first rows, and from each sort, filter and scroll to its rows shown,
// with the event loop watched all along. Give it a project file (refresh_bench PATH leaves one behind):
//   QT_QPA_PLATFORM=offscreen build-rel/bench/window_refresh_gui_bench /tmp/big.db
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>
#include <QTreeView>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "gui/mainwindow/main_window.h"
#include "gui/mainwindow/url_table_model.h"

namespace {

// Times each event the window handles at the outer level: the slowest ones
// name what held the event loop up.
class TimingApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    if (m_depth++ > 0) {
      const bool handled = QApplication::notify(receiver, event);
      --m_depth;
      return handled;
    }
    QElapsedTimer clock;
    clock.start();
    const QString what = QString("%1 \"%2\", event %3")
                             .arg(receiver->metaObject()->className(), receiver->objectName())
                             .arg(static_cast<int>(event->type()));
    const bool handled = QApplication::notify(receiver, event);
    --m_depth;
    const qint64 ms = clock.elapsed();
    if (ms >= 50) std::printf("  slow event: %lld ms in %s\n", static_cast<long long>(ms), qPrintable(what));
    return handled;
  }

 private:
  int m_depth = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PROJECT.db\n", argv[0]);
    return 2;
  }
  TimingApplication app(argc, argv);
  const auto folder = std::filesystem::temp_directory_path() / "crawlspect-window-bench";
  std::filesystem::create_directories(folder);
  crawlspect::ui::MainWindow form({folder.string(), "", argv[1]});
  form.show();
  const QTreeView* foundLinks = form.findChild<QTreeView*>("foundLinksView");
  QTimer* refreshTimer = form.findChild<QTimer*>("refreshTimer");
  auto* urlView = form.findChild<QTreeView*>("allUrlsView");
  auto* filterEdit = form.findChild<QLineEdit*>("urlFilterEdit");
  auto* classCombo = form.findChild<QComboBox*>("urlClassCombo");
  auto* urlModel = urlView ? qobject_cast<crawlspect::ui::UrlTableModel*>(urlView->model()) : nullptr;
  if (!foundLinks || !refreshTimer || !urlModel || !filterEdit || !classCombo) {
    std::fprintf(stderr, "the window lacks a part this bench drives\n");
    return 1;
  }

  QElapsedTimer clock;
  clock.start();
  qint64 tableShown = -1;
  QObject::connect(urlModel, &crawlspect::ui::UrlTableModel::rowsReplaced, [&] {
    if (tableShown < 0 && urlModel->rowCount() > 0) tableShown = clock.elapsed();
  });
  form.openStartupProject();
  std::printf("project opened (copy, list rebuilt, refresh requested): %lld ms\n",
              static_cast<long long>(clock.elapsed()));

  qint64 last = clock.elapsed(), worst = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    worst = std::max(worst, now - last);
    last = now;
  });
  ticker.start(5);

  // The table's steps, each timed from its request until the model has
  // nothing under way.
  const int titleColumn = 4, depthColumn = 13, inlinksColumn = 14;
  const std::vector<std::pair<const char*, std::function<void()>>> tableSteps = {
      {"sort by Title", [&] { urlView->sortByColumn(titleColumn, Qt::AscendingOrder); }},
      {"sort by Inlinks, descending", [&] { urlView->sortByColumn(inlinksColumn, Qt::DescendingOrder); }},
      {"sort by Depth", [&] { urlView->sortByColumn(depthColumn, Qt::AscendingOrder); }},
      {"scroll to the end", [&] { urlView->scrollToBottom(); }},
      {"filter: text in any column",
       [&] {
         filterEdit->setText("page-4711");
         QMetaObject::invokeMethod(filterEdit, "returnPressed");
       }},
      {"filter: class 4xx", [&] { classCombo->setCurrentIndex(4); }},
      {"filter: class 4xx, text cleared",
       [&] {
         filterEdit->clear();
         QMetaObject::invokeMethod(filterEdit, "returnPressed");
       }},
      {"filter: class All", [&] { classCombo->setCurrentIndex(0); }},
  };
  std::size_t tableStep = 0;
  qint64 stepStarted = 0, worstBeforeTable = 0;
  bool stepPending = false;

  int refreshes = 0;
  qint64 requested = clock.elapsed();
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (refreshes == 4) {
      if (urlModel->busy()) return;
      if (stepPending) {
        std::printf("table: %-32s %5lld ms to its rows (%d rows), longest stall so far %lld ms\n",
                    tableSteps[tableStep].first, static_cast<long long>(clock.elapsed() - stepStarted),
                    urlModel->rowCount(), static_cast<long long>(worst));
        stepPending = false;
        ++tableStep;
      }
      if (tableStep == tableSteps.size()) {
        app.quit();
        return;
      }
      stepStarted = clock.elapsed();
      stepPending = true;
      tableSteps[tableStep].second();
      return;
    }
    if (form.refreshRunning()) return;
    std::printf("refresh %d: %lld ms from request to lists shown (%d links listed), longest stall so far %lld ms\n",
                refreshes, static_cast<long long>(clock.elapsed() - requested), foundLinks->model()->rowCount(),
                static_cast<long long>(worst));
    if (++refreshes == 4) {
      worstBeforeTable = worst;
      std::printf("All URLs table: first rows shown %lld ms after the open began (target <= 1000 ms)\n",
                  static_cast<long long>(tableShown));
      return;
    }
    requested = clock.elapsed();
    QMetaObject::invokeMethod(refreshTimer, "timeout");
  });
  poll.start(1);
  app.exec();
  std::printf("longest event-loop stall during the refreshes: %lld ms (target < 100 ms)\n",
              static_cast<long long>(worstBeforeTable));
  std::printf("longest event-loop stall over everything, the table's steps too: %lld ms (target < 100 ms)\n",
              static_cast<long long>(worst));
  form.close();
  std::filesystem::remove_all(folder);
  return 0;
}
