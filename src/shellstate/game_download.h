// The single HTTP download job: one address fetched by a worker thread into a
// file of the game folder, a string variable, or a folder as an unpacked zip
// archive. The main thread starts, polls and stops it; the worker shares only
// atomics and its own buffers with it, and everything that touches the game
// (text conversion, variables, the waiting interpreter, reports) happens on
// the main thread when the poll finds the worker ended.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "shellstate/interpreter_link.h"

// What the download command asks for.
struct DownloadRequest {
  std::string url;
  std::string folder;       // below the game folder, as the command gave it
  bool stringMode = false;  // keep the body in memory only
  // Above 0: the string variable that receives the body; -5 or -2: unpack the
  // zip archive into the folder; anything else: store the file.
  int32_t targetMode = 0;
  InterpreterRef waiter;  // its download wait is set now and cleared when the job ends
  bool post = false;
  std::string requestText;  // POST body, optionally led by "<<CONTENT>>type<<CONTENT_END>>"
  bool convert = false;     // a string result is in the game's code page
  int32_t mapId = 0, mapEventId = -1, commonEventId = -1;  // context for expanding a string result
};

// The values system variables 43 to 48 read, published once per frame.
struct DownloadValues {
  int32_t received = 0;
  int32_t total = 0;  // -1 when the answer announced no length
  int32_t speed = 0;  // bytes per second
  int32_t elapsed = 0;
  int32_t remaining = 0;
  int32_t result = -1;  // -1 failed or idle, 0 running, 1 done
};

extern DownloadValues PublishedDownload;

// What the job needs of the layers above it, installed at start-up.
struct DownloadHooks {
  // Sets (1) or clears (0) the download wait of the interpreter, when it still lives.
  void (*setWait)(InterpreterRef waiter, int value) = nullptr;
  // Stores a string result: converted from the code page when asked, text
  // codes expanded in the caller's context, written to the string variable.
  void (*deliverText)(const DownloadRequest& request, std::string body) = nullptr;
};
extern DownloadHooks InstalledDownloadHooks;

// False when a job runs already or the address names no file (after its
// report); true otherwise, also when the folder was refused (the job then
// ends at once: silently, or with a report in test play).
bool StartDownload(const DownloadRequest& request);
// Once per frame: publishes the progress and completes a job whose worker ended.
void PollDownload();
// Cancels a running job, waits for its worker and ends the job without a report.
void StopDownload();
// True while a job runs (started and not yet completed by a poll or a stop).
bool DownloadBusy();
// Stops any job and forgets everything (a fresh process).
void ResetDownloadJob();

// The most one download receives (a longer body fails it), and the most the
// entries of one zip archive may unpack to together (the archive then fails
// at the entry that would pass it). Both also keep kZipSpareBytes of their
// volume free (platform/net/zip_reader.h).
constexpr int64_t DOWNLOAD_MAX_BYTES = int64_t{1} << 30;
constexpr int64_t DOWNLOAD_MAX_UNPACKED_BYTES = int64_t{4} << 30;

// Unpacks every entry of the archive open as `zipFd` below the folder (a path
// inside the game folder; made when missing), and flushes the result to the
// disk once. Entries whose names would leave the folder, and link entries,
// are skipped. True when every other entry was unpacked; false when the
// archive cannot be read, an entry cannot be written or passes a limit, or
// `cancel` is raised (the walk then stops within one piece of an entry).
bool ExtractZipArchive(int zipFd, const std::string& folder, const std::atomic<bool>& cancel);
