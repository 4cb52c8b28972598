// tlsprobe plain|tls|starttls-smtp HOST PORT
// Prints the server's first line (for starttls-smtp the reply to EHLO after
// the upgrade) and then the negotiated protocol name ("none" when plain).
// Exit status: 0 done, 3 certificate failure, 4 time-out, 1 any other error.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "platform/lineclient/line_client.h"

namespace {

using zt::net::LineClient;
using zt::net::NetworkError;

// Reads an SMTP reply (continuation lines "250-...") and returns its lines.
std::vector<std::string> readReply(LineClient& client, const std::string& expectCode) {
  // Collects lines while the fourth character is "-": "250-localhost" continues and "250 STARTTLS"
  // ends the reply. Only the last line's code is compared, and all three digits must match.
  std::vector<std::string> lines;
  for (;;) {
    std::string line = client.readLine();
    lines.push_back(line);
    if (line.size() < 4 || line[3] != '-') break;
  }
  if (lines.back().compare(0, 3, expectCode) != 0)
    throw NetworkError(NetworkError::Kind::Other, "unexpected reply: " + lines.back());
  return lines;
}

// Cuts the four characters of code and separator and compares the rest in upper case, so
// "250-StartTls" counts. The whole rest must match, and lines shorter than four characters are
// passed over because substr would throw.
bool offersStartTls(const std::vector<std::string>& lines) {
  for (const auto& line : lines) {
    if (line.size() < 4) continue;
    std::string keyword = line.substr(4);
    for (auto& c : keyword) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (keyword == "STARTTLS") return true;
  }
  return false;
}

}  // namespace

// Each mode connects, prints its lines and then falls through to the shared end that prints the
// protocol. Failures arrive as NetworkError and become the exit status at the bottom; messages go
// to standard error, so standard output holds only results.
int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: tlsprobe plain|tls|starttls-smtp HOST PORT\n";
    return 1;
  }
  std::string mode = argv[1];
  std::string host = argv[2];
  int port = std::atoi(argv[3]);
  zt::net::LineClientOptions options;
  // Changes the read and write limit only; connecting and the TLS handshake keep their 10 second
  // default.
  if (const char* timeout = std::getenv("TLSPROBE_TIMEOUT_MS")) options.ioTimeoutMs = std::atoi(timeout);
  LineClient client(options);
  try {
    if (mode == "plain" || mode == "tls") {
      client.connect(host, port, mode == "tls" ? zt::net::Security::ImplicitTls : zt::net::Security::Plain);
      std::cout << client.readLine() << "\n";
    } else if (mode == "starttls-smtp") {
      client.connect(host, port, zt::net::Security::StartTls);
      readReply(client, "220");
      client.writeLine("EHLO localhost");
      if (!offersStartTls(readReply(client, "250")))
        throw NetworkError(NetworkError::Kind::Other, "the server does not offer STARTTLS");
      client.writeLine("STARTTLS");
      readReply(client, "220");
      client.startTls();
      // What the server said before the upgrade was not protected, so it is asked again over TLS
      // and only this reply is printed.
      client.writeLine("EHLO localhost");
      for (const auto& line : readReply(client, "250")) std::cout << line << "\n";
    } else {
      std::cerr << "unknown mode " << mode << "\n";
      return 1;
    }
    std::cout << client.protocolName() << "\n";
    client.disconnect();
    return 0;
  } catch (const NetworkError& e) {
    std::cerr << e.what() << "\n";
    switch (e.kind()) {
      case NetworkError::Kind::Certificate: return 3;
      case NetworkError::Kind::Timeout: return 4;
      // Covers Other, Cancelled and TooLong.
      default: return 1;
    }
  }
}
