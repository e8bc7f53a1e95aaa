#pragma once
// The "All URLs" tab: every URL of the crawl in one table, sorted by a header
// click, narrowed by a quick filter (in any column or one), by a class and by
// a list of URLs another part of the window hands over, with the selected
// URL's details beside it. The columns can be hidden (the header's menu) and
// moved; their arrangement is kept in the settings file.
#include <QWidget>
#include <string>

#include "core/results/url_table.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTimer;
class QToolButton;
class QTreeView;

namespace crawlspect {
class SettingsFile;
class SettingsWriter;
}  // namespace crawlspect

namespace crawlspect::ui {

class QtDesktop;
class TableModel;
class UrlTableModel;

class AllUrlsTab : public QWidget {
  Q_OBJECT
 public:
  AllUrlsTab(const SettingsFile& settings, SettingsWriter& writer, QtDesktop& desktop, QWidget* parent = nullptr);

  UrlTableModel& model() const { return *m_model; }
  // Reads the project file anew (each refresh of the window).
  void refresh(const std::string& projectPath);
  // Before the project file goes: no statement runs on it any more.
  void close();

 public slots:
  // Shows only the URLs `select` returns (one SELECT whose first column is a
  // URL, without values), with the caption above the table; an empty
  // statement shows every URL again.
  void showOnlyUrls(const QString& select, const QString& caption);

 private:
  void applyFilters();
  void showDetails();
  void showHeaderMenu(const QPoint& pos);
  void restoreColumns(const SettingsFile& settings);
  void saveColumns();
  void showCount();

  SettingsWriter& m_writer;
  QtDesktop& m_desktop;
  UrlTableModel* m_model = nullptr;
  QLineEdit* m_filterEdit = nullptr;
  QComboBox* m_filterColumnCombo = nullptr;
  QComboBox* m_classCombo = nullptr;
  QLabel* m_restrictionLabel = nullptr;
  QToolButton* m_clearRestrictionButton = nullptr;
  QLabel* m_countLabel = nullptr;
  QTimer* m_filterTimer = nullptr;
  QTreeView* m_view = nullptr;
  QTabWidget* m_detailTabs = nullptr;
  TableModel* m_factsModel = nullptr;
  TableModel* m_inlinksModel = nullptr;
  TableModel* m_outlinksModel = nullptr;
  TableModel* m_redirectsModel = nullptr;
  std::string m_onlyUrlsSelect;
  std::string m_detailsUrl;  // whose details are shown
  bool m_restoring = false;
};

}  // namespace crawlspect::ui
