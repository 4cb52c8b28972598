// The POP3 and SMTP clients of the receive and send threads, on the line
// client (platform/lineclient): a POP3 mailbox gives its unique ids and its
// messages as stored bytes; a stored message goes out over SMTP as it was
// stored, less its Bcc header.
//
// Security codes are the account's: 0 plain; for POP3 1-5 TLS from the
// start; for SMTP 1-5 STARTTLS, which the server must offer or the send
// fails before any sign-in, except on the submission port for TLS (465),
// where 1-5 mean TLS from the start. Passwords come from the caller in the
// self-wiping TSecretText and are never part of an error text; a server reply
// quoted in an error is cut to 200 characters. Every wait is bounded by the
// line client's time-outs and every reply by its size caps.
//
// Plain C++ with no event loop: one client per worker thread.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/lineclient/line_client.h"

namespace ruv {
class TSecretText;
}

namespace zt::mail {

// Every failure of the clients. Network failures keep the line client's kind
// (time-out, certificate, over-long reply); Server is a refusal by the
// server, with its reply in the text; Refused a message that cannot be sent
// (no sender, no recipient) found before connecting.
class MailError : public std::runtime_error {
 public:
  enum class Kind { Network, Timeout, Certificate, TooLong, Server, Refused };
  MailError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  Kind kind() const noexcept { return kind_; }

 private:
  Kind kind_;
};

// A server reply as it may appear in an error text: control characters
// dropped, at most 200 characters.
std::string QuoteReply(const std::string& reply);

// Readers of server replies (each THROWS MailError Server when a reply
// cannot be read):
// "+OK count size" of STAT.
std::pair<int, std::int64_t> ParseStatReply(const std::string& reply);
// The lines of a UIDL listing as (number, id): the id is the second word.
std::vector<std::pair<int, std::string>> ParseUidlListing(const std::vector<std::string>& lines);
// The best sign-in the EHLO reply offers: "PLAIN", else "LOGIN", else "".
// Never throws.
std::string SignInMechanism(const std::vector<std::string>& ehloReply);

struct Pop3Limits {
  std::size_t maxListingBytes = 16 * 1024 * 1024;   // a UIDL reply
  std::size_t maxMessageBytes = 100 * 1024 * 1024;  // one RETR reply
};

class Pop3Client {
 public:
  explicit Pop3Client(zt::net::LineClientOptions options = {}, Pop3Limits limits = {});
  ~Pop3Client();
  Pop3Client(const Pop3Client&) = delete;
  Pop3Client& operator=(const Pop3Client&) = delete;

  // Connects (code 0 plain, 1-5 TLS from the start) and reads the greeting.
  // THROWS MailError.
  void connect(const std::string& host, int port, int securityCode);
  // USER and PASS. THROWS MailError (Server with the server's text on a
  // wrong password; the password never appears in it).
  void login(const std::string& user, const ruv::TSecretText& password);
  // STAT: the number of messages and their size in bytes.
  std::pair<int, std::int64_t> stat();
  // UIDL of every message: (number, unique id), the id being the second word
  // of each line.
  std::vector<std::pair<int, std::string>> uniqueIds();
  // RETR: the message's bytes, dot-unstuffed, each line ended by CR LF, as
  // the server sent them; ready to be stored unchanged.
  std::string retrieve(int number);
  // DELE: marks the message; QUIT makes it take effect.
  void remove(int number);
  // QUIT, then the connection is closed. THROWS MailError when the server
  // refuses (its deletions may not have taken effect).
  void quit();
  void disconnect() noexcept;

 private:
  std::string command(const std::string& line);  // sends, reads one "+OK" line

  zt::net::LineClient client_;
  Pop3Limits limits_;
};

// What became of a send's sign-in.
enum class SignInOutcome { NotTried, Accepted, Refused };

struct SmtpAccount {
  std::string host;
  int port = 25;
  int securityCode = 0;  // 0 plain, 1-5 STARTTLS required (TLS at once on 465)
  bool login = false;    // sign in with user and password
  std::string user;
  const ruv::TSecretText* password = nullptr;  // REQUIRES: set when login
  std::string localName;  // EHLO name; the host's name when empty
  // When set: Accepted once the server took the sign-in, Refused when it
  // answered the user name or password with a refusal.
  SignInOutcome* signIn = nullptr;
};

// Sender and recipients of a stored message: From's address, and every
// address of To, Cc and Bcc in that order.
struct Envelope {
  std::string sender;
  std::vector<std::string> recipients;
};
Envelope EnvelopeOf(const std::string& message);
// The message as it is transmitted: the stored bytes less the Bcc header.
std::string WithoutBcc(const std::string& message);

// The port on which a security code means TLS from the start: 465 unless a
// test names its own peer's port.
void SetSmtpImplicitTlsPort(int port);
int SmtpImplicitTlsPort();

class SmtpClient {
 public:
  explicit SmtpClient(zt::net::LineClientOptions options = {});
  ~SmtpClient();
  SmtpClient(const SmtpClient&) = delete;
  SmtpClient& operator=(const SmtpClient&) = delete;

  // Sends the stored message through the account and returns the server's
  // last reply (to DATA's end). THROWS MailError: Refused before connecting
  // when the message has no sender or no recipient; Server with the server's
  // text for a refused step (every refused recipient is named); Network,
  // Timeout, Certificate or TooLong from the line client.
  std::string send(const SmtpAccount& account, const std::string& message);

 private:
  std::vector<std::string> reply(int expectClass, const std::string& step);

  zt::net::LineClient client_;
};

}  // namespace zt::mail
