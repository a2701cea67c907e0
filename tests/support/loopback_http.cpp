/*
 * Serves scripted HTTP answers from one background thread, so a test can use real sockets within
 * its own process. Serve accepts a connection; Answer reads the whole request, asks the test's
 * callback for a response on that same thread, records the request and sends the bytes, pausing
 * for Release if told to. One mutex guards the request list and the release flag.
 */
#include "support/loopback_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

void SendAll(int fd, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    // One call may take only part of the data. MSG_NOSIGNAL makes a client that hung up an error
    // here, not a SIGPIPE that would end the test process.
    const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

}  // namespace

std::string LoopbackRequest::Header(const std::string& name) const {
  const std::string lowered = Lower(headers);
  // The leading line break keeps the request line and the tails of longer names from matching.
  const size_t at = lowered.find("\r\n" + Lower(name) + ":");
  if (at == std::string::npos) return "";
  size_t start = at + 3 + name.size();
  while (start < headers.size() && headers[start] == ' ') ++start;
  return headers.substr(start, headers.find("\r\n", start) - start);
}

LoopbackHttpServer::LoopbackHttpServer(std::function<LoopbackResponse(const LoopbackRequest&)> answer)
    : answer_(std::move(answer)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(listener_, 8);
  // The address was bound with port 0, so the system picked a free port, which is read back here
  // for Url.
  socklen_t length = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  // A held answer must be released before the join, or the thread would wait for good. The
  // listener stays open until the thread has stopped polling it.
  stopping_ = true;
  Release();
  thread_.join();
  ::close(listener_);
}

std::string LoopbackHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackHttpServer::Release() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The flag stays set, so answers held later go at once.
  releasedFlag_ = true;
  released_.notify_all();
}

std::vector<LoopbackRequest> LoopbackHttpServer::Requests() {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void LoopbackHttpServer::Serve() {
  while (!stopping_) {
    pollfd p{listener_, POLLIN, 0};
    // The 50 ms limit lets an idle thread notice the stop flag.
    if (::poll(&p, 1, 50) <= 0) continue;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    Answer(client);
    ::close(client);
  }
}

void LoopbackHttpServer::Answer(int client) {
  std::string data;
  char buffer[4096];
  size_t headerEnd = std::string::npos;
  LoopbackRequest request;
  for (;;) {
    if (headerEnd == std::string::npos) headerEnd = data.find("\r\n\r\n");
    if (headerEnd != std::string::npos) {
      // The last header keeps its line break, where Header finds the end of the value.
      request.headers = data.substr(0, headerEnd + 2);
      const std::string length = request.Header("Content-Length");
      const size_t want = length.empty() ? 0 : std::stoul(length);
      if (data.size() >= headerEnd + 4 + want) {
        request.body = data.substr(headerEnd + 4, want);
        break;
      }
    }
    const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    data.append(buffer, static_cast<size_t>(n));
  }
  const size_t space = request.headers.find(' ');
  request.method = request.headers.substr(0, space);
  request.path = request.headers.substr(space + 1, request.headers.find(' ', space + 1) - space - 1);
  const LoopbackResponse response = answer_(request);
  std::string head = "HTTP/1.1 " + std::to_string(response.status) + " X\r\nConnection: close\r\n";
  const long long length = response.announcedLength >= 0 ? response.announcedLength
                                                         : static_cast<long long>(response.body.size());
  if (response.sendLength) head += "Content-Length: " + std::to_string(length) + "\r\n";
  std::string message = head + "\r\n" + response.body;
  // With a 10-byte body and bytesBeforeHold 4, the head, its blank line and 4 bytes go first; with
  // 0 even the head waits.
  const size_t early = response.bytesBeforeHold == 0
                           ? 0
                           : head.size() + 2 + std::min(response.bytesBeforeHold, response.body.size());
  if (early > 0) SendAll(client, message.substr(0, early));
  {
    std::unique_lock<std::mutex> lock(mutex_);
    requests_.push_back(request);
    if (response.holdUntilReleased) released_.wait(lock, [this] { return releasedFlag_; });
  }
  SendAll(client, message.substr(early));
}
