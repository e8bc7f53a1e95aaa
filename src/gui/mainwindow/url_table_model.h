#pragma once
// The "All URLs" table as a Qt model. Every statement runs on a thread of the
// model's own, on a reading connection of its own, so that neither a refresh
// of a large project nor a sort or a filter holds up the window; the window
// holds only the pages of rows it has shown (200 rows each, the latest few
// dozen), asks for the others as the view reaches them, and shows them when
// they arrive.
#include <QAbstractTableModel>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/results/csv_cells.h"
#include "core/results/url_table.h"

namespace crawlspect {
class Database;
}

namespace crawlspect::ui {

class UrlTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  static constexpr int kPageRows = 200;
  static constexpr std::size_t kKeptPages = 40;

  explicit UrlTableModel(QObject* parent = nullptr);
  ~UrlTableModel() override;

  // Reads the project file anew (a refresh, or another file). The rows
  // already shown stay until the new ones arrive.
  void refresh(const std::string& projectPath);
  // A new sort, filter or restriction; the rows are replaced once it is made.
  void setQuery(const UrlQuery& query);
  const UrlQuery& query() const { return m_query; }
  // Closes the connection; waits for the work under way. Nothing more runs.
  void close();

  using DetailsDone = std::function<void(const UrlDetails& details)>;
  void lookupDetails(const std::string& url, DetailsDone done);
  // The rows as filtered and sorted now, to CSV (or XLSX when xlsx); done
  // gets the failure's text, or "" on success.
  using ExportDone = std::function<void(const std::string& failure)>;
  void exportTo(const std::string& fileName, bool xlsx, char separator, CsvCells cells, ExportDone done);

  // The rows a view shows now (first, last; -1 when none): a refresh tells
  // the view of changes in those rows only, since every other row is read
  // anew when it comes into view. Without it, every row is changed.
  using ShownRows = std::function<std::pair<int, int>()>;
  void setShownRows(ShownRows shownRows) { m_shownRows = std::move(shownRows); }
  // True while work handed to the model's thread has not come back.
  bool busy() const { return m_pendingJobs > 0; }
  // Every row before the filters.
  std::size_t totalCount() const { return m_total; }
  // The address of a row when its page is at hand, else "".
  std::string address(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // A header click: the sort is made by the database. A column < 0 is list order.
  void sort(int column, Qt::SortOrder order) override;

 signals:
  // The rows were replaced or refreshed: their count and every row's cells.
  void rowsReplaced();
  // A statement failed on the model's thread.
  void failed(const QString& text);

 private:
  struct Worker;
  struct Page {
    Table rows;
    std::list<int>::iterator use;
  };
  // Runs job on the model's thread; its result comes back through post.
  void run(std::function<void()> job);
  // Hands a result to this thread, unless the model is gone by then.
  void post(std::function<void()> done);
  void requestPage(int page) const;
  void keepPage(int page, Table rows) const;
  void applyCount(std::uint64_t generation, bool replaced, std::size_t rows, std::size_t total, Table first);

  UrlQuery m_query;
  ShownRows m_shownRows;
  std::uint64_t m_generation = 0;  // of the sort and filter: a result of an older one is dropped
  int m_rows = 0;
  std::size_t m_total = 0;
  int m_pendingJobs = 0;
  std::atomic<bool> m_refreshWaiting{false};
  mutable std::unordered_map<int, Page> m_pages;
  mutable std::list<int> m_pageUse;  // most recent first
  mutable std::unordered_set<int> m_asked;

  std::unique_ptr<Worker> m_worker;
  std::mutex m_jobsGuard;
  std::condition_variable m_jobsReady;
  std::deque<std::function<void()>> m_jobs;
  bool m_stopping = false;
  std::thread m_thread;
};

}  // namespace crawlspect::ui
