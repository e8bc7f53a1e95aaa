#pragma once
// The exports of the result lists to a CSV or text file, from the File menu
// and from the buttons under the lists: the list as it is on screen (the
// sitemap: the internal URL list as it stands), to a file the user chooses,
// the last export's name offered again; the "All URLs" table to CSV or XLSX.
#include <string>

#include "core/results/csv_export.h"

namespace crawlspect {
class InternalUrlList;
struct RegionalSettings;
}  // namespace crawlspect

namespace crawlspect::ui {

class FileDialogs;
class QtDesktop;
class ResultTabs;

class ExportCommands {
 public:
  ExportCommands(const InternalUrlList& list, const ResultTabs& tabs, const RegionalSettings& regional,
                 QtDesktop& desktop, const FileDialogs& files);

  // A cancelled dialog writes nothing; a failed write is shown.
  void exportList(ExportId id);
  // The "All URLs" table as filtered and sorted on screen, to CSV, or to an
  // Excel workbook when the chosen name ends in ".xlsx"; written away from
  // the window's thread, a failure shown when it is over.
  void exportAllUrls();

 private:
  const InternalUrlList& m_list;
  const ResultTabs& m_tabs;
  const RegionalSettings& m_regional;
  QtDesktop& m_desktop;
  const FileDialogs& m_files;
  std::string m_lastExportName;
  std::string m_lastUrlsExportName;
};

}  // namespace crawlspect::ui
