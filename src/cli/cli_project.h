#pragma once
// A project session for a command without a window: the working file (in a
// private data folder, or at a path given), the connection, a desktop whose
// messages go to stderr.
#include <iostream>
#include <string>

#include "core/crawl/internal_url_list.h"
#include "core/platform/loop_desktop.h"
#include "core/store/database.h"
#include "core/store/project_store.h"

namespace crawlspect::cli {

class CliProject {
 public:
  // workingFile: where the project is written as it goes, durably, instead of
  // a private folder's file; it is deleted at the end unless keepWorkingFile.
  explicit CliProject(std::string workingFile = {});
  ~CliProject();
  CliProject(const CliProject&) = delete;
  CliProject& operator=(const CliProject&) = delete;

 private:
  std::string m_folder;  // first: the store below is given it

 public:
  LoopDesktop desktop{&std::cerr};
  Database db;
  InternalUrlList list;
  ProjectStore store;
  bool keepWorkingFile = false;
};

// empty.db beside the running program, or where the installed program keeps it.
std::string templatePath();

}  // namespace crawlspect::cli
