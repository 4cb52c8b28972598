// Line client tests against real peers on loopback: a Python ssl server with
// certificates this file makes (a test CA, one for "localhost", one for
// another name, one expired), and raw socket servers for time-outs, size
// limits and dot-stuffing.
#include "platform/lineclient/line_client.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

namespace zt::net {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// --- certificates -------------------------------------------------------

struct KeyPair {
  // Both pointers are owned but nothing here frees them: a copy shares the same two objects, and
  // SetUpTestSuite() releases each pair once after its files are written.
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
};

// Builds one extension from its text form and appends it (-1 means at the end). ASSERT_NE returns
// from this helper only, so after a failure makeCert() goes on and the test is merely marked as
// failed. X509_add_ext stores a copy, so the extension built here is freed here.
void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  ASSERT_NE(ext, nullptr);
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// Makes a certificate for `name`, signed by `issuer` (self-signed when null),
// valid from `fromDays` to `toDays` days around now.
KeyPair makeCert(const std::string& name, const KeyPair* issuer, long fromDays, long toDays, long serial) {
  KeyPair pair;
  pair.key = EVP_EC_gen("P-256");
  pair.cert = X509_new();
  // The version field counts from 0, so 2 stands for X.509 v3, the version that allows extensions.
  X509_set_version(pair.cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(pair.cert), serial);
  // The offset is in seconds from now, so fromDays -10 gives -864000, a start ten days in the
  // past. A negative toDays makes a certificate that has already run out.
  X509_gmtime_adj(X509_getm_notBefore(pair.cert), fromDays * 86400);
  X509_gmtime_adj(X509_getm_notAfter(pair.cert), toDays * 86400);
  X509_set_pubkey(pair.cert, pair.key);
  X509_NAME* subject = X509_get_subject_name(pair.cert);
  X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(name.c_str()), -1,
                             -1, 0);
  // Without an issuer the certificate signs itself: its own subject becomes the issuer name and
  // its own key makes the signature below.
  X509* signer = issuer ? issuer->cert : pair.cert;
  X509_set_issuer_name(pair.cert, X509_get_subject_name(signer));
  // A self-signed certificate is made a CA that may sign others, otherwise the chain to the server
  // certificates would not verify. A signed one is a server certificate that carries its name as a
  // DNS entry, which is what host-name verification compares.
  if (!issuer) {
    addExtension(pair.cert, signer, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(pair.cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    addExtension(pair.cert, signer, NID_basic_constraints, "CA:FALSE");
    addExtension(pair.cert, signer, NID_subject_alt_name, ("DNS:" + name).c_str());
    addExtension(pair.cert, signer, NID_ext_key_usage, "serverAuth");
  }
  // "hash" derives the identifier from the certificate's public key, so the key has to be set
  // before this.
  addExtension(pair.cert, signer, NID_subject_key_identifier, "hash");
  // Signing comes last because the signature covers every field and extension above; a later
  // change would make it invalid.
  X509_sign(pair.cert, issuer ? issuer->key : pair.key, EVP_sha256());
  return pair;
}

// Writes the certificate and, unless `keyFile` is empty, its private key. The CA is written
// without its key, since only makeCert() signs with it. The key is stored without a passphrase, so
// a server can load it unattended.
void writePem(const KeyPair& pair, const fs::path& certFile, const fs::path& keyFile) {
  FILE* f = std::fopen(certFile.c_str(), "w");
  PEM_write_X509(f, pair.cert);
  std::fclose(f);
  if (!keyFile.empty()) {
    f = std::fopen(keyFile.c_str(), "w");
    PEM_write_PrivateKey(f, pair.key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
  }
}

// --- servers ------------------------------------------------------------

// The Python server of testdata/line_server.py, killed when this ends.
class PyServer {
 public:
  // Starts the script as a child process and learns its port from the first line of its standard
  // output. The constructor returns only once that line has arrived or the child has closed the
  // pipe, so a test may connect straight away.
  PyServer(const std::string& mode, const fs::path& cert, const fs::path& key, bool tls10 = false) {
    int out[2];
    // O_CLOEXEC keeps both pipe ends out of executed programs. The copy that dup2 places on
    // descriptor 1 does not inherit the flag, so the script still has its standard output.
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      close(out[0]);
      close(out[1]);
      std::string script = std::string(ZT_TEST_DATA_DIR) + "/line_server.py";
      // Without tls10 the last argument is an empty string, not a missing one. The null that ends
      // the list needs the cast because a variadic call does not convert it to a pointer.
      execl("/usr/bin/python3", "python3", script.c_str(), mode.c_str(), cert.c_str(), key.c_str(),
            tls10 ? "tls10" : "", static_cast<char*>(nullptr));
      // Reached only when execl fails. _exit skips the exit handlers and stream buffers copied
      // from the test process, which must not run or be flushed a second time in the child.
      _exit(127);
    }
    // The parent must drop its own write end, or the read below would wait for ever if the child
    // died without printing a line.
    close(out[1]);
    std::string text;
    char c;
    // Reads byte by byte up to the first line end. An interrupted read is repeated; end of file or
    // an error leaves the text short, atoi then gives 0 for an empty text, and the port check
    // reports it.
    while (text.find('\n') == std::string::npos) {
      ssize_t n = read(out[0], &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      text += c;
    }
    close(out[0]);
    port_ = std::atoi(text.c_str());
    EXPECT_GT(port_, 0) << "test server did not start";
  }
  ~PyServer() {
    // The guard matters when fork failed: kill with -1 would signal every process the user may
    // signal. Waiting after the signal collects the child so that no zombie stays behind.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// A loopback listener; `serve` (if any) runs on a thread with the first
// accepted connection.
class RawServer {
 public:
  // Binds to port 0 so that the kernel picks a free port, which getsockname then reads back. The
  // kernel completes incoming connections from the listen queue by itself, so without `serve` a
  // client connects successfully and then hears nothing.
  explicit RawServer(std::function<void(int)> serve = {}) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd_, 4);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    if (serve) {
      // `serve` is captured by copy because the constructor's parameter is gone by the time the
      // thread uses it.
      thread_ = std::thread([this, serve] {
        int c = accept(fd_, nullptr, nullptr);
        if (c < 0) return;
        // Ten seconds bound each send and receive of the serving thread, so a client that stalls
        // cannot block the join in the destructor for ever.
        timeval tv{10, 0};
        setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        setsockopt(c, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        serve(c);
        close(c);
      });
    }
  }
  ~RawServer() {
    // The order matters: shutdown wakes a thread still blocked in accept, the join waits until it
    // has finished with the descriptor, and only then is the descriptor closed, so its number
    // cannot be reused under the thread.
    shutdown(fd_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    close(fd_);
  }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
};

// Repeats until all bytes are out, since send may take only part of them. MSG_NOSIGNAL turns a
// closed peer into an error instead of a SIGPIPE that would end the test process. The quiet return
// suits the size-limit tests, where the client hangs up early.
void sendAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// Collects bytes until the text received so far ends with `end`. A closed connection, an error or
// the socket's time-out returns what has come by then, so callers compare the result. The size
// test comes first because the subtraction would wrap round on a shorter text.
std::string receiveUntil(int fd, const std::string& end) {
  std::string got;
  char buffer[4096];
  while (got.size() < end.size() || got.compare(got.size() - end.size(), end.size(), end) != 0) {
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

// Runs `call`, expecting a NetworkError of `kind` whose message holds `text`.
template <typename Call>
void expectError(Call call, NetworkError::Kind kind, const std::string& text) {
  // Only NetworkError is caught; an exception of another type leaves this helper and fails the
  // test through the framework.
  try {
    call();
    ADD_FAILURE() << "no error, expected one with \"" << text << "\"";
  } catch (const NetworkError& e) {
    EXPECT_EQ(static_cast<int>(e.kind()), static_cast<int>(kind)) << e.what();
    EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
  }
}

// --- fixture ------------------------------------------------------------

class LineClientTest : public ::testing::Test {
 protected:
  // Runs once for the whole suite. The CA is valid for 30 days either way, which covers the server
  // certificates, so only the "expired" one, whose validity ended two days ago, fails by date.
  static void SetUpTestSuite() {
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/zt-lineclient-XXXXXX";
    dir_ = new fs::path(mkdtemp(pattern));
    fs::create_directory(*dir_ / "emptydir");
    KeyPair ca = makeCert("Zentavo Test CA", nullptr, -30, 30, 1);
    KeyPair good = makeCert("localhost", &ca, -1, 30, 2);
    KeyPair other = makeCert("other.example", &ca, -1, 30, 3);
    KeyPair expired = makeCert("localhost", &ca, -10, -2, 4);
    writePem(ca, *dir_ / "ca.pem", {});
    writePem(good, *dir_ / "good.pem", *dir_ / "good.key");
    writePem(other, *dir_ / "other.pem", *dir_ / "other.key");
    writePem(expired, *dir_ / "expired.pem", *dir_ / "expired.key");
    std::ofstream(*dir_ / "empty.pem").close();
    for (KeyPair* p : {&ca, &good, &other, &expired}) {
      X509_free(p->cert);
      EVP_PKEY_free(p->key);
    }
  }
  static void TearDownTestSuite() {
    fs::remove_all(*dir_);
    delete dir_;
  }
  // The environment belongs to the whole process, so each test sets the trusted state again in
  // case an earlier one left the empty store behind.
  void SetUp() override { trustTestCa(true); }

  // Points both OpenSSL variables into the test directory, so the machine's own certificates play
  // no part. The untrusted state uses an existing but empty file. Programs started afterwards
  // inherit the setting, which is how probe() comes to trust the test CA.
  static void trustTestCa(bool trusted) {
    setenv("SSL_CERT_FILE", (*dir_ / (trusted ? "ca.pem" : "empty.pem")).c_str(), 1);
    setenv("SSL_CERT_DIR", (*dir_ / "emptydir").c_str(), 1);
  }
  static fs::path cert(const std::string& name) { return *dir_ / (name + ".pem"); }
  static fs::path key(const std::string& name) { return *dir_ / (name + ".key"); }

  static LineClientOptions quick() {
    LineClientOptions o;
    o.connectTimeoutMs = 5000;
    o.ioTimeoutMs = 5000;
    return o;
  }

  // Null until SetUpTestSuite() has run; the static path helpers depend on it.
  static fs::path* dir_;
};
fs::path* LineClientTest::dir_ = nullptr;

// --- plain, implicit TLS, STARTTLS ------------------------------------------

TEST_F(LineClientTest, ExchangesLinesPlainWithTlsAndAfterStartTls) {
  {
    PyServer server("plain", cert("good"), key("good"));
    LineClient client(quick());
    client.connect("127.0.0.1", server.port(), Security::Plain);
    EXPECT_EQ(client.readLine(), "+OK ready");
    client.writeLine("ECHO plain line");
    EXPECT_EQ(client.readLine(), "plain line");
    EXPECT_EQ(client.protocolName(), "none");
    EXPECT_FALSE(client.secure());
  }
  {
    PyServer server("tls", cert("good"), key("good"));
    LineClient client(quick());
    // "localhost" may resolve to ::1 first, where nothing listens: the next
    // address must be tried.
    client.connect("localhost", server.port(), Security::ImplicitTls);
    EXPECT_EQ(client.readLine(), "+OK ready");
    client.writeLine("ECHO secret line");
    EXPECT_EQ(client.readLine(), "secret line");
    EXPECT_TRUE(client.protocolName() == "TLSv1.3" || client.protocolName() == "TLSv1.2") << client.protocolName();
  }
  {
    PyServer server("smtp", cert("good"), key("good"));
    LineClient client(quick());
    client.connect("localhost", server.port(), Security::StartTls);
    EXPECT_EQ(client.readLine(), "220 localhost ready");
    client.writeLine("EHLO me");
    EXPECT_EQ(client.readLine(), "250-localhost");
    EXPECT_EQ(client.readLine(), "250 STARTTLS");
    client.writeLine("STARTTLS");
    // The go-ahead has to be read before startTls(), since it is still plain text and the next
    // bytes on the line belong to the handshake.
    EXPECT_EQ(client.readLine(), "220 go ahead");
    client.startTls();
    EXPECT_TRUE(client.secure());
    client.writeLine("ECHO upgraded");
    EXPECT_EQ(client.readLine(), "upgraded");
  }
}

TEST_F(LineClientTest, CertificateFailuresNameTheirReason) {
  struct Case {
    const char* cert;
    bool trusted;
    const char* reason;
  } cases[] = {
      {"other", true, "wrong host"},
      {"expired", true, "expired"},
      {"good", false, "untrusted"},
  };
  // Each case breaks one check only: "other" has a good chain but names other.example while the
  // client asks for localhost, "expired" has the right name but is two days too old, and "good"
  // meets an empty store.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cert);
    trustTestCa(c.trusted);
    PyServer server("tls", cert(c.cert), key(c.cert));
    LineClient client(quick());
    expectError([&] { client.connect("localhost", server.port(), Security::ImplicitTls); },
                NetworkError::Kind::Certificate, c.reason);
    EXPECT_FALSE(client.connected());
  }
  // The same checks hold after a STARTTLS upgrade.
  trustTestCa(true);
  PyServer server("smtp", cert("other"), key("other"));
  LineClient client(quick());
  client.connect("localhost", server.port(), Security::StartTls);
  client.readLine();
  client.writeLine("STARTTLS");
  EXPECT_EQ(client.readLine(), "220 go ahead");
  expectError([&] { client.startTls(); }, NetworkError::Kind::Certificate, "wrong host");
}

TEST_F(LineClientTest, RefusesAServerLimitedToTls10) {
  PyServer server("tls", cert("good"), key("good"), true);
  LineClient client(quick());
  // The kind is Other because the two sides share no protocol version; the certificate itself is a
  // good one.
  expectError([&] { client.connect("localhost", server.port(), Security::ImplicitTls); }, NetworkError::Kind::Other,
              "TLS handshake with localhost");
}

// --- the driver ------------------------------------------------------------

struct ProbeResult {
  // The exit status, or -1 when the program did not end by itself.
  int status;
  std::string out;
};

// The command runs through a shell that inherits this process's environment, trust variables
// included. Error output is dropped, so `out` holds standard output only.
ProbeResult probe(const std::string& args) {
  std::string command = std::string(TLSPROBE) + " " + args + " 2>/dev/null";
  FILE* p = popen(command.c_str(), "r");
  std::string out;
  char buffer[256];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
  int status = pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST_F(LineClientTest, ProbeReportsRepliesProtocolsAndExitStatus) {
  PyServer smtp("smtp", cert("good"), key("good"));
  ProbeResult r = probe("starttls-smtp localhost " + std::to_string(smtp.port()));
  EXPECT_EQ(r.status, 0);
  // Before the upgrade this server offers STARTTLS, so the AUTH line shows that the printed reply
  // is the one to the second EHLO, sent over TLS.
  EXPECT_EQ(r.out, "250-localhost\n250 AUTH PLAIN\nTLSv1.3\n");

  PyServer plain("plain", cert("good"), key("good"));
  r = probe("plain 127.0.0.1 " + std::to_string(plain.port()));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "+OK ready\nnone\n");

  PyServer nooffer("smtp-nooffer", cert("good"), key("good"));
  EXPECT_EQ(probe("starttls-smtp localhost " + std::to_string(nooffer.port())).status, 1);

  PyServer wrong("tls", cert("other"), key("other"));
  EXPECT_EQ(probe("tls localhost " + std::to_string(wrong.port())).status, 3);

  RawServer silent;
  // The shell sets the variable for this one command. The connect succeeds against a silent
  // listener, so the 500 ms limit ends the wait for the first line and gives status 4.
  std::string command = "TLSPROBE_TIMEOUT_MS=500 " + std::string(TLSPROBE) + " plain 127.0.0.1 " +
                        std::to_string(silent.port()) + " >/dev/null 2>&1";
  int status = std::system(command.c_str());
  EXPECT_EQ(WEXITSTATUS(status), 4);
}

// --- time-outs and sizes ------------------------------------------------------

TEST_F(LineClientTest, SilentServersAndEndlessLinesEndTheCall) {
  LineClientOptions options;
  options.connectTimeoutMs = 1000;
  options.ioTimeoutMs = 1000;
  {
    RawServer silent;  // listens, never accepts, never writes
    LineClient client(options);
    client.connect("127.0.0.1", silent.port(), Security::Plain);
    auto start = Clock::now();
    expectError([&] { client.readLine(); }, NetworkError::Kind::Timeout, "time-out while reading");
    // Far above the one-second limit on purpose, so a slow machine does not fail the test while a
    // missing time-out still does.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    start = Clock::now();
    expectError([&] { client.connect("127.0.0.1", silent.port(), Security::ImplicitTls); },
                NetworkError::Kind::Timeout, "negotiating TLS");
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
  }
  {
    // 10 MiB without a line end against the default cap of 64 * 1024 = 65536 bytes. The client has
    // to give up at the cap and close, which then ends the server's sending.
    RawServer flood([](int fd) { sendAll(fd, std::string(10 * 1024 * 1024, 'x')); });
    LineClient client(options);
    client.connect("127.0.0.1", flood.port(), Security::Plain);
    auto start = Clock::now();
    expectError([&] { client.readLine(); }, NetworkError::Kind::TooLong, "longer than 65536 bytes");
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    EXPECT_FALSE(client.connected());
  }
  {
    // A line of exactly the cap passes; a CR LF-less line one byte longer does not.
    options.maxLineLength = 100;
    RawServer edge([](int fd) { sendAll(fd, std::string(100, 'a') + "\r\n" + std::string(101, 'b') + "\r\n"); });
    LineClient client(options);
    client.connect("127.0.0.1", edge.port(), Security::Plain);
    EXPECT_EQ(client.readLine(), std::string(100, 'a'));
    expectError([&] { client.readLine(); }, NetworkError::Kind::TooLong, "longer than 100");
  }
}

TEST_F(LineClientTest, StopCheckEndsAWaitAndClosedPortFailsAtOnce) {
  RawServer silent;
  LineClientOptions options;
  // The default read limit is 60 seconds, so an end within 5 seconds of this moment can only come
  // from the stop check.
  auto stopAt = Clock::now() + std::chrono::milliseconds(300);
  options.stopRequested = [stopAt] { return Clock::now() >= stopAt; };
  LineClient client(options);
  client.connect("127.0.0.1", silent.port(), Security::Plain);
  expectError([&] { client.readLine(); }, NetworkError::Kind::Cancelled, "cancelled");
  EXPECT_LT(Clock::now() - stopAt, std::chrono::seconds(5));

  int port;
  {
    // Borrows a free port and closes its listener at the end of the block, so the connect below
    // meets a port where nothing listens.
    RawServer closed;
    port = closed.port();
  }
  LineClient refused;
  auto start = Clock::now();
  expectError([&] { refused.connect("127.0.0.1", port, Security::Plain); }, NetworkError::Kind::Other,
              "Connection refused");
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
  expectError([&] { refused.readLine(); }, NetworkError::Kind::Other, "not connected");
  // Disconnecting must do no harm on a client that never connected, nor when repeated.
  refused.disconnect();
  refused.disconnect();
}

// --- dot-stuffing ------------------------------------------------------------

TEST_F(LineClientTest, DotStuffingBothWays) {
  struct Case {
    std::string data, sent;
  } cases[] = {
      {".\r\n..\r\n.x\r\nlast", "..\r\n...\r\n..x\r\nlast\r\n.\r\n"},
      {"a\nb\r\n", "a\r\nb\r\n.\r\n"},
      {"", ".\r\n"},
      {"x.\r\n.", "x.\r\n..\r\n.\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(LineClient::dotStuff(c.data), c.sent) << c.data;

  // Written by the server thread and read after the block: the server's destructor joins that
  // thread first, so the two never touch the string at once.
  std::string received;
  {
    RawServer server([&](int fd) {
      sendAll(fd, "..\r\n...\r\n..x\r\nlast\n.\r\n");
      received = receiveUntil(fd, "\r\n.\r\n");
    });
    LineClient client(quick());
    client.connect("127.0.0.1", server.port(), Security::Plain);
    EXPECT_EQ(client.readDotBlock(1000), (std::vector<std::string>{".", "..", ".x", "last"}));
    client.writeDotStuffed(".\r\n..\r\n.x\r\nlast");
  }
  EXPECT_EQ(received, "..\r\n...\r\n..x\r\nlast\r\n.\r\n");

  RawServer big([](int fd) {
    // 1000 lines of 98 + 2 bytes make 100000, twice the cap; 500 of them reach exactly 50000, so
    // the limit is passed well before the closing dot.
    for (int i = 0; i < 1000; ++i) sendAll(fd, std::string(98, 'm') + "\r\n");
    sendAll(fd, ".\r\n");
  });
  LineClient client(quick());
  client.connect("127.0.0.1", big.port(), Security::Plain);
  expectError([&] { client.readDotBlock(50000); }, NetworkError::Kind::TooLong, "larger than 50000 bytes");
}

}  // namespace
}  // namespace zt::net
