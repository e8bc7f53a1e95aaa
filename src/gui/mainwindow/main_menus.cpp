#include "gui/mainwindow/main_menus.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <tuple>

#include "core/lookups/service_addresses.h"
#include "core/lookups/web_lookups.h"
#include "core/platform/data_folder.h"
#include "core/results/csv_export.h"
#include "core/results/indexability_report.h"
#include "core/settings/settings.h"
#include "core/store/project_store.h"
#include "gui/dialogs/about_dialog.h"
#include "gui/dialogs/feedback_dialog.h"
#include "gui/mainwindow/export_commands.h"
#include "gui/mainwindow/file_dialogs.h"
#include "gui/mainwindow/project_saving.h"
#include "gui/qt_desktop.h"

namespace crawlspect::ui {

namespace {

// A menu caption with its Alt key: "&" before the first `key` in it. The
// captions themselves stay as the buttons and the documentation show them.
QString withMnemonic(const char* caption, char key) {
  QString text = QString::fromUtf8(caption);
  const qsizetype at = text.indexOf(QLatin1Char(key));
  if (at >= 0) text.insert(at, '&');
  return text;
}

// Gives every entry of a menu that has no Alt key one not taken yet: the
// first letter of a word where one is free, else any letter of it.
void addMissingMnemonics(QMenu* menu) {
  QString taken;
  const auto keyOf = [](const QString& text) {
    const qsizetype at = text.indexOf('&');
    return at >= 0 && at + 1 < text.size() ? text[at + 1].toLower() : QChar();
  };
  for (QAction* action : menu->actions())
    if (const QChar key = keyOf(action->text()); !key.isNull()) taken += key;
  for (QAction* action : menu->actions()) {
    QString text = action->text();
    if (action->isSeparator() || text.contains('&')) continue;
    qsizetype chosen = -1;
    for (int pass = 0; pass < 2 && chosen < 0; ++pass)
      for (qsizetype i = 0; i < text.size() && chosen < 0; ++i) {
        const bool wordStart = i == 0 || text[i - 1] == ' ';
        if (text[i].isLetterOrNumber() && (pass == 1 || wordStart) && !taken.contains(text[i].toLower())) chosen = i;
      }
    if (chosen < 0) continue;
    taken += text[chosen].toLower();
    text.insert(chosen, '&');
    action->setText(text);
  }
}

}  // namespace

MainMenus::MainMenus(QMainWindow* window, QtDesktop& desktop, const ProgramIdentity& identity,
                     const ServiceHosts& hosts, std::string settingsPath, ProjectSaving& saving,
                     const FileDialogs& files, ExportCommands& exports, std::function<void()> resumeCrawl)
    : m_window(window),
      m_desktop(desktop),
      m_identity(identity),
      m_hosts(hosts),
      m_settingsPath(std::move(settingsPath)),
      m_saving(saving),
      m_files(files),
      m_resumeCrawl(std::move(resumeCrawl)) {
  QMenuBar* bar = window->menuBar();
  buildFileMenu(bar, exports);
  buildToolsAndSettingsMenus(bar);
  buildHelpMenu(bar);
}

void MainMenus::buildFileMenu(QMenuBar* bar, ExportCommands& exports) {
  auto* file = bar->addMenu("&File");
  file->setObjectName("fileMenu");
  const auto entry = [file](const char* caption, char key, const char* name, const QKeySequence& shortcut) {
    QAction* action = file->addAction(withMnemonic(caption, key));
    action->setObjectName(name);
    action->setShortcut(shortcut);
    return action;
  };
  connect(entry("New Project", 'N', "newProjectAction", QKeySequence(Qt::CTRL | Qt::Key_N)), &QAction::triggered, this,
          &MainMenus::newProject);
  connect(entry("Load Project...", 'L', "loadProjectAction", QKeySequence(Qt::CTRL | Qt::Key_O)), &QAction::triggered,
          this, &MainMenus::loadProject);
  connect(entry("Save Project", 'S', "saveCurrentProjectAction", QKeySequence(Qt::CTRL | Qt::Key_S)),
          &QAction::triggered, this, [this] { m_saving.save(); });
  connect(entry("Save Project As...", 'A', "saveProjectAction", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)),
          &QAction::triggered, this, [this] { m_saving.saveAs(); });
  file->addSeparator();
  m_resumeAction = entry("Resume Crawl", 'R', "resumeCrawlAction", {});
  m_resumeAction->setEnabled(false);
  connect(m_resumeAction, &QAction::triggered, this, [this] { m_resumeCrawl(); });
  file->addSeparator();
  for (const auto& [id, name, key] : {std::tuple{ExportId::Sitemap, "exportSitemapAction", 'm'},
                                      {ExportId::Links, "exportLinksAction", 'k'},
                                      {ExportId::Titles, "exportTitlesAction", 'T'},
                                      {ExportId::Descriptions, "exportDescriptionsAction", 'D'},
                                      {ExportId::H1Tags, "exportH1TagsAction", '1'},
                                      {ExportId::H2Tags, "exportH2TagsAction", '2'},
                                      {ExportId::Anchors, "exportAnchorsAction", 'h'}}) {
    QAction* action = entry(exportCaption(id), key, name, {});
    connect(action, &QAction::triggered, this, [&exports, id = id] { exports.exportList(id); });
  }
  connect(entry("Export XML Sitemap...", 'E', "exportXmlSitemapAction", {}), &QAction::triggered, this,
          &MainMenus::exportXmlSitemap);
  connect(entry("Export All URLs...", 'U', "exportAllUrlsAction", {}), &QAction::triggered, this,
          [&exports] { exports.exportAllUrls(); });
  file->addSeparator();
  // Through the window's close, so that an unsaved crawl is asked about.
  connect(entry("Exit", 'x', "exitAction", QKeySequence(Qt::CTRL | Qt::Key_Q)), &QAction::triggered, this, [this] {
    if (m_window->close()) QApplication::quit();
  });
}

void MainMenus::buildToolsAndSettingsMenus(QMenuBar* bar) {
  auto* tools = bar->addMenu("&Tools");
  tools->setObjectName("toolsMenu");
  for (const auto& item : toolsMenu()) {
    auto* action = tools->addAction(QString::fromStdString(item.caption));
    action->setObjectName(QString::fromStdString(item.objectName));
    connect(action, &QAction::triggered, this, [this, address = item.address] { m_desktop.openAddress(address); });
  }
  addMissingMnemonics(tools);
  auto* settings = bar->addMenu("&Settings");
  settings->setObjectName("settingsMenu");
  auto* reset = settings->addAction("&Reset to Defaults");
  reset->setObjectName("resetSettingsAction");
  connect(reset, &QAction::triggered, this, &MainMenus::resetSettingsToDefaults);
}

void MainMenus::buildHelpMenu(QMenuBar* bar) {
  auto* help = bar->addMenu("&Help");
  help->setObjectName("helpMenu");
  auto* online = help->addAction("Online &Help");
  online->setShortcut(Qt::Key_F1);
  connect(online, &QAction::triggered, this,
          [this] { m_desktop.openAddress(onlineHelpAddress(m_hosts, m_identity.productName)); });
  help->addSeparator();
  auto* updateNotifications = help->addAction("&Update Notifications");
  updateNotifications->setCheckable(true);
  updateNotifications->setChecked(true);
  updateNotifications->setEnabled(false);
  help->addSeparator();
  auto* feedback = help->addAction("Send &Feedback...");
  feedback->setObjectName("sendFeedbackAction");
  connect(feedback, &QAction::triggered, this,
          [this] { FeedbackDialog::showFeedback(m_window, m_desktop, m_identity, m_hosts); });
  auto* about = help->addAction("&About...");
  about->setObjectName("aboutAction");
  connect(about, &QAction::triggered, this,
          [this] { AboutDialog::showAbout(m_window, m_desktop, m_identity, m_hosts); });
}

void MainMenus::newProject() { m_desktop.startProgramCopy({}); }

void MainMenus::loadProject() {
  const QString path = m_files.openFile("openProjectDialog", "Project File (*.db)", "db");
  if (path.isEmpty()) return;
  m_desktop.startProgramCopy({path.toStdString()});
}

void MainMenus::exportXmlSitemap() {
  const QString path = m_files.saveFile("exportXmlSitemapDialog", "XML Sitemap (*.xml)", "xml");
  if (path.isEmpty()) return;
  try {
    writeXmlSitemap(path.toStdString(), m_saving.store().database(), m_desktop);
  } catch (const FileWriteError& e) {
    m_desktop.showMessage("Error", e.what(), MessageIcon::Error);
  }
}

void MainMenus::resetSettingsToDefaults() {
  if (QMessageBox::question(m_window, "Crawlspect", kRestartQuestion, QMessageBox::Yes | QMessageBox::No) !=
      QMessageBox::Yes)
    return;
  resetToDefaults(m_desktop, m_settingsPath);
  QApplication::quit();
}

}  // namespace crawlspect::ui
