/*
 * Runs one blocking HTTP or HTTPS transfer through libcurl's easy interface and reduces it to an
 * outcome and a status. RunHttpRequest keeps a Transfer on its stack and gives its address to both
 * callbacks, so body data, the receiver's answers and the cancel flag meet there. OnBody passes
 * the body on as it arrives, once SendHead has judged the status. The flags SendHead leaves,
 * together with curl's return code, decide the outcome.
 */
#include "platform/net/http_client.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>
#include <mutex>

namespace {

struct Transfer {
  const HttpReceiver* receiver;
  const std::atomic<bool>* cancel;
  CURL* curl;
  bool headSent = false;
  bool wrongStatus = false;
  bool refused = false;  // the receiver turned the body down at its head
  long status = 0;
};

// Called from OnBody for each piece and again after a successful transfer, so headSent keeps
// onHead to a single call. A status other than 200 is recorded without asking the receiver.
void SendHead(Transfer& t) {
  if (t.headSent) return;
  t.headSent = true;
  curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &t.status);
  curl_off_t length = -1;
  curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  if (t.status != 200) {
    t.wrongStatus = true;
    return;
  }
  if (t.receiver->onHead && !t.receiver->onHead(t.status, length < 0 ? -1 : static_cast<int64_t>(length))) {
    t.refused = true;
  }
}

// The receiver's calls come from inside the library's C code, which no
// exception may cross: one thrown (memory for a body held in memory ran out)
// ends the transfer as a failure instead.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  try {
    auto& t = *static_cast<Transfer*>(user);
    SendHead(t);
    const size_t bytes = size * count;
    if (t.wrongStatus || t.refused) return 0;  // an error page is not the file asked for
    // Returning 0 for a non-empty piece makes curl_easy_perform stop with CURLE_WRITE_ERROR.
    if (bytes > 0 && t.receiver->onData && !t.receiver->onData(data, bytes)) return 0;
    return bytes;
  } catch (...) {
    return 0;
  }
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& t = *static_cast<Transfer*>(user);
  return t.cancel->load() ? 1 : 0;
}

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool HasHttpScheme(const std::string& url) {
  auto startsWith = [&](const char* p) {
    const std::string prefix = p;
    if (url.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
    }
    return true;
  };
  return startsWith("http://") || startsWith("https://");
}

}  // namespace

HttpResult RunHttpRequest(const HttpRequest& request, const HttpReceiver& receiver,
                          const std::atomic<bool>& cancel) {
  HttpResult result;
  if (!HasHttpScheme(request.url)) {
    result.outcome = HttpOutcome::kRefused;
    return result;
  }
  InitCurlOnce();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return result;
  Transfer t{&receiver, &cancel, curl.get()};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_USERAGENT, request.userAgent.c_str());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
  // A server that stops sending for a minute ends the transfer instead of
  // leaving the game's wait hanging.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
  // curl calls the progress callback only with this option off; otherwise OnProgress would not run
  // and a raised flag could not stop the transfer.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  if (request.proxy == "NO") {
    // An empty proxy string overrides the environment variables, which curl consults when the
    // option is left unset.
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
  } else if (!request.proxy.empty()) {
    curl_easy_setopt(c, CURLOPT_PROXY, request.proxy.c_str());
  }
  struct curl_slist* headers = nullptr;
  if (request.post) {
    headers = curl_slist_append(headers, ("Content-Type: " + request.contentType).c_str());
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.c_str());
    // The explicit size lets the body hold zero bytes. curl does not copy POSTFIELDS, so
    // request.body must stay unchanged until the transfer ends.
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  } else {
    headers = curl_slist_append(headers, "Accept: */*");
  }
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  const CURLcode code = curl_easy_perform(c);
  curl_slist_free_all(headers);
  if (code == CURLE_OK) SendHead(t);  // an empty body never reached the body callback
  result.status = t.status;
  // The flag wins even over a transfer that completed. For a 404 with an error page, OnBody
  // returns 0, curl reports a write error, and the outcome keeps its default kFailed with status
  // 404. A body the receiver turned down also stays kFailed; kRefused is for addresses.
  if (cancel.load()) {
    result.outcome = HttpOutcome::kCancelled;
  } else if (code == CURLE_OK && !t.wrongStatus && !t.refused) {
    result.outcome = HttpOutcome::kDone;
  } else if (code == CURLE_UNSUPPORTED_PROTOCOL || code == CURLE_URL_MALFORMAT) {
    result.outcome = HttpOutcome::kRefused;
  }
  return result;
}
