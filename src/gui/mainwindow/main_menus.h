#pragma once
// The window's menu bar: File (the project files, the exports, Exit), Tools
// (web pages opened in the browser), Settings (back to the defaults) and Help (online
// help, feedback, about), each with its Alt key and the usual shortcuts. The
// commands are carried out here, saving by ProjectSaving, the exports by
// ExportCommands.
#include <QObject>
#include <functional>
#include <string>

class QAction;
class QMainWindow;
class QMenuBar;

namespace crawlspect {
struct ProgramIdentity;
struct ServiceHosts;
}  // namespace crawlspect

namespace crawlspect::ui {

class ExportCommands;
class FileDialogs;
class ProjectSaving;
class QtDesktop;

class MainMenus : public QObject {
  Q_OBJECT
 public:
  // Builds the menus in `window`'s menu bar; the dialogs they open are the
  // window's. resumeCrawl carries out "Resume Crawl".
  MainMenus(QMainWindow* window, QtDesktop& desktop, const ProgramIdentity& identity, const ServiceHosts& hosts,
            std::string settingsPath, ProjectSaving& saving, const FileDialogs& files, ExportCommands& exports,
            std::function<void()> resumeCrawl);

  // "Resume Crawl", for the window to enable while its crawl can be taken up.
  QAction* resumeAction() const { return m_resumeAction; }

 private:
  void buildFileMenu(QMenuBar* bar, ExportCommands& exports);
  void buildToolsAndSettingsMenus(QMenuBar* bar);
  void buildHelpMenu(QMenuBar* bar);

  // A project is loaded, or a new one begun, in a copy of the program.
  void newProject();
  void loadProject();
  void exportXmlSitemap();
  void resetSettingsToDefaults();

  QMainWindow* m_window;
  QtDesktop& m_desktop;
  const ProgramIdentity& m_identity;
  const ServiceHosts& m_hosts;
  std::string m_settingsPath;
  ProjectSaving& m_saving;
  const FileDialogs& m_files;
  std::function<void()> m_resumeCrawl;
  QAction* m_resumeAction = nullptr;
};

}  // namespace crawlspect::ui
