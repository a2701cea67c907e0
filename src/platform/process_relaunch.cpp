/*
 * Replaces the running process with a fresh run of the same program. The arguments saved by
 * RememberProgramArguments sit in a global that RelaunchThisProgram passes either to a test's
 * replacement or to ExecThisProgram. The latter goes through ExecInPlace, which changes folder,
 * marks descriptors and calls execv, and it ends the process if ExecInPlace returns.
 */
#include "platform/process_relaunch.h"
#include "platform/process_relaunch_for_tests.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kThisProgram[] = "/proc/self/exe";

std::vector<std::string> g_arguments;
RelaunchExec g_exec = nullptr;
RelaunchArrivalHook g_arrivalHook = nullptr;

void MarkCloseOnExec(int fd) {
  const int flags = ::fcntl(fd, F_GETFD);
  if (flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

// Every descriptor above 2 closes when the new program starts. Older kernels
// lack the one call; the descriptor list of /proc serves them.
void CloseDescriptorsOnExec() {
  // Marking instead of closing keeps the descriptors usable if execv then fails.
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  DIR* dir = ::opendir("/proc/self/fd");
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    // "." and ".." give 0 and are skipped; the listing's own descriptor is only marked, so the
    // loop can go on reading.
    const int fd = std::atoi(entry->d_name);
    if (fd > 2) MarkCloseOnExec(fd);
  }
  ::closedir(dir);
}

void ExecThisProgram(const std::vector<std::string>& arguments, const std::string& folder) {
  std::string why;
  ExecInPlace(kThisProgram, arguments, folder, &why);
  std::fprintf(stderr, "vesk-game: cannot start the game again: %s\n", why.c_str());
  std::fflush(nullptr);
  std::exit(1);
}

}  // namespace

void RememberProgramArguments(int argc, const char* const* argv) {
  g_arguments.clear();
  for (int i = 0; i < argc && argv && argv[i]; ++i) g_arguments.emplace_back(argv[i]);
}

const std::vector<std::string>& ProgramArguments() { return g_arguments; }

void ExecInPlace(const std::string& executable, const std::vector<std::string>& arguments, const std::string& folder,
                 std::string* why) {
  // The change comes first, so a relative `executable` is looked up from the new folder.
  if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
    *why = folder + ": " + std::strerror(errno);
    return;
  }
  // Holds pointers into `arguments` and `executable`, which must not change before execv; the
  // closing null marks the end of the list.
  std::vector<char*> argv;
  // A process started without arguments still names its program.
  if (arguments.empty()) argv.push_back(const_cast<char*>(executable.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  CloseDescriptorsOnExec();
  // A successful execv discards stdio buffers, so pending output is written out first.
  std::fflush(nullptr);
  ::execv(executable.c_str(), argv.data());
  *why = executable + ": " + std::strerror(errno);
}

void SetRelaunchExecForTests(RelaunchExec exec) { g_exec = exec; }

void RelaunchThisProgram(const std::string& folder) {
  if (g_exec) {
    g_exec(g_arguments, folder);
    return;
  }
  ExecThisProgram(g_arguments, folder);
}

void SetRelaunchArrivalHookForTests(RelaunchArrivalHook hook) { g_arrivalHook = hook; }

void RunRelaunchArrivalHook() {
  if (g_arrivalHook) g_arrivalHook();
}
