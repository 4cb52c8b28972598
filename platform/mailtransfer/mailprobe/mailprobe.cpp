// mailprobe pop3 HOST PORT USER CODE [--retr N OUT]... [--dele N]...
//   reads the password on standard input, prints the message count and then
//   one "number uid" line per message; --retr writes message N to OUT,
//   --dele deletes message N (QUIT makes it take effect).
// mailprobe smtp HOST PORT CODE FILE [--user USER]
//   sends the message file (password on standard input when a user is given)
//   and prints the server's last reply.
// Exit status: 0 done, 3 certificate failure, 4 time-out, 1 any other error
// (its text on standard error). MAILPROBE_TIMEOUT_MS sets the time-out.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "crypto/engine/secure_buffer.h"
#include "platform/mailtransfer/mail_transfer.h"

namespace {

using zt::mail::MailError;

ruv::TSecretText ReadPassword() {
  std::string line;
  std::getline(std::cin, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  ruv::TSecretText password(line);
  ruv::SecureZero(line.data(), line.size());
  return password;
}

zt::net::LineClientOptions Options() {
  zt::net::LineClientOptions options;
  if (const char* timeout = std::getenv("MAILPROBE_TIMEOUT_MS")) {
    options.ioTimeoutMs = std::atoi(timeout);
    options.connectTimeoutMs = std::atoi(timeout);
  }
  return options;
}

int Pop3(int argc, char** argv) {
  const ruv::TSecretText password = ReadPassword();
  zt::mail::Pop3Client client(Options());
  client.connect(argv[2], std::atoi(argv[3]), std::atoi(argv[5]));
  client.login(argv[4], password);
  std::cout << client.stat().first << "\n";
  for (const auto& [number, id] : client.uniqueIds()) std::cout << number << " " << id << "\n";
  for (int i = 6; i + 1 < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--retr" && i + 2 < argc) {
      const std::string message = client.retrieve(std::atoi(argv[i + 1]));
      std::ofstream(argv[i + 2], std::ios::binary) << message;
      i += 2;
    } else if (option == "--dele") {
      client.remove(std::atoi(argv[++i]));
    } else {
      std::cerr << "unknown option " << option << "\n";
      return 1;
    }
  }
  client.quit();
  return 0;
}

int Smtp(int argc, char** argv) {
  zt::mail::SmtpAccount account;
  account.host = argv[2];
  account.port = std::atoi(argv[3]);
  account.securityCode = std::atoi(argv[4]);
  std::ifstream file(argv[5], std::ios::binary);
  if (!file) {
    std::cerr << "cannot read " << argv[5] << "\n";
    return 1;
  }
  const std::string message((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ruv::TSecretText password;
  if (argc == 8 && std::string(argv[6]) == "--user") {
    account.login = true;
    account.user = argv[7];
    password = ReadPassword();
    account.password = &password;
  } else if (argc != 6) {
    std::cerr << "usage: mailprobe smtp HOST PORT CODE FILE [--user USER]\n";
    return 1;
  }
  // The checks' TLS-only peer listens on a free port, not on 465.
  if (const char* port = std::getenv("MAILPROBE_IMPLICIT_TLS_PORT")) zt::mail::SetSmtpImplicitTlsPort(std::atoi(port));
  zt::mail::SmtpClient client(Options());
  std::cout << client.send(account, message) << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  try {
    if (mode == "pop3" && argc >= 6) return Pop3(argc, argv);
    if (mode == "smtp" && argc >= 6) return Smtp(argc, argv);
    std::cerr << "usage: mailprobe pop3 HOST PORT USER CODE [--retr N OUT] [--dele N]\n"
                 "       mailprobe smtp HOST PORT CODE FILE [--user USER]\n";
    return 1;
  } catch (const MailError& error) {
    std::cerr << error.what() << "\n";
    switch (error.kind()) {
      case MailError::Kind::Certificate: return 3;
      case MailError::Kind::Timeout: return 4;
      default: return 1;
    }
  }
}
