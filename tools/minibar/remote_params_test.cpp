// Classification of start arguments.
#include "tools/minibar/remote_params.h"


#include <gtest/gtest.h>

namespace {

using K = TRemoteActionKind;

TEST(ClassifyRemoteParams, RecognisesFilesLinksAndCompose)
{
    struct Case { QStringList args; std::vector<TRemoteAction> actions; };
    const Case cases[] = {
        {{}, {}},
        {{"-nosplash", "C:/data/My.ZT3"}, {{K::OpenDatabase, "C:/data/My.ZT3", {}}}},
        {{"old.zt2", "note.ztn"}, {{K::OpenDatabase, "old.zt2", {}}, {K::OpenNote, "note.ztn", {}}}},
        {{"-go", "contact://id.12", "x"}, {{K::OpenLink, "contact://id.12", {}}}},
        {{"-go"}, {}},
        {{"-compose", "mailto:ann@example.org?subject=Hello", "there"},
         {{K::Compose, "ann@example.org", "Hello there"}}},
        {{"-compose", "bob@example.org"}, {{K::Compose, "bob@example.org", {}}}},
        {{"-mailer", "random"}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyRemoteParams(c.args), c.actions) << c.args.join(' ').toStdString();
}

} // namespace
