#pragma once
// The "Indexability" tab: every judged page with whether it can appear in a
// search engine's results and why not (robots.txt, redirect, status, noindex,
// canonical), its robots directives, words and images, filtered by answer.
#include <QWidget>

#include "core/results/table.h"

class QComboBox;
class QTreeView;

namespace crawlspect::ui {

class QtDesktop;
class TableModel;

class IndexabilityTab : public QWidget {
  Q_OBJECT
 public:
  explicit IndexabilityTab(QtDesktop& desktop);
  // Every PAGE_SIGNALS row of a refresh (crawlspect::loadPageSignals).
  void setSignals(Table pageSignals);

 private:
  void showRows();

  Table m_all;
  QComboBox* m_filterCombo = nullptr;
  TableModel* m_rowsModel = nullptr;
  QTreeView* m_rowsView = nullptr;
};

}  // namespace crawlspect::ui
