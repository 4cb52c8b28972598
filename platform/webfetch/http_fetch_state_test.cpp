// The state rules of a fetch without a network: what each end leaves for
// the owner, the progress cap, redirect targets and the size limit.
#include "platform/webfetch/http_fetch_state.h"

#include <gtest/gtest.h>

namespace {

// One row of the table below. expectedCode is what EndFetch must leave in ResponseCode. keepsBody
// is the expected outcome, not the answer of KeepsBody(status): the 200 row with a failure has it
// false.
struct TEndCase {
    const char* name;
    int status;
    const char* failure;
    int expectedCode;
    bool keepsBody;
};

TEST(HttpFetchStateTest, EachEndLeavesTheCodeAndBodyTheOwnerReads)
{
    const TEndCase cases[] = {
        {"answer 200", 200, "", 200, true},
        {"answer 204", 204, "", 204, true},
        {"redirect 302", 302, "", 302, false},
        {"not found 404", 404, "", 404, false},
        {"server error 500", 500, "", 500, false},
        {"error answer with a reply error", 404, "Not Found", 404, false},
        {"no answer", 0, "Connection refused", -1, false},
        {"2xx cut off", 200, "Remote host closed", -1, false},
    };
    for (const TEndCase& each : cases) {
        THttpFetchState state;
        // A code that no row expects, so it shows both that BeginFetch leaves the old value alone
        // and that EndFetch replaces it.
        state.ResponseCode = 777;
        state.BeginFetch("http://127.0.0.1/x");
        EXPECT_TRUE(state.Busy) << each.name;
        EXPECT_EQ(state.ResponseCode, 777) << each.name << ": the old code stays while a fetch runs";
        // Every row passes the same bytes, so an empty Data means that the rules dropped them, not
        // that none came.
        state.EndFetch(each.status, QString::fromLatin1(each.failure), "body");
        EXPECT_EQ(state.ResponseCode, each.expectedCode) << each.name;
        EXPECT_EQ(state.Data, each.keepsBody ? QByteArray("body") : QByteArray()) << each.name;
        EXPECT_FALSE(state.Busy) << each.name;
        // EndFetch leaves StatusText alone when Failure is empty, so only rows with a failure have
        // a text to compare.
        if (*each.failure) {
            EXPECT_EQ(state.StatusText, QString::fromLatin1(each.failure)) << each.name;
        }
    }
}

TEST(HttpFetchStateTest, ReceivedBytesNeverPassTheAnnouncedSize)
{
    THttpFetchState state;
    state.BeginFetch("http://127.0.0.1/x");
    ASSERT_TRUE(state.AnswerBegins(200, 100, {}, "image/gif", "OK"));
    EXPECT_EQ(state.BytesTotal, 100);
    EXPECT_EQ(state.ContentType, "image/gif");
    state.BodyProgress(40);
    EXPECT_EQ(state.BytesReceived, 40);
    // 140 bytes against an announced 100 are reported as 100, so a progress display stays within
    // its range.
    state.BodyProgress(140);
    EXPECT_EQ(state.BytesReceived, 100);

    // Without an announced size nothing counts as received.
    state.BeginFetch("http://127.0.0.1/y");
    EXPECT_EQ(state.BytesTotal, 0);
    // The -1 is stored as a BytesTotal of 0, and as the count is capped by that total, 500
    // received bytes still show as 0.
    ASSERT_TRUE(state.AnswerBegins(200, -1, {}, {}, "OK"));
    state.BodyProgress(500);
    EXPECT_EQ(state.BytesTotal, 0);
    EXPECT_EQ(state.BytesReceived, 0);
    state.BodyEnded();
    EXPECT_EQ(state.StatusText, "Done");
}

TEST(HttpFetchStateTest, ARedirectKeepsItsTargetAsAnAbsoluteAddress)
{
    THttpFetchState state;
    state.BeginFetch("http://127.0.0.1:81/a/b.gif");
    // A Location that starts with a slash replaces the whole path but keeps the scheme, host and
    // port 81 of URL.
    state.AnswerBegins(302, 0, "/c/d.gif", {}, "Found");
    EXPECT_EQ(state.RedirectURL, "http://127.0.0.1:81/c/d.gif");
    EXPECT_EQ(state.RequestedURL, "http://127.0.0.1:81/a/b.gif");
    state.EndFetch(302, {}, {});
    EXPECT_EQ(state.ResponseCode, 302);
    EXPECT_TRUE(state.Data.isEmpty());
    // The next fetch starts without it; a Location on a 200 is no redirect.
    state.BeginFetch("http://127.0.0.1:81/e");
    EXPECT_TRUE(state.RedirectURL.isEmpty());
    // Only a status from 300 to 399 stores a target, so this Location is dropped.
    state.AnswerBegins(200, 3, "http://elsewhere/", {}, "OK");
    EXPECT_TRUE(state.RedirectURL.isEmpty());
}

TEST(HttpFetchStateTest, TheSizeLimitRefusesOnlyLongerSuccessfulBodies)
{
    THttpFetchState state;
    // The limit itself is still allowed: 10 bytes pass and 11 are refused, for the announced
    // length and for the running count alike.
    state.MaxBodySize = 10;
    state.BeginFetch("http://127.0.0.1/x");
    EXPECT_FALSE(state.AnswerBegins(200, 11, {}, {}, "OK")) << "announced over the limit";
    state.BeginFetch("http://127.0.0.1/x");
    EXPECT_TRUE(state.AnswerBegins(200, 10, {}, {}, "OK"));
    EXPECT_TRUE(state.BodyProgress(10));
    state.BeginFetch("http://127.0.0.1/x");
    // An announced length of -1 can't exceed the limit, so only BodyProgress can refuse this body.
    // It compares the uncapped count, as BytesReceived would stay 0 here.
    EXPECT_TRUE(state.AnswerBegins(200, -1, {}, {}, "OK"));
    EXPECT_FALSE(state.BodyProgress(11)) << "a body without a length that grows over it";
    state.BeginFetch("http://127.0.0.1/x");
    EXPECT_TRUE(state.AnswerBegins(404, 1000, {}, {}, "Not Found")) << "an error body is not kept anyway";
    EXPECT_TRUE(state.BodyProgress(1000));
    state.MaxBodySize = 0;
    state.BeginFetch("http://127.0.0.1/x");
    EXPECT_TRUE(state.AnswerBegins(200, 1 << 30, {}, {}, "OK")) << "no limit by default";
}

TEST(HttpFetchStateTest, AbortOnlyMarksTheFetch)
{
    THttpFetchState state;
    state.ResponseCode = 200;
    // No fetch has begun here, and marking still works: it touches the two flags and leaves the
    // last ResponseCode readable.
    state.MarkAborted();
    EXPECT_TRUE(state.Aborted);
    EXPECT_FALSE(state.Busy);
    EXPECT_EQ(state.ResponseCode, 200);
    state.BeginFetch("http://127.0.0.1/x");
    EXPECT_FALSE(state.Aborted);
}

TEST(HttpFetchStateTest, TheProxyPortIsANumberOrZero)
{
    THttpFetchState state;
    // The spaces around 3128 are trimmed before conversion. "70000" does convert to a number but
    // is over 65535, so it counts as 0 instead of being cut down to 16 bits.
    const std::pair<const char*, int> cases[] = {{"8080", 8080}, {" 3128 ", 3128}, {"", 0}, {"http", 0}, {"70000", 0}};
    for (const auto& [text, port] : cases) {
        state.ProxyPort = QString::fromLatin1(text);
        EXPECT_EQ(state.ProxyPortNumber(), port) << text;
    }
}

} // namespace
