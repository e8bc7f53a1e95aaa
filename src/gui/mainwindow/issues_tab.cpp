#include "gui/mainwindow/issues_tab.h"

#include <QAbstractTableModel>
#include <QBrush>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPalette>
#include <QTreeView>
#include <QVBoxLayout>

#include "gui/mainwindow/widget_builders.h"
#include "gui/widget_names.h"

namespace crawlspect::ui {

namespace {

QString textOf(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

// The rules in the overview's order; a rule without lines is shown greyed.
class IssuesModel : public QAbstractTableModel {
 public:
  explicit IssuesModel(QObject* parent) : QAbstractTableModel(parent) { setRows({}); }

  void setRows(std::vector<IssueRow> rows) {
    beginResetModel();
    m_rows = rows.empty() ? issuesOverview(AuditReport{}) : std::move(rows);
    endResetModel();
  }
  const IssueRow& row(int index) const { return m_rows[static_cast<std::size_t>(index)]; }

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
  }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 4; }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const IssueRow& issue = row(index.row());
    if (role == Qt::DisplayRole) {
      switch (index.column()) {
        case 0:
          return textOf(issue.rule->caption);
        case 1:
          return textOf(severityCaption(issue.rule->severity));
        case 2:
          return QString::number(issue.count);
        default:
          return textOf(issue.rule->explanation);
      }
    }
    if (role == Qt::ToolTipRole && index.column() == 3) return textOf(issue.rule->explanation);
    if (role == Qt::TextAlignmentRole && index.column() == 2)
      return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::ForegroundRole && issue.count == 0) return QPalette().brush(QPalette::Disabled, QPalette::Text);
    return {};
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    static const char* const kHeaders[] = {"Issue", "Severity", "Count", "Explanation"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 3) return {};
    return QString(kHeaders[section]);
  }

 private:
  std::vector<IssueRow> m_rows;
};

IssuesTab::IssuesTab(QWidget* parent) : QWidget(parent) {
  setObjectName("issuesTab");
  m_model = new IssuesModel(this);
  m_issuesView = makeListView(this, "issuesView", m_model);
  // The explanation takes the room that is left.
  m_issuesView->header()->setSectionResizeMode(0, QHeaderView::Interactive);
  m_issuesView->header()->setStretchLastSection(true);
  connect(m_model, &QAbstractItemModel::modelReset, m_issuesView, [this] { m_issuesView->resizeColumnToContents(0); });
  m_issuesView->resizeColumnToContents(0);
  auto* whole = new QVBoxLayout(this);
  whole->setContentsMargins(0, 0, 0, 0);
  whole->addWidget(m_issuesView, 1);
  connect(m_issuesView->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &IssuesTab::announceSelected);
  connect(m_issuesView, &QAbstractItemView::activated, this, &IssuesTab::issueOpened);
}

void IssuesTab::setIssues(std::vector<IssueRow> rows) {
  // The rule picked stays picked across refreshes, without announcing it again.
  const QModelIndex current = m_issuesView->currentIndex();
  const AuditRule picked = current.isValid() ? m_model->row(current.row()).rule->rule : AuditRule::None;
  m_restoring = true;
  m_model->setRows(std::move(rows));
  for (int r = 0; r < m_model->rowCount(); ++r)
    if (m_model->row(r).rule->rule == picked) m_issuesView->setCurrentIndex(m_model->index(r, 0));
  m_restoring = false;
}

void IssuesTab::announceSelected() {
  const QModelIndex current = m_issuesView->currentIndex();
  if (m_restoring || !current.isValid()) return;
  const IssueRule& rule = *m_model->row(current.row()).rule;
  emit issueSelected(textOf(rule.urlsSql), textOf(rule.caption));
}

}  // namespace crawlspect::ui
