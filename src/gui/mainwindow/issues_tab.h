#pragma once
// The "Issues" tab: every rule of the audit with its severity, how many lines
// of the audit it wrote and what it means, errors first. Picking a rule
// announces the statement that selects its URLs; opening one asks for them
// to be shown.
#include <QWidget>
#include <vector>

#include "core/results/issues_overview.h"

class QTreeView;

namespace crawlspect::ui {

class IssuesModel;

class IssuesTab : public QWidget {
  Q_OBJECT
 public:
  explicit IssuesTab(QWidget* parent = nullptr);
  // The rows of a refresh (crawlspect::issuesOverview); empty shows every rule at 0.
  void setIssues(std::vector<IssueRow> rows);

 signals:
  // urlsSql: "SELECT URL FROM ...", no values; caption: as the audit line starts.
  void issueSelected(const QString& urlsSql, const QString& caption);
  // A rule was opened (double click, Enter): its URLs are to be shown.
  void issueOpened();

 private:
  void announceSelected();

  IssuesModel* m_model = nullptr;
  QTreeView* m_issuesView = nullptr;
  bool m_restoring = false;  // a refresh puts the picked rule back
};

}  // namespace crawlspect::ui
