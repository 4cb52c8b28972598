// How an update server's answer is read: only a version line of bounded
// size counts, and only a later version is offered.
#include "app/dialogs/update_check.h"

#include <gtest/gtest.h>

namespace {

// Runs a table of answers against an own version of 3.1. The row with 100 letters x has the right
// form and fits the byte limit, but its 125 characters are too many; the row with 5000 blanks
// would trim to a valid line of 24 characters, so there the byte limit alone refuses it.
TEST(UpdateCheck, OnlyABoundedVersionLineOfALaterVersionIsAnUpdate)
{
    const QString own = QStringLiteral("Zentavo 3.1 (1 February 2008)");
    const struct {
        const char* name;
        int status;
        QByteArray body;
        TUpdateAnswerKind kind;
    } cases[] = {
        {"the same line", 200, "Zentavo 3.1 (1 February 2008)\r\n", TUpdateAnswerKind::Current},
        {"a later minor version", 200, "Zentavo 3.2 (5 May 2009)", TUpdateAnswerKind::Newer},
        {"a later major version", 200, "Zentavo 4.0.1 (5 May 2011)", TUpdateAnswerKind::Newer},
        {"3.10 is after 3.9, not before", 200, "Zentavo 3.10 (5 May 2012)", TUpdateAnswerKind::Newer},
        {"an older version", 200, "Zentavo 3.0 (1 March 2007)", TUpdateAnswerKind::Current},
        {"an older version with a newer date", 200, "Zentavo 2.9 (1 March 2030)", TUpdateAnswerKind::Current},
        {"the same number, another date", 200, "Zentavo 3.1 (2 February 2008)", TUpdateAnswerKind::Current},
        {"an error page", 200, "<html><body>Not found</body></html>", TUpdateAnswerKind::Failed},
        {"another status", 404, "Zentavo 3.2 (5 May 2009)", TUpdateAnswerKind::Failed},
        {"a line over 100 characters", 200, "Zentavo " + QByteArray(100, 'x') + " 3.2 (5 May 2009)",
         TUpdateAnswerKind::Failed},
        {"a version line after 5000 blanks", 200, QByteArray(5000, ' ') + "Zentavo 3.2 (5 May 2009)",
         TUpdateAnswerKind::Failed},
    };
    // The row's name is added to each message, as the loop would otherwise not tell which answer
    // went wrong.
    for (const auto& c : cases) {
        const TUpdateAnswer answer = ReadUpdateAnswer(c.status, c.body, own);
        EXPECT_EQ(int(answer.Kind), int(c.kind)) << c.name;
        // A failed check must also leave no text behind, whatever the server sent.
        if (c.kind == TUpdateAnswerKind::Failed) {
            EXPECT_TRUE(answer.Text.isEmpty()) << c.name;
        }
    }
}

} // namespace
