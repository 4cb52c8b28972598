// The POP3 and SMTP clients (see mail_transfer.h).

#include "platform/mailtransfer/mail_transfer.h"

#include <unistd.h>

#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <cctype>

#include "crypto/engine/secure_buffer.h"
#include "platform/mime/mime_message.h"

namespace zt::mail {

namespace {

using zt::net::NetworkError;

// The line client bounds the length of a line and the time of a wait, but not how many lines a
// reply has; reply() uses this to stop a server that keeps sending continuation lines.
constexpr std::size_t kMaxReplyLines = 1000;

// Cancelled and Other both become Network, so callers of the mail clients cannot tell a stopped
// wait from a broken connection by its kind.
MailError FromNetwork(const NetworkError& error) {
  switch (error.kind()) {
    case NetworkError::Kind::Timeout: return MailError(MailError::Kind::Timeout, error.what());
    case NetworkError::Kind::Certificate: return MailError(MailError::Kind::Certificate, error.what());
    case NetworkError::Kind::TooLong: return MailError(MailError::Kind::TooLong, error.what());
    default: return MailError(MailError::Kind::Network, error.what());
  }
}

// Runs a step of the line client, its failures turned into MailError.
template <typename Step>
auto Guarded(Step step) -> decltype(step()) {
  // `return step()` also works for steps that return nothing, so one template serves reads and
  // writes. Exceptions other than NetworkError pass through unchanged.
  try {
    return step();
  } catch (const NetworkError& error) {
    throw FromNetwork(error);
  }
}

// Base64 of bytes into a wiping buffer, after a prefix (for sign-in lines).
ruv::TSecretText SecretLine(std::string_view prefix, std::string_view secret, bool encode) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Every started group of three bytes becomes four characters: 8 bytes give (8 + 2) / 3 * 4 = 12.
  // The loop below fills exactly this many, so the size and the loop have to change together.
  const std::size_t bodySize = encode ? (secret.size() + 2) / 3 * 4 : secret.size();
  ruv::TSecureBuffer buffer(prefix.size() + bodySize);
  std::copy(prefix.begin(), prefix.end(), buffer.data());
  std::size_t at = prefix.size();
  if (!encode) {
    std::copy(secret.begin(), secret.end(), buffer.data() + at);
  } else {
    for (std::size_t i = 0; i < secret.size(); i += 3) {
      // The casts keep bytes above 127 from turning negative and indexing outside the alphabet.
      // "bob" is 98, 111, 98, which gives the indexes 24, 38, 61 and 34, thus "Ym9i".
      const unsigned b0 = static_cast<unsigned char>(secret[i]);
      const unsigned b1 = i + 1 < secret.size() ? static_cast<unsigned char>(secret[i + 1]) : 0;
      const unsigned b2 = i + 2 < secret.size() ? static_cast<unsigned char>(secret[i + 2]) : 0;
      buffer[at++] = static_cast<uint8_t>(kAlphabet[b0 >> 2]);
      buffer[at++] = static_cast<uint8_t>(kAlphabet[((b0 & 3) << 4) | (b1 >> 4)]);
      // Missing bytes count as zero bits and their characters become "=": a lone "b" gives "Yg==".
      buffer[at++] = static_cast<uint8_t>(i + 1 < secret.size() ? kAlphabet[((b1 & 15) << 2) | (b2 >> 6)] : '=');
      buffer[at++] = static_cast<uint8_t>(i + 2 < secret.size() ? kAlphabet[b2 & 63] : '=');
    }
  }
  ruv::TSecretText text(std::string_view(reinterpret_cast<const char*>(buffer.data()), buffer.size()));
  return text;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Finds CR and LF, which would end a command early and start another one, along with tab and the
// other codes below 32. The cast lets bytes above 127 pass, so UTF-8 text is accepted.
bool HasControlCharacters(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 32; });
}

std::string LocalHostName() {
  // The zeroed array and the size less one keep the name terminated even when gethostname cuts it
  // short.
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == 0) return "localhost";
  std::string text(name);
  // The name goes into the EHLO line, so one with other characters, such as "mail_box", is
  // replaced as a whole by "localhost".
  for (char c : text)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-')) return "localhost";
  return text;
}

}  // namespace

// Makes server text fit for an error message: control characters are dropped and the result ends
// at 200 bytes, however long the reply was.
std::string QuoteReply(const std::string& reply) {
  std::string out;
  for (char c : reply) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) continue;
    out += c;
    if (out.size() == 200) break;
  }
  return out;
}

// ---- POP3 -------------------------------------------------------------------

Pop3Client::Pop3Client(zt::net::LineClientOptions options, Pop3Limits limits)
    : client_(std::move(options)), limits_(limits) {}

// Closes without QUIT. A POP3 server carries out deletions only at QUIT, so messages marked by
// remove() stay on the server unless quit() ran.
Pop3Client::~Pop3Client() { disconnect(); }

// Any code other than 0 means TLS from the first byte; there is no upgrade path for POP3. The
// greeting has to be read here, or command() would take it for the reply to the first command.
void Pop3Client::connect(const std::string& host, int port, int securityCode) {
  Guarded([&] {
    client_.connect(host, port, securityCode == 0 ? zt::net::Security::Plain : zt::net::Security::ImplicitTls);
  });
  const std::string greeting = Guarded([&] { return client_.readLine(); });
  if (greeting.compare(0, 3, "+OK") != 0)
    throw MailError(MailError::Kind::Server, "The POP3 server refused the connection: " + QuoteReply(greeting));
}

// Sends one command and returns its "+OK" line. For UIDL and RETR that is only the first line, and
// the caller must read the block that follows before the next command, or its lines would be taken
// for replies.
std::string Pop3Client::command(const std::string& line) {
  if (HasControlCharacters(line)) throw MailError(MailError::Kind::Refused, "A POP3 command holds a line break");
  Guarded([&] { client_.writeLine(line); });
  const std::string reply = Guarded([&] { return client_.readLine(); });
  if (reply.compare(0, 3, "+OK") != 0) {
    // Only the verb goes into the message, so "USER bob" is reported as "USER" and the argument
    // stays out.
    const std::string verb = line.substr(0, line.find(' '));
    throw MailError(MailError::Kind::Server, "The POP3 server refused " + verb + ": " + QuoteReply(reply));
  }
  return reply;
}

void Pop3Client::login(const std::string& user, const ruv::TSecretText& password) {
  command("USER " + user);
  if (HasControlCharacters(std::string(password.view())))
    throw MailError(MailError::Kind::Refused, "The password holds a line break");
  // Sent directly and not through command(), which takes an ordinary string; here the complete
  // line is held in the secret text type.
  const ruv::TSecretText line = SecretLine("PASS ", password.view(), false);
  Guarded([&] { client_.writeLine(line.view()); });
  const std::string reply = Guarded([&] { return client_.readLine(); });
  if (reply.compare(0, 3, "+OK") != 0)
    throw MailError(MailError::Kind::Server, "The POP3 server refused the sign-in: " + QuoteReply(reply));
}

std::pair<int, std::int64_t> ParseStatReply(const std::string& reply) {
  int count = -1;
  long long size = -1;
  // The widths limit the digits read to 9 and 18, so neither number can overflow its type. "+OK 2
  // 320" gives 2 messages and 320 bytes; the starting values of -1 are never returned because both
  // conversions are required.
  if (std::sscanf(reply.c_str(), "+OK %9d %18lld", &count, &size) != 2 || count < 0 || size < 0)
    throw MailError(MailError::Kind::Server, "The POP3 server's STAT reply cannot be read: " + QuoteReply(reply));
  return {count, size};
}

std::vector<std::pair<int, std::string>> ParseUidlListing(const std::vector<std::string>& lines) {
  std::vector<std::pair<int, std::string>> ids;
  ids.reserve(lines.size());
  for (const std::string& line : lines) {
    const std::size_t space = line.find(' ');
    const std::string numberText = line.substr(0, space);
    // At most nine digits are accepted, so std::stoi below can neither overflow nor meet anything
    // but digits.
    const bool numeric = !numberText.empty() && numberText.size() < 10 &&
                         std::all_of(numberText.begin(), numberText.end(), [](char c) { return c >= '0' && c <= '9'; });
    std::string id = space == std::string::npos ? std::string() : line.substr(space + 1);
    // Text after a second space is ignored: "1 abc extra" gives 1 and "abc". A line without a
    // space, or with two in a row after the number, leaves the id empty and is refused.
    id = id.substr(0, id.find(' '));
    if (!numeric || id.empty())
      throw MailError(MailError::Kind::Server, "The POP3 server's UIDL line cannot be read: " + QuoteReply(line));
    ids.emplace_back(std::stoi(numberText), id);
  }
  return ids;
}

std::string SignInMechanism(const std::vector<std::string>& ehloReply) {
  bool plain = false, login = false;
  // Starts at 1 because the first line of an EHLO reply is the server's greeting and not a
  // capability.
  for (std::size_t i = 1; i < ehloReply.size(); ++i) {
    const std::string line = Upper(ehloReply[i].substr(std::min<std::size_t>(4, ehloReply[i].size())));
    if (line.compare(0, 5, "AUTH ") != 0 && line.compare(0, 5, "AUTH=") != 0) continue;
    // The added spaces make the search match whole words: " PLAIN LOGIN " holds " PLAIN ", while a
    // longer name that merely begins with PLAIN does not count. Both "AUTH " and "AUTH=" are five
    // characters long, so one cut serves both.
    const std::string words = " " + line.substr(5) + " ";
    plain = plain || words.find(" PLAIN ") != std::string::npos;
    login = login || words.find(" LOGIN ") != std::string::npos;
  }
  // PLAIN wins when both are offered; an empty result means neither is, and send() then refuses to
  // go on.
  return plain ? "PLAIN" : login ? "LOGIN" : "";
}

std::pair<int, std::int64_t> Pop3Client::stat() { return ParseStatReply(command("STAT")); }

std::vector<std::pair<int, std::string>> Pop3Client::uniqueIds() {
  command("UIDL");
  return ParseUidlListing(Guarded([&] { return client_.readDotBlock(limits_.maxListingBytes); }));
}

// Puts the message together again from its unstuffed lines, each ended by CR LF, whatever line end
// the server used. The first loop adds up the exact size so that a large message is not
// reallocated as it grows.
std::string Pop3Client::retrieve(int number) {
  command("RETR " + std::to_string(number));
  const std::vector<std::string> lines = Guarded([&] { return client_.readDotBlock(limits_.maxMessageBytes); });
  std::string message;
  std::size_t size = 0;
  for (const std::string& line : lines) size += line.size() + 2;
  message.reserve(size);
  for (const std::string& line : lines) message += line + "\r\n";
  return message;
}

void Pop3Client::remove(int number) { command("DELE " + std::to_string(number)); }

// Needed for deletions to take effect. If the server refuses or the line fails, command() throws
// before the disconnect, and the destructor closes the connection.
void Pop3Client::quit() {
  command("QUIT");
  client_.disconnect();
}

void Pop3Client::disconnect() noexcept { client_.disconnect(); }

// ---- SMTP -------------------------------------------------------------------

Envelope EnvelopeOf(const std::string& message) {
  const MimeMessage parsed =
      MimeMessage::parse(QByteArray(message.data(), static_cast<qsizetype>(message.size())), MimeMode::Raw);
  Envelope envelope;
  envelope.sender = parsed.from().address.toStdString();
  // Bcc recipients have to be collected here, since WithoutBcc() takes that header out of the text
  // that is sent. Entries without "@" are skipped, and no repeated address is dropped in this
  // loop.
  for (const char* name : {"To", "Cc", "Bcc"})
    for (const QString& address : parsed.addresses(name).addresses())
      if (address.contains(QLatin1Char('@'))) envelope.recipients.push_back(address.toStdString());
  return envelope;
}

std::string WithoutBcc(const std::string& message) {
  MimeMessage parsed =
      MimeMessage::parse(QByteArray(message.data(), static_cast<qsizetype>(message.size())), MimeMode::Raw);
  // A message without Bcc is returned byte for byte; only one that has the header goes through the
  // parser's output.
  if (!parsed.headers().contains("Bcc")) return message;
  parsed.headers().remove("Bcc");
  return parsed.rawBytes().toStdString();
}

SmtpClient::SmtpClient(zt::net::LineClientOptions options) : client_(std::move(options)) {}

SmtpClient::~SmtpClient() { client_.disconnect(); }

// Reads a whole reply and judges its last line by the first digit: class 2 accepts 220 and 250
// alike, class 3 the "go on" replies to DATA and AUTH. Every command must be followed by one call,
// or later replies would be matched to the wrong step. A wrong class throws kind Server, which the
// callers tell apart from connection failures.
std::vector<std::string> SmtpClient::reply(int expectClass, const std::string& step) {
  std::vector<std::string> lines;
  for (;;) {
    std::string line = Guarded([&] { return client_.readLine(); });
    lines.push_back(line);
    if (line.size() < 4 || line[3] != '-') break;
    if (lines.size() > kMaxReplyLines)
      throw MailError(MailError::Kind::TooLong, "The SMTP server's reply to " + step + " never ends");
  }
  const std::string& last = lines.back();
  if (last.size() < 3 || last[0] - '0' != expectClass || !std::isdigit(static_cast<unsigned char>(last[1])))
    throw MailError(MailError::Kind::Server, "The SMTP server refused " + step + ": " + QuoteReply(last));
  return lines;
}

namespace {
// Shared by the whole process and atomic, so that it can be changed while other threads send.
std::atomic<int> gImplicitTlsPort{465};
}  // namespace

// Zero or a negative number restores the usual port 465.
void SetSmtpImplicitTlsPort(int port) { gImplicitTlsPort.store(port > 0 ? port : 465); }
int SmtpImplicitTlsPort() { return gImplicitTlsPort.load(); }

// Checks everything that can be checked locally, then runs one complete session: connect, EHLO,
// TLS upgrade, sign-in, envelope, text, QUIT. The checks come first so that a message that cannot
// be sent causes no traffic. The connection is closed on every way out, and the result is the
// server's last reply line to the message.
std::string SmtpClient::send(const SmtpAccount& account, const std::string& message) {
  const Envelope envelope = EnvelopeOf(message);
  if (envelope.sender.empty())
    throw MailError(MailError::Kind::Refused, "The message has no sender address");
  if (envelope.recipients.empty())
    throw MailError(MailError::Kind::Refused, "The message has no recipient address");
  for (const std::string& address : envelope.recipients)
    if (HasControlCharacters(address) || address.find_first_of("<>") != std::string::npos)
      throw MailError(MailError::Kind::Refused, "A recipient address cannot be sent to: " + QuoteReply(address));
  if (account.login && account.password == nullptr)
    throw MailError(MailError::Kind::Refused, "The account signs in but no password was given");
  const std::string name = account.localName.empty() ? LocalHostName() : account.localName;

  // Submission on the TLS port speaks TLS from the first byte (RFC 8314
  // section 3.3); every other port with a security code upgrades with
  // STARTTLS.
  const bool implicitTls = account.securityCode != 0 && account.port == SmtpImplicitTlsPort();
  // With the usual port setting, a code above 0 gives TLS from the start on port 465 and STARTTLS
  // on 587; code 0 stays plain even on 465.
  const zt::net::Security security = account.securityCode == 0 ? zt::net::Security::Plain
                                     : implicitTls              ? zt::net::Security::ImplicitTls
                                                                : zt::net::Security::StartTls;
  Guarded([&] { client_.connect(account.host, account.port, security); });
  try {
    reply(2, "the connection");
    // HELO is tried only when the server itself refused EHLO; after a time-out or a lost
    // connection the error goes on. A one-line HELO reply lists no capabilities, so an account
    // that needs STARTTLS or a sign-in fails later with its own message.
    auto hello = [&] {
      Guarded([&] { client_.writeLine("EHLO " + name); });
      try {
        return reply(2, "EHLO");
      } catch (const MailError& error) {
        if (error.kind() != MailError::Kind::Server) throw;
        Guarded([&] { client_.writeLine("HELO " + name); });
        return reply(2, "HELO");
      }
    };
    std::vector<std::string> capabilities = hello();
    auto offers = [&](const std::string& keyword) {
      for (std::size_t i = 1; i < capabilities.size(); ++i) {
        const std::string line = Upper(capabilities[i].substr(std::min<std::size_t>(4, capabilities[i].size())));
        // The keyword must stand alone or be followed by a space, so "STARTTLS" does not match a
        // longer word that begins with it.
        if (line == keyword || line.compare(0, keyword.size() + 1, keyword + " ") == 0) return true;
      }
      return false;
    };
    if (account.securityCode != 0 && !implicitTls) {
      // A missing offer ends the attempt; going on would send the password and the message in
      // plain text.
      if (!offers("STARTTLS"))
        throw MailError(MailError::Kind::Server, "The SMTP server does not offer STARTTLS, which the account requires");
      Guarded([&] { client_.writeLine("STARTTLS"); });
      reply(2, "STARTTLS");
      Guarded([&] { client_.startTls(); });
      // The list from before the upgrade was not protected and may differ from what the server
      // offers over TLS, so it is replaced before a sign-in mechanism is chosen.
      capabilities = hello();
    }
    if (account.login) {
      // The caller keeps a typed password only once the server took it.
      auto signInReply = [&](int expectClass, const std::string& step) {
        try {
          reply(expectClass, step);
        } catch (const MailError& error) {
          // Only a refusal by the server counts as refused credentials; a time-out or a lost
          // connection leaves the outcome as the caller set it.
          if (error.kind() == MailError::Kind::Server && account.signIn) *account.signIn = SignInOutcome::Refused;
          throw;
        }
      };
      const std::string mechanism = SignInMechanism(capabilities);
      const std::string_view password = account.password->view();
      if (mechanism == "PLAIN") {
        // The layout is zero byte, user, zero byte, password: "bob" and "xyz" take 8 bytes, with
        // the user at 1 to 3 and the password at 5 to 7. Bytes 0 and 4 are never written, so this
        // depends on the buffer starting out zeroed.
        ruv::TSecureBuffer joined(account.user.size() + password.size() + 2);
        std::copy(account.user.begin(), account.user.end(), joined.data() + 1);
        std::copy(password.begin(), password.end(), joined.data() + account.user.size() + 2);
        const ruv::TSecretText line = SecretLine(
            "AUTH PLAIN ", std::string_view(reinterpret_cast<const char*>(joined.data()), joined.size()), true);
        Guarded([&] { client_.writeLine(line.view()); });
        signInReply(2, "the sign-in");
      } else if (mechanism == "LOGIN") {
        Guarded([&] { client_.writeLine("AUTH LOGIN"); });
        // Uses reply() and not signInReply(), because no credentials have been sent yet and a
        // refusal here says nothing about the password.
        reply(3, "AUTH LOGIN");
        Guarded([&] { client_.writeLine(SecretLine("", account.user, true).view()); });
        signInReply(3, "the user name");
        const ruv::TSecretText line = SecretLine("", password, true);
        Guarded([&] { client_.writeLine(line.view()); });
        signInReply(2, "the sign-in");
      } else {
        throw MailError(MailError::Kind::Server, "The SMTP server offers no sign-in by PLAIN or LOGIN");
      }
      // Set before the envelope is sent, so a later refusal of a recipient or of the message still
      // leaves the sign-in marked as accepted.
      if (account.signIn) *account.signIn = SignInOutcome::Accepted;
    }
    Guarded([&] { client_.writeLine("MAIL FROM:<" + envelope.sender + ">"); });
    reply(2, "the sender");
    std::string refused;
    // All recipients are tried even after a refusal, so that the error names every refused one. A
    // single refusal then stops the session before DATA, so nobody receives the message and a
    // retry creates no duplicates.
    for (const std::string& address : envelope.recipients) {
      Guarded([&] { client_.writeLine("RCPT TO:<" + address + ">"); });
      try {
        reply(2, "the recipient " + address);
      } catch (const MailError& error) {
        // Anything but a server's refusal means the session is broken, so trying the next address
        // would be pointless.
        if (error.kind() != MailError::Kind::Server) throw;
        refused += (refused.empty() ? "" : "; ") + std::string(error.what());
      }
    }
    if (!refused.empty()) throw MailError(MailError::Kind::Server, refused);
    Guarded([&] { client_.writeLine("DATA"); });
    reply(3, "DATA");
    Guarded([&] { client_.writeDotStuffed(WithoutBcc(message)); });
    const std::string last = reply(2, "the message").back();
    // From here on the message is the server's responsibility. An error let out now would look
    // like a failed sending and could lead the caller to send it twice.
    try {
      Guarded([&] { client_.writeLine("QUIT"); });
      reply(2, "QUIT");
    } catch (const MailError&) {
      // The message was accepted; a server that drops the line at QUIT changes nothing.
    }
    client_.disconnect();
    return last;
  } catch (...) {
    // Also catches exceptions that are not MailError, so no half-finished session stays open;
    // `throw` passes on the original one.
    client_.disconnect();
    throw;
  }
}

}  // namespace zt::mail
