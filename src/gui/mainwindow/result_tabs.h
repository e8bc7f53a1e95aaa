#pragma once
// The result tabs under the options: every URL in one table (first), the SEO
// audit (the summary above the report), the internal URLs beside the picked
// page's details, the six
// grouped lists, and the response codes of every fetch. The tabs show what the crawl and each refresh hand them and
// answer the user's picks and copies themselves; their exports are announced
// for the window to carry out.
#include <QObject>
#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "core/results/csv_export.h"
#include "core/results/result_lists.h"

class QTabWidget;
class QTreeView;

namespace crawlspect {
class Database;
class InternalUrlList;
class SettingsFile;
class SettingsWriter;
}  // namespace crawlspect

namespace crawlspect::ui {

class AllUrlsTab;
class AuditView;
class ChartsTab;
class IssuesTab;
class PageDetailsPane;
class IndexabilityTab;
class ResponseCodesTab;
class QtDesktop;
class ResultListTab;
class TableModel;
class UrlListModel;

class ResultTabs : public QObject {
  Q_OBJECT
 public:
  // The tab widget and the list models are children of `window`; the caller
  // places the tab widget.
  ResultTabs(QWidget* window, Database& db, const InternalUrlList& list, QtDesktop& desktop,
             const SettingsFile& settings, SettingsWriter& writer);

  QTabWidget* widget() const { return m_tabs; }
  ResultListTab& listTab(ResultListId id) const { return *m_listTabs[static_cast<std::size_t>(id)]; }
  // The Internal URLs list follows the crawl's list through this model.
  UrlListModel& urlModel() const { return *m_urlModel; }
  AllUrlsTab& allUrls() const { return *m_allUrls; }
  // The steps that show the lists, the summary, the tabs and the audit of a
  // finished refresh, a tab or two in each.
  std::vector<std::function<void()>> apply(RefreshResult& result);
  // The All URLs table reads the project file anew, on its own thread.
  void refreshUrlTable(const std::string& projectPath);
  // The issues and the charts show no crawl, until the next refresh.
  void clearIssuesAndCharts();
  ChartsTab& chartsTab() const { return *m_charts; }
  // Before the project file goes.
  void closeProject();
  // The Found Links tab shows its links and their sources half and half
  // again once the pages were squeezed out.
  void splitFoundLinksIfSqueezed();

 signals:
  void exportRequested(ExportId id);

 private:
  void buildAuditTab(QWidget* window);
  void buildInternalUrlsTab(QWidget* window);
  void showPageDetails();

  Database& m_db;
  const InternalUrlList& m_list;
  QtDesktop& m_desktop;
  QTabWidget* m_tabs = nullptr;
  AllUrlsTab* m_allUrls = nullptr;
  TableModel* m_summaryModel = nullptr;
  QTreeView* m_summaryView = nullptr;
  AuditView* m_auditView = nullptr;
  UrlListModel* m_urlModel = nullptr;
  QTreeView* m_internalUrlsView = nullptr;
  PageDetailsPane* m_pageDetails = nullptr;
  std::array<ResultListTab*, 6> m_listTabs{};  // by ResultListId
  ResponseCodesTab* m_responseCodes = nullptr;
  IndexabilityTab* m_indexability = nullptr;
  IssuesTab* m_issues = nullptr;
  ChartsTab* m_charts = nullptr;
};

}  // namespace crawlspect::ui
