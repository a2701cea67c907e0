// A tiny HTTP/1.1 server on 127.0.0.1 for tests of the download job: it
// answers each request with a response the test chooses and remembers what
// it was sent. One connection at a time; every answer closes the connection.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct LoopbackRequest {
  std::string method;
  std::string path;  // with the query
  std::string headers;  // the raw header block
  std::string body;
  std::string Header(const std::string& name) const;  // compared without case; "" when absent
};

struct LoopbackResponse {
  int status = 200;
  std::string body;
  bool sendLength = true;  // false: no Content-Length; the end of the body is the closed connection
  long long announcedLength = -1;  // 0 or more: the Content-Length sent in place of the body's own size
  bool holdUntilReleased = false;  // the answer waits for Release() (or the server's end)
  // With holdUntilReleased: the head and this many bytes of the body go out
  // first, so the client is caught in the middle of reading the body.
  size_t bytesBeforeHold = 0;
};

class LoopbackHttpServer {
 public:
  explicit LoopbackHttpServer(std::function<LoopbackResponse(const LoopbackRequest&)> answer);
  ~LoopbackHttpServer();

  // "http://127.0.0.1:PORT" followed by the path.
  std::string Url(const std::string& path) const;
  // Lets held answers go.
  void Release();
  std::vector<LoopbackRequest> Requests();

 private:
  void Serve();
  void Answer(int client);

  std::function<LoopbackResponse(const LoopbackRequest&)> answer_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::condition_variable released_;
  bool releasedFlag_ = false;
  std::vector<LoopbackRequest> requests_;
  std::thread thread_;
};
