// The standard rich-text actions on offscreen editors: each action changes
// the document as its operation does, is disabled in a read-only editor
// (but Copy and SelectAll), follows the caret in its checked state and the
// focus between two editors; the dialogs driven by QTest; the hyperlink
// hook; the ruler's markers and drags.
#include "platform/richtext/actions/rich_actions.h"
#include "platform/richtext/actions/paste_as_dialog.h"
#include "foundation/settings/fast_ini_file.h"
#include "platform/richtext/actions/rich_ruler.h"

#include "platform/richtext/document/document_dump.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/edit/rich_edit.h"
#include "platform/richtext/native/rich_native.h"
#include "platform/richtext/probe/libreoffice_support.h"
#include "platform/richtext/probe/probe_test_support.h"
#include "platform/richtext/probe/samples.h"
#include "platform/richtext/view/rich_painting.h"
#include "testing/support/modal_answer.h"
#include "testing/support/python_reference.h"
#include "testing/support/outside_reference.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QCheckBox>
#include <QDir>
#include <QUrl>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QMimeData>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

// Holds one window with two editors and the actions bound to the first. The first document has
// four items: 0 "Plain words " and 1 "bold words" share a paragraph, 2 is the centred line and 3
// is "Last". Tests use these item numbers and the positions listed below the fixture, so a change
// to the texts or their order shifts both.
struct ActionsFixture : ::testing::Test {
    QWidget window;
    RichEdit* edit = nullptr;
    RichEdit* other = nullptr;
    std::unique_ptr<RichEditActions> actions;
    // The style numbers that addTextStyle and addParaStyle return. Items refer to their styles by
    // such a number, so the numbers must exist before the items that use them are added.
    int bold = 0, centred = 0;

    // Fills both documents directly and then calls documentLoaded() on each editor, since text
    // written past the editor's own operations has to be announced to it. The actions are created
    // once the window is exposed. The target is then set by hand, so the tests don't depend on the
    // focus change having been delivered.
    ActionsFixture()
    {
        auto* layout = new QVBoxLayout(&window);
        edit = new RichEdit(&window);
        other = new RichEdit(&window);
        layout->addWidget(edit);
        layout->addWidget(other);
        window.resize(500, 500);
        RichDocument& doc = edit->document();
        // A copy of style 0 with one field changed. A run in this style therefore differs from the
        // plain run in boldness alone, and the same trick below makes a paragraph style that
        // differs just in alignment.
        TextStyle b = doc.style.textStyles[0];
        b.bold = true;
        bold = doc.style.addTextStyle(b);
        ParaStyle c = doc.style.paraStyles[0];
        c.alignment = ParaAlignment::Center;
        centred = doc.style.addParaStyle(c);
        doc.items.addParagraph(QStringLiteral("Plain words "), 0);
        doc.items.addText(QStringLiteral("bold words"), bold);
        doc.items.addParagraph(QStringLiteral("A centred line"), 0, centred);
        doc.items.addParagraph(QStringLiteral("Last"), 0);
        edit->documentLoaded();
        other->document().items.addParagraph(QStringLiteral("Other editor"), 0);
        other->documentLoaded();
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        actions = std::make_unique<RichEditActions>(&window);
        edit->setFocus();
        QApplication::processEvents();
        actions->setTarget(edit);
    }
    // The actions hold a pointer to the window and serve the editors inside it, so they go first.
    // The explicit reset keeps that order even if the members are rearranged.
    ~ActionsFixture() override { actions.reset(); }
    // The whole document as text. Tests compare two dumps to show that something changed, that
    // nothing changed, or that an undo brought the old state back.
    QString dump() const { return dumpDocument(edit->document()); }
    // The empty cell path in each EditPlace means the document's top level; a place inside a table
    // carries a CellStep there instead. Equal ends put the caret at that position without
    // selecting anything.
    void select(int from, int to) { edit->select(EditPlace{{}, from}, EditPlace{{}, to}); }
    // Looks the style up through the item that holds pos. Tests pass positions inside a run, such
    // as 2 or 14, because at a border such as 12 two items meet and the answer would depend on
    // which one itemAtPosition prefers. The reference points at document data, so read it before
    // the next edit.
    const TextStyle& styleAt(int pos) const
    {
        const RichItems& items = edit->document().items;
        return edit->document().style.textStyle(items[itemAtPosition(items, pos).item].styleNo);
    }
    // Works as styleAt does, but by the item's paragraph style number. Any position in the
    // paragraph serves, for example 2 for the first and 25 for the centred one.
    const ParaStyle& paraAt(int pos) const
    {
        const RichItems& items = edit->document().items;
        return edit->document().style.paraStyle(items[itemAtPosition(items, pos).item].paraNo);
    }
    // Runs action while a dialog is open: drive gets the modal dialog.
    template <class Drive>
    void withDialog(const QString& name, Drive drive)
    {
        // The answer has to be armed before the trigger, because a modal dialog keeps trigger()
        // from returning until it is closed. For the same reason drive must end by closing the
        // dialog. Answered() then proves that a dialog really came up, so a test can't pass by
        // skipping it.
        const ModalAnswer answer = AnswerModal<QDialog>([&](QDialog* modal) { drive(modal); });
        EXPECT_EQ(actions->trigger(name), RichEditActions::Result::Done);
        EXPECT_TRUE(answer.Answered());
    }
    // Finds the button box by its object name "buttons", so a dialog driven through this helper
    // must keep that name. The click goes through the real button, which runs the dialog's own
    // accept or reject path. A failed ASSERT leaves this helper only, not the test that called it.
    static void press(QWidget* dialog, QDialogButtonBox::StandardButton which)
    {
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttons"));
        ASSERT_NE(buttons, nullptr);
        QTest::mouseClick(buttons->button(which), Qt::LeftButton);
    }
};

using RichActions = ActionsFixture;

// Positions: "Plain words " 0..12, "bold words" 12..22, break, "A centred
// line" 23..37, break, "Last" 38..42.

TEST_F(RichActions, EveryActionChangesTheDocumentAsItsOperation)
{
    // One action, the selection it runs on, and a check of the document right after it. The check
    // receives the fixture as a parameter, so the table's lambdas need no captures.
    struct Case {
        const char* action;
        int from, to;
        std::function<void(ActionsFixture&)> check;
    };
    // A case must start from a state its action really changes, since the loop demands a different
    // dump. That is why AlignLeft runs at 25, in the centred paragraph, while the other alignments
    // run at 2. The sizes start from 10: growing gives 11 and shrinking gives 9, both for the
    // plain and for the one-point actions.
    const Case cases[] = {
        {"FontBold", 0, 5, [](auto& f) { EXPECT_TRUE(f.styleAt(2).bold); }},
        {"FontItalic", 0, 5, [](auto& f) { EXPECT_TRUE(f.styleAt(2).italic); }},
        {"FontUnderline", 0, 5, [](auto& f) { EXPECT_TRUE(f.styleAt(2).underline); }},
        {"FontStrikeout", 0, 5, [](auto& f) { EXPECT_TRUE(f.styleAt(2).strikeOut); }},
        {"FontOverline", 0, 5, [](auto& f) { EXPECT_TRUE(f.styleAt(2).overline); }},
        {"FontAllCaps", 0, 5, [](auto& f) { EXPECT_TRUE(f.styleAt(2).allCaps); }},
        {"FontGrow", 0, 5, [](auto& f) { EXPECT_EQ(f.styleAt(2).size, 11); }},
        {"FontShrink", 0, 5, [](auto& f) { EXPECT_EQ(f.styleAt(2).size, 9); }},
        {"FontGrowOnePoint", 0, 5, [](auto& f) { EXPECT_EQ(f.styleAt(2).size, 11); }},
        {"FontShrinkOnePoint", 0, 5, [](auto& f) { EXPECT_EQ(f.styleAt(2).size, 9); }},
        {"CharCase", 0, 5, [](auto& f) { EXPECT_TRUE(plainText(f.edit->document()).startsWith("plain words")); }},
        {"IndentInc", 2, 2, [](auto& f) { EXPECT_EQ(f.paraAt(2).leftIndent, kIndentStep); }},
        {"AlignRight", 2, 2, [](auto& f) { EXPECT_EQ(f.paraAt(2).alignment, ParaAlignment::Right); }},
        {"AlignCenter", 2, 2, [](auto& f) { EXPECT_EQ(f.paraAt(2).alignment, ParaAlignment::Center); }},
        {"AlignJustify", 2, 2, [](auto& f) { EXPECT_EQ(f.paraAt(2).alignment, ParaAlignment::Justify); }},
        {"AlignLeft", 25, 25, [](auto& f) { EXPECT_EQ(f.paraAt(25).alignment, ParaAlignment::Left); }},
        {"LineSpacing150", 2, 2, [](auto& f) { EXPECT_EQ(f.paraAt(2).lineSpacing, 150); }},
        {"LineSpacing200", 2, 2, [](auto& f) { EXPECT_EQ(f.paraAt(2).lineSpacing, 200); }},
        {"WordWrap", 2, 2, [](auto& f) { EXPECT_TRUE(f.paraAt(2).noWrap); }},
        {"ParaRTL", 2, 2, [](auto& f) { EXPECT_TRUE(f.paraAt(2).rightToLeft); }},
        {"ParaBullets", 2, 2, [](auto& f) { EXPECT_EQ(f.edit->document().items[0].kind, ItemKind::ListMarker); }},
        {"ParaNumbering", 2, 2, [](auto& f) {
             // The marker is inserted as an item of its own at the front of the paragraph, so item
             // 0 is now the marker and the text has moved up by one. The marker's listNo leads to
             // the list style, whose level 0 tells numbers from bullets.
             const RichDocument& d = f.edit->document();
             ASSERT_EQ(d.items[0].kind, ItemKind::ListMarker);
             EXPECT_EQ(d.style.listStyles[d.items[0].listNo].levels[0].kind, ListKind::Decimal);
         }},
        {"InsertPageBreak", 25, 25, [](auto& f) { EXPECT_TRUE(f.edit->document().items[2].pageBreak); }},
        {"InsertHLine", 23, 23, [](auto& f) {
             // Searches for the line by kind instead of relying on its index, which depends on how
             // the insertion divides the items around position 23. The found flag keeps the check
             // from passing when no line exists.
             const RichItems& items = f.edit->document().items;
             bool found = false;
             for (const RichItem& item : items.items())
                 if (item.kind == ItemKind::Line) {
                     found = true;
                     EXPECT_EQ(item.lineColor, RGBColor(128, 128, 128));
                     EXPECT_EQ(item.lineWidth, 3);
                 }
             EXPECT_TRUE(found);
         }},
        {"Cut", 0, 6, [](auto& f) { EXPECT_TRUE(plainText(f.edit->document()).startsWith("words")); }},
    };
    // Differs from the default width of 1, so the InsertHLine case shows that the setting is read
    // when the action runs. The colour is left alone and comes out as the default grey.
    actions->lineWidth = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // Taken anew for each case. As the case ends with an undo, the next one starts from the
        // same content and the order of the table doesn't matter.
        const QString before = dump();
        const int steps = edit->canUndo() ? 1 : 0;
        (void)steps;
        select(c.from, c.to);
        ASSERT_EQ(actions->trigger(QString::fromLatin1(c.action)), RichEditActions::Result::Done);
        EXPECT_NE(dump(), before);
        c.check(*this);
        // A single undo must take back the whole action, which also shows that the action was
        // recorded as one step.
        ASSERT_TRUE(edit->undo());
        // section(..., 1) drops what the dump writes ahead of the first line starting with
        // "document " and compares the rest. The undo is thus judged by the document part, and a
        // difference in the part before it, such as a style the action added, does not count.
        EXPECT_EQ(dump().section(QStringLiteral("\ndocument "), 1), before.section(QStringLiteral("\ndocument "), 1));
    }
}

TEST_F(RichActions, EditingActions)
{
    // Copies "Plain" and pastes it at 38, just before "Last", which gives "PlainLast". Undo and
    // Redo then run through trigger() too, so the actions themselves are tested and not just the
    // editor's methods.
    select(0, 5);
    EXPECT_EQ(actions->trigger("Copy"), RichEditActions::Result::Done);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Plain"));
    select(38, 38);
    EXPECT_EQ(actions->trigger("Paste"), RichEditActions::Result::Done);
    EXPECT_TRUE(plainText(edit->document()).endsWith("PlainLast"));
    EXPECT_EQ(actions->trigger("Undo"), RichEditActions::Result::Done);
    EXPECT_TRUE(plainText(edit->document()).endsWith("\nLast"));
    EXPECT_EQ(actions->trigger("Redo"), RichEditActions::Result::Done);
    EXPECT_TRUE(plainText(edit->document()).endsWith("PlainLast"));
    EXPECT_EQ(actions->trigger("SelectAll"), RichEditActions::Result::Done);
    // Compares lengths: the selection reaches from the first to the last character exactly when
    // its text is as long as the document's plain text.
    EXPECT_EQ(edit->selectedText().size(), plainText(edit->document()).size());
    // PasteSpecial without the host's hook shows the Paste As dialog
    // (Cancel: nothing); with the hook it asks the hook.
    const QString before = dump();
    withDialog("PasteSpecial", [](QWidget* dialog) { press(dialog, QDialogButtonBox::Cancel); });
    EXPECT_EQ(dump(), before);
    // The hook counts its calls and checks that it is handed the target editor itself. With the
    // hook set no dialog opens, so trigger() returns without anything having to answer it.
    int asked = 0;
    actions->pasteAs = [&](RichEdit& e) {
        ++asked;
        EXPECT_EQ(&e, edit);
    };
    EXPECT_EQ(actions->trigger("PasteSpecial"), RichEditActions::Result::Done);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(actions->trigger("NoSuchAction"), RichEditActions::Result::Unknown);
}

TEST_F(RichActions, ReadOnlyDisablesAllButCopyAndSelectAll)
{
    // The selection matters: without one, a disabled Copy could be put down to the empty selection
    // and not to the read-only state.
    select(0, 5);
    edit->setReadOnly(true);
    // The states otherwise refresh on focus moves and on a timer, so a test that changes the
    // editor directly asks for the refresh instead of waiting.
    actions->updateActions();
    // Walks all registered names, so a newly added action must be disabled in a read-only editor
    // or be entered in the exception list. The caret stands outside any table here, which disables
    // the table's selection actions as well; the table tests show TableSelectTable staying enabled
    // in a read-only table.
    for (const QString& name : actions->names()) {
        // TableGrid is a view option of the whole process; Find, FindNext and
        // Export change nothing.
        const bool expected = name == QLatin1String("Copy") || name == QLatin1String("SelectAll")
            || name == QLatin1String("TableGrid") || name == QLatin1String("Find")
            || name == QLatin1String("FindNext") || name == QLatin1String("Export")
            || name == QLatin1String("ShowSpecialCharacters");
        EXPECT_EQ(actions->action(name)->isEnabled(), expected) << name.toStdString();
    }
    const QString before = dump();
    // The answer is Disabled, not Unknown: the name exists but the action may not run now. The
    // dump confirms that the refusal comes before any edit.
    EXPECT_EQ(actions->trigger("FontBold"), RichEditActions::Result::Disabled);
    EXPECT_EQ(dump(), before);
    edit->setReadOnly(false);
    actions->updateActions();
    EXPECT_TRUE(actions->action("FontBold")->isEnabled());
    EXPECT_FALSE(actions->action("TextRTL")->isEnabled());  // no text direction in the styles
}

TEST_F(RichActions, CheckedStatesFollowTheCaret)
{
    // A bare caret, no selection. The states therefore come from the style at the caret: position
    // 15 is in the bold run of a left-aligned paragraph, and 25 is in the centred one.
    select(15, 15);  // inside "bold words"
    actions->updateActions();
    EXPECT_TRUE(actions->action("FontBold")->isChecked());
    EXPECT_TRUE(actions->action("AlignLeft")->isChecked());
    EXPECT_FALSE(actions->action("AlignCenter")->isChecked());
    EXPECT_TRUE(actions->action("LineSpacing100")->isChecked());
    // The checked state is the reverse of the stored field: the paragraph has noWrap false, so
    // WordWrap shows as checked. Triggering it sets noWrap, as the table of cases above expects.
    EXPECT_TRUE(actions->action("WordWrap")->isChecked());
    select(25, 25);  // the centred paragraph
    actions->updateActions();
    EXPECT_FALSE(actions->action("FontBold")->isChecked());
    EXPECT_TRUE(actions->action("AlignCenter")->isChecked());
    EXPECT_FALSE(actions->action("AlignLeft")->isChecked());
    // Toggling bold inside bold clears it.
    select(13, 16);
    // The states below are read straight after trigger() without a call to updateActions(), so
    // trigger() itself has to leave them up to date. The same holds for the two ParaBullets calls,
    // the first of which sets the list and the second removes it.
    ASSERT_EQ(actions->trigger("FontBold"), RichEditActions::Result::Done);
    EXPECT_FALSE(styleAt(14).bold);
    EXPECT_FALSE(actions->action("FontBold")->isChecked());
    ASSERT_EQ(actions->trigger("ParaBullets"), RichEditActions::Result::Done);
    EXPECT_TRUE(actions->action("ParaBullets")->isChecked());
    ASSERT_EQ(actions->trigger("ParaBullets"), RichEditActions::Result::Done);
    EXPECT_FALSE(actions->action("ParaBullets")->isChecked());
}

TEST_F(RichActions, TheTargetFollowsTheFocus)
{
    // The focus change reaches the actions through the event loop, hence processEvents() before
    // the target is read. The edit that follows must land in the second editor and leave the first
    // without an undo step.
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(actions->target(), other);
    other->selectAll();
    ASSERT_EQ(actions->trigger("FontBold"), RichEditActions::Result::Done);
    EXPECT_TRUE(other->document().style.textStyle(other->document().items[0].styleNo).bold);
    EXPECT_FALSE(edit->canUndo());
    // A widget outside the editors keeps the last editor as target.
    auto* button = new QPushButton(&window);
    // A child added to a window that is already visible stays hidden until it is shown, and a
    // hidden widget can't take the focus. Without this call the focus would stay in the editor and
    // the check would prove nothing.
    button->show();
    button->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(actions->target(), other);
    edit->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(actions->target(), edit);
    // The second editor has something to undo and the first has not. Undo being disabled here
    // shows that the move of the focus refreshed the states for the new target.
    EXPECT_FALSE(actions->action("Undo")->isEnabled());
}

TEST_F(RichActions, FontDialogSetsSizeAndBoldAndCancelChangesNothing)
{
    // Only "Plain" is selected, so position 2 must take the new size while position 7, in "words",
    // keeps 10. The dialog's fields are found by their object names, which the dialog has to keep.
    select(0, 5);
    withDialog("Fonts", [](QWidget* dialog) {
        dialog->findChild<QSpinBox*>("size")->setValue(14);
        QTest::keyClick(dialog->findChild<QCheckBox*>("bold"), Qt::Key_Space);
        press(dialog, QDialogButtonBox::Ok);
    });
    EXPECT_EQ(styleAt(2).size, 14);
    EXPECT_TRUE(styleAt(2).bold);
    EXPECT_EQ(styleAt(7).size, 10);
    const QString before = dump();
    // The undo and redo show that OK made a step that can be taken back and repeated, and they
    // return to the state in the dump before. The cancelled dialog must then leave both the text
    // and the redo state as they were.
    ASSERT_TRUE(edit->undo());
    ASSERT_TRUE(edit->redo());
    const bool couldRedo = edit->canRedo();
    withDialog("FontEx", [](QWidget* dialog) {
        dialog->findChild<QSpinBox*>("size")->setValue(30);
        press(dialog, QDialogButtonBox::Cancel);
    });
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(edit->canRedo(), couldRedo);
    // FontEx without its dialog: just the values handed.
    select(0, 5);
    // Just the name is filled in. The size stays at 14 from the first dialog, which shows that
    // fields left unset in a FontChoice are not applied.
    FontChoice values;
    values.name = QStringLiteral("Courier New");
    ASSERT_TRUE(actions->applyFont(values));
    EXPECT_EQ(styleAt(2).fontName, QStringLiteral("Courier New"));
    EXPECT_EQ(styleAt(2).size, 14);
    ASSERT_TRUE(actions->applyTextBackColor(RGBColor(0, 255, 0)));
    EXPECT_EQ(styleAt(2).backColor, RGBColor(0, 255, 0));
    // clNone is a value of its own and clears the background, unlike an unset field, which would
    // leave the green in place.
    ASSERT_TRUE(actions->applyTextBackColor(clNone));
    EXPECT_EQ(styleAt(2).backColor, clNone);
    ASSERT_TRUE(actions->applyTextColor(RGBColor(255, 0, 0)));
    EXPECT_EQ(styleAt(2).color, RGBColor(255, 0, 0));
}

TEST_F(RichActions, ParagraphDialogSetsIndentsAndSpacing)
{
    select(2, 2);
    // All five values are set before the single OK. The first-line indent counts from the left
    // indent, so 30 and -10 start the first line at 20 and let the others hang at 30.
    withDialog("Paragraph", [](QWidget* dialog) {
        dialog->findChild<QSpinBox*>("left")->setValue(30);
        dialog->findChild<QSpinBox*>("first")->setValue(-10);
        dialog->findChild<QSpinBox*>("before")->setValue(6);
        dialog->findChild<QSpinBox*>("after")->setValue(8);
        dialog->findChild<QComboBox*>("lineSpacing")->setCurrentText("150");
        press(dialog, QDialogButtonBox::Ok);
    });
    const ParaStyle& p = paraAt(2);
    EXPECT_EQ(p.leftIndent, 30);
    EXPECT_EQ(p.firstIndent, -10);
    EXPECT_EQ(p.spaceBefore, 6);
    EXPECT_EQ(p.spaceAfter, 8);
    EXPECT_EQ(p.lineSpacing, 150);
    EXPECT_EQ(paraAt(25).alignment, ParaAlignment::Center);  // another paragraph unchanged
    const QString before = dump();
    // 99 is typed but dropped by Cancel, so a dialog's values may reach the document only once it
    // has been accepted.
    withDialog("Paragraph", [](QWidget* dialog) {
        dialog->findChild<QSpinBox*>("left")->setValue(99);
        press(dialog, QDialogButtonBox::Cancel);
    });
    EXPECT_EQ(dump(), before);
}

TEST_F(RichActions, ListDialogAppliesANumberedList)
{
    // The selection from 2 to 30 touches the first two paragraphs and ends before "Last" at 38.
    // This is why exactly two markers are expected, even though the first paragraph is made of two
    // text items.
    select(2, 30);
    withDialog("ParaList", [](QWidget* dialog) {
        // The rows of the list stand in the order of ListDialog's values, so a value serves as the
        // row number. Reordering one without the other would select a different kind.
        dialog->findChild<QListWidget*>("kinds")->setCurrentRow(ListDialog::UpperRoman);
        press(dialog, QDialogButtonBox::Ok);
    });
    const RichDocument& d = edit->document();
    ASSERT_EQ(d.items[0].kind, ItemKind::ListMarker);
    EXPECT_EQ(d.style.listStyles[d.items[0].listNo].levels[0].kind, ListKind::UpperRoman);
    int markers = 0;
    for (const RichItem& item : d.items.items())
        markers += item.kind == ItemKind::ListMarker ? 1 : 0;
    EXPECT_EQ(markers, 2);
    // The list is in upper Roman numerals, yet ParaNumbering is checked. Its state asks whether
    // the list is numbered, not whether it is of the Decimal kind that the action itself inserts.
    EXPECT_TRUE(actions->action("ParaNumbering")->isChecked());
    withDialog("ParaList", [](QWidget* dialog) {
        dialog->findChild<QListWidget*>("kinds")->setCurrentRow(ListDialog::None);
        press(dialog, QDialogButtonBox::Ok);
    });
    EXPECT_NE(edit->document().items[0].kind, ItemKind::ListMarker);
}

TEST_F(RichActions, SymbolAndColourDialogs)
{
    select(38, 38);
    withDialog("InsertSymbol", [](QWidget* dialog) {
        auto* grid = dialog->findChild<QTableWidget*>("grid");
        grid->setCurrentCell(0, 1);  // U+0021 "!"
        press(dialog, QDialogButtonBox::Ok);
    });
    EXPECT_TRUE(plainText(edit->document()).endsWith("!Last"));
    select(0, 5);
    // The colour dialogs have no OK step here: a click on a colour button, or on "none", chooses
    // and closes at once. The number in the object name picks the colour, for instance 9 for red
    // and 12 for blue.
    withDialog("FontColor", [](QWidget* dialog) { QTest::mouseClick(dialog->findChild<QPushButton*>("color9"), Qt::LeftButton); });
    EXPECT_EQ(styleAt(2).color, RGBColor(255, 0, 0));
    withDialog("FontBackColor", [](QWidget* dialog) { QTest::mouseClick(dialog->findChild<QPushButton*>("color12"), Qt::LeftButton); });
    EXPECT_EQ(styleAt(2).backColor, RGBColor(0, 0, 255));
    withDialog("FontBackColor", [](QWidget* dialog) { QTest::mouseClick(dialog->findChild<QPushButton*>("none"), Qt::LeftButton); });
    EXPECT_EQ(styleAt(2).backColor, clNone);
    withDialog("ParaColor", [](QWidget* dialog) { QTest::mouseClick(dialog->findChild<QPushButton*>("color11"), Qt::LeftButton); });
    EXPECT_EQ(paraAt(2).backColor, RGBColor(255, 255, 0));
    // Dialogs off (the probe): the action answers so and does nothing.
    actions->setDialogsShown(false);
    // With dialogs off, trigger() must answer without opening anything. A dialog that did open
    // would block the test, as nothing is armed to close it.
    const QString before = dump();
    EXPECT_EQ(actions->trigger("Fonts"), RichEditActions::Result::NeedsDialog);
    EXPECT_EQ(dump(), before);
}

TEST_F(RichActions, InsertHyperlinkUsesTheHostsDialog)
{
    select(0, 5);
    HyperlinkChoice seen;
    // Stands in the place of the host's dialog: it records the values it is offered and returns a
    // target with four different colours, so that a mix-up of the fields would show in the checks.
    actions->hyperlinkDialog = [&](QWidget*, const HyperlinkChoice& current) -> std::optional<HyperlinkChoice> {
        seen = current;
        return HyperlinkChoice{QStringLiteral("note://42"),
                               LinkColors{RGBColor(1, 2, 3), clNone, RGBColor(4, 5, 6), RGBColor(7, 8, 9)}};
    };
    ASSERT_EQ(actions->trigger("InsertHyperlink"), RichEditActions::Result::Done);
    EXPECT_TRUE(seen.target.isEmpty());
    const RichItems& items = edit->document().items;
    // The target is kept in the tag of the text item, while the colours and the hyperlink flag
    // live in its text style. Making a link therefore changes both the item and the style it
    // points to.
    const RichItem& link = items[itemAtPosition(items, 2).item];
    EXPECT_EQ(link.tag, QStringLiteral("note://42"));
    EXPECT_TRUE(styleAt(2).hyperlink);
    EXPECT_EQ(styleAt(2).color, RGBColor(1, 2, 3));
    EXPECT_EQ(styleAt(2).hoverBackColor, RGBColor(7, 8, 9));
    // The hook sees the link at the caret; cancelling changes nothing.
    select(2, 2);
    const QString before = dump();
    // Now the caret stands inside the link without a selection. The hook must be offered the
    // values read back from the document, target and hover colour alike. Returning nothing means
    // cancelled, while trigger() still answers Done because the action did run.
    actions->hyperlinkDialog = [&](QWidget*, const HyperlinkChoice& current) -> std::optional<HyperlinkChoice> {
        seen = current;
        return std::nullopt;
    };
    ASSERT_EQ(actions->trigger("InsertHyperlink"), RichEditActions::Result::Done);
    EXPECT_EQ(seen.target, QStringLiteral("note://42"));
    EXPECT_EQ(seen.colors.hoverText, RGBColor(4, 5, 6));
    EXPECT_EQ(dump(), before);
}

// richdoc_probe edit: "action NAME" runs a standard action on the script's
// editor; one that needs a dialog says so and changes nothing.
TEST(RichActionsProbe, ActionStep)
{
    QTemporaryDir dir;
    // The script bolds and centres "Hello", then tries an action that needs a dialog and one on a
    // read-only editor. Both are reported in the output, and the exit code stays 0, since a
    // refused action is a result and not a failure of the script.
    const ProbeEditRun run = runProbeEditScript(dir.path(),
                                                "type Hello\naction SelectAll\naction FontBold\naction AlignCenter\n"
                                                "action Fonts\nread-only on\naction FontItalic\n",
                                                dir.filePath("out.bin"));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(run.output.contains("ACTION Fonts needs a dialog\n")) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains("ACTION FontItalic disabled\n")) << run.output.toStdString();
    QFile out(dir.filePath("out.bin"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    RichDocument doc;
    // Reads the file the run saved, so bold and centred are checked in the stored document and not
    // just in the editor's memory.
    ASSERT_TRUE(loadRichNative(out.readAll(), doc));
    EXPECT_TRUE(doc.style.textStyle(doc.items[0].styleNo).bold);
    EXPECT_EQ(doc.style.paraStyle(doc.items[0].paraNo).alignment, ParaAlignment::Center);
}

// The find dialog's forms in a script: find-dialog remembers the search, the
// FindNext action repeats it (the second hit, then none), replace-all-dialog
// replaces every hit as one undo step.
TEST(RichActionsProbe, FindDialogSteps)
{
    QTemporaryDir dir;
    // In "one Two one two" the words start at 0, 4, 8 and 12. The first FindNext has no search to
    // repeat and finds nothing. Searching "two" as a whole word ignores case and hits 4 to 7, and
    // repeating it hits 12 to 15 and then nothing. "TWO" with case has no match, and two "one"
    // words are replaced.
    const ProbeEditRun run = runProbeEditScript(dir.path(),
                                                "type one Two one two\n"
                                                "action FindNext\n"
                                                "find-dialog two word\n"
                                                "action FindNext\n"
                                                "action FindNext\n"
                                                "find-dialog TWO case\n"
                                                "replace-all-dialog one 1 word\n"
                                                "undo\n",
                                                dir.filePath("out.bin"));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    // One entry for each search or replacement in script order, six in all. The typing and the
    // undo add no result line, so the undo is checked through the saved text below.
    EXPECT_EQ(run.results(), QStringList({"NOT FOUND", "FOUND 4 7", "FOUND 12 15", "NOT FOUND", "NOT FOUND",
                                          "REPLACED 2"}));
    QFile out(dir.filePath("out.bin"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    RichDocument doc;
    ASSERT_TRUE(loadRichNative(out.readAll(), doc));
    EXPECT_EQ(plainText(doc), "one Two one two");  // the replacement undone in one step
}

// The ruler right above the editor, the caret in an indented paragraph and
// a table below it.
struct RulerFixture : ::testing::Test {
    QWidget window;
    RichRuler* ruler = nullptr;
    RichEdit* edit = nullptr;
    // Counts the calls of onTableColumnMoved, to tell one event per drag from one per mouse move.
    int columnMoves = 0;
    RulerFixture()
    {
        auto* layout = new QVBoxLayout(&window);
        // Without margins and spacing the ruler lies flush on top of the editor with the same left
        // edge, so positions on the ruler correspond to positions in the text below.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        ruler = new RichRuler(&window);
        edit = new RichEdit(&window);
        layout->addWidget(ruler);
        layout->addWidget(edit);
        window.resize(500, 400);
        RichDocument& doc = edit->document();
        // The three indents are all different, 40, 30 and 20, so a marker drawn for the wrong one
        // would stand at a wrong pixel. The copy of style 0 leaves the default style unchanged for
        // the other items.
        ParaStyle indented = doc.style.paraStyles[0];
        indented.leftIndent = 40;
        indented.firstIndent = 30;
        indented.rightIndent = 20;
        const int indentedNo = doc.style.addParaStyle(indented);
        doc.items.addParagraph(QStringLiteral("An indented paragraph"), 0, indentedNo);
        // The cells are filled before the item is moved into the document, because the local item
        // must not be used afterwards. The table becomes item 1, which the CellStep in the column
        // test relies on.
        RichItem table = RichItem::makeTable(2, 3);
        table.table->cellHSpacing = 0;
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c)
                table.table->cell(r, c).items[0].text = QStringLiteral("Some cell text %1%2").arg(r).arg(c);
        doc.items.append(std::move(table), true, 0);
        doc.items.addParagraph(QStringLiteral("After"), 0);
        edit->documentLoaded();
        ruler->setEditor(edit);
        // Pure red, so that markerAt can tell marker pixels from the rest of the ruler by colour.
        ruler->markerColor = RGBColor(255, 0, 0);
        ruler->onTableColumnMoved = [this] { ++columnMoves; };
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Set after the window is exposed, so the editor is laid out when the markers are asked
        // for. Position 3 is inside the indented paragraph, whose indents the ruler then shows.
        edit->setCaret(EditPlace{{}, 3});
    }
    // Looks for red in the drawn ruler, one row in from the top or bottom edge. One pixel to each
    // side is accepted, as are shades with red above 200 and green and blue below 60, so that
    // softened edges still count. The ruler's x is used as an image column, which holds when one
    // widget pixel is one image pixel.
    bool markerAt(int x, bool top) const
    {
        const QImage image = ruler->grab().toImage();
        const int y = top ? 1 : image.height() - 2;
        for (int dx = -1; dx <= 1; ++dx) {
            const QColor c = image.pixelColor(x + dx, y);
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                return true;
        }
        return false;
    }
    // Goes through global coordinates because the ruler and the viewport have different parents; a
    // frame around the viewport is thereby counted as well.
    int viewportLeft() const { return ruler->mapFromGlobal(edit->viewport()->mapToGlobal(QPoint(0, 0))).x(); }
};

using RichRulerTest = RulerFixture;

TEST_F(RichRulerTest, IndentMarkersStandAtTheIndentPixels)
{
    const auto m = ruler->markers();
    ASSERT_TRUE(m);
    // The markers count from where the text starts: the viewport's left edge plus the document's
    // own left margin.
    const int margin = viewportLeft() + edit->document().fields.leftMargin;
    EXPECT_EQ(m->leftIndent, margin + 40);
    // The first-line indent is added to the left indent, 40 + 30 = 70. The right indent is instead
    // taken off the width of the laid-out text.
    EXPECT_EQ(m->firstIndent, margin + 70);
    EXPECT_EQ(m->rightIndent, margin + edit->layout().root().width() - 20);
    EXPECT_TRUE(markerAt(m->firstIndent, true));
    EXPECT_TRUE(markerAt(m->leftIndent, false));
    EXPECT_TRUE(markerAt(m->rightIndent, false));
    // Checks a spot between the markers, where 60 lies between 40 and 70. If red were found here
    // too, the positive checks above would say nothing.
    EXPECT_FALSE(markerAt(m->leftIndent + 20, false));
}

TEST_F(RichRulerTest, DraggingTheFirstLineMarkerIsOneUndoStep)
{
    const auto m = ruler->markers();
    ASSERT_TRUE(m);
    const QString before = dumpDocument(edit->document());
    // The press lands in the upper part of the ruler at the first-line marker, and moving it 25
    // pixels turns 30 into 55. The left indent must stay at 40, though the two share the paragraph
    // style.
    QTest::mousePress(ruler, Qt::LeftButton, {}, QPoint(m->firstIndent, 2));
    QTest::mouseMove(ruler, QPoint(m->firstIndent + 25, 2));
    QTest::mouseRelease(ruler, Qt::LeftButton, {}, QPoint(m->firstIndent + 25, 2));
    const ParaStyle& para = edit->document().style.paraStyle(edit->currentParaStyle());
    EXPECT_EQ(para.firstIndent, 55);
    EXPECT_EQ(para.leftIndent, 40);
    ASSERT_TRUE(edit->undo());
    EXPECT_EQ(dumpDocument(edit->document()).section("\ndocument ", 1), before.section("\ndocument ", 1));
    // After one undo nothing is left to undo, so the press, the move and the release together were
    // recorded as a single step.
    EXPECT_FALSE(edit->canUndo());
}

TEST_F(RichRulerTest, DraggingAColumnBorderChangesTwoColumnsAndRaisesTheEventOnce)
{
    // The CellStep names item 1, row 0, column 1. With the caret inside a table the ruler also
    // offers the column borders, two for three columns because just the inner ones count.
    edit->setCaret(EditPlace{{CellStep{1, 0, 1}}, 0});
    const auto m = ruler->markers();
    ASSERT_TRUE(m);
    ASSERT_EQ(m->columnBorders.size(), 2u);
    const int border = m->columnBorders[0];
    // The press is made at half height, away from the top and bottom rows where the indent markers
    // are drawn, so that the drag takes the border.
    QTest::mousePress(ruler, Qt::LeftButton, {}, QPoint(border, ruler->height() / 2));
    QTest::mouseMove(ruler, QPoint(border + 30, ruler->height() / 2));
    QTest::mouseRelease(ruler, Qt::LeftButton, {}, QPoint(border + 30, ruler->height() / 2));
    EXPECT_EQ(columnMoves, 1);
    const RichTable& table = *edit->document().items[1].table;
    // The widths start at 0, meaning not set. The drag writes a width into both rows of column 0,
    // hence the difference of 0 between them, and moving the border right makes column 0 wider
    // than column 1.
    EXPECT_GT(table.cell(0, 0).bestWidth, 0);
    EXPECT_EQ(table.cell(0, 0).bestWidth - table.cell(1, 0).bestWidth, 0);
    EXPECT_GT(table.cell(0, 0).bestWidth, table.cell(0, 1).bestWidth);
    EXPECT_EQ(table.cell(0, 2).bestWidth, 0);  // the third column untouched
    // The markers are fetched again because m holds the values from before the drag. The tolerance
    // of 3 pixels leaves room for rounding when the table is laid out with its new widths.
    const auto after = ruler->markers();
    ASSERT_TRUE(after);
    EXPECT_NEAR(after->columnBorders[0], border + 30, 3);
    ASSERT_TRUE(edit->undo());
    EXPECT_EQ(edit->document().items[1].table->cell(0, 0).bestWidth, 0);
}

// An editor holding a paragraph, a 3 x 3 table whose cell 0,0 spans two
// columns, and a paragraph after it.
struct TableActionsFixture : ::testing::Test {
    QWidget window;
    RichEdit* edit = nullptr;
    std::unique_ptr<RichEditActions> actions;
    TableActionsFixture()
    {
        auto* layout = new QVBoxLayout(&window);
        edit = new RichEdit(&window);
        layout->addWidget(edit);
        window.resize(500, 400);
        RichDocument& doc = edit->document();
        doc.items.addParagraph(QStringLiteral("Before"), 0);
        RichItem item = RichItem::makeTable(3, 3);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                item.table->cell(r, c).items[0].text = QStringLiteral("%1%2").arg(r).arg(c);
        // Merges one row by two columns from cell 0,0. Later cases use this span to see how
        // inserting or deleting a column changes a merged cell.
        item.table->mergeCells(0, 0, 1, 2);
        doc.items.append(std::move(item), true, 0);
        doc.items.addParagraph(QStringLiteral("After"), 0);
        edit->documentLoaded();
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        actions = std::make_unique<RichEditActions>(&window);
        actions->setTarget(edit);
    }
    ~TableActionsFixture() override { actions.reset(); }
    // Finds the first table at the top level, or null when there is none, which is what the
    // TableDeleteTable case expects. Call it anew after each edit or undo instead of keeping the
    // pointer, since these can replace or remove the table.
    const RichTable* table() const
    {
        for (const RichItem& item : edit->document().items.items())
            if (item.kind == ItemKind::Table)
                return item.table.get();
        return nullptr;
    }
    // Assumes the table is item 1, right after "Before". A test that inserts something ahead of it
    // has to undo that first, as the split test does.
    void caretIn(int r, int c) { edit->setCaret(EditPlace{{CellStep{1, r, c}}, 0}); }
    // The first call places the anchor and the second, with true, extends from there, so the cells
    // between the two corners become selected.
    void cells(int r1, int c1, int r2, int c2)
    {
        edit->setCaret(EditPlace{{CellStep{1, r1, c1}}, 0});
        edit->setCaret(EditPlace{{CellStep{1, r2, c2}}, 0}, true);
    }
    // Refreshes the states before reading, so a caret or selection just set is taken into account
    // without waiting for the timer.
    bool enabled(const char* name)
    {
        actions->updateActions();
        return actions->action(QLatin1String(name))->isEnabled();
    }
};

using TableActions = TableActionsFixture;

// These need the caret inside a table. InsertTable and TableGrid stay out of the list because they
// must also work outside of one.
const char* const kTableActions[] = {"TableInsertRowsAbove", "TableInsertRowsBelow", "TableInsertColLeft",
                                     "TableInsertColRight",  "TableDeleteRows",      "TableDeleteCols",
                                     "TableDeleteTable",     "TableMergeCells",      "TableSplitCells",
                                     "TableSelectTable",     "TableSelectRows",      "TableSelectCols",
                                     "TableSelectCell",      "TableCellVAlignTop",   "TableCellVAlignMiddle",
                                     "TableCellVAlignBottom", "TableCellVAlignDefault", "TableCellLeftBorder",
                                     "TableCellRightBorder", "TableCellTopBorder",   "TableCellBottomBorder",
                                     "TableCellAllBorders",  "TableCellNoBorders"};

TEST_F(TableActions, EnabledOnlyInATableAndMergeAndSplitWhenTheyCanAct)
{
    edit->setCaret(EditPlace{{}, 2});
    for (const char* name : kTableActions)
        EXPECT_FALSE(enabled(name)) << name;
    EXPECT_TRUE(enabled("InsertTable"));
    EXPECT_TRUE(enabled("TableGrid"));
    // A lone caret in a cell is enough for all of these except merging, which needs more than one
    // selected cell.
    caretIn(1, 1);
    for (const char* name : kTableActions)
        EXPECT_EQ(enabled(name), std::string(name) != "TableMergeCells") << name;
    // The opposite case: with a block of two by two plain cells selected, merging is possible and
    // splitting is not.
    cells(1, 0, 2, 1);
    EXPECT_TRUE(enabled("TableMergeCells"));
    EXPECT_FALSE(enabled("TableSplitCells"));
    edit->setReadOnly(true);
    EXPECT_FALSE(enabled("TableDeleteRows"));
    // Selecting changes no content, so it remains available in a read-only editor while deleting
    // rows does not.
    EXPECT_TRUE(enabled("TableSelectTable"));
}

TEST_F(TableActions, EachActionChangesTheTableAsItsOperation)
{
    // The setup places the caret or selects cells; the check then gets the table as it is after
    // the action, or null if the action removed it.
    struct Case {
        const char* action;
        std::function<void(TableActionsFixture&)> setup;
        std::function<void(const RichTable*)> check;
    };
    const Case cases[] = {
        {"TableInsertRowsAbove", [](auto& f) { f.caretIn(1, 1); }, [](auto* t) { EXPECT_EQ(t->rows(), 4); }},
        {"TableInsertRowsBelow", [](auto& f) { f.caretIn(2, 2); }, [](auto* t) {
             EXPECT_EQ(t->rows(), 4);
             // The new row is row 3, below the caret's row 2, and its cells start with an empty
             // text.
             EXPECT_EQ(t->cell(3, 2).items[0].text, QString());
         }},
        {"TableInsertColLeft", [](auto& f) { f.caretIn(1, 1); }, [](auto* t) {
             EXPECT_EQ(t->cols(), 4);
             EXPECT_EQ(t->cell(0, 0).colSpan, 3);  // the merged cell grows over the new column
         }},
        {"TableInsertColRight", [](auto& f) { f.caretIn(1, 2); }, [](auto* t) { EXPECT_EQ(t->cols(), 4); }},
        {"TableDeleteRows", [](auto& f) { f.caretIn(1, 0); }, [](auto* t) { EXPECT_EQ(t->rows(), 2); }},
        {"TableDeleteCols", [](auto& f) { f.caretIn(1, 1); }, [](auto* t) {
             EXPECT_EQ(t->cols(), 2);
             // The merged cell covered columns 0 and 1. Deleting column 1 takes one of them away,
             // so the span falls from 2 to 1 and the cell itself stays.
             EXPECT_EQ(t->cell(0, 0).colSpan, 1);
         }},
        {"TableDeleteTable", [](auto& f) { f.caretIn(1, 1); }, [](auto* t) { EXPECT_EQ(t, nullptr); }},
        {"TableMergeCells", [](auto& f) { f.cells(1, 1, 2, 2); }, [](auto* t) {
             EXPECT_EQ(t->cell(1, 1).rowSpan, 2);
             EXPECT_EQ(t->cell(1, 1).colSpan, 2);
         }},
        {"TableCellVAlignMiddle", [](auto& f) { f.caretIn(2, 1); }, [](auto* t) {
             EXPECT_EQ(t->cell(2, 1).verticalAlign, CellVerticalAlign::Middle);
         }},
        {"TableCellLeftBorder", [](auto& f) { f.caretIn(2, 1); }, [](auto* t) { EXPECT_FALSE(t->cell(2, 1).borderLeft); }},
        {"TableCellNoBorders", [](auto& f) { f.cells(2, 0, 2, 2); }, [](auto* t) {
             // All of row 2 was selected, so its outer cells lose their borders. The cell above,
             // in row 1, keeps its right border, because each cell holds its own flags and the
             // action stays within the selection.
             EXPECT_FALSE(t->cell(2, 0).borderTop);
             EXPECT_FALSE(t->cell(2, 2).borderRight);
             EXPECT_TRUE(t->cell(1, 2).borderRight);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        const QString before = dumpDocument(edit->document());
        c.setup(*this);
        ASSERT_EQ(actions->trigger(QLatin1String(c.action)), RichEditActions::Result::Done);
        c.check(table());
        ASSERT_TRUE(edit->undo());
        // Here the whole dump is compared, including the part before the document line that the
        // character and paragraph cases leave out.
        EXPECT_EQ(dumpDocument(edit->document()), before);
    }
    caretIn(1, 1);
    // Selecting the rows of a single caret marks all three cells of row 1, which is more than one
    // cell and so makes merging possible.
    ASSERT_EQ(actions->trigger("TableSelectRows"), RichEditActions::Result::Done);
    EXPECT_EQ(tableTarget(edit->document(), edit->editSelection()).selectedCells.size(), 3u);
    actions->updateActions();
    EXPECT_TRUE(actions->action("TableMergeCells")->isEnabled());
    caretIn(2, 1);
    actions->updateActions();
    // In a new table the left border is on and the vertical alignment is the default. That is why
    // triggering TableCellLeftBorder in the case above turned the border off.
    EXPECT_TRUE(actions->action("TableCellLeftBorder")->isChecked());
    EXPECT_TRUE(actions->action("TableCellVAlignDefault")->isChecked());
    // The grid style belongs to the whole process, so the starting value is read and not assumed.
    // The second trigger puts it back, which keeps the setting from leaking into other tests.
    const bool grid = GetTableGridStyle() == TableGridStyle::Dotted;
    ASSERT_EQ(actions->trigger("TableGrid"), RichEditActions::Result::Done);
    EXPECT_EQ(actions->action("TableGrid")->isChecked(), !grid);
    ASSERT_EQ(actions->trigger("TableGrid"), RichEditActions::Result::Done);
    EXPECT_EQ(GetTableGridStyle() == TableGridStyle::Dotted, grid);
}

TEST_F(TableActions, InsertTableAndSplitDialogs)
{
    // The caret is within "Before", so the insertion divides that paragraph: "Bef" stays item 0
    // and the new table becomes item 1. The old table has three columns, so the four columns
    // checked below tell the two apart.
    edit->setCaret(EditPlace{{}, 3});
    bool driven = false;
    const ModalAnswer insert = AnswerModal<QDialog>([&](QDialog* dialog) {
        dialog->findChild<QSpinBox*>("rows")->setValue(3);
        dialog->findChild<QSpinBox*>("cols")->setValue(4);
        QTest::mouseClick(dialog->findChild<QDialogButtonBox*>("buttons")->button(QDialogButtonBox::Ok), Qt::LeftButton);
        driven = true;
    });
    ASSERT_EQ(actions->trigger("InsertTable"), RichEditActions::Result::Done);
    EXPECT_TRUE(driven);
    const RichTable* inserted = edit->document().items[1].table.get();
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(inserted->rows(), 3);
    EXPECT_EQ(inserted->cols(), 4);
    // The values come from the newTable fields: -100 is 100 percent, and the one spacing value of
    // 0 goes to the cell and border spacings in both directions.
    EXPECT_EQ(inserted->bestWidth, -100);
    EXPECT_EQ(inserted->cellPadding, 4);
    EXPECT_EQ(inserted->cellHSpacing, 0);
    EXPECT_EQ(inserted->cellVSpacing, 0);
    EXPECT_EQ(inserted->borderHSpacing, 0);
    EXPECT_EQ(inserted->borderVSpacing, 0);
    ASSERT_TRUE(edit->undo());
    // The undo has put the old table back as item 1, where caretIn looks for it. Splitting one
    // cell into two rows then adds a row to the whole table, from 3 to 4.
    caretIn(2, 2);
    driven = false;
    const ModalAnswer split = AnswerModal<QDialog>([&](QDialog* dialog) {
        dialog->findChild<QSpinBox*>("rows")->setValue(2);
        dialog->findChild<QSpinBox*>("cols")->setValue(1);
        QTest::mouseClick(dialog->findChild<QDialogButtonBox*>("buttons")->button(QDialogButtonBox::Ok), Qt::LeftButton);
        driven = true;
    });
    ASSERT_EQ(actions->trigger("TableSplitCells"), RichEditActions::Result::Done);
    EXPECT_TRUE(driven);
    EXPECT_EQ(table()->rows(), 4);
}

TEST_F(RichActions, FindDialogThenFindNextAndReplaceAll)
{
    select(0, 0);
    withDialog("Find", [](QWidget* dialog) {
        auto* text = dialog->findChild<QLineEdit*>("text");
        text->setText("words");
        // Searching from the start finds "words" at 6, as "Plain " is six characters long. The
        // dialog is then closed, and FindNext goes on with the remembered search to 17, which is
        // 12 plus the five characters of "bold ".
        QTest::mouseClick(dialog->findChild<QPushButton*>("findNext"), Qt::LeftButton);
        press(dialog, QDialogButtonBox::Close);
    });
    auto bounds = edit->selectionBounds();
    ASSERT_TRUE(bounds);
    EXPECT_EQ(bounds->first.pos, 6);  // "Plain words "
    ASSERT_EQ(actions->trigger("FindNext"), RichEditActions::Result::Done);
    bounds = edit->selectionBounds();
    ASSERT_TRUE(bounds);
    EXPECT_EQ(bounds->first.pos, 17);  // the second match, in "bold words"
    const QString before = dump();
    QString status;
    withDialog("Replace", [&](QWidget* dialog) {
        dialog->findChild<QLineEdit*>("text")->setText("words");
        dialog->findChild<QLineEdit*>("replacement")->setText("WORDS");
        QTest::mouseClick(dialog->findChild<QPushButton*>("replaceAll"), Qt::LeftButton);
        // Read while the dialog is still open, since the label belongs to it and must not be
        // touched once trigger() has returned.
        status = dialog->findChild<QLabel*>("status")->text();
        press(dialog, QDialogButtonBox::Close);
    });
    // The caret stood at the second match, yet both were replaced, so Replace All covers the whole
    // text and not just what follows the caret. The single undo below brings both back.
    EXPECT_EQ(actions->lastReplaced, 2);
    EXPECT_EQ(status, QStringLiteral("2 replaced"));
    EXPECT_TRUE(plainText(edit->document()).startsWith("Plain WORDS bold WORDS"));
    ASSERT_TRUE(edit->undo());
    EXPECT_EQ(dump(), before);
}

TEST_F(RichActions, FileAndPrintActions)
{
    // Print actions: disabled without hooks, the hook gets the editor.
    actions->updateActions();
    for (const char* name : {"PrintPreview", "Print", "QuickPrint", "PageSetup"})
        EXPECT_FALSE(actions->action(QLatin1String(name))->isEnabled()) << name;
    QStringList calls;
    // The hooks are set without a refresh afterwards. trigger() must still accept Print and
    // PrintPreview, so it judges the state when called and not by the last update, and QuickPrint
    // stays disabled for want of its hook.
    actions->print = [&](RichEdit& e) { calls << (&e == edit ? "print" : "other"); };
    actions->printPreview = [&](RichEdit& e) { calls << (&e == edit ? "preview" : "other"); };
    EXPECT_EQ(actions->trigger("Print"), RichEditActions::Result::Done);
    EXPECT_EQ(actions->trigger("PrintPreview"), RichEditActions::Result::Done);
    EXPECT_EQ(actions->trigger("QuickPrint"), RichEditActions::Result::Disabled);
    EXPECT_EQ(calls, QStringList({"print", "preview"}));

    QTemporaryDir dir;
    // The file object closes at the end of the lambda, which flushes the data before an action
    // opens the path. The returned name includes the folder.
    auto write = [&](const QString& name, const QByteArray& data) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return file.fileName();
    };
    QString chosen;
    // Replaces the system file dialogs, which a test could not answer. It captures chosen by
    // reference, so assigning a new path is enough to steer the next action.
    actions->chooseFile = [&](QWidget*, const QString&, const QString&, bool) { return chosen; };
    // InsertPicture keeps the file's name with the picture.
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    chosen = write("green.png", png);
    select(2, 2);
    ASSERT_EQ(actions->trigger("InsertPicture"), RichEditActions::Result::Done);
    EXPECT_TRUE(dump().contains("name=\"" + chosen + "\"")) << dump().toStdString();
    // Open: RTF and text through the generic loader.
    chosen = write("doc.rtf", "{\\rtf1\\ansi {\\b Bold} rtf text\\par}");
    ASSERT_EQ(actions->trigger("Open"), RichEditActions::Result::Done);
    EXPECT_EQ(plainText(edit->document()), QStringLiteral("Bold rtf text"));
    // Open replaces the document as a whole and leaves nothing to undo, in contrast to
    // InsertPicture and InsertFile, which edit the existing one.
    EXPECT_FALSE(edit->canUndo());
    chosen = write("doc.txt", "first line\r\nsecond line");
    ASSERT_EQ(actions->trigger("Open"), RichEditActions::Result::Done);
    EXPECT_EQ(plainText(edit->document()), QStringLiteral("first line\r\nsecond line"));
    // InsertFile at the caret.
    chosen = write("more.txt", "more");
    select(0, 0);
    ASSERT_EQ(actions->trigger("InsertFile"), RichEditActions::Result::Done);
    EXPECT_TRUE(plainText(edit->document()).startsWith("more"));
    // New clears the editor.
    ASSERT_EQ(actions->trigger("New"), RichEditActions::Result::Done);
    EXPECT_EQ(plainText(edit->document()), QString());
    // Color: the document colour as an undo step.
    withDialog("Color", [](QWidget* dialog) { QTest::mouseClick(dialog->findChild<QPushButton*>("color14"), Qt::LeftButton); });
    // The colour goes into the document's fields rather than into a style, and the undo must cover
    // those fields too.
    EXPECT_EQ(edit->document().fields.backColor, RGBColor(0, 255, 255));
    ASSERT_TRUE(edit->undo());
    EXPECT_EQ(edit->document().fields.backColor, DocumentFields().backColor);
}

TEST_F(TableActions, TablePropertiesDialog)
{
    caretIn(1, 1);
    int changes = 0;
    edit->onChange = [&] { ++changes; };
    const QString before = dumpDocument(edit->document());
    bool driven = false;
    // Opens the properties, lets set change the fields and confirms with OK. The flag is cleared
    // on each call, so a dialog from an earlier call can't satisfy the check for this one.
    auto drive = [&](const std::function<void(QWidget*)>& set) {
        driven = false;
        const ModalAnswer answer = AnswerModal<QDialog>([&](QDialog* dialog) {
            set(dialog);
            QTest::mouseClick(dialog->findChild<QDialogButtonBox*>("buttons")->button(QDialogButtonBox::Ok), Qt::LeftButton);
            driven = true;
        });
        ASSERT_EQ(actions->trigger("TableProperties"), RichEditActions::Result::Done);
        EXPECT_TRUE(driven);
    };
    // OK without a change: no undo step, no change event.
    drive([](QWidget*) {});
    EXPECT_EQ(dumpDocument(edit->document()), before);
    EXPECT_FALSE(edit->canUndo());
    EXPECT_EQ(changes, 0);
    // Width 50 with "%", padding, the cell's height and a border off: one step.
    drive([](QWidget* dialog) {
        dialog->findChild<QSpinBox*>("width")->setValue(50);
        dialog->findChild<QCheckBox*>("widthPercent")->setChecked(true);
        dialog->findChild<QSpinBox*>("padding")->setValue(7);
        dialog->findChild<QSpinBox*>("cellHeight")->setValue(40);
        dialog->findChild<QCheckBox*>("borderTop")->setChecked(false);
    });
    // The dialog's width of 50 with the percent box checked is stored as -50, because a negative
    // best width means percent.
    EXPECT_EQ(table()->bestWidth, -50);
    EXPECT_EQ(table()->cellPadding, 7);
    EXPECT_EQ(table()->cell(1, 1).bestHeight, 40);
    EXPECT_FALSE(table()->cell(1, 1).borderTop);
    // The cell and its neighbour to the left have separate border flags; the dialog acts on the
    // caret's cell. All the changes together raise the change event once and form one undo step.
    EXPECT_TRUE(table()->cell(1, 0).borderTop);
    EXPECT_EQ(changes, 1);
    ASSERT_TRUE(edit->undo());
    EXPECT_EQ(dumpDocument(edit->document()), before);
    EXPECT_FALSE(edit->canUndo());
}

TEST_F(RichActions, ItemPropertiesAndBackgroundDialogs)
{
    select(23, 23);
    ASSERT_EQ(actions->trigger("InsertHLine"), RichEditActions::Result::Done);
    int line = 0;
    // Relies on the insertion before it having succeeded, as there is no other bound on the
    // search. The index is used again after the edits, which change the line but not its place
    // among the items.
    while (edit->document().items[line].kind != ItemKind::Line)
        ++line;
    // The line takes up one position in the text, so selecting from its start to the next position
    // selects just this item, which is what the properties dialog then works on.
    const int pos = positionOf(edit->document().items, line, 0);
    select(pos, pos + 1);
    withDialog("ItemProperties", [](QWidget* dialog) {
        dialog->findChild<QSpinBox*>("lineWidth")->setValue(5);
        dialog->findChild<QComboBox*>("lineStyle")->setCurrentIndex(1);
        press(dialog, QDialogButtonBox::Ok);
    });
    EXPECT_EQ(edit->document().items[line].lineWidth, 5);
    EXPECT_EQ(edit->document().items[line].lineStyle, LineStyle::ThreeD);
    ASSERT_TRUE(edit->undo());
    EXPECT_EQ(edit->document().items[line].lineWidth, 1);
    withDialog("Background", [](QWidget* dialog) {
        dialog->findChild<QSpinBox*>("left")->setValue(20);
        dialog->findChild<QSpinBox*>("top")->setValue(15);
        press(dialog, QDialogButtonBox::Ok);
    });
    EXPECT_EQ(edit->document().fields.leftMargin, 20);
    EXPECT_EQ(edit->document().fields.topMargin, 15);
    // The right margin was not touched in the dialog and keeps its default of 5, so OK does not
    // disturb the fields left alone.
    EXPECT_EQ(edit->document().fields.rightMargin, 5);
    ASSERT_TRUE(edit->undo());
    EXPECT_EQ(edit->document().fields, DocumentFields());
}

// "Load Picture..." in the background dialog takes the file the host's
// file hook names; a file that is no picture changes nothing.
TEST_F(RichActions, BackgroundDialogLoadsAPictureFile)
{
    QTemporaryDir dir;
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QString png = dir.filePath("back.png");
    ASSERT_TRUE(image.save(png, "PNG"));
    QFile pngFile(png);
    ASSERT_TRUE(pngFile.open(QIODevice::ReadOnly));
    const QByteArray pngBytes = pngFile.readAll();
    // The name ends in .png although the content is text, so the dialog can't accept the file by
    // its extension and has to try to read a picture from it.
    const QString text = dir.filePath("notes.png");
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture at all");
    }
    QStringList asked;
    QString chosen;
    actions->chooseFile = [&](QWidget*, const QString& title, const QString& filter, bool save) {
        asked << title;
        EXPECT_EQ(filter, actions->pictureFilter);
        EXPECT_FALSE(save);
        return chosen;
    };
    // A file that is no picture, then nothing chosen, then Cancel: no change.
    withDialog("Background", [&](QWidget* dialog) {
        chosen = text;
        QTest::mouseClick(dialog->findChild<QPushButton*>("loadPicture"), Qt::LeftButton);
        EXPECT_TRUE(dialog->findChild<QLabel*>("pictureState")->text().contains("notes.png"));
        // An empty path is how the hook says that nothing was chosen. OK after that closes a
        // dialog whose values are unchanged, and so must not leave an undo step.
        chosen.clear();
        QTest::mouseClick(dialog->findChild<QPushButton*>("loadPicture"), Qt::LeftButton);
        press(dialog, QDialogButtonBox::Ok);
    });
    EXPECT_TRUE(edit->document().fields.backPicture.isEmpty());
    EXPECT_FALSE(edit->canUndo());
    withDialog("Background", [&](QWidget* dialog) {
        chosen = png;
        QTest::mouseClick(dialog->findChild<QPushButton*>("loadPicture"), Qt::LeftButton);
        press(dialog, QDialogButtonBox::Cancel);
    });
    EXPECT_TRUE(edit->document().fields.backPicture.isEmpty());
    // The PNG: the picture's own bytes, placement stretched, one undo step.
    withDialog("Background", [&](QWidget* dialog) {
        chosen = png;
        QTest::mouseClick(dialog->findChild<QPushButton*>("loadPicture"), Qt::LeftButton);
        EXPECT_EQ(dialog->findChild<QLabel*>("pictureState")->text(), "back.png");
        press(dialog, QDialogButtonBox::Ok);
    });
    // Two requests in the first dialog, one in the cancelled one and one in this, four in all.
    EXPECT_EQ(asked.size(), 4);
    EXPECT_EQ(edit->document().fields.backPicture.format, "png");
    // The file's bytes are stored as they are, not a picture encoded again. Comparing the decoded
    // image alone would not show the difference.
    EXPECT_EQ(edit->document().fields.backPicture.data, pngBytes);
    EXPECT_EQ(edit->document().fields.backStyle, BackgroundStyle::Stretched);
    // Tiled kept when a picture is loaded over another.
    withDialog("Background", [&](QWidget* dialog) {
        // The boxes' entries follow the order of BackgroundStyle, so the value serves as the
        // index. Choosing Tiled before loading shows that loading sets Stretched just when there
        // was no picture yet.
        dialog->findChild<QComboBox*>("placement")->setCurrentIndex(static_cast<int>(BackgroundStyle::Tiled));
        QTest::mouseClick(dialog->findChild<QPushButton*>("loadPicture"), Qt::LeftButton);
        press(dialog, QDialogButtonBox::Ok);
    });
    EXPECT_EQ(edit->document().fields.backStyle, BackgroundStyle::Tiled);
    // Two dialogs changed the document, so two undos lead back to the defaults. The dialogs that
    // were cancelled or changed nothing added no step of their own.
    ASSERT_TRUE(edit->undo());
    ASSERT_TRUE(edit->undo());
    EXPECT_EQ(edit->document().fields, DocumentFields());
}

// Export of the "all" sample to each form, each read by an outside reader:
// the native form by the independent Python reader, RTF by LibreOffice
// (converted to text), HTML by Python's html.parser, the texts by Python
// with their encodings (the sample's lone surrogate passed through).
TEST(RichActionsExport, EveryFormReadByAnOutsideReader)
{
    QWidget window;
    auto* edit = new RichEdit(&window);
    edit->document() = *makeSample(QStringLiteral("all"));
    edit->documentLoaded();
    RichEditActions actions(&window);
    actions.setTarget(edit);
    QTemporaryDir dir;
    struct Form {
        ExportForm form;
        const char* file;
    };
    const Form forms[] = {{ExportForm::Native, "all.ztn"}, {ExportForm::Rtf, "all.rtf"},       {ExportForm::Text, "all.txt"},
                          {ExportForm::UnicodeText, "allu.txt"}, {ExportForm::Html, "all.html"}, {ExportForm::HtmlCss, "allcss.html"}};
    for (const Form& f : forms) {
        SCOPED_TRACE(f.file);
        QString title;
        // Answers the export dialog with this round's file and form. Both are captured by
        // reference, which is fine because trigger() calls the hook before the loop moves on.
        actions.chooseExport = [&](QWidget*, const QString& t) -> std::optional<std::pair<QString, ExportForm>> {
            title = t;
            return std::make_pair(dir.filePath(f.file), f.form);
        };
        ASSERT_EQ(actions.trigger("Export"), RichEditActions::Result::Done);
        EXPECT_EQ(title, QStringLiteral("Export"));
        ASSERT_TRUE(QFile::exists(dir.filePath(f.file)));
    }
    auto python = [](const char* script, const QString& file) {
        return RunProgram({"python3", "-c", script, file.toStdString()});
    };
    const ProgramResult native = RunProgram(
        {"python3", ZT_SOURCE_DIR "/platform/richtext/native/testdata/read_native.py", dir.filePath("all.ztn").toStdString()});
    ASSERT_EQ(native.exitCode, 0);
    EXPECT_NE(native.output.find("\"mark\": \"-8\""), std::string::npos) << native.output.substr(0, 200);
    // Decodes with the 8-bit code page and prints the first line, so a file in another encoding or
    // with something ahead of the title would not match.
    const char* textOf = "import sys; sys.stdout.write(open(sys.argv[1], encoding='cp1252').read().splitlines()[0])";
    EXPECT_EQ(python(textOf, dir.filePath("all.txt")).output, "Every kind of item");
    // The utf-16 codec takes the byte order from the mark at the file's start. With surrogatepass
    // the sample's lone surrogate does not stop the reading, and the emoji shows that a proper
    // surrogate pair survives the export.
    const char* unicodeOf = "import sys; t = open(sys.argv[1], encoding='utf-16', errors='surrogatepass').read(); "
                            "sys.stdout.write('emoji' if '\\U0001F600' in t else 'none')";
    EXPECT_EQ(python(unicodeOf, dir.filePath("allu.txt")).output, "emoji");
    // The parser gathers text and picture sources in class variables, so they can still be read
    // after the temporary parser object is gone. Both printed values must be True: the title is in
    // the text, and at least one picture source begins with "img".
    const char* htmlText = R"(
import sys
from html.parser import HTMLParser
class P(HTMLParser):
    text = ''
    images = []
    def handle_data(self, d): P.text += d
    def handle_starttag(self, tag, attrs):
        if tag == 'img': P.images.append(dict(attrs).get('src', ''))
P().feed(open(sys.argv[1], encoding='utf-8').read())
print('Every kind of item' in P.text, len([i for i in P.images if i.startswith('img')]) > 0)
)";
    for (const char* page : {"all.html", "allcss.html"}) {
        SCOPED_TRACE(page);
        EXPECT_EQ(python(htmlText, dir.filePath(page)).output, "True True\n");
    }
    EXPECT_TRUE(QDir(dir.path()).entryList({"img*"}).size() > 0);
    if (!libreOfficeAvailable())
        return MissingReference(kNoLibreOffice);
    QTemporaryDir profile;
    // A profile folder of its own keeps the conversion apart from any running or configured
    // LibreOffice. The result goes into the subfolder rtf because it is named all.txt too and
    // would otherwise overwrite the text export.
    const ProgramResult converted = RunProgram(
        {"soffice", ("-env:UserInstallation=" + QUrl::fromLocalFile(profile.path()).toString()).toStdString(),
         "--headless", "--convert-to", "txt:Text (encoded):UTF8", "--outdir", (dir.path() + "/rtf").toStdString(),
         dir.filePath("all.rtf").toStdString()});
    ASSERT_EQ(converted.exitCode, 0);
    QFile text(dir.filePath("rtf/all.txt"));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(text.readAll()).contains("Every kind of item"));
}

// An export that fails half way over an existing file leaves that file
// byte for byte: the write is cut off by a file size limit (which holds for
// root too) once part of the new content is written; and a folder standing
// where the file should be is never replaced.
TEST(RichActionsExport, AFailedExportLeavesTheOldFile)
{
    const std::optional<RichDocument> sample = makeSample(QStringLiteral("all"));
    ASSERT_TRUE(sample);
    QTemporaryDir dir;
    const QByteArray old = "the old export\r\n";
    const QString path = dir.filePath("old.rtf");
    auto writeOld = [&] {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old);
    };
    auto readPath = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    writeOld();
    // The same export unlimited is far longer than the limit.
    const QString full = dir.filePath("full.rtf");
    ASSERT_TRUE(exportDocument(*sample, full, ExportForm::Rtf));
    constexpr rlim_t kLimit = 2048;
    // Demands more than 4096 bytes in the full export, so the limit of 2048 is sure to strike in
    // the middle of writing. A shorter sample would make the failure test pass or fail for the
    // wrong reason.
    ASSERT_GT(QFileInfo(full).size(), static_cast<qint64>(kLimit) * 2);

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. When it is ignored, a write beyond the limit fails with
    // an error instead, which is the case the export has to handle.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Lowers the soft limit and keeps the hard one, so the process may raise it again afterwards.
    limited.rlim_cur = kLimit;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    QString error;
    const bool written = exportDocument(*sample, path, ExportForm::Rtf, &error);
    // Restored before the first check, because the limit holds for all files the process writes,
    // including any test report.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(written);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readPath().size(), old.size());
    EXPECT_EQ(readPath(), old);
    // No half-written file left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name), QStringList({"full.rtf", "old.rtf"}));

    // The next export with room succeeds over the same file.
    ASSERT_TRUE(exportDocument(*sample, path, ExportForm::Rtf));
    QFile fullFile(full);
    ASSERT_TRUE(fullFile.open(QIODevice::ReadOnly));
    // Compares with the unlimited export byte for byte, so the retry neither mixes in old content
    // nor depends on what the failed attempt did.
    EXPECT_EQ(readPath(), fullFile.readAll());

    // A folder in place of the file: refused, the folder and its content kept.
    const QString folder = dir.filePath("taken.rtf");
    // The folder holds another one, so it can be checked that the refused export neither replaced
    // nor emptied it.
    ASSERT_TRUE(QDir().mkpath(folder + "/inside"));
    error.clear();
    EXPECT_FALSE(exportDocument(*sample, folder, ExportForm::Rtf, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(folder + "/inside").isDir());
}

// The Paste As dialog driven by QTest: the kinds the clipboard offers with
// their titles and types, the JPEG options only for the JPEG row, its size
// following the quality, the chosen kind pasted with those options, and the
// settings of section "PasteAsForm" (the last kind preselected next time).
TEST_F(RichActions, PasteAsDialogListsTheKindsAndPastesTheChoice)
{
    QTemporaryDir dir;
    TFastIniFile settings(dir.filePath("ZentavoSettings.ini"));
    actions->settings = &settings;
    QImage image(40, 30, QImage::Format_RGB32);
    // Red and green run smoothly up to 234 and 232, within the range of a byte, and the blue
    // product wraps around at 256. The uneven blue gives the JPEG encoder detail to drop, so its
    // size really depends on the quality.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 6, y * 8, (x * y) % 256));
    // The clipboard takes ownership of the data object. One RTF text, one plain text and one
    // picture are put there; the dialog turns them into six rows, as text is offered in two forms
    // and the picture in three.
    auto fill = [&] {
        auto* data = new QMimeData;
        data->setData(kRtfMime, R"({\rtf1\ansi from rtf})");
        // The Greek capital omega has no place in the 8-bit text, so pasting as Plain Text must
        // give "?mega". This tells that kind from Unicode Text.
        data->setText(QString::fromUtf8("\u03A9mega"));
        data->setImageData(image);
        QApplication::clipboard()->setMimeData(data);
    };
    fill();
    auto rows = [](QWidget* dialog) {
        return dialog->findChild<QTreeWidget*>("kinds");
    };
    auto rowOf = [&](QWidget* dialog, const QString& title) -> QTreeWidgetItem* {
        const auto found = rows(dialog)->findItems(title, Qt::MatchExactly, 0);
        return found.isEmpty() ? nullptr : found.front();
    };
    qint64 size40 = 0;
    select(0, 0);
    withDialog("PasteSpecial", [&](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Paste Content As...");
        QTreeWidget* list = rows(dialog);
        QStringList titles, types;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            titles << list->topLevelItem(i)->text(0);
            types << list->topLevelItem(i)->text(1);
        }
        EXPECT_EQ(titles, QStringList({"Rich Text Format (RTF)", "Plain Text", "Unicode Text", "Bitmap Image",
                                       "JPG Image", "PNG Image"}));
        EXPECT_EQ(types, QStringList({"Mixed", "Text", "Text", "Image", "Image", "Image"}));
        // Nothing chosen before: no row selected. (The list taking the focus
        // when the window turns active makes its first row current, without
        // selecting it, at a moment the answer does not control.)
        EXPECT_TRUE(list->selectedItems().isEmpty());
        auto* quality = dialog->findChild<QSpinBox*>("quality");
        auto* progressive = dialog->findChild<QCheckBox*>("progressive");
        EXPECT_EQ(quality->value(), 75);
        EXPECT_FALSE(quality->isEnabled());
        // Choosing a row switches the preview between the text and the picture pane. isVisibleTo
        // asks whether the pane would show within the dialog, whatever the state of the window
        // itself.
        list->setCurrentItem(rowOf(dialog, "Rich Text Format (RTF)"));
        EXPECT_TRUE(dialog->findChild<QWidget*>("preview")->isVisibleTo(dialog));
        EXPECT_FALSE(quality->isEnabled());
        list->setCurrentItem(rowOf(dialog, "JPG Image"));
        EXPECT_TRUE(quality->isEnabled());
        EXPECT_TRUE(progressive->isEnabled());
        EXPECT_TRUE(dialog->findChild<QWidget*>("picture")->isVisibleTo(dialog));
        EXPECT_FALSE(rowOf(dialog, "JPG Image")->text(2).isEmpty());
        // The size text at quality 5 is kept and compared with the one at 40, so changing the
        // quality must encode the picture again while the row stays selected.
        quality->setValue(5);
        const QString small = rowOf(dialog, "JPG Image")->text(2);
        quality->setValue(40);
        EXPECT_NE(rowOf(dialog, "JPG Image")->text(2), small);  // the size follows the quality
        EXPECT_TRUE(rowOf(dialog, "PNG Image")->text(2).isEmpty());  // not previewed yet
        progressive->setChecked(false);
        press(dialog, QDialogButtonBox::Ok);
    });
    // The paste was at position 0, so the picture is item 0. Decoding it back to 40 by 30 shows
    // that the JPEG is whole and was not scaled.
    const RichItem& jpeg = edit->document().items[0];
    ASSERT_EQ(jpeg.kind, ItemKind::Picture);
    EXPECT_EQ(jpeg.picture.format, "jpeg");
    EXPECT_EQ(decodePicture(jpeg.picture).size(), image.size());
    size40 = jpeg.picture.data.size();
    EXPECT_EQ(edit->pasteJpegQuality, 40);
    EXPECT_FALSE(edit->pasteJpegProgressive);
    // The fallback values in these reads differ from the expected ones, for example 0 against 8
    // and true against false. A key that was not written would therefore fail the check instead of
    // passing by its default.
    EXPECT_EQ(settings.ReadInteger("PasteAsForm", "LastChosenFormat", 0), 8);
    EXPECT_EQ(settings.ReadInteger("PasteAsForm", "CompressionQuality", 0), 40);
    EXPECT_FALSE(settings.ReadBool("PasteAsForm", "ProgressiveEncoding", true));
    EXPECT_TRUE(settings.ReadBool("PasteAsForm", "ShowPreview", false));
    EXPECT_FALSE(settings.ReadBool("PasteAsForm", "Maximized", true));
    EXPECT_TRUE(settings.ValueExists("PasteAsForm", "Width"));
    // One undo step.
    ASSERT_TRUE(edit->undo());
    EXPECT_NE(edit->document().items[0].kind, ItemKind::Picture);

    // Next time: the JPG row preselected, the settings read back; the preview
    // off keeps the JPEG options disabled but still used. A double click on
    // "Plain Text" pastes 8-bit text.
    select(0, 0);
    withDialog("PasteSpecial", [&](QWidget* dialog) {
        QTreeWidget* list = rows(dialog);
        ASSERT_NE(list->currentItem(), nullptr);
        EXPECT_EQ(list->currentItem()->text(0), "JPG Image");
        EXPECT_EQ(dialog->findChild<QSpinBox*>("quality")->value(), 40);
        EXPECT_FALSE(dialog->findChild<QCheckBox*>("progressive")->isChecked());
        // Turning the preview off hides the picture pane and disables the JPEG fields, even with
        // the JPG row still selected.
        dialog->findChild<QCheckBox*>("showPreview")->setChecked(false);
        EXPECT_FALSE(dialog->findChild<QSpinBox*>("quality")->isEnabled());
        EXPECT_FALSE(dialog->findChild<QWidget*>("picture")->isVisibleTo(dialog));
        // The list's double click on a row (the view's own signal).
        emit list->itemDoubleClicked(rowOf(dialog, "Plain Text"), 0);
    });
    EXPECT_TRUE(plainText(edit->document()).startsWith("?mega"));
    // The last format is stored as a number per kind: 8 for the JPG row before, 3 for Plain Text
    // now and -1 when OK is pressed with nothing chosen. These numbers stay in users' settings
    // files, so they must not change meaning.
    EXPECT_EQ(settings.ReadInteger("PasteAsForm", "LastChosenFormat", 0), 3);
    EXPECT_FALSE(settings.ReadBool("PasteAsForm", "ShowPreview", true));

    // An empty clipboard: an empty list, OK pastes nothing.
    QApplication::clipboard()->clear();
    const QString before = dump();
    withDialog("PasteSpecial", [&](QWidget* dialog) {
        EXPECT_EQ(rows(dialog)->topLevelItemCount(), 0);
        press(dialog, QDialogButtonBox::Ok);
    });
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(settings.ReadInteger("PasteAsForm", "LastChosenFormat", 0), -1);
    EXPECT_GT(size40, 0);
}

TEST_F(RichActions, ShowSpecialCharactersIsAViewOption)
{
    select(0, 0);
    const QString before = dump();
    // A picture of the viewport with the marks off. The last check compares with it pixel by
    // pixel, so switching the marks off again must restore the very same drawing.
    const QImage plain = edit->viewport()->grab().toImage();
    ASSERT_EQ(actions->trigger("ShowSpecialCharacters"), RichEditActions::Result::Done);
    EXPECT_TRUE(edit->showsSpecialCharacters());
    EXPECT_TRUE(actions->action("ShowSpecialCharacters")->isChecked());
    const QImage marked = edit->viewport()->grab().toImage();
    EXPECT_NE(marked, plain);  // paragraph ends and spaces drawn
    // The marks belong to the view alone: the document's dump stays the same and there is nothing
    // to undo.
    EXPECT_EQ(dump(), before);
    EXPECT_FALSE(edit->canUndo());
    ASSERT_EQ(actions->trigger("ShowSpecialCharacters"), RichEditActions::Result::Done);
    EXPECT_EQ(edit->viewport()->grab().toImage(), plain);
}

}  // namespace
