#include "gui/mainwindow/indexability_tab.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTreeView>
#include <QVBoxLayout>

#include "core/results/indexability_report.h"
#include "gui/mainwindow/row_models.h"
#include "gui/mainwindow/widget_builders.h"
#include "gui/qt_desktop.h"
#include "gui/widget_names.h"

namespace crawlspect::ui {

IndexabilityTab::IndexabilityTab(QtDesktop& desktop) {
  setObjectName("indexabilityTab");
  m_filterCombo = named(new QComboBox(this), "indexabilityFilterCombo");
  for (const char* caption : kIndexabilityFilterCaptions) m_filterCombo->addItem(caption);
  m_rowsModel = new TableModel(indexabilityRows(Table(), IndexabilityFilter::All), this);
  m_rowsView = makeListView(this, "indexabilityView", m_rowsModel);
  addTableCopyMenu(m_rowsView, "Copy URL", "copyIndexabilityUrlAction", desktop);

  auto* filterLine = new QHBoxLayout;
  filterLine->addWidget(new QLabel("Show:", this));
  filterLine->addWidget(m_filterCombo);
  filterLine->addStretch(1);
  auto* whole = new QVBoxLayout(this);
  whole->setContentsMargins(0, 0, 0, 0);
  whole->addLayout(filterLine);
  whole->addWidget(m_rowsView, 1);

  connect(m_filterCombo, &QComboBox::currentIndexChanged, this, &IndexabilityTab::showRows);
}

void IndexabilityTab::setSignals(Table pageSignals) {
  m_all = std::move(pageSignals);
  showRows();
}

void IndexabilityTab::showRows() {
  m_rowsModel->setTable(indexabilityRows(m_all, static_cast<IndexabilityFilter>(m_filterCombo->currentIndex())));
}

}  // namespace crawlspect::ui
