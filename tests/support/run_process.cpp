/*
 * Runs a program to its end or its time limit and returns its output and exit status. The argument
 * and environment arrays are made ready first, then the child is forked onto the write end of a
 * pipe. The parent reads until the pipe closes, or polls for the child's exit when there is no
 * reader, and reaps the child on either path.
 */
#include "run_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <algorithm>

extern char** environ;

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
  ProcessResult result;
  if (argv.empty()) return result;

  // Build the child's environment in the parent: only async-signal-safe calls after fork.
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    if (eq) env[std::string(static_cast<const char*>(*e), eq)] = eq + 1;
  }
  for (const auto& [name, value] : options.environment) {
    if (value)
      env[name] = *value;
    else
      env.erase(name);
  }
  std::vector<std::string> envStrings;
  for (const auto& [name, value] : env) envStrings.push_back(name + "=" + value);
  // The pointers aim into envStrings, so they are taken only once that list is complete; growing
  // it later could move the texts.
  std::vector<char*> envp;
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (auto& a : args) argp.push_back(a.data());
  argp.push_back(nullptr);

  int pipeFds[2];
  // Close-on-exec leaves the program only the copies made by dup2 as its outputs, not the pipe's
  // own descriptors.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return result;
  if (options.outputReaderGone) {
    close(pipeFds[0]);
    pipeFds[0] = -1;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    if (pipeFds[0] >= 0) close(pipeFds[0]);
    close(pipeFds[1]);
    return result;
  }
  if (pid == 0) {
    // A process group of its own lets kill(-pid) reach the program's children too.
    setpgid(0, 0);
    dup2(pipeFds[1], 1);
    dup2(pipeFds[1], 2);
    if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0) _exit(126);
    execvpe(argp[0], argp.data(), envp.data());
    _exit(127);
  }
  // The parent's copy of the write end must go, or the read below would never see the end of the
  // output.
  close(pipeFds[1]);
  result.started = true;

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
  char buf[4096];
  // With no output to read, only the end of the program (or the time limit) is waited for.
  for (int status = 0; pipeFds[0] < 0;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
      return result;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      result.timedOut = true;
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
      return result;
    }
    poll(nullptr, 0, 20);
  }
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      kill(-pid, SIGKILL);
      break;
    }
    pollfd p{pipeFds[0], POLLIN, 0};
    // Each wait is cut to the time left: 2500 ms left waits at most 1000, 300 left at most 300.
    const int r = poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) continue;
    const ssize_t n = read(pipeFds[0], buf, sizeof buf);
    if (n <= 0) break;
    result.output.append(buf, static_cast<size_t>(n));
  }
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
    // The child itself exits with 127 when execvpe fails.
    if (result.exitCode == 127) result.started = false;
  }
  return result;
}
