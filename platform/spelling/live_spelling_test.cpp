// Live spelling: the marks the view draws, that they never reach the document,
// and that the checking runs in the worker thread.
#include "platform/spelling/live_spelling.h"

#include "platform/richtext/document/document_text.h"
#include "platform/spelling/auto_correct.h"
#include "platform/spelling/spell_checker.h"

#include "platform/richtext/document/document_dump.h"
#include "platform/richtext/edit/rich_edit.h"

#include <QImage>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>

#include <gtest/gtest.h>

#include "foundation/testsupport/scoped_environment.h"

namespace {

class LiveSpellingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        environment_.Set("ZENTAVO_HOME", home_.path().toStdString());
        edit_.resize(400, 200);
        edit_.document().items.addParagraph(QStringLiteral("zzqxwv"), 0, 0);
        edit_.document().items.addParagraph(QStringLiteral("house"), 0, 0);
        edit_.documentLoaded();
    }

    // Red pixels of the client area above (upper) or from (lower) the second paragraph.
    std::pair<int, int> redPixels()
    {
        const QImage image = edit_.viewport()->grab().toImage();
        const int split = edit_.itemY(edit_.document().items, 1).value_or(0) - edit_.scrollY();
        int upper = 0, lower = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() >= 200 && c.green() <= 80 && c.blue() <= 80)
                    ++(y < split ? upper : lower);
            }
        return {upper, lower};
    }

    QTemporaryDir home_;
    ScopedEnvironment environment_;
    RichEdit edit_;
};

TEST_F(LiveSpellingTest, MarksAMisspelledWordAndNotACorrectOneAndGoWhenSwitchedOff)
{
    EXPECT_EQ(redPixels(), std::make_pair(0, 0));
    LiveSpelling live(&edit_);
    ASSERT_TRUE(QTest::qWaitFor([&] { return live.isCurrent() && live.isMarked(QStringLiteral("zzqxwv")); }));
    EXPECT_FALSE(live.isMarked(QStringLiteral("house")));
    const auto [upper, lower] = redPixels();
    EXPECT_GT(upper, 3);
    EXPECT_EQ(lower, 0);

    live.setEnabled(false);
    EXPECT_EQ(redPixels(), std::make_pair(0, 0));
    live.setEnabled(true);
    EXPECT_GT(redPixels().first, 3);

    edit_.setReadOnly(true);
    EXPECT_FALSE(live.isMarked(QStringLiteral("zzqxwv")));
    EXPECT_EQ(redPixels(), std::make_pair(0, 0));
}

TEST_F(LiveSpellingTest, MarksFollowEdits)
{
    LiveSpelling live(&edit_);
    ASSERT_TRUE(QTest::qWaitFor([&] { return live.isCurrent() && live.rejectedCount() == 1; }));
    edit_.setCaret(EditPlace{{}, 0});
    edit_.insertText(QStringLiteral("brrrkq "));
    ASSERT_TRUE(QTest::qWaitFor([&] { return live.isCurrent() && live.isMarked(QStringLiteral("brrrkq")); }));
    EXPECT_GT(redPixels().first, 3);
}

// The same edits with and without live spelling give the same document, the
// same undo history and the same change events.
TEST_F(LiveSpellingTest, NeverTouchesTheDocumentItsHistoryOrItsEvents)
{
    auto session = [](bool spelling) {
        RichEdit edit;
        edit.resize(400, 200);
        edit.document().items.addParagraph(QStringLiteral("zzqxwv house"), 0, 0);
        edit.documentLoaded();
        int changes = 0;
        edit.onChange = [&] { ++changes; };
        std::unique_ptr<LiveSpelling> live;
        if (spelling)
            live = std::make_unique<LiveSpelling>(&edit);
        QStringList dumps;
        for (const char* text : {"one ", "twwo ", "three"}) {
            edit.insertText(QString::fromLatin1(text));
            if (live)
                EXPECT_TRUE(QTest::qWaitFor([&] { return live->isCurrent(); }));
            edit.viewport()->grab();
        }
        dumps << dumpDocument(edit.document());
        while (edit.undo())
            dumps << dumpDocument(edit.document());
        dumps << QString::number(changes);
        return dumps;
    };
    EXPECT_EQ(session(true), session(false));
}

TEST_F(LiveSpellingTest, CheckingRunsOffTheMainThread)
{
    QSemaphore release;
    std::atomic<bool> entered{false};
    auto live = std::make_unique<LiveSpelling>(&edit_, [&release, &entered] {
        return [&release, &entered](const QString& word) {
            entered = true;
            release.acquire();
            return word != QLatin1String("zzqxwv");
        };
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return entered.load(); }));
    bool handled = false;
    QTimer::singleShot(0, &edit_, [&] { handled = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return handled; }));
    EXPECT_FALSE(live->isCurrent());
    release.release(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return live->isCurrent(); }));
    EXPECT_TRUE(live->isMarked(QStringLiteral("zzqxwv")));
    EXPECT_FALSE(live->isMarked(QStringLiteral("house")));
}

}  // namespace

namespace {

TEST(AutoCorrectTest, ReplacesTheWordBeforeTheCaretAsOneUndoStep)
{
    QTemporaryDir home;
    ScopedEnvironment environment;
    environment.Set("ZENTAVO_HOME", home.path().toStdString());
    SpellChecker checker;
    checker.setAutoCorrections({{QStringLiteral("teh"), QStringLiteral("the")}});
    RichEdit edit;
    edit.document().items.addParagraph(QStringLiteral("I saw teh"), 0, 0);
    edit.documentLoaded();
    struct Case {
        int caret;
        bool replaced;
    } cases[] = {{3, false}, {8, false}, {9, true}};
    for (const Case& c : cases) {
        edit.setCaret(EditPlace{{}, c.caret});
        EXPECT_EQ(autoCorrectBeforeCaret(edit, checker), c.replaced) << c.caret;
    }
    EXPECT_EQ(plainText(edit.document()), QStringLiteral("I saw the"));
    EXPECT_EQ(edit.caret().pos, 9);
    EXPECT_TRUE(edit.undo());
    EXPECT_EQ(plainText(edit.document()), QStringLiteral("I saw teh"));
    EXPECT_FALSE(edit.canUndo());
    edit.setReadOnly(true);
    edit.setCaret(EditPlace{{}, 9});
    EXPECT_FALSE(autoCorrectBeforeCaret(edit, checker));
}

}  // namespace
