#pragma once
// The project in the window and whether it has been saved: "Save Project"
// and "Save Project As...", the question asked before a command would drop
// a crawl that was never saved, and the window title, which names the
// project's file and marks unsaved changes.
#include <QString>
#include <functional>
#include <string>

class QWidget;

namespace crawlspect {
class ProjectStore;
}

namespace crawlspect::ui {

class FileDialogs;
class QtDesktop;

class ProjectSaving {
 public:
  enum class Choice { Save, Discard, Cancel };
  // Stands in for the question box in the window tests; empty: the real box.
  using QuestionStandIn = std::function<Choice()>;

  // caption: the window's title when no file is named ("ZORVANE - Crawlspect").
  ProjectSaving(QWidget* window, ProjectStore& store, QtDesktop& desktop, const FileDialogs& files,
                std::string caption);

  void setQuestionStandIn(QuestionStandIn standIn) { m_questionStandIn = std::move(standIn); }

  // A project opened from its file: named after it, nothing unsaved.
  void opened(const std::string& path);
  // A crawl begins a new project: no file yet, unsaved. While it runs a save
  // holds what is there so far, so the project stays unsaved until it ends.
  void crawlStarted();
  void crawlEnded();
  bool unsaved() const { return m_unsaved; }
  const std::string& projectFile() const { return m_projectFile; }
  // The project the window shows, for the commands that write from it.
  ProjectStore& store() const { return m_store; }

  // "Save Project": to the project's file, or as "Save Project As..." when it
  // has none. Both true when the project was written; a failure is shown.
  bool save();
  bool saveAs();

  // Before a command that would drop the crawl (closing the window, a new
  // Check): true to go on (nothing unsaved, saved, or discarded), false when
  // the user cancels, a save dialog included, or the save fails.
  // beforeWrite runs once the file is chosen, just before it is written.
  bool settleUnsaved(const std::function<void()>& beforeWrite = {});

 private:
  Choice ask() const;
  bool writeTo(const std::string& path, const std::function<void()>& beforeWrite = {});
  std::string chooseFile() const;
  void showTitle();

  QWidget* m_window;
  ProjectStore& m_store;
  QtDesktop& m_desktop;
  const FileDialogs& m_files;
  QString m_caption;
  QuestionStandIn m_questionStandIn;
  std::string m_projectFile;
  bool m_unsaved = false;
  bool m_crawlRunning = false;
};

}  // namespace crawlspect::ui
