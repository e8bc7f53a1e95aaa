#include "gui/mainwindow/all_urls_tab.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "core/settings/settings.h"
#include "core/store/database.h"
#include "gui/mainwindow/row_models.h"
#include "gui/mainwindow/url_table_model.h"
#include "gui/mainwindow/widget_builders.h"
#include "gui/qt_desktop.h"
#include "gui/widget_names.h"

namespace crawlspect::ui {

namespace {

// Starting widths: the address wide, texts middling, numbers narrow.
int startingWidth(UrlColumn column) {
  switch (column) {
    case UrlColumn::Address:
      return 320;
    case UrlColumn::Indexability:
    case UrlColumn::Title:
    case UrlColumn::Description:
    case UrlColumn::H1:
    case UrlColumn::Canonical:
    case UrlColumn::RedirectTo:
      return 180;
    case UrlColumn::ContentType:
      return 130;
    default:
      return 80;
  }
}

}  // namespace

AllUrlsTab::AllUrlsTab(const SettingsFile& settings, SettingsWriter& writer, QtDesktop& desktop, QWidget* parent)
    : QWidget(parent), m_writer(writer), m_desktop(desktop) {
  setObjectName("allUrlsTab");
  m_model = new UrlTableModel(this);

  auto* filterLine = makeLine(this, "urlFilterLine", 30);
  auto* line = static_cast<QHBoxLayout*>(filterLine->layout());
  m_filterEdit = named(new QLineEdit(filterLine), "urlFilterEdit");
  m_filterEdit->setPlaceholderText("Filter");
  m_filterEdit->setClearButtonEnabled(true);
  m_filterColumnCombo = named(new QComboBox(filterLine), "urlFilterColumnCombo");
  m_filterColumnCombo->addItem("Any Column");
  for (const std::string& header : urlTableHeaders()) m_filterColumnCombo->addItem(QString::fromStdString(header));
  m_classCombo = named(new QComboBox(filterLine), "urlClassCombo");
  for (std::size_t i = 0; i < kUrlClassCount; ++i) m_classCombo->addItem(urlClassCaption(static_cast<UrlClass>(i)));
  m_restrictionLabel = named(new QLabel(filterLine), "urlRestrictionLabel");
  m_clearRestrictionButton = named(new QToolButton(filterLine), "clearUrlRestrictionButton");
  m_clearRestrictionButton->setText("Show All");
  m_restrictionLabel->hide();
  m_clearRestrictionButton->hide();
  m_countLabel = named(new QLabel(filterLine), "urlCountLabel");
  line->addWidget(m_filterEdit, 1);
  line->addWidget(m_filterColumnCombo);
  line->addWidget(m_classCombo);
  line->addWidget(m_restrictionLabel);
  line->addWidget(m_clearRestrictionButton);
  line->addWidget(m_countLabel);

  m_view = named(new QTreeView(this), "allUrlsView");
  m_view->setModel(m_model);
  m_view->setRootIsDecorated(false);
  m_view->setUniformRowHeights(true);
  m_view->setAlternatingRowColors(true);
  m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_view->setSelectionMode(QAbstractItemView::SingleSelection);
  m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_view->setContextMenuPolicy(Qt::CustomContextMenu);
  QHeaderView* header = m_view->header();
  header->setStretchLastSection(false);
  header->setSectionsMovable(true);
  header->setSortIndicatorShown(true);
  header->setSortIndicator(-1, Qt::AscendingOrder);  // list order until a header is clicked
  header->setContextMenuPolicy(Qt::CustomContextMenu);
  for (std::size_t c = 0; c < kUrlColumnCount; ++c)
    header->resizeSection(static_cast<int>(c), startingWidth(static_cast<UrlColumn>(c)));
  m_view->setSortingEnabled(true);
  m_model->setShownRows([this] {
    const int top = m_view->indexAt(QPoint(1, 1)).row();
    const int bottom = m_view->indexAt(QPoint(1, m_view->viewport()->height() - 2)).row();
    return std::pair{top, bottom};
  });
  addCopyMenu(m_view, "Copy URL", "copyAllUrlsAddressAction", desktop,
              [this](std::optional<std::size_t> row) -> std::optional<std::string> {
                if (!row) return std::nullopt;
                std::string url = m_model->address(static_cast<int>(*row));
                if (url.empty()) return std::nullopt;
                return url;
              });

  m_detailTabs = named(new QTabWidget(this), "urlDetailTabs");
  auto addDetailList = [this](const char* caption, const char* name, std::vector<std::string> headers) {
    auto* model = new TableModel(Table(std::move(headers)), this);
    QTreeView* list = makeListView(this, name, model);
    addTableCopyMenu(list, "Copy", (std::string(name) + "CopyAction").c_str(), m_desktop);
    m_detailTabs->addTab(list, caption);
    return model;
  };
  m_factsModel = addDetailList("Facts", "urlFactsView", {"Fact", "Value"});
  m_inlinksModel = addDetailList("Inlinks", "urlInlinksView", {"Source URL", "Anchor Text", "Follow"});
  m_outlinksModel = addDetailList("Outlinks", "urlOutlinksView", {"Link URL", "Anchor Text", "Type", "Follow"});
  m_redirectsModel = addDetailList("Redirects", "urlRedirectsView", {"Hop", "Redirects To", "Status"});

  auto* split = named(new QSplitter(Qt::Horizontal, this), "allUrlsSplitter");
  split->addWidget(m_view);
  split->addWidget(m_detailTabs);
  split->setStretchFactor(0, 1);
  split->setSizes({700, 300});
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(filterLine);
  column->addWidget(split, 1);

  // Typing waits for a pause, so that each key does not start a filter.
  m_filterTimer = named(new QTimer(this), "urlFilterTimer");
  m_filterTimer->setSingleShot(true);
  m_filterTimer->setInterval(250);
  connect(m_filterTimer, &QTimer::timeout, this, &AllUrlsTab::applyFilters);
  connect(m_filterEdit, &QLineEdit::textChanged, m_filterTimer, qOverload<>(&QTimer::start));
  connect(m_filterEdit, &QLineEdit::returnPressed, this, &AllUrlsTab::applyFilters);
  connect(m_filterColumnCombo, &QComboBox::currentIndexChanged, this, &AllUrlsTab::applyFilters);
  connect(m_classCombo, &QComboBox::currentIndexChanged, this, &AllUrlsTab::applyFilters);
  connect(m_clearRestrictionButton, &QToolButton::clicked, this, [this] { showOnlyUrls({}, {}); });
  connect(m_model, &UrlTableModel::rowsReplaced, this, [this] {
    showCount();
    showDetails();
  });
  connect(m_model, &UrlTableModel::failed, this, [this](const QString& text) {
    m_desktop.showMessage("Crawlspect", statementErrorReport(text.toStdString()), MessageIcon::Error);
  });
  connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this, &AllUrlsTab::showDetails);
  connect(header, &QWidget::customContextMenuRequested, this, &AllUrlsTab::showHeaderMenu);
  restoreColumns(settings);
  connect(header, &QHeaderView::sectionMoved, this, &AllUrlsTab::saveColumns);
  showCount();
}

void AllUrlsTab::refresh(const std::string& projectPath) { m_model->refresh(projectPath); }

void AllUrlsTab::close() { m_model->close(); }

void AllUrlsTab::showOnlyUrls(const QString& select, const QString& caption) {
  m_onlyUrlsSelect = select.toStdString();
  const bool restricted = !m_onlyUrlsSelect.empty();
  m_restrictionLabel->setText(restricted ? caption : QString());
  m_restrictionLabel->setVisible(restricted);
  m_clearRestrictionButton->setVisible(restricted);
  applyFilters();
}

void AllUrlsTab::applyFilters() {
  m_filterTimer->stop();
  UrlQuery query = m_model->query();
  query.text = m_filterEdit->text().toStdString();
  const int column = m_filterColumnCombo->currentIndex();
  if (column > 0)
    query.textColumn = static_cast<UrlColumn>(column - 1);
  else
    query.textColumn.reset();
  query.shown = static_cast<UrlClass>(std::max(0, m_classCombo->currentIndex()));
  query.onlyUrlsSelect = m_onlyUrlsSelect;
  const UrlQuery& now = m_model->query();
  if (query.text == now.text && query.textColumn == now.textColumn && query.shown == now.shown &&
      query.onlyUrlsSelect == now.onlyUrlsSelect)
    return;
  m_model->setQuery(query);
}

void AllUrlsTab::showCount() {
  m_countLabel->setText(QString("%1 of %2 URLs").arg(m_model->rowCount()).arg(m_model->totalCount()));
}

void AllUrlsTab::showDetails() {
  const auto row = selectedRow(m_view);
  const std::string url = row ? m_model->address(static_cast<int>(*row)) : std::string();
  if (url.empty()) {
    // Nothing selected (or the rows were replaced): no other URL's details stay.
    m_detailsUrl.clear();
    m_factsModel->setTable(Table(m_factsModel->table().headers()));
    m_inlinksModel->setTable(Table(m_inlinksModel->table().headers()));
    m_outlinksModel->setTable(Table(m_outlinksModel->table().headers()));
    m_redirectsModel->setTable(Table(m_redirectsModel->table().headers()));
    return;
  }
  m_detailsUrl = url;
  m_model->lookupDetails(url, [this](const UrlDetails& details) {
    if (details.url != m_detailsUrl) return;  // another row was picked meanwhile
    m_factsModel->setTable(details.facts);
    m_inlinksModel->setTable(details.inlinks);
    m_outlinksModel->setTable(details.outlinks);
    m_redirectsModel->setTable(details.redirects);
  });
}

void AllUrlsTab::showHeaderMenu(const QPoint& pos) {
  QHeaderView* header = m_view->header();
  QMenu menu(this);
  menu.setObjectName("urlColumnsMenu");
  for (std::size_t c = 0; c < kUrlColumnCount; ++c) {
    const int section = static_cast<int>(c);
    QAction* shown = menu.addAction(QString::fromStdString(urlTableHeaders()[c]));
    shown->setCheckable(true);
    shown->setChecked(!header->isSectionHidden(section));
    // The address always stays, so that a row can be told apart.
    shown->setEnabled(c != static_cast<std::size_t>(UrlColumn::Address));
    connect(shown, &QAction::toggled, this, [this, section](bool on) {
      m_view->header()->setSectionHidden(section, !on);
      saveColumns();
    });
  }
  menu.exec(header->mapToGlobal(pos));
}

void AllUrlsTab::restoreColumns(const SettingsFile& settings) {
  const int count = static_cast<int>(kUrlColumnCount);
  const ColumnLayout layout = columnLayoutOf(settings.readString(settings_key::kUrlColumns, ""), count);
  QHeaderView* header = m_view->header();
  m_restoring = true;
  for (int visual = 0; visual < count; ++visual)
    header->moveSection(header->visualIndex(layout.order[static_cast<std::size_t>(visual)]), visual);
  for (int c = 0; c < count; ++c) header->setSectionHidden(c, layout.hidden[static_cast<std::size_t>(c)] && c != 0);
  m_restoring = false;
}

void AllUrlsTab::saveColumns() {
  if (m_restoring) return;
  QHeaderView* header = m_view->header();
  ColumnLayout layout;
  for (int visual = 0; visual < header->count(); ++visual) layout.order.push_back(header->logicalIndex(visual));
  for (int c = 0; c < header->count(); ++c) layout.hidden.push_back(header->isSectionHidden(c));
  m_writer.saveUrlColumns(layout);
}

}  // namespace crawlspect::ui
