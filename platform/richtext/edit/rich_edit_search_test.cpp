// Find and replace in the editor widget on the offscreen platform: a hit
// becomes the selection and is scrolled into view, "not found" keeps the
// selection, Replace takes only a selection that is a hit, replace all is
// one undo step, and a read-only editor replaces nothing.
#include "platform/richtext/edit/document_search.h"
#include "platform/richtext/edit/rich_edit.h"
#include "platform/richtext/probe/probe_test_support.h"

#include "platform/richtext/document/document_dump.h"
#include "platform/richtext/document/document_text.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct EditSearchFixture : ::testing::Test {
    RichEdit edit;
    int selectionChanges = 0, changes = 0;
    EditSearchFixture()
    {
        edit.resize(300, 120);
        for (int i = 0; i < 60; ++i)
            edit.document().items.addParagraph(QString::fromLatin1("line %1").arg(i), 0);
        edit.document().items.addParagraph("the Target word", 0);
        edit.onSelectionChanged = [this] { ++selectionChanges; };
        edit.onChange = [this] { ++changes; };
        edit.documentLoaded();
        edit.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&edit));
    }
    QString selected() { return edit.selectedText(); }
};

using RichEditSearchTest = EditSearchFixture;

TEST_F(RichEditSearchTest, AHitIsSelectedAndScrolledIntoView)
{
    ASSERT_EQ(edit.scrollY(), 0);
    ASSERT_TRUE(edit.find("target", {}));
    EXPECT_EQ(selected(), "Target");
    EXPECT_GT(edit.scrollY(), 0);
    EXPECT_TRUE(edit.rect().contains(edit.caretRect().center()));
    EXPECT_EQ(selectionChanges, 1);
    // Nothing further down: the selection stays.
    EXPECT_FALSE(edit.find("target", {}));
    EXPECT_EQ(selected(), "Target");
    // Upward from the hit.
    SearchOptions up;
    up.up = true;
    ASSERT_TRUE(edit.find("line 5", up));
    EXPECT_EQ(selected(), "line 5");
    EXPECT_EQ(edit.selectionBounds()->first.pos, plainText(edit.document()).replace("\r\n", "\n").indexOf("line 59"));
}

TEST_F(RichEditSearchTest, ReplaceTakesOnlyAHit)
{
    SearchOptions exactCase;
    exactCase.matchCase = true;
    EXPECT_FALSE(edit.replace("Target", "goal", exactCase));  // no selection
    ASSERT_TRUE(edit.find("Target", exactCase));
    EXPECT_FALSE(edit.replace("target", "goal", exactCase));  // the selection is no hit of this
    EXPECT_EQ(changes, 0);
    ASSERT_TRUE(edit.replace("Target", "goal", exactCase));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(plainText(edit.document()).endsWith("the goal word"));
    EXPECT_FALSE(edit.hasSelection());
    ASSERT_TRUE(edit.undo());
    EXPECT_TRUE(plainText(edit.document()).endsWith("the Target word"));
}

TEST_F(RichEditSearchTest, ReplaceAllIsOneUndoStepAndReadOnlyRefuses)
{
    const QString before = dumpDocument(edit.document());
    SearchOptions regex;
    regex.regularExpression = true;
    edit.setReadOnly(true);
    EXPECT_EQ(edit.replaceAll("line (\\d)$", "row", regex), 0);
    EXPECT_EQ(dumpDocument(edit.document()), before);
    edit.setReadOnly(false);
    EXPECT_EQ(edit.replaceAll("line \\d\\b", "row", regex), 10);
    EXPECT_TRUE(plainText(edit.document()).startsWith("row\r\nrow\r\n"));
    EXPECT_EQ(changes, 1);
    ASSERT_TRUE(edit.undo());
    EXPECT_FALSE(edit.canUndo());
    EXPECT_EQ(dumpDocument(edit.document()), before);
}

}  // namespace

namespace {

// richdoc_probe edit: the find and replace-all steps print what they did.
TEST(RichEditSearchProbe, FindAndReplaceAllSteps)
{
    QTemporaryDir dir;
    const ProbeEditRun run = runProbeEditScript(dir.path(),
                                                "type red Colour and colour\n"
                                                "find colour case\n"
                                                "find colour case\n"
                                                "find COLOUR up\n"
                                                "find colou?r regex\n"
                                                "replace-all colou?r hue regex\n"
                                                "find colour\n",
                                                dir.filePath("out.bin"));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.results(),
              QStringList({"FOUND 15 21", "NOT FOUND", "FOUND 4 10", "FOUND 15 21", "REPLACED 2", "NOT FOUND"}));
}

}  // namespace

namespace {

// Find in a read-only view: each hit becomes the view's selection (its
// text and its item list), the next search starts after it, upward before
// it, "not found" keeps it; a body searched in a hidden view finds "ber"
// inside "Berlin" ignoring case.
TEST(RichViewFindTest, HitsBecomeTheViewsSelection)
{
    RichView view;
    view.resize(300, 60);
    RichDocument& doc = view.document();
    doc.items.addParagraph("The Colour of colors", 0);
    doc.items.addParagraph("Berlin is big", 0);
    doc.items.append(RichItem::makeTable(1, 2), true);
    doc.items[2].table->cell(0, 0).items[0].text = "red colour";
    doc.items[2].table->cell(0, 1).items[0].text = "word";
    for (int i = 0; i < 20; ++i)
        doc.items.addParagraph(QString("line %1").arg(i), 0);
    doc.items.addParagraph("last colour", 0);
    view.format();
    const RichItems& cell = doc.items[2].table->cell(0, 0).items;

    SearchOptions plain, up, regex;
    up.up = true;
    regex.regularExpression = true;
    ASSERT_TRUE(findInView(view, "ber", plain));  // hidden: never shown
    EXPECT_EQ(view.selectedText(), "Ber");
    EXPECT_EQ(view.selectionRange()->level, &doc.items);

    struct Step {
        const char* text;
        SearchOptions options;
        bool found;
        const char* selected;
        bool inCell;
    } steps[] = {
        {"colou?r", regex, true, "colour", true},
        {"colour", plain, true, "colour", false},  // the last line, far below
        {"colour", plain, false, "colour", false},  // not found: kept
        {"colour", up, true, "colour", true},
        {"colou?r", {true, false, true, true}, true, "color", false},  // case, regex, up: "colors"
    };
    // Shown, the view is laid out again (its selection dropped): "Ber" again.
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(findInView(view, "ber", plain));
    EXPECT_EQ(view.selectedText(), "Ber");
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text);
        EXPECT_EQ(findInView(view, step.text, step.options), step.found);
        EXPECT_EQ(view.selectedText(), step.selected);
        EXPECT_EQ(view.selectionRange()->level == &cell, step.inCell);
        if (std::string(step.text) == "colour" && step.found && !step.options.up) {
            EXPECT_GT(view.scrollY(), 0);
        }  // scrolled to the hit
    }
    EXPECT_EQ(view.selectionRange()->fromItem, 0);
    EXPECT_EQ(view.selectionRange()->fromOffset, 14);

    // An editor takes its own find.
    RichEdit edit;
    edit.document().items.addParagraph("one Berlin", 0);
    edit.documentLoaded();
    ASSERT_TRUE(findInView(edit, "ber", plain));
    EXPECT_EQ(edit.selectionBounds()->first.pos, 4);
}

}  // namespace
