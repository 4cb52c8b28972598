// The modal answer of window tests: it answers a dialog that a command opens
// only after letting events through, waits past a dialog open before it, and
// ends a test that would hang (a window in the way, an answer that leaves
// its window open) with a failure naming the window.
#include "testing/support/modal_answer.h"

#include <gtest/gtest-spi.h>

#include <QElapsedTimer>

namespace {

class WantedDialog : public QDialog {};
class OtherDialog : public QDialog {};

// A command that lets events through for a while (as a load with a progress
// window does) before it runs Dialog modally.
int runAfterEvents(QDialog& Dialog)
{
    QElapsedTimer busy;
    busy.start();
    while (busy.elapsed() < 50)
        QApplication::processEvents();
    return Dialog.exec();
}

TEST(ModalAnswer, AnswersADialogThatOpensOnlyAfterTheCommandLetEventsThrough)
{
    WantedDialog dialog;
    // What an answer for the first turn of the event loop would have met.
    bool firstTurnFoundADialog = true;
    QTimer::singleShot(0, [&] { firstTurnFoundADialog = QApplication::activeModalWidget() != nullptr; });
    const ModalAnswer answer = AnswerModal<WantedDialog>([&](WantedDialog* Shown) {
        EXPECT_EQ(Shown, &dialog);
        EXPECT_TRUE(Shown->isVisible());
        Shown->accept();
    });
    EXPECT_FALSE(answer.Answered());
    EXPECT_EQ(runAfterEvents(dialog), QDialog::Accepted);
    EXPECT_TRUE(answer.Answered());
    EXPECT_FALSE(firstTurnFoundADialog);
}

TEST(ModalAnswer, AnAnswerGivenInsideADialogWaitsForTheNextOneOfItsKind)
{
    WantedDialog outer, inner;
    bool innerAnswered = false;
    const ModalAnswer first = AnswerModal<WantedDialog>([&](WantedDialog* Shown) {
        ASSERT_EQ(Shown, &outer);
        const ModalAnswer second = AnswerModal<WantedDialog>([&](WantedDialog* Next) {
            innerAnswered = Next == &inner;
            Next->accept();
        });
        EXPECT_EQ(runAfterEvents(inner), QDialog::Accepted);
        EXPECT_TRUE(second.Answered());
        Shown->reject();
    });
    EXPECT_EQ(outer.exec(), QDialog::Rejected);
    EXPECT_TRUE(first.Answered());
    EXPECT_TRUE(innerAnswered);
}

TEST(ModalAnswer, WithoutADialogNothingIsAnsweredAndNothingFails)
{
    const ModalAnswer answer = AnswerModal<WantedDialog>([](WantedDialog*) { ADD_FAILURE() << "no dialog opened"; });
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < 50)
        QApplication::processEvents();
    EXPECT_FALSE(answer.Answered());
}

// What would hang the test ends it within the limit, failing with a message
// that names the window, which is closed so that exec() returns.
TEST(ModalAnswer, AWindowThatWouldHangTheTestFailsItAndIsClosed)
{
    constexpr std::chrono::milliseconds kShortLimit{200};
    struct Case {
        const char* name;
        bool otherInTheWay;  // else: the wanted dialog, left open by its answer
        const char* message;
    };
    for (const Case& c :
         {Case{"another dialog in the way", true,
               "awaiting a (anonymous namespace)::WantedDialog as the modal window, but (anonymous "
               "namespace)::OtherDialog \"Unexpected\" stood in its way for 200 ms; closed it"},
          Case{"an answer that leaves the dialog open", false,
               "(anonymous namespace)::WantedDialog \"Wanted\" stayed open 200 ms after its answer; closed it"}}) {
        SCOPED_TRACE(c.name);
        OtherDialog other;
        other.setWindowTitle(QStringLiteral("Unexpected"));
        WantedDialog wanted;
        wanted.setWindowTitle(QStringLiteral("Wanted"));
        bool answered = false;
        int result = -1;
        QElapsedTimer took;
        const auto run = [&] {
            const ModalAnswer answer = AnswerModal<WantedDialog>([&](WantedDialog*) { answered = true; }, kShortLimit);
            took.start();
            result = c.otherInTheWay ? runAfterEvents(other) : runAfterEvents(wanted);
        };
        EXPECT_NONFATAL_FAILURE(run(), c.message);
        EXPECT_EQ(result, QDialog::Rejected);
        EXPECT_EQ(answered, !c.otherInTheWay);
        EXPECT_GE(took.elapsed(), kShortLimit.count());
        EXPECT_FALSE(other.isVisible());
        EXPECT_FALSE(wanted.isVisible());
    }
}

}  // namespace
