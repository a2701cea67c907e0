/*
 * Keeps two sets of 64-bit text hashes under one mutex: what the session has said, and the part
 * handed on by the process before. Only the second set silences a notice, so a repeat within one
 * process still prints. Between processes the hashes travel as comma-separated hex in an
 * environment variable, so the takeover has to run before the first notice and the handing on
 * after the last.
 */
#include "platform/session_notices.h"
#include "platform/session_notices_for_tests.h"

#include <cinttypes>
#include <cstdint>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace {

// A restart's environment holds at most this many (about 34 KiB, well within
// what one variable may hold); a session that says more is told the rest again.
constexpr size_t kHandedOnNotices = 2048;

std::mutex g_noticesMutex;
std::set<uint64_t> g_saidInSession;  // said by this process or handed on to it
std::set<uint64_t> g_saidBefore;     // handed on by the process before a restart

// The next process must compute the same value for the same text, which std::hash does not
// promise. The cast keeps bytes above 127 from being sign-extended.
uint64_t NoticeHash(std::string_view text) {
  uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (const char c : text) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return h;
}

std::string FormatNotice(const char* format, va_list values) {
  va_list measure;
  // Formatting uses up a va_list, so the measuring pass works on a copy and the real pass on the
  // original.
  va_copy(measure, values);
  const int n = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (n <= 0) return {};
  std::string text(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, values);
  text.resize(static_cast<size_t>(n));
  return text;
}

}  // namespace

bool NewInSession(const std::string& text) {
  const uint64_t hash = NoticeHash(text);
  std::lock_guard<std::mutex> lock(g_noticesMutex);
  // Recorded even when it was said before, so that the next restart hands it on too.
  g_saidInSession.insert(hash);
  return g_saidBefore.count(hash) == 0;
}

void SaySessionNotice(const char* format, ...) {
  va_list values;
  va_start(values, format);
  const std::string text = FormatNotice(format, values);
  va_end(values);
  if (!NewInSession(text)) return;
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

void TakeOverSessionNotices() {
  std::lock_guard<std::mutex> lock(g_noticesMutex);
  if (const char* list = std::getenv(SESSION_NOTICES_VARIABLE)) {
    for (const char* p = list; *p;) {
      char* end = nullptr;
      const uint64_t hash = std::strtoull(p, &end, 16);
      // Without a hex digit strtoull does not advance, and the loop would never end; hashes read
      // so far are kept.
      if (end == p) break;
      g_saidBefore.insert(hash);
      g_saidInSession.insert(hash);
      p = *end == ',' ? end + 1 : end;
    }
  }
  ::unsetenv(SESSION_NOTICES_VARIABLE);
}

void HandOnSessionNotices() {
  std::string list;
  {
    std::lock_guard<std::mutex> lock(g_noticesMutex);
    size_t count = 0;
    for (const uint64_t hash : g_saidInSession) {
      if (++count > kHandedOnNotices) break;
      char hex[17];
      std::snprintf(hex, sizeof hex, "%016" PRIx64, hash);
      if (!list.empty()) list += ',';
      list += hex;
    }
  }
  if (list.empty()) ::unsetenv(SESSION_NOTICES_VARIABLE);
  else ::setenv(SESSION_NOTICES_VARIABLE, list.c_str(), 1);
}

void ResetSessionNotices() {
  std::lock_guard<std::mutex> lock(g_noticesMutex);
  g_saidInSession.clear();
  g_saidBefore.clear();
}

SessionNoticeCounts CountSessionNotices() {
  std::lock_guard<std::mutex> lock(g_noticesMutex);
  return SessionNoticeCounts{g_saidInSession.size(), g_saidBefore.size()};
}
