#include "gui/mainwindow/url_table_model.h"

#include <QMetaObject>
#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "core/results/csv_export.h"
#include "core/store/database.h"

namespace crawlspect::ui {

// What lives on the model's thread and is touched only there.
struct UrlTableModel::Worker {
  Database reader;
  std::unique_ptr<UrlTable> table;
  std::string path;

  // The table over the file, reconnected when the file is another.
  UrlTable& over(const std::string& projectPath) {
    if (!table || path != projectPath || !reader.isConnected()) {
      table.reset();
      reader.disconnect();
      reader.connect(projectPath, true);
      path = projectPath;
      table = std::make_unique<UrlTable>(reader);
    }
    return *table;
  }
};

UrlTableModel::UrlTableModel(QObject* parent) : QAbstractTableModel(parent), m_worker(std::make_unique<Worker>()) {
  m_thread = std::thread([this] {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(m_jobsGuard);
        m_jobsReady.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        if (m_jobs.empty()) return;
        job = std::move(m_jobs.front());
        m_jobs.pop_front();
      }
      job();
    }
  });
}

UrlTableModel::~UrlTableModel() { close(); }

void UrlTableModel::close() {
  {
    std::lock_guard lock(m_jobsGuard);
    if (m_stopping) return;
    m_stopping = true;
    m_jobs.clear();
  }
  m_jobsReady.notify_all();
  if (m_thread.joinable()) m_thread.join();
  m_worker->table.reset();
  m_worker->reader.disconnect();
  m_pendingJobs = 0;
}

void UrlTableModel::run(std::function<void()> job) {
  {
    std::lock_guard lock(m_jobsGuard);
    if (m_stopping) return;
    m_jobs.push_back(std::move(job));
  }
  ++m_pendingJobs;
  m_jobsReady.notify_one();
}

void UrlTableModel::post(std::function<void()> done) {
  QMetaObject::invokeMethod(
      this,
      [this, done = std::move(done)] {
        if (m_pendingJobs > 0) --m_pendingJobs;
        done();
      },
      Qt::QueuedConnection);
}

void UrlTableModel::refresh(const std::string& projectPath) {
  // A refresh still waiting for its turn reads the file as it is then: a
  // build slower than the refreshes never piles them up.
  if (projectPath.empty() || m_refreshWaiting.exchange(true)) return;
  // Not a new generation: a refresh that ends after the next one was asked
  // for is still shown, unless a sort or filter replaced the rows meanwhile.
  const std::uint64_t generation = m_generation;
  run([this, projectPath, generation, query = m_query] {
    m_refreshWaiting = false;
    try {
      UrlTable& table = m_worker->over(projectPath);
      table.rebuild(query);
      auto first = std::make_shared<Table>(table.rows(0, kPageRows));
      post([this, generation, rows = table.rowCount(), total = table.totalCount(), first] {
        applyCount(generation, false, rows, total, std::move(*first));
      });
      // Once the rows are shown, so that a filter in any column is quick.
      table.prepareSearch();
    } catch (const std::exception& e) {
      post([this, text = QString::fromStdString(e.what())] { emit failed(text); });
    }
  });
}

void UrlTableModel::setQuery(const UrlQuery& query) {
  m_query = query;
  const std::uint64_t generation = ++m_generation;
  run([this, generation, query] {
    if (!m_worker->table) {
      post([] {});
      return;
    }
    try {
      UrlTable& table = *m_worker->table;
      table.apply(query);
      auto first = std::make_shared<Table>(table.rows(0, kPageRows));
      post([this, generation, rows = table.rowCount(), total = table.totalCount(), first] {
        applyCount(generation, true, rows, total, std::move(*first));
      });
    } catch (const std::exception& e) {
      // A restriction that could not run shows no rows, and says why.
      post([this, generation, total = m_worker->table->totalCount(), text = QString::fromStdString(e.what())] {
        applyCount(generation, true, 0, total, Table(urlTableHeaders()));
        emit failed(text);
      });
    }
  });
}

void UrlTableModel::applyCount(std::uint64_t generation, bool replaced, std::size_t rows, std::size_t total,
                               Table first) {
  if (generation != m_generation) return;
  m_total = total;
  const int count = static_cast<int>(std::min<std::size_t>(rows, INT32_MAX));
  if (replaced) beginResetModel();
  m_pages.clear();
  m_pageUse.clear();
  m_asked.clear();
  if (!replaced && count > m_rows) {
    beginInsertRows({}, m_rows, count - 1);
    m_rows = count;
    endInsertRows();
  } else if (!replaced && count < m_rows) {
    beginRemoveRows({}, count, m_rows - 1);
    m_rows = count;
    endRemoveRows();
  }
  m_rows = count;
  keepPage(0, std::move(first));
  if (replaced) {
    endResetModel();
  } else if (m_rows > 0) {
    // A view works out the area of every row named, which takes long for a
    // hundred thousand; the rows it does not show are read anew anyway.
    auto [first, last] = m_shownRows ? m_shownRows() : std::pair{0, m_rows - 1};
    first = std::clamp(first, 0, m_rows - 1);
    last = last < 0 ? std::min(m_rows - 1, first + kPageRows) : std::clamp(last, first, m_rows - 1);
    emit dataChanged(index(first, 0), index(last, columnCount() - 1));
  }
  emit rowsReplaced();
}

void UrlTableModel::keepPage(int page, Table rows) const {
  auto found = m_pages.find(page);
  if (found != m_pages.end()) m_pageUse.erase(found->second.use);
  m_pageUse.push_front(page);
  m_pages[page] = Page{std::move(rows), m_pageUse.begin()};
  while (m_pages.size() > kKeptPages) {
    m_pages.erase(m_pageUse.back());
    m_pageUse.pop_back();
  }
}

void UrlTableModel::requestPage(int page) const {
  if (!m_asked.insert(page).second) return;
  auto* self = const_cast<UrlTableModel*>(this);
  self->run([self, page, generation = m_generation] {
    if (!self->m_worker->table) {
      self->post([] {});
      return;
    }
    try {
      auto rows = std::make_shared<Table>(self->m_worker->table->rows(std::size_t(page) * kPageRows, kPageRows));
      self->post([self, page, generation, rows] {
        if (generation != self->m_generation) return;
        self->m_asked.erase(page);
        self->keepPage(page, std::move(*rows));
        const int first = page * kPageRows;
        const int last = std::min(self->m_rows, first + kPageRows) - 1;
        if (last >= first) emit self->dataChanged(self->index(first, 0), self->index(last, kUrlColumnCount - 1));
      });
    } catch (const std::exception& e) {
      self->post([self, text = QString::fromStdString(e.what())] { emit self->failed(text); });
    }
  });
}

void UrlTableModel::lookupDetails(const std::string& url, DetailsDone done) {
  run([this, url, done = std::move(done)] {
    auto details = std::make_shared<UrlDetails>();
    try {
      if (m_worker->table) *details = m_worker->table->details(url);
    } catch (const std::exception& e) {
      post([this, text = QString::fromStdString(e.what())] { emit failed(text); });
      return;
    }
    post([details, done] { done(*details); });
  });
}

void UrlTableModel::exportTo(const std::string& fileName, bool xlsx, char separator, CsvCells cells, ExportDone done) {
  run([this, fileName, xlsx, separator, cells, done = std::move(done)] {
    std::string failure;
    try {
      if (!m_worker->table) throw std::runtime_error("No project is open");
      if (xlsx)
        exportUrlTableXlsx(*m_worker->table, fileName);
      else
        exportUrlTableCsv(*m_worker->table, fileName, separator, cells);
    } catch (const std::exception& e) {
      failure = e.what();
    }
    post([done, failure] { done(failure); });
  });
}

std::string UrlTableModel::address(int row) const {
  const auto found = m_pages.find(row / kPageRows);
  if (found == m_pages.end()) return {};
  return std::string(found->second.rows.cell(static_cast<std::size_t>(row % kPageRows), 0));
}

int UrlTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

int UrlTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(kUrlColumnCount);
}

QVariant UrlTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= m_rows) return {};
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::TextAlignmentRole) return {};
  if (role == Qt::TextAlignmentRole) {
    const auto column = static_cast<UrlColumn>(index.column());
    const bool text = column == UrlColumn::Address || column == UrlColumn::Indexability ||
                      column == UrlColumn::ContentType || column == UrlColumn::Title ||
                      column == UrlColumn::Description || column == UrlColumn::H1 || column == UrlColumn::Canonical ||
                      column == UrlColumn::RedirectTo;
    return QVariant::fromValue(text ? (Qt::AlignLeft | Qt::AlignVCenter) : (Qt::AlignRight | Qt::AlignVCenter));
  }
  const int page = index.row() / kPageRows;
  const auto found = m_pages.find(page);
  if (found == m_pages.end()) {
    requestPage(page);
    return {};
  }
  const std::string_view cell = found->second.rows.cell(static_cast<std::size_t>(index.row() % kPageRows),
                                                        static_cast<std::size_t>(index.column()));
  return QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size()));
}

QVariant UrlTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= static_cast<int>(kUrlColumnCount))
    return {};
  return QString::fromStdString(urlTableHeaders()[static_cast<std::size_t>(section)]);
}

void UrlTableModel::sort(int column, Qt::SortOrder order) {
  UrlQuery query = m_query;
  if (column < 0 || column >= static_cast<int>(kUrlColumnCount))
    query.sortColumn.reset();
  else
    query.sortColumn = static_cast<UrlColumn>(column);
  query.descending = order == Qt::DescendingOrder;
  if (query.sortColumn == m_query.sortColumn && query.descending == m_query.descending) return;
  setQuery(query);
}

}  // namespace crawlspect::ui
