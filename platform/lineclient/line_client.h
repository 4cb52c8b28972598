// A line-oriented TCP client for the mail protocols: connects within a time-out
// over IPv6 or IPv4, bounds every later wait, reads and writes CR LF lines and
// dot-terminated blocks, and speaks TLS from the start or after an upgrade.
// TLS is OpenSSL 3 with TLS 1.2 as the lowest version, SNI, chain verification
// against the system store (honouring SSL_CERT_FILE and SSL_CERT_DIR) and
// host-name verification. Plain C++ with no event loop, for worker threads.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zt::net {

// How a connection is secured. The stored account codes map onto these:
// 0 is plain, every code above 0 means verified TLS 1.2 or later.
enum class Security { Plain, ImplicitTls, StartTls };

// Every network and TLS failure of a LineClient. `kind()` tells a time-out,
// a certificate failure, a cancelled wait or an over-long reply apart from
// the rest; `what()` is a readable message naming the peer and the reason.
class NetworkError : public std::runtime_error {
 public:
  enum class Kind { Other, Timeout, Certificate, Cancelled, TooLong };
  NetworkError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  Kind kind() const noexcept { return kind_; }

 private:
  Kind kind_;
};

struct LineClientOptions {
  int connectTimeoutMs = 10000;   // for the TCP connect and the TLS handshake
  int ioTimeoutMs = 60000;        // for every later read or write wait
  std::size_t maxLineLength = 64 * 1024;  // bytes of one line, line end excluded
  // Asked between waits (at least every 200 ms); true ends the call with a
  // Cancelled error.
  std::function<bool()> stopRequested;
};

class LineClient {
 public:
  explicit LineClient(LineClientOptions options = {});
  ~LineClient();
  LineClient(const LineClient&) = delete;
  LineClient& operator=(const LineClient&) = delete;

  // Resolves `host` and tries every address until one accepts within the
  // connect time-out; with ImplicitTls the TLS handshake follows at once
  // (StartTls connects plain and waits for startTls()). Throws NetworkError.
  void connect(const std::string& host, int port, Security security);
  // Upgrades a plain connection to TLS after the caller sent the protocol's
  // own command and read its go-ahead. Throws NetworkError (Certificate when
  // the chain or the host name fails, with the reason in the message).
  void startTls();
  // Closes the connection (TLS close notify when possible). Never throws.
  void disconnect() noexcept;

  bool connected() const noexcept;
  bool secure() const noexcept;
  // The negotiated protocol ("TLSv1.3", "TLSv1.2") or "none" when plain.
  std::string protocolName() const;

  // One line without its line end (CR LF, or a bare LF). Throws NetworkError:
  // TooLong past maxLineLength, Timeout, Other when the peer closed.
  std::string readLine();
  // Writes `line` followed by CR LF.
  void writeLine(std::string_view line);
  // Writes bytes as they stand.
  void write(std::string_view bytes);
  // Reads the lines of a multi-line reply up to the line "." and removes the
  // stuffed leading dot. Throws TooLong once the lines (each counted with
  // CR LF) pass `maxBytes`.
  std::vector<std::string> readDotBlock(std::size_t maxBytes);
  // Writes `data` as a dot-terminated block: line ends become CR LF, a line
  // starting with "." gets another, a missing last line end is added, then
  // the closing ".".
  void writeDotStuffed(std::string_view data);

  // The dot-stuffed form writeDotStuffed() sends, terminator included.
  static std::string dotStuff(std::string_view data);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zt::net
