#pragma once
#include <string>
#include <vector>

namespace testsupport {

struct ProcessResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs a program with arguments (no shell), optionally sending it a signal
// after signalAfterMs; collects standard output and error.
ProcessResult runProcess(const std::vector<std::string>& argv, int signalAfterMs = -1, int signal = 2);

// Starts a program with arguments (no shell), its output thrown away, and
// returns its process id without waiting for it.
int startProcess(const std::vector<std::string>& argv);
// Kills it with SIGKILL and waits until it is gone.
void killProcess(int pid);

// Path of the built crawlspect-cli.
inline std::string cliPath() { return CRAWLSPECT_CLI_PATH; }

}  // namespace testsupport
