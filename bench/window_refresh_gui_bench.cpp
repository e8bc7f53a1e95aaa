// The window with a large project: how long one refresh takes from request to
// lists shown, and the longest time the window's event loop was held up
// meanwhile. Give it a project file (refresh_bench PATH leaves one behind):
//   QT_QPA_PLATFORM=offscreen build-rel/bench/window_refresh_gui_bench /tmp/big.db
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>
#include <QTreeView>
#include <cstdio>
#include <filesystem>

#include "gui/mainwindow/main_window.h"
#include "gui/mainwindow/url_table_model.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PROJECT.db\n", argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
  const auto folder = std::filesystem::temp_directory_path() / "crawlspect-window-bench";
  std::filesystem::create_directories(folder);
  crawlspect::ui::MainWindow form({folder.string(), "", argv[1]});
  form.show();
  const QTreeView* foundLinks = form.findChild<QTreeView*>("foundLinksView");
  QTimer* refreshTimer = form.findChild<QTimer*>("refreshTimer");
  if (!foundLinks || !refreshTimer) {
    std::fprintf(stderr, "the window has no foundLinksView or refreshTimer\n");
    return 1;
  }

  QElapsedTimer clock;
  clock.start();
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

  int refreshes = 0;
  qint64 requested = clock.elapsed();
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (form.refreshRunning()) return;
    std::printf("refresh %d: %lld ms from request to lists shown (%d links listed), longest stall so far %lld ms\n",
                refreshes, static_cast<long long>(clock.elapsed() - requested), foundLinks->model()->rowCount(),
                static_cast<long long>(worst));
    if (++refreshes == 4) {
      app.quit();
      return;
    }
    requested = clock.elapsed();
    QMetaObject::invokeMethod(refreshTimer, "timeout");
  });
  poll.start(1);
  // The "All URLs" table: shown once its first rows are in, after the open.
  auto* urlsView = form.findChild<QTreeView*>("allUrlsView");
  auto* urls = urlsView ? qobject_cast<crawlspect::ui::UrlTableModel*>(urlsView->model()) : nullptr;
  if (!urls) {
    std::fprintf(stderr, "the window has no allUrlsView\n");
    return 1;
  }
  qint64 urlsShown = -1;
  QTimer urlsPoll;
  QObject::connect(&urlsPoll, &QTimer::timeout, [&] {
    if (urlsShown < 0 && urls->rowCount() > 0 && !urls->busy()) urlsShown = clock.elapsed();
  });
  urlsPoll.start(1);
  app.exec();
  std::printf("longest event-loop stall during the refreshes: %lld ms (target < 100 ms)\n",
              static_cast<long long>(worst));
  std::printf(
      "All URLs: %d rows, first rows shown %lld ms after the open began (target <= 1000 ms; the "
      "refreshes above ran meanwhile)\n",
      urls->rowCount(), static_cast<long long>(urlsShown));

  // Each sort, a filter and the last rows, timed from the request to the
  // first rows shown; the event loop keeps being watched.
  auto waitForRows = [&] {
    while (urls->busy()) app.processEvents(QEventLoop::WaitForMoreEvents);
  };
  waitForRows();
  worst = 0;
  last = clock.elapsed();
  qint64 slowest = 0;
  for (int column = 0; column < urls->columnCount(); ++column) {
    const qint64 asked = clock.elapsed();
    urlsView->sortByColumn(column, Qt::DescendingOrder);
    waitForRows();
    slowest = std::max(slowest, clock.elapsed() - asked);
    std::printf("sort by %-18s %5lld ms\n",
                urls->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString().toUtf8().constData(),
                static_cast<long long>(clock.elapsed() - asked));
  }
  std::printf("slowest sort: %lld ms (target <= 500 ms)\n", static_cast<long long>(slowest));
  auto* filter = form.findChild<QLineEdit*>("urlFilterEdit");
  qint64 asked = clock.elapsed();
  filter->setText("page-4711");
  QMetaObject::invokeMethod(filter, "returnPressed");
  waitForRows();
  std::printf("filter \"page-4711\" in any column: %d rows in %lld ms (target <= 300 ms)\n", urls->rowCount(),
              static_cast<long long>(clock.elapsed() - asked));
  filter->clear();
  QMetaObject::invokeMethod(filter, "returnPressed");
  waitForRows();
  asked = clock.elapsed();
  urlsView->scrollToBottom();
  app.processEvents();
  waitForRows();
  std::printf("scrolled to the last of %d rows: %lld ms, its address %s\n", urls->rowCount(),
              static_cast<long long>(clock.elapsed() - asked), urls->address(urls->rowCount() - 1).c_str());
  std::printf("longest event-loop stall during the sorts, the filter and the scroll: %lld ms (target < 100 ms)\n",
              static_cast<long long>(worst));
  form.close();
  std::filesystem::remove_all(folder);
  return 0;
}
