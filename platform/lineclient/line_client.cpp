// The line client: non-blocking POSIX sockets waited on with poll() in short
// slices (so the stop check runs between waits), with OpenSSL on top once TLS
// is started.
#include "platform/lineclient/line_client.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace zt::net {
namespace {

using Clock = std::chrono::steady_clock;
// The longest single poll, and so about the longest a stop request goes unnoticed during a wait.
constexpr int kSliceMs = 200;
// The size of one read in fill; readLine also derives from it when to drop bytes already handed
// out.
constexpr std::size_t kChunk = 16 * 1024;

// Empties OpenSSL's error queue of this thread into one text, oldest error first. The text is
// empty when nothing was queued, and several callers then put their own words in its place.
std::string opensslErrors() {
  std::string text;
  while (unsigned long code = ERR_get_error()) {
    char buffer[256];
    ERR_error_string_n(code, buffer, sizeof buffer);
    if (!text.empty()) text += "; ";
    text += buffer;
  }
  return text;
}

// inet_pton accepts complete addresses only, so "::1" counts and "[::1]" does not; handshake then
// treats the latter as a host name. The 16 bytes hold either address family.
bool isIpLiteral(const std::string& host) {
  unsigned char buffer[16];
  return inet_pton(AF_INET, host.c_str(), buffer) == 1 || inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

}  // namespace

// The connection behind LineClient. connectTcp sets fd, handshake may put ssl on top of it, and
// from then on fill and send go through TLS. Bytes before start in buffer were already returned as
// lines; those from start on are unread. The methods here report failures by throwing and mostly
// leave the cleanup to LineClient, whose disconnect resets everything but the options, host and
// port.
struct LineClient::State {
  LineClientOptions options;
  int fd = -1;
  SSL_CTX* ctx = nullptr;
  SSL* ssl = nullptr;
  std::string host;
  int port = 0;
  std::string buffer;  // received bytes not yet handed out
  std::size_t start = 0;

  std::string peer() const { return host + ":" + std::to_string(port); }

  void checkStop() const {
    if (options.stopRequested && options.stopRequested())
      throw NetworkError(NetworkError::Kind::Cancelled, "connection to " + peer() + " cancelled");
  }

  // Waits until `events` are ready on the socket or `deadline` passes.
  void wait(short events, Clock::time_point deadline, const char* what) const {
    for (;;) {
      checkStop();
      // The cast drops fractions, so less than a millisecond left counts as a time-out. With 450
      // ms left and nothing ready, the polls last 200, 200 and about 50 ms.
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0)
        throw NetworkError(NetworkError::Kind::Timeout, std::string("time-out while ") + what + " " + peer());
      pollfd p{fd, events, 0};
      int rc = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, kSliceMs)));
      if (rc < 0) {
        // A signal only interrupts the poll; the loop then works out the remaining time anew.
        if (errno == EINTR) continue;
        throw NetworkError(NetworkError::Kind::Other, std::string("poll failed: ") + std::strerror(errno));
      }
      // poll also returns for an error or a hang-up, so this means that the caller should try its
      // operation again, not that it will succeed.
      if (rc > 0) return;
    }
  }

  Clock::time_point ioDeadline() const { return Clock::now() + std::chrono::milliseconds(options.ioTimeoutMs); }

  void connectTcp() {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo* list = nullptr;
    std::string service = std::to_string(port);
    int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
    if (rc != 0)
      throw NetworkError(NetworkError::Kind::Other, "cannot resolve " + host + ": " + gai_strerror(rc));
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> guard(list, &freeaddrinfo);
    // The time starts after the name is resolved and is shared by all addresses, so a time-out
    // ends the whole attempt instead of moving on to the next address.
    auto deadline = Clock::now() + std::chrono::milliseconds(options.connectTimeoutMs);
    std::string lastError = "no address";
    for (addrinfo* a = list; a; a = a->ai_next) {
      int s = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
      if (s < 0) {
        lastError = std::strerror(errno);
        continue;
      }
      // Stored before connecting because wait polls fd; each failing path below closes it again.
      fd = s;
      if (::connect(s, a->ai_addr, a->ai_addrlen) == 0) return;
      if (errno != EINPROGRESS) {
        lastError = std::strerror(errno);
        closeSocket();
        continue;
      }
      try {
        wait(POLLOUT, deadline, "connecting to");
      } catch (...) {
        closeSocket();
        throw;
      }
      // Writability only tells that the attempt has ended; SO_ERROR tells how. A refused address
      // is remembered in lastError and the next one is tried.
      int error = 0;
      socklen_t len = sizeof error;
      ::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &len);
      if (error == 0) return;
      lastError = std::strerror(error);
      closeSocket();
    }
    throw NetworkError(NetworkError::Kind::Other, "cannot connect to " + peer() + ": " + lastError);
  }

  void closeSocket() noexcept {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }

  // Turns a verification result into a Certificate error, with separate wording for dates and for
  // a wrong host. Other results, among them the X509_V_ERR_UNSPECIFIED that handshake passes for
  // an absent certificate, are reported as untrusted.
  [[noreturn]] void throwVerifyFailure(long result) const {
    const char* reason = X509_verify_cert_error_string(result);
    std::string what;
    switch (result) {
      case X509_V_ERR_CERT_HAS_EXPIRED: what = "has expired"; break;
      case X509_V_ERR_CERT_NOT_YET_VALID: what = "is not yet valid"; break;
      case X509_V_ERR_HOSTNAME_MISMATCH:
      case X509_V_ERR_IP_ADDRESS_MISMATCH: what = "is for another host (wrong host)"; break;
      default: what = "is not trusted (untrusted)"; break;
    }
    throw NetworkError(NetworkError::Kind::Certificate,
                       "certificate of " + peer() + " " + what + ": " + reason);
  }

  // Needs a connected fd. When it throws, ctx and ssl may already be set, so connect and startTls
  // call disconnect on failure.
  void handshake() {
    ERR_clear_error();
    ctx = SSL_CTX_new(TLS_client_method());
    if (!ctx) throw NetworkError(NetworkError::Kind::Other, "TLS setup failed: " + opensslErrors());
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    // Without SSL_VERIFY_PEER a client's handshake would go on despite a certificate that fails
    // verification.
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    if (SSL_CTX_set_default_verify_paths(ctx) != 1)
      throw NetworkError(NetworkError::Kind::Other, "cannot load the trusted certificates: " + opensslErrors());
    ssl = SSL_new(ctx);
    if (!ssl) throw NetworkError(NetworkError::Kind::Other, "TLS setup failed: " + opensslErrors());
    // An address is matched against the certificate's IP entries and sent without a server name,
    // since that TLS extension carries DNS names only. For a name, the extension lets the server
    // choose its certificate, and SSL_set1_host makes verification compare the name.
    if (isIpLiteral(host)) {
      X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str());
    } else {
      SSL_set_tlsext_host_name(ssl, host.c_str());
      SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
      SSL_set1_host(ssl, host.c_str());
    }
    SSL_set_fd(ssl, fd);
    // A fresh time limit: connecting with ImplicitTls can take connectTimeoutMs once for TCP and
    // once more for TLS.
    auto deadline = Clock::now() + std::chrono::milliseconds(options.connectTimeoutMs);
    for (;;) {
      // SSL_get_error also looks at the thread's error queue, so an old entry could make a mere
      // wait look like a failure. The same holds before SSL_read and SSL_write.
      ERR_clear_error();
      int rc = SSL_connect(ssl);
      if (rc == 1) break;
      int error = SSL_get_error(ssl, rc);
      if (error == SSL_ERROR_WANT_READ) {
        wait(POLLIN, deadline, "negotiating TLS with");
      } else if (error == SSL_ERROR_WANT_WRITE) {
        wait(POLLOUT, deadline, "negotiating TLS with");
      } else {
        long result = SSL_get_verify_result(ssl);
        // A rejected certificate also surfaces as a failed SSL_connect; checking the result first
        // gives the caller the Certificate kind instead of Other.
        if (result != X509_V_OK) throwVerifyFailure(result);
        std::string detail = opensslErrors();
        if (detail.empty()) detail = error == SSL_ERROR_SYSCALL ? "connection closed" : "handshake failed";
        throw NetworkError(NetworkError::Kind::Other, "TLS handshake with " + peer() + " failed: " + detail);
      }
    }
    // SSL_VERIFY_PEER already ends the handshake on a failure; this stays as
    // a second guard so no unverified session is ever used.
    long result = SSL_get_verify_result(ssl);
    if (result != X509_V_OK) throwVerifyFailure(result);
    if (!SSL_get0_peer_certificate(ssl)) throwVerifyFailure(X509_V_ERR_UNSPECIFIED);
  }

  // Clearing the pointers lets this run again without a second free. The socket stays open,
  // because SSL_set_fd does not hand over its ownership.
  void freeTls() noexcept {
    if (ssl) SSL_free(ssl);
    if (ctx) SSL_CTX_free(ctx);
    ssl = nullptr;
    ctx = nullptr;
  }

  // Reads some bytes into the buffer; throws at end of stream.
  void fill() {
    if (fd < 0) throw NetworkError(NetworkError::Kind::Other, "not connected");
    if (start > 0 && start == buffer.size()) {
      buffer.clear();
      start = 0;
    }
    // One limit for the whole call. readLine calls fill again for each missing piece, so a slow
    // line gets the full time anew with each piece that arrives.
    auto deadline = ioDeadline();
    char chunk[kChunk];
    for (;;) {
      checkStop();
      if (ssl) {
        ERR_clear_error();
        int rc = SSL_read(ssl, chunk, sizeof chunk);
        if (rc > 0) {
          buffer.append(chunk, static_cast<std::size_t>(rc));
          return;
        }
        int error = SSL_get_error(ssl, rc);
        // TLS may need to write in order to read, and the reverse, so both directions are handled
        // here and in send.
        if (error == SSL_ERROR_WANT_READ) wait(POLLIN, deadline, "reading from");
        else if (error == SSL_ERROR_WANT_WRITE) wait(POLLOUT, deadline, "reading from");
        else if (error == SSL_ERROR_ZERO_RETURN)
          throw NetworkError(NetworkError::Kind::Other, peer() + " closed the connection");
        else {
          std::string detail = opensslErrors();
          throw NetworkError(NetworkError::Kind::Other,
                             "reading from " + peer() + " failed: " + (detail.empty() ? "connection closed" : detail));
        }
      } else {
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n > 0) {
          buffer.append(chunk, static_cast<std::size_t>(n));
          return;
        }
        if (n == 0) throw NetworkError(NetworkError::Kind::Other, peer() + " closed the connection");
        if (errno == EAGAIN || errno == EWOULDBLOCK) wait(POLLIN, deadline, "reading from");
        else if (errno != EINTR)
          throw NetworkError(NetworkError::Kind::Other, "reading from " + peer() + " failed: " + std::strerror(errno));
      }
    }
  }

  void send(std::string_view bytes) {
    if (fd < 0) throw NetworkError(NetworkError::Kind::Other, "not connected");
    // The limit covers all of bytes, however many partial writes they take.
    auto deadline = ioDeadline();
    while (!bytes.empty()) {
      checkStop();
      if (ssl) {
        ERR_clear_error();
        // The cap keeps the length within the int SSL_write takes. After a wait the same pointer
        // and length are passed again, as OpenSSL requires of a retry; bytes moves on only after a
        // successful write.
        int rc = SSL_write(ssl, bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 20)));
        if (rc > 0) {
          bytes.remove_prefix(static_cast<std::size_t>(rc));
          continue;
        }
        int error = SSL_get_error(ssl, rc);
        if (error == SSL_ERROR_WANT_READ) wait(POLLIN, deadline, "writing to");
        else if (error == SSL_ERROR_WANT_WRITE) wait(POLLOUT, deadline, "writing to");
        else {
          std::string detail = opensslErrors();
          throw NetworkError(NetworkError::Kind::Other,
                             "writing to " + peer() + " failed: " + (detail.empty() ? "connection closed" : detail));
        }
      } else {
        // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error; otherwise SIGPIPE
        // would by default end the process.
        ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n >= 0) {
          bytes.remove_prefix(static_cast<std::size_t>(n));
          continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) wait(POLLOUT, deadline, "writing to");
        else if (errno != EINTR)
          throw NetworkError(NetworkError::Kind::Other, "writing to " + peer() + " failed: " + std::strerror(errno));
      }
    }
  }
};

LineClient::LineClient(LineClientOptions options) : state_(std::make_unique<State>()) {
  state_->options = std::move(options);
}

LineClient::~LineClient() { disconnect(); }

// Ends any earlier connection first. Host and port are stored before connecting because the error
// texts use them, and after a failure the client is disconnected.
void LineClient::connect(const std::string& host, int port, Security security) {
  disconnect();
  state_->host = host;
  state_->port = port;
  try {
    state_->connectTcp();
    if (security == Security::ImplicitTls) state_->handshake();
  } catch (...) {
    disconnect();
    throw;
  }
}

// To be called once the server's go-ahead line has been read and before anything else is sent. If
// it throws after the first two checks, the connection is gone.
void LineClient::startTls() {
  if (state_->fd < 0) throw NetworkError(NetworkError::Kind::Other, "not connected");
  if (state_->ssl) throw NetworkError(NetworkError::Kind::Other, "the connection to " + state_->peer() + " already uses TLS");
  if (state_->start < state_->buffer.size()) {
    // Bytes that arrived in the clear after the go-ahead could be injected by
    // anyone in the path; refuse them instead of reading them as protected.
    disconnect();
    throw NetworkError(NetworkError::Kind::Other, "unexpected data before the TLS upgrade");
  }
  try {
    state_->handshake();
  } catch (...) {
    disconnect();
    throw;
  }
}

// May be called at any time, also without a connection. The close notify needs both the session
// and the open socket, so it goes first, then the session is freed and the socket closed.
void LineClient::disconnect() noexcept {
  if (state_->ssl && state_->fd >= 0) {
    ERR_clear_error();
    SSL_shutdown(state_->ssl);  // one close notify, no wait for the answer
  }
  state_->freeTls();
  state_->closeSocket();
  state_->buffer.clear();
  state_->start = 0;
  // Drops what a failed shutdown may have queued, so that it does not turn up in a later error
  // text.
  ERR_clear_error();
}

// Tells that a socket is held, not that the peer is still there: a failed read or write throws but
// leaves fd set until disconnect.
bool LineClient::connected() const noexcept { return state_->fd >= 0; }
bool LineClient::secure() const noexcept { return state_->ssl != nullptr; }

std::string LineClient::protocolName() const {
  return state_->ssl ? SSL_get_version(state_->ssl) : "none";
}

std::string LineClient::readLine() {
  State& s = *state_;
  // Where the search for LF resumes, so bytes already looked at are not scanned again after each
  // fill.
  std::size_t searched = s.start;
  for (;;) {
    auto lf = s.buffer.find('\n', searched);
    if (lf != std::string::npos) {
      std::size_t end = lf;
      if (end > s.start && s.buffer[end - 1] == '\r') --end;
      if (end - s.start > s.options.maxLineLength) break;
      std::string line = s.buffer.substr(s.start, end - s.start);
      s.start = lf + 1;
      if (s.start == s.buffer.size()) {
        s.buffer.clear();
        // Dropping the used front only after 64 KiB spares moving the remaining bytes for each
        // short line.
        s.start = 0;
      } else if (s.start > kChunk * 4) {
        s.buffer.erase(0, s.start);
        s.start = 0;
      }
      return line;
    }
    searched = s.buffer.size();
    // One byte of room for the CR before the LF.
    if (s.buffer.size() - s.start > s.options.maxLineLength + 1) break;
    // The positions move with the bytes: with start 5 and 12 bytes buffered, 7 remain and the
    // search goes on at 7.
    if (s.start > 0) {
      s.buffer.erase(0, s.start);
      searched -= s.start;
      s.start = 0;
    }
    s.fill();
  }
  std::string peer = s.peer();
  disconnect();  // the rest of the over-long line cannot be skipped safely
  throw NetworkError(NetworkError::Kind::TooLong,
                     "a line from " + peer + " is longer than " + std::to_string(s.options.maxLineLength) + " bytes");
}

void LineClient::writeLine(std::string_view line) {
  // A line may be a PASS or AUTH line: its copy is wiped once written, also
  // when the write fails. The reserve keeps it in one block.
  std::string bytes;
  bytes.reserve(line.size() + 2);
  // Declared after bytes and therefore destroyed before it, while the memory still belongs to the
  // string.
  struct Wipe {
    std::string& bytes;
    ~Wipe() { OPENSSL_cleanse(bytes.data(), bytes.capacity()); }
  } wipe{bytes};
  bytes.append(line);
  bytes.append("\r\n");
  state_->send(bytes);
}

void LineClient::write(std::string_view bytes) { state_->send(bytes); }

std::vector<std::string> LineClient::readDotBlock(std::size_t maxBytes) {
  std::vector<std::string> lines;
  std::size_t total = 0;
  for (;;) {
    std::string line = readLine();
    // Compared before the dot is removed: a line sent as ".." becomes "." and is kept as data.
    if (line == ".") return lines;
    if (!line.empty() && line[0] == '.') line.erase(0, 1);
    // The 2 stands for the CR LF that readLine removed. With maxBytes 10, "abc" and "def" fill the
    // limit exactly, and even an empty third line goes over it.
    total += line.size() + 2;
    if (total > maxBytes) {
      std::string peer = state_->peer();
      disconnect();
      throw NetworkError(NetworkError::Kind::TooLong,
                         "a reply from " + peer + " is larger than " + std::to_string(maxBytes) + " bytes");
    }
    lines.push_back(std::move(line));
  }
}

// Doubles a dot at the start of a line, makes each CR LF, lone CR or lone LF a CR LF, and adds the
// closing dot line. A last line without an end gets one: "a\n.b" becomes "a\r\n..b\r\n.\r\n", and
// empty data just ".\r\n".
std::string LineClient::dotStuff(std::string_view data) {
  std::string out;
  out.reserve(data.size() + data.size() / 64 + 8);
  bool lineStart = true;
  for (std::size_t i = 0; i < data.size(); ++i) {
    char c = data[i];
    if (lineStart && c == '.') out += '.';
    lineStart = false;
    if (c == '\r' || c == '\n') {
      // Skips the LF of a pair, which would otherwise count as a second, empty line.
      if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
      out += "\r\n";
      lineStart = true;
    } else {
      out += c;
    }
  }
  if (!lineStart) out += "\r\n";
  out += ".\r\n";
  return out;
}

// The stuffed copy goes out in a single send, so ioTimeoutMs has to suffice for all of the data.
void LineClient::writeDotStuffed(std::string_view data) { state_->send(dotStuff(data)); }

}  // namespace zt::net
