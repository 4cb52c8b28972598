// Classification of start arguments.
#include "tools/minibar/remote_params.h"

#include <gtest/gtest.h>

namespace {

using K = TRemoteActionKind;

// Each row pairs a whole argument list with the exact actions expected from it, in order. An
// option the classifier does not act on adds nothing and does not hide what follows: "-nosplash"
// before "C:/data/My.ZT3" still gives one OpenDatabase action, and the capital extension counts as
// well.
TEST(ClassifyRemoteParams, RecognisesFilesLinksAndCompose)
{
    struct Case { QStringList args; std::vector<TRemoteAction> actions; };
    // The rows also fix how far an option reaches. "-go" takes one argument, so the "x" after the
    // contact link is dropped, and a bare "-go" gives no action. "-compose" takes all the rest,
    // even a later "-go". Percent codes are decoded, and cc and body are left out of the result.
    const Case cases[] = {
        {{}, {}},
        {{"-nosplash", "C:/data/My.ZT3"}, {{K::OpenDatabase, "C:/data/My.ZT3", {}}}},
        {{"/home/ann/My Documents/office.zt3"}, {{K::OpenDatabase, "/home/ann/My Documents/office.zt3", {}}}},
        {{"old.zt2", "note.ztn"}, {{K::OpenDatabase, "old.zt2", {}}, {K::OpenNote, "note.ztn", {}}}},
        {{"-go", "contact://id.12", "x"}, {{K::OpenLink, "contact://id.12", {}}}},
        {{"-GO", "https://example.org/a"}, {{K::OpenLink, "https://example.org/a", {}}}},
        {{"-go"}, {}},
        {{"-go", "ztsys://BuildFTindex"}, {{K::Refused, "ztsys://BuildFTindex", {}}}},
        {{"-compose", "mailto:ann@example.org?subject=Hello", "there"},
         {{K::Compose, "ann@example.org", "Hello there"}}},
        {{"-compose", "mailto:bo%20b@example.org?cc=c@example.org&subject=Hi%21&body=x"},
         {{K::Compose, "bo b@example.org", "Hi!"}}},
        {{"-compose", "bob@example.org", "-go", "contact://id.1"}, {{K::Compose, "bob@example.org -go contact://id.1", {}}}},
        {{"-mailer", "random"}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyRemoteParams(c.args), c.actions) << c.args.join(' ').toStdString();
}

TEST(CommandLineMayOpenLink, ItemLinksAndWebAddressesOnly)
{
    struct Case { const char* link; bool allowed; };
    const Case cases[] = {
        {"contact://id.7/12", true},       {"task://3/4", true},
        {"calendar://01-02-2026@5^", true}, {"plennick://id.4", true},
        {"section://2", true},             {"https://example.org", true},
        {"http://example.org/x?y", true},  {"www.example.org", true},
        {"mailto:ann@example.org", true},  {"ann@example.org", true},
        {"ztsys://BuildFTindex", false},   {"ztsys://opendb=/tmp/a.zt3", false},
        {"zt://Settings", false},          {"ZTSYS://Settings", false},
        {"  ztsys://Settings", false},     {"ztnote:///tmp/a.ztn", false},
        {"ztnoterecd:///tmp/a.ztn", false}, {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},         {"C:\\Windows\\calc.exe", false},
        {"smb://server/share", false},     {"dialer://123", false},
        {"x-scheme-handler://run", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommandLineMayOpenLink(c.link), c.allowed) << c.link;
}

} // namespace
