// One HTTP or HTTPS request, run to the end on the calling thread. Used by the
// download job's worker; knows nothing of games.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

struct HttpRequest {
  std::string url;
  bool post = false;
  std::string contentType;  // POST only
  std::string body;         // POST only
  // "" the system's proxy settings (the usual environment variables), "NO" a
  // direct connection whatever the system says, anything else "host:port".
  std::string proxy;
  std::string userAgent;
};

enum class HttpOutcome {
  kDone,       // status 200 and the whole body received
  kRefused,    // a scheme other than http or https, or a malformed address
  kFailed,     // no connection, a transport error, or a status other than 200
  kCancelled,  // the cancel flag was raised
};

struct HttpResult {
  HttpOutcome outcome = HttpOutcome::kFailed;
  long status = 0;  // the HTTP status, 0 when no answer came
};

struct HttpReceiver {
  // Once, before the first byte of the body: the status and the announced
  // length (-1 when the answer has none); false refuses the body (a failure).
  std::function<bool(long status, int64_t contentLength)> onHead;
  // Each piece of the body in order; false stops the transfer (a failure),
  // and so does an exception either call throws.
  std::function<bool(const char* bytes, size_t count)> onData;
};

// Certificates are verified. The cancel flag is looked at while the transfer
// waits for data, so a raised flag ends the call within a fraction of a second.
HttpResult RunHttpRequest(const HttpRequest& request, const HttpReceiver& receiver,
                          const std::atomic<bool>& cancel);
