// The sending of a support message against the stand-in service on
// 127.0.0.1: what the check and the post carry (decoded by Python's
// urllib.parse.parse_qs), the answers and their messages, time-outs, refused
// addresses and certificates, and the reply files.
#include "supportsender/vlm_sender.h"

#include "testing/support/python_reference.h"
#include "testing/support/scoped_environment.h"
#include "supportsender/vlm_test_support.h"
#include "testing/support/outside_reference.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace {

using vlm_test::ReadBytes;
using vlm_test::Request;
using vlm_test::ServiceServer;

// Runs TVlmSender and the field and address functions it relies on against a local recording
// server. A typical test configures the server's answers, sends message() through a sender() with
// short time-outs, and then compares the result, the recorded requests and the reply files. The
// number of recorded requests shows how far Send came: none when it stopped before the check, one
// after a refused credential, two once the message was posted. The configured check_body has to
// equal this code, blanks aside, for a post to follow.
constexpr const char* code = "40712";

// Every test starts without proxy settings of the environment.
class VlmSenderTest : public ::testing::Test {
protected:
    // The requests follow the system's proxy settings, so a proxy variable of the machine running
    // the tests could send them somewhere other than the local server. Tests that need a proxy set
    // the variable themselves.
    void SetUp() override
    {
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                                 "no_proxy", "NO_PROXY"})
            environment_.Unset(name);
        folder_ = QString::fromStdString(dir_.path());
    }

    // Both read time-outs drop to 700 ms so that the cases with a silent server end quickly; the
    // connect time-out keeps its default. The senders of one test share a folder, so a later Send
    // replaces the reply files of an earlier one.
    TVlmSender sender(const QString& address, const QString& acceptance = QString::fromLatin1(code))
    {
        TVlmSender made({address, acceptance}, folder_);
        made.ReadTimeoutMs = 700;
        made.CheckReadTimeoutMs = 700;
        return made;
    }

    // The values are chosen for their edge cases: blanks around them must go, the blank inside the
    // number makes its plain and encoded forms differ, the "&" would split the form if sent as it
    // is, and the lone LF must arrive as CR LF.
    static TVlmMessage message()
    {
        return {"  user@example.org ", " AB-1234 5 ", " Help & more = less ", "Line one\nLine two"};
    }

    QString replyFile(const char* name) const { return folder_ + "/" + name; }

    ScopedEnvironment environment_;
    TestTempDir dir_;
    QString folder_;
};

// The table fixes which bytes stay as they are: "=" and "@" do, "~" does not. The zero byte case
// gives its length explicitly, since it would otherwise end the string at once.
TEST(UrlEncodeForm, EveryByteDecodesBackWithPython)
{
    const struct {
        QByteArray in;
        QByteArray out;
    } cases[] = {
        {"a b", "a+b"},
        {"x&y=z", "x%26y=z"},
        {"AZaz09*-.=@_", "AZaz09*-.=@_"},
        {"~!#$%+/:;?", "%7E%21%23%24%25%2B%2F%3A%3B%3F"},
        {QByteArray("\x00\x0d\x0a\x80\xff", 5), "%00%0D%0A%80%FF"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UrlEncodeForm(c.in), c.out) << c.in.toHex().constData();

    // The encoded form holds no zero byte, as that becomes %00, so all 256 values fit into one
    // program argument. Python turns "+" into a blank before decoding; a real plus sign is
    // unharmed because it travels as %2B. The result comes back as hex, since the bytes are not
    // valid text.
    QByteArray all;
    for (int byte = 0; byte < 256; ++byte)
        all += static_cast<char>(byte);
    const ProgramResult python = RunProgram(
        {"/usr/bin/python3", "-c",
         "import sys, urllib.parse; sys.stdout.write(urllib.parse.unquote_to_bytes(sys.argv[1].replace('+', ' ')).hex())",
         UrlEncodeForm(all).toStdString()});
    ASSERT_EQ(python.exitCode, 0);
    EXPECT_EQ(python.output, all.toHex().toStdString());
}

TEST(VlmFieldBytes, TrimmedWindows1252WithCrLfLines)
{
    // In Windows-1252 the e with acute accent is the byte E9 and the euro sign 80; the blanks, the
    // tab and the line end around the text are trimmed.
    EXPECT_EQ(VlmFieldBytes(QStringLiteral(" \t caf\u00e9 \u20ac \r\n")), QByteArray("caf\xe9 \x80"));
    // A lone LF gains a CR, while an existing CR LF is not doubled.
    EXPECT_EQ(VlmFieldBytes(QStringLiteral("a\nb\r\nc")), QByteArray("a\r\nb\r\nc"));
    // Characters outside Windows-1252 become one "?" apiece. The emoji takes two UTF-16 units but
    // still gives a single one.
    EXPECT_EQ(VlmFieldBytes(QStringLiteral("\u65e5\u672c x \U0001F600")), QByteArray("?? x ?"));
    EXPECT_EQ(VlmFieldBytes(QStringLiteral("   ")), QByteArray());
}

TEST(UsableServiceAddress, HttpsEverywhereHttpOnlyOnThisComputer)
{
    const struct {
        const char* address;
        const char* usable;
        bool refused;
    } cases[] = {
        {"https://support.example.com", "https://support.example.com", false},
        {"https://support.example.com/", "https://support.example.com", false},
        {"HTTPS://support.example.com:8443", "HTTPS://support.example.com:8443", false},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080", false},
        {"http://127.1.2.3", "http://127.1.2.3", false},
        {"http://localhost/", "http://localhost", false},
        {"http://[::1]:81", "http://[::1]:81", false},
        {"http://support.example.com", "", true},
        {"http://10.0.0.1", "", true},
        {"http://127.0.0.1.example.com", "", true},
        {"ftp://127.0.0.1", "", true},
        {"support.example.com", "", true},
        {"", "", false},
        {"   ", "", false},
    };
    for (const auto& c : cases) {
        // Starts as true so that a call that leaves it untouched fails in the cases that expect
        // false.
        bool refused = true;
        EXPECT_EQ(UsableServiceAddress(QString::fromLatin1(c.address), refused), QString::fromLatin1(c.usable))
            << c.address;
        EXPECT_EQ(refused, c.refused) << c.address;
    }
}

TEST_F(VlmSenderTest, CheckThenPostCarryTheFieldsAsTheServiceExpects)
{
    ServiceServer server;
    ASSERT_GT(server.port, 0);
    // The CR LF after the code is not part of the acceptance code; the check trims it.
    server.Configure({{"check_body", QString::fromLatin1(code) + "\r\n"}, {"post_body", "thanks"}});
    const TVlmSendResult result = sender(server.Address()).Send(message());
    EXPECT_EQ(result.Outcome, TVlmOutcome::Sent);
    EXPECT_EQ(result.Message, "Message Was Sent.");
    EXPECT_TRUE(result.ClearMessage);

    const QList<Request> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2);
    const Request& check = requests[0];
    EXPECT_EQ(check.Method, "GET");
    EXPECT_EQ(check.Path, "/vlm/recv_appmsg.php");
    EXPECT_EQ(check.Query.keys(), (QStringList{"currentiuacode3", "currentiupword3"}));
    EXPECT_EQ(Request::Values(check.Query, "currentiuacode3"), QStringList{"user@example.org"});
    EXPECT_EQ(Request::Values(check.Query, "currentiupword3"), QStringList{"AB-1234 5"});
    // The raw query shows what decoding hides: the blank inside the number travels as "+", and "@"
    // stays unencoded.
    EXPECT_EQ(check.QueryRaw, "currentiuacode3=user@example.org&currentiupword3=AB-1234+5");
    EXPECT_EQ(check.Headers["user-agent"].toString(), "Velm - VLM");
    EXPECT_EQ(check.Headers["cache-control"].toString(), "no-cache");

    const Request& post = requests[1];
    EXPECT_EQ(post.Method, "POST");
    EXPECT_EQ(post.Path, "/vlm/recv_appmsg.php");
    // In the post the credential travels in the body, not in the address.
    EXPECT_EQ(post.QueryRaw, "");
    EXPECT_EQ(post.Headers["content-type"].toString(), "application/x-www-form-urlencoded");
    EXPECT_EQ(post.Headers["user-agent"].toString(), "Mozilla/4.0 (compatible; Velm VLM)");
    // The keys are listed in alphabetical order, so vlmessage comes before vlsubject here although
    // the body below has the subject first.
    EXPECT_EQ(post.Form.keys(), (QStringList{"currentiuacode3", "currentiupword3", "vlmessage", "vlsubject"}));
    EXPECT_EQ(Request::Values(post.Form, "currentiuacode3"), QStringList{"user@example.org"});
    EXPECT_EQ(Request::Values(post.Form, "currentiupword3"), QStringList{"AB-1234 5"});
    EXPECT_EQ(Request::Values(post.Form, "vlsubject"), QStringList{"Help & more = less"});
    EXPECT_EQ(Request::Values(post.Form, "vlmessage"), QStringList{"Line one\r\nLine two"});
    EXPECT_EQ(post.BodyRaw,
              "currentiuacode3=user@example.org&currentiupword3=AB-1234+5&vlsubject=Help+%26+more+=+less&"
              "vlmessage=Line+one%0D%0ALine+two");

    // Both replies stay in their files, readable by this user only.
    EXPECT_EQ(ReadBytes(replyFile("tmp.$$$")), QByteArray(code) + "\r\n");
    EXPECT_EQ(ReadBytes(replyFile("tmp.$$2")), "thanks");
    // The reply files are limited to their owner, so neither the group nor others may have the
    // read bit.
    EXPECT_EQ(QFileInfo(replyFile("tmp.$$$")).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
}

// Blanks and line ends around the code are ignored, but anything else next to it counts, even the
// same code on a second line. An empty reply with status 200 is a refused credential, not a failed
// connection.
TEST_F(VlmSenderTest, OnlyTheAcceptanceCodeWithBlanksAroundItIsAccepted)
{
    ServiceServer server;
    ASSERT_GT(server.port, 0);
    const struct {
        const char* body;
        bool accepted;
    } cases[] = {
        {"40712", true},          {"40712\r\n", true},   {"40712\n\n", true}, {"  40712 \t ", true},
        {"\r\n40712\r\n", true},  {"40712 ok", false},   {"x40712", false},   {"407123", false},
        {"40712\r\n40712", false}, {"", false},           {"4071", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        server.Configure({{"check_body", c.body}});
        const TVlmSendResult result = sender(server.Address()).Send(message());
        const QList<Request> requests = server.Requests();
        if (c.accepted) {
            EXPECT_EQ(result.Outcome, TVlmOutcome::Sent);
            // Check and post. The count is per case, so it relies on the server's record starting
            // afresh for each one.
            EXPECT_EQ(requests.size(), 2);
        } else {
            EXPECT_EQ(result.Outcome, TVlmOutcome::CredentialRefused);
            EXPECT_EQ(result.Message, "Unable to send this message because the e-mail or the registration number you "
                                      "entered is incorrect.");
            EXPECT_FALSE(result.ClearMessage);
            // The check alone: a refused credential must not lead to a post.
            EXPECT_EQ(requests.size(), 1);
        }
    }
}

TEST_F(VlmSenderTest, AFailedCheckGivesTheConnectionMessageAndNoPost)
{
    ServiceServer server;
    ASSERT_GT(server.port, 0);
    // Listening and closing again yields a port number on which nothing answers, for the closed
    // port case.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString closedAddress = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();

    // The two error statuses carry the right code in their body, so it is the status alone that
    // must stop the sending. The silent case ends through the check's read time-out of 700 ms.
    const struct {
        const char* name;
        QJsonObject config;
        QString address;
    } cases[] = {
        {"status 500", {{"check_status", 500}, {"check_body", code}}, server.Address()},
        {"status 404", {{"check_status", 404}, {"check_body", code}}, server.Address()},
        {"closed port", {}, closedAddress},
        {"silence", {{"check_hang", true}}, server.Address()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.Configure(c.config);
        const TVlmSendResult result = sender(c.address).Send(message());
        EXPECT_EQ(result.Outcome, TVlmOutcome::NoConnection);
        EXPECT_EQ(result.Message, "A connection cannot be established with the Velm server. Please check your "
                                  "internet settings in the Windows Control Panel.");
        // The closed port case records no request at all, so the loop forbids a post instead of
        // expecting a count.
        for (const Request& request : server.Requests())
            EXPECT_EQ(request.Method, "GET");
    }
}

TEST_F(VlmSenderTest, AFailedPostSaysSoAndKeepsTheText)
{
    ServiceServer server;
    ASSERT_GT(server.port, 0);
    // A 403 is ContentAccessDenied in Qt, the lowest error answeredStatus still treats as an
    // answer. It gives status 403 and the hanging post gives 0, but both end as NotSent, since
    // anything other than 200 does.
    const struct {
        const char* name;
        QJsonObject config;
    } cases[] = {
        {"status 500", {{"check_body", code}, {"post_status", 500}}},
        {"status 403", {{"check_body", code}, {"post_status", 403}}},
        {"no answer", {{"check_body", code}, {"post_hang", true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.Configure(c.config);
        QElapsedTimer timer;
        timer.start();
        const TVlmSendResult result = sender(server.Address()).Send(message());
        // The hanging post should end after about 700 ms; the wide limit leaves room for a slow
        // machine and still catches a wait without end.
        EXPECT_LT(timer.elapsed(), 10000);
        EXPECT_EQ(result.Outcome, TVlmOutcome::NotSent);
        EXPECT_EQ(result.Message, "The message could not be sent. Please try again later.");
        // The user's text must stay in the window after a failure, so that it can be sent again.
        EXPECT_FALSE(result.ClearMessage);
        // The hanging post counts as well, because the server has recorded it even though it never
        // answers.
        EXPECT_EQ(server.Requests().size(), 2);
    }
}

TEST_F(VlmSenderTest, EmptyFieldsAreNamedInOrderAndNothingIsSent)
{
    ServiceServer server;
    ASSERT_GT(server.port, 0);
    server.Configure({{"check_body", code}});
    // In the second case everything is blank, and the e-mail address is named because it is tested
    // first. The last case shows that line breaks count as blanks too.
    const struct {
        TVlmMessage message;
        const char* text;
        TVlmField focus;
    } cases[] = {
        {{"", "1", "s", "m"}, "Please enter your registered e-mail address.", TVlmField::Email},
        {{"  \t", "", "", ""}, "Please enter your registered e-mail address.", TVlmField::Email},
        {{"a@b", " ", "s", "m"}, "Please enter your Software Registration Number.", TVlmField::RegNum},
        {{"a@b", "1", "\r\n ", "m"}, "Please enter a Subject.", TVlmField::Subject},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const TVlmSendResult result = sender(server.Address()).Send(c.message);
        EXPECT_EQ(result.Outcome, TVlmOutcome::MissingField);
        EXPECT_EQ(result.Message, c.text);
        EXPECT_EQ(result.Focus, c.focus);
    }
    EXPECT_TRUE(server.Requests().isEmpty());
    // Send returns before it makes the check's reply file, so the folder holds no trace of these
    // attempts.
    EXPECT_FALSE(QFileInfo::exists(replyFile("tmp.$$$")));
}

TEST_F(VlmSenderTest, BlankMessagesAndForeignCharacters)
{
    ServiceServer server;
    ASSERT_GT(server.port, 0);
    server.Configure({{"check_body", code}});
    // The accented letter and the euro sign exist in Windows-1252 and survive; the Chinese and the
    // Cyrillic character become "?". The message of blanks and a line end is trimmed to nothing.
    const TVlmSendResult result =
        sender(server.Address()).Send({"\u00e9ve@example.org", "\u65e5-1", "\u20ac \u0416", "   \n  "});
    EXPECT_EQ(result.Outcome, TVlmOutcome::Sent);
    const QList<Request> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(Request::Values(requests[0].Query, "currentiuacode3"), QStringList{"\u00e9ve@example.org"});
    EXPECT_EQ(Request::Values(requests[0].Query, "currentiupword3"), QStringList{"?-1"});
    EXPECT_EQ(Request::Values(requests[1].Form, "vlsubject"), QStringList{"\u20ac ?"});
    EXPECT_EQ(Request::Values(requests[1].Form, "vlmessage"), QStringList{""});
    // A blank message is no error, unlike a blank subject: the field is sent with an empty value.
    EXPECT_TRUE(requests[1].BodyRaw.endsWith("&vlmessage="));
}

TEST_F(VlmSenderTest, UnusableAddressesAndSettingsSendNothing)
{
    ServiceServer server;
    ASSERT_GT(server.port, 0);
    server.Configure({{"check_body", code}});
    // Were any connection made, it would go through the recording server.
    environment_.Set("http_proxy", server.Address().toStdString());
    // With both variables pointing at the recording server, even a request to support.example.com
    // would show up in its record, so the empty record below proves that none was made.
    environment_.Set("https_proxy", server.Address().toStdString());
    // In the last case the address is usable, so it is the missing code that stops Send before it
    // contacts the service.
    const struct {
        const char* address;
        const char* acceptance;
        TVlmOutcome outcome;
        const char* text;
    } cases[] = {
        {"", code, TVlmOutcome::NoServiceAddress, "No support service address is set."},
        {"http://support.example.com", code, TVlmOutcome::AddressRefused, vlm_text::kAddressRefused},
        {"ftp://127.0.0.1", code, TVlmOutcome::AddressRefused, vlm_text::kAddressRefused},
        {"https://support.example.com", "", TVlmOutcome::NoAcceptanceCode, vlm_text::kNoAcceptanceCode},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const TVlmSendResult result =
            sender(QString::fromLatin1(c.address), QString::fromLatin1(c.acceptance)).Send(message());
        EXPECT_EQ(result.Outcome, c.outcome);
        EXPECT_EQ(result.Message, QString::fromLatin1(c.text));
    }
    EXPECT_TRUE(server.Requests().isEmpty());
    QByteArray sink;
    QBuffer stream(&sink);
    stream.open(QIODevice::WriteOnly);
    // The methods are called directly to show that they apply the address rule themselves. The
    // sender's own address can stay empty because the URL is passed in.
    EXPECT_EQ(sender("").HttpGet(stream, "http://support.example.com/vlm/recv_appmsg.php", "", false, 0), 0);
    EXPECT_EQ(sender("").HttpPost(&stream, "http://support.example.com/vlm/recv_appmsg.php", "x=1"), 0);
    EXPECT_TRUE(server.Requests().isEmpty());
}

TEST_F(VlmSenderTest, TheSystemProxyIsUsedAndAnUnusableOneGivesTheConnectionMessage)
{
    ServiceServer proxy;
    ASSERT_GT(proxy.port, 0);
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString closedAddress = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    // The first proxy answers but does not open the tunnel, the second cannot be reached; both
    // must look like a missing connection to the user.
    for (const QString& proxyAddress : {proxy.Address(), closedAddress}) {
        SCOPED_TRACE(proxyAddress.toStdString());
        environment_.Set("https_proxy", proxyAddress.toStdString());
        const TVlmSendResult result = sender("https://support.example.com").Send(message());
        EXPECT_EQ(result.Outcome, TVlmOutcome::NoConnection);
    }
    // The proxy that answered was asked for the service and refused it.
    const QList<Request> requests = proxy.Requests();
    // One request in total: the unreachable proxy records nothing, and after the refused tunnel
    // Send does not go on to the post.
    ASSERT_EQ(requests.size(), 1);
    // For an https address the proxy is asked for a tunnel by host and port. The query with the
    // e-mail address and the registration number would follow inside TLS, so the proxy does not
    // see it.
    EXPECT_EQ(requests[0].Method, "CONNECT");
    EXPECT_EQ(requests[0].Target, "support.example.com:443");
}

TEST_F(VlmSenderTest, ASelfSignedCertificateIsRefused)
{
    // The certificate is made with openssl, so without that program the test cannot run and
    // reports the missing tool instead.
    if (QStandardPaths::findExecutable("openssl").isEmpty())
        return MissingReference("openssl is not installed");
    TestTempDir certificates;
    QString certificate, key;
    ASSERT_TRUE(vlm_test::MakeSelfSignedCertificate(certificates, certificate, key));
    ServiceServer server(certificate, key);
    ASSERT_GT(server.port, 0);
    server.Configure({{"check_body", code}});
    const TVlmSendResult result = sender(server.Address("https")).Send(message());
    EXPECT_EQ(result.Outcome, TVlmOutcome::NoConnection);
    // The certificate is rejected during the TLS handshake, before the request with the
    // registration number goes out, so the server records nothing.
    EXPECT_TRUE(server.Requests().isEmpty());
    QByteArray sink;
    QBuffer stream(&sink);
    stream.open(QIODevice::WriteOnly);
    // The post is tried directly, since Send would have stopped after the failed check and never
    // reached it.
    EXPECT_EQ(sender("").HttpPost(&stream, server.Address("https") + "/vlm/recv_appmsg.php", "x=1"), 0);
    EXPECT_TRUE(server.Requests().isEmpty());
}

TEST_F(VlmSenderTest, ReplyFilesNeverHoldTheRegistrationNumber)
{
    ServiceServer server;
    ASSERT_GT(server.port, 0);
    // A reply that echoes the number, plain and encoded.
    server.Configure({{"check_body", "bad AB-1234 5 / AB-1234+5"}});
    EXPECT_EQ(sender(server.Address()).Send(message()).Outcome, TVlmOutcome::CredentialRefused);
    const QByteArray kept = ReadBytes(replyFile("tmp.$$$"));
    // Both forms are nine bytes long, so each echo becomes nine stars and the text around them is
    // unchanged.
    EXPECT_EQ(kept, "bad ********* / *********");

    // The check must succeed this time, otherwise there would be no post whose reply could echo
    // the number.
    server.Configure({{"check_body", code}, {"post_body", "got AB-1234 5"}});
    EXPECT_EQ(sender(server.Address()).Send(message()).Outcome, TVlmOutcome::Sent);
    EXPECT_EQ(ReadBytes(replyFile("tmp.$$2")), "got *********");
}

TEST_F(VlmSenderTest, AReplyFileThatCannotBeMadeStopsBeforeTheCheck)
{
    ServiceServer server;
    ASSERT_GT(server.port, 0);
    server.Configure({{"check_body", code}});
    // A folder with something in it takes the place of the reply file. It cannot be removed as a
    // file, so openReplyFile fails and Send stops before the first request.
    ASSERT_TRUE(QDir().mkpath(replyFile("tmp.$$$") + "/inside"));
    const TVlmSendResult result = sender(server.Address()).Send(message());
    EXPECT_EQ(result.Outcome, TVlmOutcome::ReplyFileMissing);
    EXPECT_EQ(result.Message, "Unable to send this message, please try again later.");
    EXPECT_TRUE(server.Requests().isEmpty());
}

TEST_F(VlmSenderTest, HttpGetReadsOnceOrWhole)
{
    ServiceServer server;
    ASSERT_GT(server.port, 0);
    const QString body(5000, u'x');
    server.Configure({{"check_body", body}});
    const QString url = server.Address() + "/vlm/recv_appmsg.php";
    // Each entry gives ReadOnce, MaxBytes and the expected size for a body of 5000 bytes. Without
    // ReadOnce the limit of 2048 is ignored; with it 100 is kept, and 9999 is cut to the buffer
    // size of 2049.
    for (const auto& [readOnce, maxBytes, expected] : {std::tuple{false, 2048, 5000}, std::tuple{true, 100, 100},
                                                       std::tuple{true, 9999, 2049}}) {
        QByteArray sink;
        QBuffer stream(&sink);
        stream.open(QIODevice::WriteOnly);
        EXPECT_EQ(sender("").HttpGet(stream, url, "X-Extra: 1", readOnce, maxBytes), 200);
        EXPECT_EQ(sink.size(), expected);
    }
    // The extra header line reached the server, which records header names in lower case.
    EXPECT_EQ(server.Requests().last().Headers["x-extra"].toString(), "1");
}

}  // namespace
