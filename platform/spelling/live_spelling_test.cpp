// Live spelling: the marks the view draws, that they never reach the document,
// and that the checking runs in the worker thread.
#include "platform/spelling/live_spelling.h"

#include "platform/richtext/document/document_text.h"
#include "platform/spelling/auto_correct.h"
#include "platform/spelling/spell_checker.h"

#include "platform/richtext/document/document_dump.h"
#include "platform/richtext/clipboard/rich_clipboard.h"
#include "platform/richtext/edit/document_editing.h"
#include "platform/richtext/edit/rich_edit.h"

#include <QImage>
#include <QMimeData>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>

#include <gtest/gtest.h>

#include "testing/support/scoped_environment.h"

namespace {

// Two paragraphs, the first wrong and the second right, let the tests count marks on each by its
// place in the picture. Members go in reverse order of declaration, so the editor is destroyed
// while the temporary directory still exists.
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
        // grab() paints the viewport at once into a pixmap, so the window need not be shown. Only
        // the viewport is taken, without scroll bars or frame.
        const QImage image = edit_.viewport()->grab().toImage();
        // itemY counts from the top of the content, so the scroll offset is taken off to get a row
        // of the picture. If the second paragraph has no place yet, the split of an unscrolled
        // view is 0 and every red pixel counts as lower.
        const int split = edit_.itemY(edit_.document().items, 1).value_or(0) - edit_.scrollY();
        int upper = 0, lower = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // The limits leave room for slightly blended pixels: (255, 0, 0) counts, a half
                // faded (255, 128, 128) does not. Black text on white never counts.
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
    // Taken before a LiveSpelling exists, so any red found later comes from it.
    EXPECT_EQ(redPixels(), std::make_pair(0, 0));
    LiveSpelling live(&edit_);
    // qWaitFor keeps the event loop going until the condition holds or its time runs out; a plain
    // blocking wait would keep queued work from reaching this thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return live.isCurrent() && live.isMarked(QStringLiteral("zzqxwv")); }));
    EXPECT_FALSE(live.isMarked(QStringLiteral("house")));
    const auto [upper, lower] = redPixels();
    // Only a lower bound, so the test does not depend on the exact shape or thickness of the mark.
    EXPECT_GT(upper, 3);
    EXPECT_EQ(lower, 0);

    // Nothing waits between the switch and the picture, in either direction: the marks must go and
    // come back at once, without a new round of checking.
    live.setEnabled(false);
    EXPECT_EQ(redPixels(), std::make_pair(0, 0));
    live.setEnabled(true);
    EXPECT_GT(redPixels().first, 3);

    // A read-only editor takes the answer away as well as the drawing: isMarked turns false for a
    // word that is still in the text.
    edit_.setReadOnly(true);
    EXPECT_FALSE(live.isMarked(QStringLiteral("zzqxwv")));
    EXPECT_EQ(redPixels(), std::make_pair(0, 0));
}

TEST_F(LiveSpellingTest, MarksFollowEdits)
{
    LiveSpelling live(&edit_);
    ASSERT_TRUE(QTest::qWaitFor([&] { return live.isCurrent() && live.rejectedCount() == 1; }));
    edit_.setCaret(EditPlace{{}, 0});
    // The space at the end keeps the new word apart from "zzqxwv"; without it the two would join
    // into one word and "brrrkq" would not exist.
    edit_.insertText(QStringLiteral("brrrkq "));
    ASSERT_TRUE(QTest::qWaitFor([&] { return live.isCurrent() && live.isMarked(QStringLiteral("brrrkq")); }));
    EXPECT_GT(redPixels().first, 3);
}

// The same edits with and without live spelling give the same document, the
// same undo history and the same change events.
TEST_F(LiveSpellingTest, NeverTouchesTheDocumentItsHistoryOrItsEvents)
{
    // Runs one fixed series of edits and returns everything that could differ: the document after
    // typing, the document after each undo, and the number of change events. A deeper or shallower
    // history shows as a list of another length.
    auto session = [](bool spelling) {
        RichEdit edit;
        edit.resize(400, 200);
        edit.document().items.addParagraph(QStringLiteral("zzqxwv house"), 0, 0);
        edit.documentLoaded();
        int changes = 0;
        edit.onChange = [&] { ++changes; };
        // Declared after the editor it points to, so it is destroyed first.
        std::unique_ptr<LiveSpelling> live;
        if (spelling)
            live = std::make_unique<LiveSpelling>(&edit);
        QStringList dumps;
        for (const char* text : {"one ", "twwo ", "three"}) {
            edit.insertText(QString::fromLatin1(text));
            if (live) {
                // Waiting after each piece of text lets the answers arrive between the edits,
                // where they could disturb the undo history, and not just after the last one.
                EXPECT_TRUE(QTest::qWaitFor([&] { return live->isCurrent(); }));
            }
            // Painted in both runs, so that drawing the marks is also among the things that must
            // leave the document alone.
            edit.viewport()->grab();
        }
        dumps << dumpDocument(edit.document());
        while (edit.undo())
            dumps << dumpDocument(edit.document());
        // Read after the undo loop, so events raised while undoing count too.
        dumps << QString::number(changes);
        return dumps;
    };
    EXPECT_EQ(session(true), session(false));
}

TEST_F(LiveSpellingTest, CheckingRunsOffTheMainThread)
{
    // Starts without permits, so the first word tested blocks until the test releases it. Both
    // locals are captured by reference and stand before live, which is therefore destroyed before
    // them.
    QSemaphore release;
    // Atomic because the word test sets it in the worker while this thread polls it.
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
    // A zero timer fires only when the event loop of this thread runs. It firing while the word
    // test is still blocked shows that the checking does not hold up the main thread.
    QTimer::singleShot(0, &edit_, [&] { handled = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return handled; }));
    // Still blocked on the semaphore, so the words cannot have been answered yet.
    EXPECT_FALSE(live->isCurrent());
    // One permit for each of the two words, "zzqxwv" and "house"; with a single one the second
    // test would block and isCurrent would not come true.
    release.release(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return live->isCurrent(); }));
    EXPECT_TRUE(live->isMarked(QStringLiteral("zzqxwv")));
    EXPECT_FALSE(live->isMarked(QStringLiteral("house")));
}

// A word test for the walks' tests: words starting with "zz" are wrong.
bool liveTestRejects(const QString& word)
{
    // The comparison is case-sensitive and looks at the start only: "zzgone" is wrong, "buzz" and
    // "Zzgone" are right.
    return word.startsWith(QLatin1String("zz"));
}

LiveSpelling::WordTestMaker liveTestMaker()
{
    // The maker returns a new word test at each call. A word test answers true for a correct word,
    // hence the negation. It holds no state, so it needs no locking in the worker.
    return [] { return [](const QString& word) { return !liveTestRejects(word); }; };
}

// The first word of the document whose mark is not what the test says.
QString wrongMark(const RichEdit& edit, const LiveSpelling& live)
{
    // Compares both ways: a wrong word without a mark and a right word with one are both reported.
    // An empty result means that every word, those in table cells included, has the mark it should
    // have.
    QString wrong;
    enumerateWords(edit.document().items, [&](const DocumentWord& word) {
        if (wrong.isEmpty() && live.isMarked(word.text) != liveTestRejects(word.text))
            wrong = word.text;
    });
    return wrong;
}

// After edits in several places, undo and paste every word has the right
// mark, and each edit walks only the paragraphs it changed.
TEST(LiveSpellingWalkTest, MarksStayRightAfterEditsUndoAndPasteWalkingOnlyTheChangedParagraphs)
{
    RichEdit edit;
    edit.resize(500, 400);
    RichItems& items = edit.document().items;
    // Forty plain paragraphs make a walk over the whole document stand out clearly against the
    // small limits set on each edit below.
    for (int i = 0; i < 40; ++i)
        items.addParagraph(QStringLiteral("paragraph %1 holds plain words").arg(i), 0, 0);
    items.addParagraph(QStringLiteral("zzgone is here"), 0, 0);
    RichItem table = RichItem::makeTable(2, 2);
    table.table->cell(1, 1).items.addParagraph(QStringLiteral("cell words"), 0, 0);
    items.append(std::move(table));
    items.addParagraph(QStringLiteral("the end"), 0, 0);
    const int count = items.count();
    edit.documentLoaded();

    LiveSpelling live(&edit, liveTestMaker());
    auto settled = [&] { return QTest::qWaitFor([&] { return live.isCurrent(); }); };
    ASSERT_TRUE(settled());
    EXPECT_EQ(wrongMark(edit, live), QString());
    EXPECT_TRUE(live.isMarked(QStringLiteral("zzgone")));
    // The first walk visits each item of the top-level list once. walkedItems is a running total,
    // so the later checks compare it with its value before the edit.
    EXPECT_EQ(live.walkedItems(), count);

    struct Edit {
        const char* name;
        std::function<void()> make;
        QString word;  // a word the edit brings in
    };
    // The position is worked out when the edit runs, not when the table of edits is built, because
    // the edits before it have moved the later items.
    auto caretAt = [&](int item, int offset) {
        edit.setCaret(EditPlace{{}, positionOf(edit.document().items, item, offset)});
    };
    // The edits run in this order on the same document, each on top of the ones before. Offset 10
    // in item 20 is just behind "paragraph ", and "zz" typed before item 30 turns its accepted
    // first word into the wrong "zzparagraph".
    const Edit edits[] = {
        {"start", [&] { caretAt(0, 0); edit.insertText(QStringLiteral("zzfirst ")); }, QStringLiteral("zzfirst")},
        {"middle", [&] { caretAt(20, 10); edit.insertText(QStringLiteral(" zzmiddle ")); }, QStringLiteral("zzmiddle")},
        {"before a word", [&] { caretAt(30, 0); edit.insertText(QStringLiteral("zz")); }, QStringLiteral("zzparagraph")},
        {"new paragraphs", [&] { caretAt(10, 0); edit.insertText(QStringLiteral("zzone\nzztwo three\n")); },
         QStringLiteral("zztwo")},
        {"table cell",
         [&] {
             // Searched for, because the new paragraphs put in before it have changed the table's
             // index. The path then leads to row 1, column 1, and position 0 counts within that
             // cell.
             int at = 0;
             while (edit.document().items[at].kind != ItemKind::Table)
                 ++at;
             edit.setCaret(EditPlace{{CellStep{at, 1, 1}}, 0});
             edit.insertText(QStringLiteral("zzcell "));
         },
         QStringLiteral("zzcell")},
        {"end",
         [&] {
             edit.setCaret(EditPlace{{}, levelLength(edit.document().items)});
             edit.insertText(QStringLiteral(" zzlast"));
         },
         QStringLiteral("zzlast")},
        {"replaced selection",
         [&] {
             const RichItems& now = edit.document().items;
             // "paragraph" is 9 characters long, so offsets 0 to 9 select just the first word of
             // item 5.
             edit.select(EditPlace{{}, positionOf(now, 5, 0)}, EditPlace{{}, positionOf(now, 5, 9)});
             edit.insertText(QStringLiteral("zzswapped"));
         },
         QStringLiteral("zzswapped")},
        {"paste",
         [&] {
             QMimeData data;
             data.setText(QStringLiteral("pasted zzpaste\nzzsecond line"));
             caretAt(15, 0);
             // A failing ASSERT leaves only this lambda; the loop that called it goes on.
             ASSERT_TRUE(edit.insertMimeData(data, PasteKind::UnicodeText));
         },
         QStringLiteral("zzsecond")},
    };
    for (const Edit& e : edits) {
        const qint64 before = live.walkedItems();
        e.make();
        ASSERT_TRUE(settled()) << e.name;
        EXPECT_EQ(wrongMark(edit, live), QString()) << e.name;
        // Makes sure the edit took place; otherwise the comparison below could pass for a word
        // that is not in the text.
        EXPECT_TRUE(plainText(edit.document()).contains(e.word)) << e.name;
        EXPECT_EQ(live.isMarked(e.word), liveTestRejects(e.word)) << e.name;
        // The limit leaves room for edits that touch more than one paragraph: the two line breaks
        // typed into item 10 alone make three paragraphs out of one.
        EXPECT_LE(live.walkedItems() - before, 6) << e.name;  // of over 40
    }

    // A word that undo brings back after every result was dropped.
    const int gone = [&] {
        // The edits above have moved this paragraph too, so it is found by its text. The -1 for a
        // missing one is caught by the assertion that follows.
        const RichItems& now = edit.document().items;
        for (int i = 0; i < now.count(); ++i)
            if (now[i].text.startsWith(QLatin1String("zzgone")))
                return i;
        return -1;
    }();
    ASSERT_GE(gone, 0);
    {
        const RichItems& now = edit.document().items;
        // "zzgone" has 6 characters, so the paragraph becomes "fine is here".
        edit.select(EditPlace{{}, positionOf(now, gone, 0)}, EditPlace{{}, positionOf(now, gone, 6)});
    }
    edit.insertText(QStringLiteral("fine"));
    // After this no answer for "zzgone" is left, and the word is not in the text to be asked about
    // again. The undo below must therefore have it checked anew, though only its own paragraph
    // changed.
    live.recheck();
    ASSERT_TRUE(settled());
    EXPECT_FALSE(live.isMarked(QStringLiteral("zzgone")));  // not in the document: never checked again
    const qint64 before = live.walkedItems();
    ASSERT_TRUE(edit.undo());
    ASSERT_TRUE(settled());
    EXPECT_TRUE(live.isMarked(QStringLiteral("zzgone")));
    EXPECT_EQ(wrongMark(edit, live), QString());
    EXPECT_LE(live.walkedItems() - before, 4);
    // Takes back the whole history one step at a time, so each state on the way must have the
    // right marks, not just the first document.
    while (edit.undo()) {
        ASSERT_TRUE(settled());
        EXPECT_EQ(wrongMark(edit, live), QString());
    }
    EXPECT_EQ(wrongMark(edit, live), QString());
}

// Red pixels in a column band of the first line of the client area.
int liveRedPixels(const QImage& image, int fromX, int toX, int maxY)
{
    // The band runs from fromX up to but not including toX, and over the rows above maxY. It is
    // cut to the picture, so a band that is empty or lies outside gives 0.
    int red = 0;
    for (int y = 0; y < std::min(maxY, image.height()); ++y)
        for (int x = std::max(0, fromX); x < std::min(toX, image.width()); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() >= 200 && c.green() <= 80 && c.blue() <= 80)
                ++red;
        }
    return red;
}

// A word running over two text items (partly bold) is marked under both of
// its boxes; a correct word split the same way is not marked.
TEST(LiveSpellingWalkTest, AWordPartlyInBoldIsMarkedAcrossBothBoxes)
{
    RichEdit edit;
    edit.resize(500, 200);
    RichDocument& document = edit.document();
    // A copy of style 0 with only the weight changed, so the two parts of a word differ in nothing
    // but bold.
    TextStyle boldStyle = document.style.textStyles[0];
    boldStyle.bold = true;
    const int bold = document.style.addTextStyle(boldStyle);
    document.items.addParagraph(QStringLiteral("plain "), 0, 0);
    document.items.addText(QStringLiteral("zzsp"), bold);
    // Added to the paragraph begun above, so "zzsp" and "lit" meet without a space and form one
    // word in two items.
    document.items.addText(QStringLiteral("lit more"), 0);
    document.items.addParagraph(QStringLiteral("ho"), bold, 0);
    document.items.addText(QStringLiteral("use"), 0);
    edit.documentLoaded();
    LiveSpelling live(&edit, liveTestMaker());
    ASSERT_TRUE(QTest::qWaitFor([&] { return live.isCurrent(); }));
    // The word is tested as a whole. "lit" alone would pass the word test, so the mark under it,
    // checked below, can only come from the joined "zzsplit".
    EXPECT_TRUE(live.isMarked(QStringLiteral("zzsplit")));

    // Where the bold part ends (the caret between the two boxes) and the
    // lines' edges.
    edit.setCaret(EditPlace{{}, 10});
    const QRect between = edit.caretRect();
    // "plain " takes 6 characters, so the word starts at position 6; its bold "zzsp" ends at 10
    // and "lit" at 13.
    edit.setCaret(EditPlace{{}, 6});
    const QRect wordStart = edit.caretRect();
    edit.setCaret(EditPlace{{}, 13});
    const QRect wordEnd = edit.caretRect();
    ASSERT_FALSE(between.isEmpty());
    ASSERT_LT(wordStart.x(), between.x());
    // Rising x values make sure both bands measured below have some width; an inverted band would
    // count 0 whatever is drawn.
    ASSERT_LT(between.x(), wordEnd.x());
    // A few rows below the caret, to take in a mark drawn under the text.
    const int firstLineBottom = between.bottom() + 3;
    edit.deselect();
    const QImage image = edit.viewport()->grab().toImage();
    // The pixel left out at each end keeps the bands apart, so a mark under one half cannot count
    // for the other.
    EXPECT_GT(liveRedPixels(image, wordStart.x() + 1, between.x() - 1, firstLineBottom), 3);
    EXPECT_GT(liveRedPixels(image, between.x() + 1, wordEnd.x() - 1, firstLineBottom), 3);
    // Neither "plain" nor "more" nor the second line's "house".
    EXPECT_EQ(liveRedPixels(image, 0, wordStart.x() - 4, firstLineBottom), 0);
    // The margin of 4 lets the mark reach slightly past the word without counting as one under
    // "more".
    EXPECT_EQ(liveRedPixels(image, wordEnd.x() + 4, image.width(), firstLineBottom), 0);
    // The whole picture less the first line leaves the second paragraph, where the split "house"
    // must have no mark.
    EXPECT_EQ(liveRedPixels(image, 0, image.width(), image.height()) -
                  liveRedPixels(image, 0, image.width(), firstLineBottom),
              0);
}

// A paragraph wrapped over several lines: the mark stands under the wrong
// word's line only (each box's place in its item is known).
TEST(LiveSpellingWalkTest, MarksAWordOnALaterLineOfAWrappedItem)
{
    RichEdit edit;
    edit.resize(160, 300);
    const QString text = QStringLiteral("house house house house house zzwrong house house house");
    edit.document().items.addParagraph(text, 0, 0);
    edit.show();  // laid out at its width
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    edit.documentLoaded();
    LiveSpelling live(&edit, liveTestMaker());
    ASSERT_TRUE(QTest::qWaitFor([&] { return live.isCurrent(); }));
    const int at = static_cast<int>(text.indexOf(QLatin1String("zzwrong")));
    // Five times "house " puts the word at 30, so the caret goes to 33. Inside the word its line
    // is certain; at a wrap, a place between words could belong to either line.
    edit.setCaret(EditPlace{{}, at + 3});
    const QRect wrongLine = edit.caretRect();
    edit.setCaret(EditPlace{{}, 2});
    const QRect firstLine = edit.caretRect();
    ASSERT_GT(wrongLine.top(), firstLine.bottom());  // wrapped below the first line
    edit.deselect();
    const QImage image = edit.viewport()->grab().toImage();
    // The three counts all start at the top of the picture, so their differences give the rows
    // between them: the wrong word's line, and everything below it.
    const int all = liveRedPixels(image, 0, image.width(), image.height());
    const int upToWrongLine = liveRedPixels(image, 0, image.width(), wrongLine.bottom() + 3);
    const int aboveWrongLine = liveRedPixels(image, 0, image.width(), wrongLine.top());
    EXPECT_GT(upToWrongLine - aboveWrongLine, 3);
    EXPECT_EQ(aboveWrongLine, 0);
    EXPECT_EQ(all, upToWrongLine);
}

// A document loaded into the editor without a change event: its words are
// checked when they are painted.
TEST(LiveSpellingWalkTest, WordsOfADocumentLoadedLaterAreCheckedWhenPainted)
{
    RichEdit edit;
    edit.resize(400, 200);
    edit.document().items.addParagraph(QStringLiteral("house"), 0, 0);
    edit.documentLoaded();
    LiveSpelling live(&edit, liveTestMaker());
    // Lets the first document settle, so the words loaded next cannot be picked up by a walk that
    // is still under way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return live.isCurrent(); }));
    edit.document().items.clear();
    edit.document().items.addParagraph(QStringLiteral("zzloaded words"), 0, 0);
    edit.documentLoaded();
    // This first painting only brings the new words to be checked; the marks are looked for in the
    // second picture, after the answers are in.
    edit.viewport()->grab();
    ASSERT_TRUE(QTest::qWaitFor([&] { return live.isCurrent() && live.isMarked(QStringLiteral("zzloaded")); }));
    const QImage image = edit.viewport()->grab().toImage();
    EXPECT_GT(liveRedPixels(image, 0, image.width(), image.height()), 3);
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
    // "teh" and "the" are equally long, so the caret stays behind the word at 9.
    EXPECT_EQ(edit.caret().pos, 9);
    EXPECT_TRUE(edit.undo());
    EXPECT_EQ(plainText(edit.document()), QStringLiteral("I saw teh"));
    // Nothing is left after one undo, so the replacement was a single step and the two refused
    // attempts left none.
    EXPECT_FALSE(edit.canUndo());
    edit.setReadOnly(true);
    edit.setCaret(EditPlace{{}, 9});
    EXPECT_FALSE(autoCorrectBeforeCaret(edit, checker));
}

}  // namespace
