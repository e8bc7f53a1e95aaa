#include "gui/mainwindow/project_saving.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QWidget>

#include "core/store/project_store.h"
#include "gui/mainwindow/file_dialogs.h"
#include "gui/qt_desktop.h"

namespace crawlspect::ui {

ProjectSaving::ProjectSaving(QWidget* window, ProjectStore& store, QtDesktop& desktop, const FileDialogs& files,
                             std::string caption)
    : m_window(window), m_store(store), m_desktop(desktop), m_files(files), m_caption(QString::fromStdString(caption)) {
  showTitle();
}

void ProjectSaving::opened(const std::string& path) {
  m_projectFile = path;
  m_unsaved = false;
  showTitle();
}

void ProjectSaving::crawlStarted() {
  // A new crawl is a new project: saving it over the file it replaced in
  // the window would need the user's say.
  m_projectFile.clear();
  m_unsaved = true;
  m_crawlRunning = true;
  showTitle();
}

void ProjectSaving::crawlEnded() { m_crawlRunning = false; }

bool ProjectSaving::save() {
  if (m_projectFile.empty()) return saveAs();
  return writeTo(m_projectFile);
}

bool ProjectSaving::saveAs() {
  const std::string path = chooseFile();
  return !path.empty() && writeTo(path);
}

bool ProjectSaving::settleUnsaved(const std::function<void()>& beforeWrite) {
  if (!m_unsaved) return true;
  switch (ask()) {
    case Choice::Discard:
      return true;
    case Choice::Cancel:
      return false;
    case Choice::Save:
      break;
  }
  const std::string path = m_projectFile.empty() ? chooseFile() : m_projectFile;
  return !path.empty() && writeTo(path, beforeWrite);
}

ProjectSaving::Choice ProjectSaving::ask() const {
  if (m_questionStandIn) return m_questionStandIn();
  QMessageBox box(QMessageBox::Warning, "Crawlspect", "The crawl has not been saved.\nDo you want to save it first?",
                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, m_window);
  box.setObjectName("unsavedCrawlQuestion");
  box.setDefaultButton(QMessageBox::Save);
  box.setEscapeButton(QMessageBox::Cancel);
  switch (box.exec()) {
    case QMessageBox::Save:
      return Choice::Save;
    case QMessageBox::Discard:
      return Choice::Discard;
    default:
      return Choice::Cancel;
  }
}

std::string ProjectSaving::chooseFile() const {
  return m_files.saveFile("saveProjectDialog", "Project File (*.db)", "db").toStdString();
}

bool ProjectSaving::writeTo(const std::string& path, const std::function<void()>& beforeWrite) {
  // Before the first crawl or opening there is no project to write.
  if (!m_store.database().isConnected()) return false;
  if (beforeWrite) beforeWrite();
  try {
    m_store.saveCopy(path);
  } catch (const StoreError& e) {
    // A project that silently failed to save is a project lost.
    m_desktop.showMessage("Error", "Unable to save " + path + ": " + e.what(), MessageIcon::Error);
    return false;
  }
  m_projectFile = path;
  m_unsaved = m_crawlRunning;
  showTitle();
  return true;
}

void ProjectSaving::showTitle() {
  const QString name = QFileInfo(QString::fromStdString(m_projectFile)).fileName();
  m_window->setWindowTitle(name.isEmpty() ? m_caption + "[*]" : name + "[*] - " + m_caption);
  m_window->setWindowModified(m_unsaved);
}

}  // namespace crawlspect::ui
