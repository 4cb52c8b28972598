// The fetcher against a real web server on 127.0.0.1 (Python's http.server,
// testdata/fetch_test_server.py): answers with and without a length,
// redirects, errors, logins, time-outs, the size limit, proxies, TLS, and
// fetches dropped by Abort or by destroying the fetcher.
#include "platform/webfetch/async_http_fetcher.h"

#include "testing/support/scoped_environment.h"
#include "testing/support/temp_dir.h"
#include "testing/support/test_certificates.h"
#include "platform/webfetch/webfetch_test_support.h"

#include <QElapsedTimer>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Fixture for the tests that talk to the local server. A test gets a cleared environment, a
// temporary folder and a server process of its own, so what one test asks for never shows up in
// the records another one reads.
class AsyncHttpFetcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings of the shell that runs the tests must not leak in: the https test, for one,
        // expects a refusal before it sets SSL_CERT_FILE itself.
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                                 "SSL_CERT_FILE", "SSL_CERT_DIR"})
            environment_.Unset(name);
        server_ = std::make_unique<TFetchTestServer>(FetchTestServerScript(),
                                                     QString::fromStdString(folder_.file("sent")));
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
        // server that did not start.
        ASSERT_TRUE(server_->Running());
    }

    // One fetch of Url to its end; the number of ends reported.
    int fetch(AsyncHttpFetcher& Fetcher, const QString& Url, int Ms = 30000)
    {
        // Stays 0 when Ms runs out first, which is why callers compare the result with 1 before
        // they look at the fields.
        int ends = 0;
        Fetcher.OnDone = [&ends](AsyncHttpFetcher*, const QByteArray&) { ++ends; };
        Fetcher.GetAsync(Url);
        // Holds for a refused address as well, since GetAsync queues that end instead of reporting
        // it at once.
        EXPECT_TRUE(Fetcher.Busy);
        WaitUntil([&] { return ends > 0; }, Ms);
        // The handler refers to the local counter, so it must not outlive this call. It is cleared
        // here, after it has returned, and not from inside itself, where the assignment would
        // destroy the function being run.
        Fetcher.OnDone = nullptr;
        return ends;
    }

    QString stats()
    {
        // A reader of its own leaves the fields of the fetcher under test untouched.
        AsyncHttpFetcher reader;
        fetch(reader, server_->Url("/stats"));
        return QString::fromLatin1(reader.Data);
    }

    // Members are destroyed in reverse order: the server goes before the folder its records lie
    // in, and the environment comes back last. Keep this order when adding members.
    ScopedEnvironment environment_;
    TestTempDir folder_;
    std::unique_ptr<TFetchTestServer> server_;
};

TEST_F(AsyncHttpFetcherTest, ABodyWithItsLengthArrivesWholeAndCountsUpToIt)
{
    AsyncHttpFetcher fetcher;
    qint64 most = 0;
    bool overTotal = false;
    QString lastStatus;
    fetcher.OnStatus = [&](AsyncHttpFetcher* Sender) {
        most = std::max(most, Sender->BytesReceived);
        // Latched with ||, so one bad report is remembered even if later ones are right.
        overTotal = overTotal || Sender->BytesReceived > Sender->BytesTotal;
        lastStatus = Sender->StatusText;
    };
    ASSERT_EQ(fetch(fetcher, server_->Url("/ok/300000/big.bin")), 1);
    EXPECT_EQ(fetcher.ResponseCode, 200);
    EXPECT_EQ(fetcher.Data, server_->Sent("/ok/300000/big.bin"));
    // Rules out that the comparison above passed because both sides were empty.
    EXPECT_EQ(fetcher.Data.size(), 300000);
    EXPECT_EQ(fetcher.BytesTotal, 300000);
    EXPECT_EQ(most, 300000);
    EXPECT_FALSE(overTotal);
    EXPECT_EQ(fetcher.StatusText, "Done");
    // endWith() raises OnDone but not OnStatus, so the last status seen is the one finished()
    // reports after BodyEnded().
    EXPECT_EQ(lastStatus, "Done") << "the end of the body is reported before the end of the fetch";
    EXPECT_EQ(fetcher.ContentType, "application/octet-stream");
    EXPECT_FALSE(fetcher.Busy);
    EXPECT_TRUE(fetcher.RedirectURL.isEmpty());
}

TEST_F(AsyncHttpFetcherTest, ABodyWithoutALengthArrivesWholeWithNothingCounted)
{
    AsyncHttpFetcher fetcher;
    bool overTotal = false;
    fetcher.OnStatus = [&](AsyncHttpFetcher* Sender) {
        overTotal = overTotal || Sender->BytesReceived > Sender->BytesTotal;
    };
    ASSERT_EQ(fetch(fetcher, server_->Url("/nolen/70000/free.bin")), 1);
    EXPECT_EQ(fetcher.ResponseCode, 200);
    EXPECT_EQ(fetcher.Data, server_->Sent("/nolen/70000/free.bin"));
    EXPECT_EQ(fetcher.Data.size(), 70000);
    EXPECT_EQ(fetcher.BytesTotal, 0);
    // Without a Content-Length header answerBegins() passes -1 as the length and the public
    // counters stay at 0, although the fetcher's private count reaches 70000. An owner therefore
    // cannot use BytesReceived to tell whether such a transfer is moving.
    EXPECT_EQ(fetcher.BytesReceived, 0);
    EXPECT_FALSE(overTotal);
}

TEST_F(AsyncHttpFetcherTest, ARedirectIsNotFollowedAndKeepsItsTarget)
{
    AsyncHttpFetcher fetcher;
    ASSERT_EQ(fetch(fetcher, server_->Url("/redirect/logo.gif")), 1);
    EXPECT_EQ(fetcher.ResponseCode, 302);
    EXPECT_EQ(fetcher.RedirectURL, server_->Url("/ok/64/logo.gif"));
    EXPECT_EQ(fetcher.URL, server_->Url("/redirect/logo.gif"));
    EXPECT_EQ(fetcher.RequestedURL, fetcher.URL);
    // The fetcher drops the body of any answer outside 2xx, and a 302 is one.
    EXPECT_TRUE(fetcher.Data.isEmpty());
    EXPECT_TRUE(server_->Sent("/ok/64/logo.gif").isEmpty()) << "the target was never asked for";
}

TEST_F(AsyncHttpFetcherTest, ErrorAnswersGiveTheirCodeAndNoBody)
{
    AsyncHttpFetcher fetcher;
    // Qt reports a 404 as a network error too. In finished() its code is neither 0 nor one whose
    // body is kept, so no failure text is set and the fetch ends with 404 instead of -1. Reusing
    // one fetcher also shows that the second code replaces the first.
    for (const auto& [path, code] : {std::pair{"/missing/a.gif", 404}, std::pair{"/error/b.gif", 500}}) {
        ASSERT_EQ(fetch(fetcher, server_->Url(QString::fromLatin1(path))), 1) << path;
        EXPECT_EQ(fetcher.ResponseCode, code) << path;
        EXPECT_TRUE(fetcher.Data.isEmpty()) << path;
    }
}

TEST_F(AsyncHttpFetcherTest, AServerAskingForALoginGetsAnEmptyOneAndItsLastCode)
{
    AsyncHttpFetcher fetcher;
    ASSERT_EQ(fetch(fetcher, server_->Url("/auth")), 1);
    EXPECT_EQ(fetcher.ResponseCode, 401);
    EXPECT_TRUE(fetcher.Data.isEmpty());
    // No credentials of ours went out.
    const QStringList seen = stats().section(QLatin1Char(' '), 2).split(QLatin1Char(','));
    // The line before drops the first two space-separated fields and splits the rest at commas, so
    // "a b none,none" gives two entries. Splitting an empty string still gives one empty entry, so
    // a failed stats fetch fails here instead of skipping the loop.
    for (const QString& header : seen)
        EXPECT_TRUE(header == "none" || header == "Basic_Og==") << header.toStdString();
}

TEST_F(AsyncHttpFetcherTest, NoAnswerEndsWithMinusOne)
{
    // A port nobody listens on: refused at once.
    QTcpServer probe;
    // Listening without a port number lets the system pick a free one; closing the probe leaves a
    // number with no listener behind it.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closedPort = probe.serverPort();
    probe.close();
    AsyncHttpFetcher fetcher;
    // Preset to a success code, so the -1 below must have been written by this fetch.
    fetcher.ResponseCode = 200;
    ASSERT_EQ(fetch(fetcher, QStringLiteral("http://127.0.0.1:%1/x.gif").arg(closedPort)), 1);
    EXPECT_EQ(fetcher.ResponseCode, -1);
    EXPECT_TRUE(fetcher.Data.isEmpty());
    EXPECT_FALSE(fetcher.StatusText.isEmpty());

    // A server that takes the connection and never answers: the read
    // time-out ends it.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    // GetAsync reads the time-out when it builds the request, so it has to be set before the fetch
    // starts.
    fetcher.ReadTimeoutMs = 400;
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(fetch(fetcher, QStringLiteral("http://127.0.0.1:%1/y.gif").arg(silent.serverPort())), 1);
    EXPECT_EQ(fetcher.ResponseCode, -1);
    // The lower bound leaves 50 ms of slack under the 400 ms time-out for timer inaccuracy. The
    // upper one lies below the 30000 ms that fetch() waits, so the time-out and not the waiting
    // ended it.
    EXPECT_GE(clock.elapsed(), 350);
    EXPECT_LT(clock.elapsed(), 20000);
}

TEST_F(AsyncHttpFetcherTest, ATransferCutOffHalfWayIsNoAnswer)
{
    AsyncHttpFetcher fetcher;
    ASSERT_EQ(fetch(fetcher, server_->Url("/short/4000/cut.gif")), 1);
    // An error during a 2xx transfer counts as a failure in finished(), so a success status that
    // came before the cut does not survive and the partial body is not handed out.
    EXPECT_EQ(fetcher.ResponseCode, -1);
    EXPECT_TRUE(fetcher.Data.isEmpty());
}

TEST_F(AsyncHttpFetcherTest, ABodyOverTheSetMaximumFails)
{
    AsyncHttpFetcher fetcher;
    fetcher.MaxBodySize = 1000;
    // The two paths reach the limit differently: the announced 5000 is refused in answerBegins()
    // before the body is read, while the answer without a length is stopped by progress() once the
    // counted bytes pass 1000.
    for (const char* path : {"/ok/5000/long.gif", "/nolen/5000/open.gif"}) {
        ASSERT_EQ(fetch(fetcher, server_->Url(QString::fromLatin1(path))), 1) << path;
        EXPECT_EQ(fetcher.ResponseCode, -1) << path;
        EXPECT_TRUE(fetcher.Data.isEmpty()) << path;
    }
    // The limit is inclusive: exactly 1000 bytes still pass, on the same fetcher that has just
    // failed twice.
    ASSERT_EQ(fetch(fetcher, server_->Url("/ok/1000/fits.gif")), 1);
    EXPECT_EQ(fetcher.ResponseCode, 200);
    EXPECT_EQ(fetcher.Data, server_->Sent("/ok/1000/fits.gif"));
}

TEST_F(AsyncHttpFetcherTest, AbortDropsTheRunningFetchAndTheNextOneReportsAlone)
{
    AsyncHttpFetcher fetcher;
    fetcher.Slot = 7;
    int ends = 0;
    QStringList endedUrls;
    fetcher.OnDone = [&](AsyncHttpFetcher* Sender, const QByteArray&) {
        ++ends;
        endedUrls << Sender->URL;
    };
    fetcher.GetAsync(server_->Url("/slow/200000/slow.gif"));
    // Waits for body bytes, so Abort hits a transfer under way and not just a connection attempt.
    ASSERT_TRUE(WaitUntil([&] { return fetcher.BytesReceived > 0; }, 20000));
    fetcher.Abort();
    EXPECT_TRUE(fetcher.Aborted);
    EXPECT_FALSE(fetcher.Busy);
    fetcher.GetAsync(server_->Url("/ok/2000/next.gif"));
    EXPECT_FALSE(fetcher.Aborted);
    ASSERT_TRUE(WaitUntil([&] { return ends > 0; }, 20000));
    // Let the slow answer finish on the server; its end must not come here.
    AsyncHttpFetcher releaser;
    fetch(releaser, server_->Url("/release"));
    // The condition is never true, so this runs the event loop for the full 500 ms and gives a
    // stray end time to arrive.
    WaitUntil([] { return false; }, 500);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(endedUrls, QStringList{server_->Url("/ok/2000/next.gif")});
    EXPECT_EQ(fetcher.Data, server_->Sent("/ok/2000/next.gif"));
    // The owner's slot number must survive both Abort and a new GetAsync, because a pool finds its
    // entry by it.
    EXPECT_EQ(fetcher.Slot, 7);

    // Abort on an idle fetcher only marks it.
    fetcher.Abort();
    EXPECT_TRUE(fetcher.Aborted);
    EXPECT_EQ(fetcher.ResponseCode, 200);
}

TEST_F(AsyncHttpFetcherTest, DestroyingAFetcherWhileItFetchesReportsNothing)
{
    // Declared outside the block so that a late handler would still count into a live variable
    // after the fetcher is gone.
    int ends = 0;
    {
        auto fetcher = std::make_unique<AsyncHttpFetcher>();
        fetcher->OnDone = [&ends](AsyncHttpFetcher*, const QByteArray&) { ++ends; };
        fetcher->OnStatus = [](AsyncHttpFetcher* Sender) { (void)Sender->BytesReceived; };
        fetcher->GetAsync(server_->Url("/slow/100000/gone.gif"));
        ASSERT_TRUE(WaitUntil([&] { return fetcher->BytesReceived > 0; }, 20000));
    }
    AsyncHttpFetcher releaser;
    fetch(releaser, server_->Url("/release"));
    WaitUntil([] { return false; }, 500);
    EXPECT_EQ(ends, 0);
}

TEST_F(AsyncHttpFetcherTest, TheCodeOfThePreviousFetchStaysWhileTheNextRuns)
{
    AsyncHttpFetcher fetcher;
    ASSERT_EQ(fetch(fetcher, server_->Url("/missing/first.gif")), 1);
    ASSERT_EQ(fetcher.ResponseCode, 404);
    QList<int> seen;
    fetcher.OnStatus = [&seen](AsyncHttpFetcher* Sender) { seen << Sender->ResponseCode; };
    // The fetch() helper does not fit here: the answer has to be released while the fetch is still
    // running.
    int ends = 0;
    fetcher.OnDone = [&ends](AsyncHttpFetcher*, const QByteArray&) { ++ends; };
    fetcher.GetAsync(server_->Url("/slow/50000/second.gif"));
    ASSERT_TRUE(WaitUntil([&] { return fetcher.BytesReceived > 0; }, 20000));
    AsyncHttpFetcher releaser;
    fetch(releaser, server_->Url("/release"));
    ASSERT_TRUE(WaitUntil([&] { return ends > 0; }, 20000));
    // Without this an empty list would let the loop below pass unchecked. The list includes the
    // report made after the body ended, so the new code appears only with the end of the fetch.
    ASSERT_FALSE(seen.isEmpty());
    for (int code : seen)
        EXPECT_EQ(code, 404);
    EXPECT_EQ(fetcher.ResponseCode, 200);
}

TEST_F(AsyncHttpFetcherTest, TheRequestCarriesTheUserAgentAndGoesThroughTheSetProxy)
{
    AsyncHttpFetcher fetcher;
    ASSERT_EQ(fetch(fetcher, server_->Url("/agent")), 1);
    EXPECT_EQ(fetcher.Data, "Mozilla/4.0 (Zentavo)");

    // The test server also serves as a proxy: a host that does not exist
    // is reached only through it.
    fetcher.ProxyHost = QStringLiteral("127.0.0.1");
    fetcher.ProxyPort = QString::number(server_->Port());
    ASSERT_EQ(fetch(fetcher, QStringLiteral("http://zentavo-test.invalid/ok/16/proxied.gif")), 1);
    EXPECT_EQ(fetcher.ResponseCode, 200);
    EXPECT_EQ(fetcher.Data, server_->Sent("/ok/16/proxied.gif"));

    // Clearing the host is enough: GetAsync ignores the port when ProxyHost is empty, and it drops
    // kept connections, so the earlier one through the proxy is not reused.
    fetcher.ProxyHost.clear();
    ASSERT_EQ(fetch(fetcher, QStringLiteral("http://zentavo-test.invalid/ok/16/direct.gif")), 1);
    EXPECT_EQ(fetcher.ResponseCode, -1);
}

TEST_F(AsyncHttpFetcherTest, AnHttpsPeerMustShowACertificateThatVerifies)
{
    ASSERT_TRUE(MakeTestCertificates(folder_.path()));
    const QString base = QString::fromStdString(folder_.path());
    TFetchTestServer tls(FetchTestServerScript(), base + "/tls-sent",
                         {"--tls", base + "/server.pem", base + "/server.key"});
    ASSERT_TRUE(tls.Running());
    AsyncHttpFetcher fetcher;
    ASSERT_EQ(fetch(fetcher, tls.Url("/ok/500/secure.gif", "https")), 1);
    EXPECT_EQ(fetcher.ResponseCode, -1) << "a certificate of an authority nobody trusts";
    EXPECT_TRUE(fetcher.Data.isEmpty());

    // Takes effect on the same fetcher because GetAsync asks for the TLS configuration anew for
    // every https address and clears the connection cache first.
    environment_.Set("SSL_CERT_FILE", folder_.file("ca.pem"));
    ASSERT_EQ(fetch(fetcher, tls.Url("/ok/500/secure.gif", "https")), 1);
    EXPECT_EQ(fetcher.ResponseCode, 200) << fetcher.StatusText.toStdString();
    EXPECT_EQ(fetcher.Data, tls.Sent("/ok/500/secure.gif"));

    // The certificate names 127.0.0.1; "localhost" is another host.
    ASSERT_EQ(fetch(fetcher, QStringLiteral("https://localhost:%1/ok/500/other.gif").arg(tls.Port())), 1);
    EXPECT_EQ(fetcher.ResponseCode, -1);
}

TEST_F(AsyncHttpFetcherTest, AnAddressThatIsNoWebAddressEndsUnansweredFromTheEventLoop)
{
    AsyncHttpFetcher fetcher;
    int ends = 0;
    fetcher.OnDone = [&ends](AsyncHttpFetcher*, const QByteArray&) { ++ends; };
    fetcher.GetAsync(QStringLiteral("file:///etc/passwd"));
    // Still 0 because the refusal waits in a zero timer; it is delivered once WaitUntil runs the
    // event loop.
    EXPECT_EQ(ends, 0);
    ASSERT_TRUE(WaitUntil([&] { return ends > 0; }, 5000));
    EXPECT_EQ(fetcher.ResponseCode, -1);
    EXPECT_TRUE(fetcher.Data.isEmpty());
    EXPECT_FALSE(fetcher.Busy);
}

TEST(SystemHttpProxyTest, TheProxyOfTheEnvironmentIsTakenForHttp)
{
    ScopedEnvironment environment;
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
        environment.Unset(name);
    // Filled beforehand to show that a direct address empties both values instead of leaving them
    // as they were.
    QString host = "x";
    QString port = "y";
    SystemHttpProxy("http://example.com/a.gif", host, port);
    EXPECT_TRUE(host.isEmpty());
    EXPECT_TRUE(port.isEmpty());
    environment.Set("http_proxy", "http://proxy.example.net:3128");
    SystemHttpProxy("http://example.com/a.gif", host, port);
    EXPECT_EQ(host, "proxy.example.net");
    EXPECT_EQ(port, "3128");
}

} // namespace
