// Web requests against real Python HTTP and HTTPS servers on 127.0.0.1, the
// HTTPS one with a self-signed certificate made by openssl.
#include "foundation/launch/web_request.h"

#include "testing/support/scoped_environment.h"
#include "testing/support/temp_dir.h"
#include "testing/support/outside_reference.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace {

// Serves "/body" (100 KB of a fixed pattern, and the request's User-Agent and
// X-Test headers in response headers), "/small" and a 404 for anything else.
const char* const serverScript = R"PY(
import http.server, ssl, sys
body = bytes((i * 7) % 251 for i in range(100 * 1024))
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if self.path == "/body":
            payload = body
        elif self.path == "/echo":
            payload = (self.headers.get("User-Agent", "") + "|" + self.headers.get("X-Test", "")).encode()
        else:
            self.send_response(404)
            self.send_header("Content-Length", "9")
            self.end_headers()
            self.wfile.write(b"not here\n")
            return
        self.send_response(200)
        self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        self.wfile.write(payload)
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
if len(sys.argv) > 2:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[1], sys.argv[2])
    server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
)PY";

// Runs the script above in a child Python process for as long as the object lives. The script
// binds to port 0, so the system picks a free port, and prints it as its first line. A port still
// 0 after construction means the server did not start, so each test asserts port > 0 before it
// builds a URL.
class PythonServer {
public:
    // Empty for plain HTTP. For HTTPS it holds the certificate file and then the key file: after
    // "-c" they become sys.argv[1] and sys.argv[2], the order load_cert_chain expects.
    explicit PythonServer(const QStringList& certificate = {})
    {
        process.start("python3", QStringList{"-c", serverScript} + certificate);
        // The port is printed, and flushed, only after the socket is listening, so a request may
        // follow at once.
        if (process.waitForReadyRead(120000))
            port = process.readLine().trimmed().toInt();
    }
    ~PythonServer()
    {
        // serve_forever does not return, so the process has to be killed; the wait lets it end
        // before QProcess is destroyed.
        process.kill();
        process.waitForFinished();
    }
    QProcess process;
    int port = 0;
};

QByteArray expectedBody()
{
    QByteArray body(100 * 1024, '\0');
    // Must stay the same formula as body in the script. Byte 36, for example, is 252 % 251 = 1 on
    // both sides.
    for (int i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>((i * 7) % 251);
    return body;
}

class WebRequestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            environment_.Unset(name);
    }
    ScopedEnvironment environment_;
};

TEST_F(WebRequestTest, StatusAndBody)
{
    PythonServer server;
    ASSERT_GT(server.port, 0);
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.port);

    QByteArray whole;
    QBuffer wholeStream(&whole);
    wholeStream.open(QIODevice::WriteOnly);
    EXPECT_EQ(HttpGetToStream(wholeStream, base + "/body", "", false), 200);
    EXPECT_EQ(whole, expectedBody());

    QByteArray first;
    QBuffer firstStream(&first);
    firstStream.open(QIODevice::WriteOnly);
    EXPECT_EQ(HttpGetToStream(firstStream, base + "/body", "", true), 200);
    // How much the first block holds is left open, so only its bounds and its being a prefix of
    // the body are checked.
    EXPECT_GT(first.size(), 0);
    EXPECT_LE(first.size(), 4096);
    EXPECT_EQ(first, expectedBody().left(first.size()));

    QByteArray echo;
    QBuffer echoStream(&echo);
    echoStream.open(QIODevice::WriteOnly);
    // The script answers with User-Agent, a bar and X-Test, so one comparison covers both headers,
    // and shows that the line break does not become part of the value.
    EXPECT_EQ(HttpGetToStream(echoStream, base + "/echo", "X-Test: one two\r\n", false), 200);
    EXPECT_EQ(QString::fromUtf8(echo), HttpUserAgent() + "|one two");

    QByteArray missing;
    QBuffer missingStream(&missing);
    missingStream.open(QIODevice::WriteOnly);
    // The 404 reply does carry a body of 9 bytes, so an empty buffer shows that it was held back.
    EXPECT_EQ(HttpGetToStream(missingStream, base + "/nothing", "", false), 404);
    EXPECT_TRUE(missing.isEmpty());
}

TEST_F(WebRequestTest, NoConnectionGivesZero)
{
    // Listening and closing again yields a port number on which nothing answers.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    QByteArray bytes;
    QBuffer stream(&bytes);
    stream.open(QIODevice::WriteOnly);
    EXPECT_EQ(HttpGetToStream(stream, QStringLiteral("http://127.0.0.1:%1/body").arg(port), "", false), 0);
    EXPECT_EQ(HttpGetToStream(stream, "not a url", "", false), 0);
    EXPECT_TRUE(bytes.isEmpty());
}

TEST_F(WebRequestTest, SelfSignedCertificateGivesZero)
{
    if (QStandardPaths::findExecutable("openssl").isEmpty())
        return MissingReference("openssl is not installed");
    TestTempDir dir;
    const QString key = QString::fromStdString(dir.file("key.pem"));
    const QString certificate = QString::fromStdString(dir.file("cert.pem"));
    QProcess openssl;
    // The subjectAltName matches the address in the URL, so the host name is no ground for
    // refusal; what remains is that no known authority signed the certificate.
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", certificate,
                              "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    ASSERT_TRUE(openssl.waitForFinished(30000));
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
    PythonServer server({certificate, key});
    ASSERT_GT(server.port, 0);
    QByteArray bytes;
    QBuffer stream(&bytes);
    stream.open(QIODevice::WriteOnly);
    // The same path gives 200 over plain HTTP in StatusAndBody, so the 0 here comes from the TLS
    // check.
    EXPECT_EQ(HttpGetToStream(stream, QStringLiteral("https://127.0.0.1:%1/body").arg(server.port), "", false), 0);
    EXPECT_TRUE(bytes.isEmpty());
}

TEST(InternetConnected, AnswersWithoutFailing)
{
    // The answer depends on the machine; it must come and be stable.
    EXPECT_EQ(InternetConnected(), InternetConnected());
}

} // namespace
