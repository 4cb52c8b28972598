// The editor window around the text, on the offscreen platform with a data
// module: links made by the scan and turned back, the link timer, clicks by
// the click mode, the triple click, hints as plain text, the keys, the JPEG
// paste, and the exports' marks checked with Python's html.parser and PIL.
#include "sections/notes/editor/base_rich_edit_form.h"

#include "app/datamodule/rich_view_menu.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/dialogs/dyna_mess.h"
#include "platform/richtext/actions/rich_actions.h"
#include "platform/richtext/embeddednote/embedded_note.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/html/rich_html.h"
#include "platform/richtext/rtf/rich_rtf.h"
#include "platform/richtext/probe/samples.h"
#include "platform/spelling/spell_checker.h"
#include "sections/notes/editor/editor_window_test_support.h"
#include "app/datamodule/dm_spelling.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

#include <tuple>

namespace {

// Status tips the editor sends while hints show.
class StatusRecorder : public QObject {
public:
    // The tips stay in order of arrival, so last() is the text most recently sent.
    QStringList tips;
    bool eventFilter(QObject*, QEvent* Event) override
    {
        if (Event->type() == QEvent::StatusTip)
            tips << static_cast<QStatusTipEvent*>(Event)->tip();
        // Returning false passes each event on to the watched object, so recording does not change
        // how the tip is handled.
        return false;
    }
};

// Each test gets a fresh window whose launched links land in a list instead of leaving the
// program, and whose time is a number the test moves by hand. Tests fill the document with
// setText, run a scan or send mouse and key events, then read the result through links(), launched
// or the plain text.
class EditorLinks : public EditorWindowTest {
protected:
    void SetUp() override
    {
        EditorWindowTest::SetUp();
        // The outlet is in place before the window is made, so a link launched at any point of a
        // test ends in the launched list. The list is not emptied by itself; a test that loops
        // over cases clears it.
        module->LaunchLinkOutlet = [this](const QString& Link) { launched << Link; };
        makeForm();
    }
    void TearDown() override
    {
        // The form has no parent, so the fixture owns it. It goes before the base fixture is taken
        // down, so the window does not outlive what the base provides.
        delete form;
        EditorWindowTest::TearDown();
    }
    // A test may call this again for a fresh window; the old one is deleted first, and on the
    // first call that is a delete of null, which does nothing. Such a call loses the document and
    // keeps the module's options.
    void makeForm()
    {
        delete form;
        form = new TBaseRichEditForm(nullptr);
        // The lambda reads the member at each call, so adding to clock moves the window's time at
        // once, without a real wait.
        form->LinkTiming.setClock([this] { return clock; });
        form->resize(800, 500);
        form->show();
        // The show and resize events must be handled before a test asks for points or line breaks,
        // because both depend on the real size of the view.
        QApplication::processEvents();
    }
    RichEdit& edit() { return *form->rve; }
    // Replaces the items directly instead of through an editing command, then documentLoaded tells
    // the view to take them over. Each line becomes one paragraph in text style 0. An empty string
    // still gives one empty paragraph, since split returns one empty part. The style table is left
    // alone, so link styles from an earlier scan remain in it.
    void setText(const QString& Text)
    {
        RichDocument& document = edit().document();
        document.items.clear();
        for (const QString& line : Text.split(QLatin1Char('\n')))
            document.items.addParagraph(line, 0);
        edit().documentLoaded();
    }
    // The hyperlink text items of the top level as "text" or "text -> tag".
    QStringList links()
    {
        QStringList found;
        const RichDocument& document = edit().document();
        for (const RichItem& item : document.items.items())
            if (item.kind == ItemKind::Text && document.style.textStyle(item.styleNo).hyperlink)
                found << (item.tag.isEmpty() ? item.text : item.text + QStringLiteral(" -> ") + item.tag);
        return found;
    }
    // A double click as the platform delivers one: press, release, the
    // double-click press, release.
    void doubleClick(const QPoint& At)
    {
        QWidget* viewport = edit().viewport();
        QTest::mousePress(viewport, Qt::LeftButton, {}, At);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, At);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, At);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, At);
    }
    // A click at the middle of top-level item Index.
    QPoint pointOf(int Index) { return RichViewItemPoint(edit(), Index); }
    // Finds the first item whose whole text is equal, not one that contains it, so it also proves
    // that a scan cut the item exactly at the address. It gives -1 when there is none, so callers
    // assert before they use the number as an index.
    int itemWithText(const QString& Text)
    {
        const RichItems& items = edit().document().items;
        for (int n = 0; n < items.count(); ++n)
            if (items[n].text == Text)
                return n;
        return -1;
    }

    TBaseRichEditForm* form = nullptr;
    QStringList launched;
    // Milliseconds as LinkTiming reads them. The Qt timer in the window still runs on real time.
    int64_t clock = 100000;
};

TEST_F(EditorLinks, AScanMarksWebAndMailAddressesAndClearingTurnsThemBack)
{
    setText(QStringLiteral("See www.example.com, then mail ann@example.org"));
    // A link the hyperlink dialog made carries a target of its own.
    edit().changeItems(0, 1, [this](RichItems& Items) {
        // The style is copied, not held by reference, because addTextStyle below adds to the same
        // table the reference would point into.
        TextStyle style = edit().document().style.textStyles[0];
        style.hyperlink = true;
        RichItem made = RichItem::makeText(QStringLiteral(" here"), edit().document().style.addTextStyle(style));
        made.tag = QStringLiteral("http://made.example/");
        // The false keeps the new item in the paragraph of item 0, as the plain text further down
        // shows: " here" follows the mail address with no line break.
        Items.insertAfter(0, std::move(made), false);
    });
    // Counted after the hand-made link has added its style, so the one extra style expected below
    // comes from the scan alone.
    const int stylesBefore = int(edit().document().style.textStyles.size());
    form->ScanURLandMails(false);
    EXPECT_EQ(links(), (QStringList{"www.example.com", "ann@example.org", " here -> http://made.example/"}))
        << links().join('|').toStdString();
    EXPECT_EQ(plainText(edit().document()), QStringLiteral("See www.example.com, then mail ann@example.org here"));
    // One link style, in the "DefURLFont..." look; the comma stays plain.
    EXPECT_EQ(int(edit().document().style.textStyles.size()), stylesBefore + 1);
    const int web = itemWithText(QStringLiteral("www.example.com"));
    ASSERT_GE(web, 0);
    const TextStyle& style = edit().document().style.textStyle(edit().document().items[web].styleNo);
    EXPECT_EQ(style.color, TColor(module->Options.DefURLFontColor));
    EXPECT_TRUE(style.underline);
    EXPECT_FALSE(style.bold);
    // The scan splits the text at the addresses: item 0 is "See ", item 1 the web address, item 2
    // ", then mail " and item 3 the mail address. So web + 1 is the plain stretch that starts with
    // the comma.
    EXPECT_TRUE(edit().document().items[web + 1].text.startsWith(QLatin1Char(',')));
    EXPECT_FALSE(edit().document().style.textStyle(edit().document().items[web + 1].styleNo).hyperlink);

    // Passing true turns links back into plain text. Only those without a tag are affected, so the
    // link with its own target survives, and the characters of the text stay the same either way.
    form->ScanURLandMails(true);
    EXPECT_EQ(links(), QStringList{" here -> http://made.example/"});
    EXPECT_EQ(plainText(edit().document()), QStringLiteral("See www.example.com, then mail ann@example.org here"));
}

TEST_F(EditorLinks, StrictDomainsLeaveUnknownTopLevelDomainsPlain)
{
    for (const bool strict : {false, true}) {
        SCOPED_TRACE(strict);
        // The option changes while the window is already open, so the scan has to read it on each
        // run. With it off, the ending .zz counts as an address too.
        module->Options.WantStrictDomains = strict;
        setText(QStringLiteral("Try www.example.zz and www.example.com"));
        form->ScanURLandMails(false);
        EXPECT_EQ(links(), strict ? QStringList{"www.example.com"} : (QStringList{"www.example.zz", "www.example.com"}));
    }
}

TEST_F(EditorLinks, ABurstOfTypingScansOnceTwoSecondsAfterTheFirstKey)
{
    module->Options.AutoScanDocForHyperLinks = true;
    setText(QString());
    edit().setFocus();
    const int64_t first = clock;
    // Ten characters at 120 ms each move the clock by 1200 ms, which is still inside the two
    // seconds. The start time checked below must therefore be that of the first key; if each key
    // restarted the wait, it would be later than first.
    for (const QChar c : QStringLiteral("www.a.com ")) {
        QTest::keyClicks(&edit(), QString(c));
        clock += 120;
    }
    EXPECT_TRUE(form->HyperlinksTimer->isActive());
    EXPECT_EQ(form->LinkTiming.startedAt(), first);
    EXPECT_EQ(form->LinkTiming.dueAt(), first + 2000);
    // Only an upper limit can be checked here, because remainingTime counts real milliseconds
    // while the due time above is on the test's clock.
    EXPECT_LE(form->HyperlinksTimer->remainingTime(), 2000);
    EXPECT_EQ(form->ScanCount, 0);
    // The wait runs the event loop, so the real timer can fire. The long limit only matters on a
    // slow machine, as the wait ends with the first scan.
    EXPECT_TRUE(QTest::qWaitFor([this] { return form->ScanCount > 0; }, 15000));
    // A little more event handling gives a second, unwanted scan the chance to show up in the
    // count.
    QTest::qWait(50);
    EXPECT_EQ(form->ScanCount, 1);
    EXPECT_EQ(links(), QStringList{"www.a.com"});
    EXPECT_FALSE(form->HyperlinksTimer->isActive());
}

TEST_F(EditorLinks, NoScanRunsWhileThereIsASelection)
{
    setText(QStringLiteral("www.example.com"));
    edit().selectAll();
    form->ScanURLandMails(false);
    // The counter stays at zero, so a scan turned away because of the selection does not count as
    // a scan at all.
    EXPECT_EQ(form->ScanCount, 0);
    EXPECT_TRUE(links().isEmpty());
}

TEST_F(EditorLinks, ASlowPassSwitchesAutomaticScanningOff)
{
    module->Options.AutoScanDocForHyperLinks = true;
    setText(QStringLiteral("www.example.com"));
    // The hook moves the clock while the scan is running, so the scan itself appears to take that
    // long. A step of 1500 ms leaves automatic scanning on and one of 2500 ms turns it off; the
    // exact limit between the two is not fixed here.
    form->OnScanPass = [this] { clock += 1500; };
    form->ScanURLandMails(false);
    EXPECT_TRUE(module->Options.AutoScanDocForHyperLinks);
    form->OnScanPass = [this] { clock += 2500; };
    form->ScanURLandMails(false);
    EXPECT_FALSE(module->Options.AutoScanDocForHyperLinks);
}

TEST_F(EditorLinks, ManyLinksAddOneStyleAndTheUndoHistoryStaysTheUsers)
{
    QStringList words;
    for (int n = 0; n < 30; ++n)
        words << QStringLiteral("www.site%1.com").arg(n);
    setText(words.join(QLatin1Char(' ')));
    // Taken before the scan, so 30 links adding exactly one style shows that the link style is
    // looked up and shared, not made anew for each address.
    const size_t styles = edit().document().style.textStyles.size();
    form->ScanURLandMails(false);
    EXPECT_EQ(links().size(), 30);
    EXPECT_EQ(edit().document().style.textStyles.size(), styles + 1);

    // Typing, then a scan that finds nothing: Undo still takes the typing back.
    setText(QStringLiteral("plain"));
    // The empty path means the top level, and position 5 is the end of "plain".
    edit().setCaret(EditPlace{{}, 5});
    edit().insertText(QStringLiteral(" words"));
    ASSERT_TRUE(edit().canUndo());
    form->ScanURLandMails(false);
    EXPECT_TRUE(edit().canUndo());
    // A scan that marks is an undo step of its own after the typing.
    edit().insertText(QStringLiteral(" www.b.com"));
    form->ScanURLandMails(false);
    EXPECT_EQ(links(), QStringList{"www.b.com"});
    // The first undo takes back only the marking: the links are gone and the typed address is
    // still there.
    ASSERT_TRUE(edit().undo());
    EXPECT_TRUE(links().isEmpty());
    EXPECT_EQ(plainText(edit().document()), QStringLiteral("plain words www.b.com"));
    // The two insertions at one place were one stretch of typing.
    ASSERT_TRUE(edit().undo());
    EXPECT_EQ(plainText(edit().document()), QStringLiteral("plain"));
}

// A scan of a long note changes and lays out only the paragraphs with
// addresses; the view's layout is what a layout made afresh gives, after
// the scan and after its undo and redo.
TEST_F(EditorLinks, AScanOfALongNoteLeavesTheLayoutAFreshOneWouldMake)
{
    QStringList lines;
    QStringList expected;
    for (int n = 0; n < 60; ++n) {
        // Every fourth paragraph starting with number 1 has addresses, so 15 of the 60 do, with
        // two each: 30 links in all. The paragraphs between them must keep their layout.
        if (n % 4 == 1) {
            lines << QStringLiteral("Paragraph %1 names www.site%1.com and mail ann%1@example.org, then more words "
                                    "to wrap the line at the editor's width.").arg(n);
            expected << QStringLiteral("www.site%1.com").arg(n) << QStringLiteral("ann%1@example.org").arg(n);
        } else {
            lines << QStringLiteral("Paragraph %1 holds plain words only. They end here.").arg(n);
        }
    }
    setText(lines.join(QLatin1Char('\n')));
    const QString text = plainText(edit().document());
    // Compares the view's layout, which is updated piece by piece, with one built from nothing. A
    // failed ASSERT leaves only this lambda, so the test goes on to its next step; the trace tells
    // which step failed.
    auto expectFreshLayout = [this](const char* when) {
        SCOPED_TRACE(when);
        const RichLayout& shown = edit().layout();
        // The fresh layout takes the width of the shown one, because another width would wrap the
        // lines elsewhere and make the comparison useless.
        const RichLayout fresh(edit().document(), shown.width());
        EXPECT_EQ(shown.documentHeight(), fresh.documentHeight());
        // The counts must agree before the loop, since it uses one index for both lists.
        ASSERT_EQ(shown.orderedBoxes().size(), fresh.orderedBoxes().size());
        for (size_t n = 0; n < fresh.orderedBoxes().size(); ++n) {
            const OrderedBox& a = shown.orderedBoxes()[n];
            const OrderedBox& b = fresh.orderedBoxes()[n];
            const LayoutBox& x = a.flow->boxes()[size_t(a.box)];
            const LayoutBox& y = b.flow->boxes()[size_t(b.box)];
            // Item, start and length tell which characters a box holds, so a line broken at
            // another word is caught even where the rectangles happen to match.
            ASSERT_EQ(std::tie(x.item, x.start, x.length), std::tie(y.item, y.start, y.length)) << n;
            // A box's rectangle is relative to its flow, so the origin of the flow is added on
            // both sides before they are compared.
            ASSERT_EQ(x.rect.translated(a.origin), y.rect.translated(b.origin)) << n;
        }
    };
    form->ScanURLandMails(false);
    EXPECT_EQ(links(), expected);
    EXPECT_EQ(plainText(edit().document()), text);
    expectFreshLayout("scanned");
    // A single undo removes all 30 links, so the changes in 15 paragraphs form one undo step.
    ASSERT_TRUE(edit().undo());
    EXPECT_TRUE(links().isEmpty());
    expectFreshLayout("undone");
    ASSERT_TRUE(edit().redo());
    EXPECT_EQ(links(), expected);
    expectFreshLayout("redone");
    form->ScanURLandMails(true);
    EXPECT_TRUE(links().isEmpty());
    EXPECT_EQ(plainText(edit().document()), text);
    expectFreshLayout("cleared");
}

TEST_F(EditorLinks, ClickModesDecideWhichClicksLaunch)
{
    enum Click { Plain, Ctrl, Double };
    struct Case {
        int mode;
        Click click;
        int launches;
    };
    // Ctrl with a click launches in every mode listed. A plain click launches only in mode 1 and a
    // double click in modes 1 and 3; mode 7 gives the same results as 0 and 2. In mode 1 a double
    // click launches once, not twice, though it contains two presses.
    const Case cases[] = {
        {0, Plain, 0}, {0, Ctrl, 1}, {0, Double, 0}, {1, Plain, 1}, {1, Ctrl, 1}, {1, Double, 1},
        {2, Plain, 0}, {2, Ctrl, 1}, {2, Double, 0}, {3, Plain, 0}, {3, Ctrl, 1}, {3, Double, 1},
        {7, Plain, 0}, {7, Ctrl, 1}, {7, Double, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " click " << c.click);
        module->Options.HyperlinkClickMode = c.mode;
        // The text is set again for each case, so every click meets a link made by a new scan with
        // the mode already set.
        setText(QStringLiteral("Go http://example.com/a now"));
        form->ScanURLandMails(false);
        const int link = itemWithText(QStringLiteral("http://example.com/a"));
        ASSERT_GE(link, 0);
        launched.clear();
        clock += 5000;  // no triple click from the case before
        QWidget* viewport = edit().viewport();
        const QPoint at = pointOf(link);
        if (c.click == Double)
            doubleClick(at);
        else
            QTest::mouseClick(viewport, Qt::LeftButton, c.click == Ctrl ? Qt::ControlModifier : Qt::KeyboardModifiers(), at);
        EXPECT_EQ(launched.size(), c.launches) << launched.join(',').toStdString();
        if (!launched.isEmpty()) {
            EXPECT_EQ(launched.front(), QStringLiteral("http://example.com/a"));
        }
        // The hint is asked for by point, without showing a tooltip. Its click word has to follow
        // the same mode that decides the launch.
        const QString hint = form->ItemHintAt(at);
        EXPECT_TRUE(hint.contains(LinkClickWord(c.mode) + QStringLiteral(" to launch"))) << hint.toStdString();
    }
}

TEST_F(EditorLinks, ALinkToAProgramIsRefusedAndGoesNoFurther)
{
    const QString script = dir.filePath(QStringLiteral("tool.sh"));
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\necho started\n");
    }
    // The file is made executable for its owner, so it really is a program the system could start.
    // The block above has ended by now, which closes the file and writes its content to disk.
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QStringList messages;
    // The presenter answers each message with Yes. The launched list must stay empty all the same,
    // so the refusal is a notice and not a question the user can agree to.
    TScopedDynaMessPresenter presenter([&](TteDynaMess& Dialog) {
        messages << Dialog.MessageLabel->text();
        return mrYesSlot;
    });
    // The same file is tried as a file address and as a bare path, since the refusal must not
    // depend on how the target is written.
    for (const QString& target : {QStringLiteral("file://") + script, script}) {
        SCOPED_TRACE(target.toStdString());
        messages.clear();
        form->LaunchTarget(target);
        EXPECT_TRUE(launched.isEmpty());
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(QStringLiteral("Links never start programs"))) << messages[0].toStdString();
    }
    // An ordinary address goes through the same method and does launch, which shows that the empty
    // list above came from the refusal and not from an outlet that is out of use.
    form->LaunchTarget(QStringLiteral("http://example.com/"));
    EXPECT_EQ(launched, QStringList{"http://example.com/"});
}

TEST_F(EditorLinks, ATripleClickSelectsParagraphsAndWithCtrlTheLine)
{
    for (const bool ctrl : {false, true}) {
        SCOPED_TRACE(ctrl);
        makeForm();
        // The narrow window forces the long paragraph onto several lines, so that "the line" and
        // "the paragraph" are different selections.
        form->resize(300, 500);
        QApplication::processEvents();
        // A long first paragraph wraps over several lines.
        setText(QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi "
                               "rho sigma tau upsilon phi chi psi omega\nsecond"));
        const QPoint at = pointOf(0) - QPoint(0, 0);
        QWidget* viewport = edit().viewport();
        doubleClick(at);
        // The third click comes 300 ms after the double click on the window's own clock, near
        // enough to count as a triple click.
        clock += 300;
        QTest::mouseClick(viewport, Qt::LeftButton, ctrl ? Qt::ControlModifier : Qt::KeyboardModifiers(), at);
        QApplication::processEvents();
        const QString selected = edit().selectedText();
        // The remembered double click is back at zero after the third click, so a further click
        // has nothing to join.
        EXPECT_EQ(form->LastDblClickTick, 0u);
        if (ctrl) {
            EXPECT_FALSE(selected.isEmpty());
            // The first paragraph has 123 characters, so a selection below 120 cannot be all of
            // it.
            EXPECT_LT(selected.size(), 120);
            EXPECT_FALSE(selected.contains(QStringLiteral("second")));
        } else {
            EXPECT_TRUE(selected.startsWith(QStringLiteral("alpha"))) << selected.toStdString();
            // Trimming allows for a paragraph break at the end of the selection.
            EXPECT_TRUE(selected.trimmed().endsWith(QStringLiteral("omega"))) << selected.toStdString();
        }
    }
}

TEST_F(EditorLinks, HintsArePlainTextAndTheirLongPartGoesToTheStatusLine)
{
    module->Options.HyperlinkClickMode = 1;
    setText(QStringLiteral("x"));
    edit().changeItems(0, 1, [this](RichItems& Items) {
        TextStyle style = edit().document().style.textStyles[0];
        style.hyperlink = true;
        RichItem made = RichItem::makeText(QStringLiteral("odd"), edit().document().style.addTextStyle(style));
        // The target holds markup on purpose: a hint that passed it on unescaped would show a bold
        // x and lose the tags.
        made.tag = QStringLiteral("http://e.example/<b>x</b>");
        Items.insertAfter(0, std::move(made), false);
    });
    StatusRecorder recorder;
    form->installEventFilter(&recorder);
    const QPoint at = pointOf(1);
    // The tooltip request is built by hand, so the test does not depend on a resting mouse and its
    // delay.
    QHelpEvent help(QEvent::ToolTip, at, edit().viewport()->mapToGlobal(at));
    QApplication::sendEvent(edit().viewport(), &help);
    ASSERT_TRUE(QToolTip::isVisible());
    QTextDocument shown;
    // The tooltip's text is read as HTML, as the tooltip itself would show it. The tags of the
    // address survive toPlainText only if they were escaped, so this compares what the user sees
    // and not the source.
    shown.setHtml(QToolTip::text());
    const QString tooltip = shown.toPlainText();
    EXPECT_TRUE(tooltip.contains(QStringLiteral("http://e.example/<b>x</b>"))) << tooltip.toStdString();
    EXPECT_TRUE(tooltip.startsWith(QStringLiteral("Left Click to launch"))) << tooltip.toStdString();
    EXPECT_FALSE(tooltip.contains(QLatin1Char('|')));
    ASSERT_FALSE(recorder.tips.isEmpty());
    EXPECT_EQ(recorder.tips.last(), QStringLiteral("Left Click to launch: http://e.example/<b>x</b>"));
    // A tooltip belongs to the whole application, so it is hidden here to keep it out of the tests
    // that follow.
    QToolTip::hideText();
}

TEST_F(EditorLinks, APicturesHintGivesItsNameSizeAndClassWord)
{
    setText(QStringLiteral("x"));
    edit().setCaret(EditPlace{{}, 1});
    ASSERT_TRUE(edit().insertPicture(Picture{QStringLiteral("png"), samplePng(20, 10).data}, 0, 0, VerticalAlign::Baseline,
                                     QStringLiteral("photo.png")));
    int picture = -1;
    // The picture is found by kind, so the test does not rely on how the insertion arranges the
    // items around it.
    for (int n = 0; n < edit().document().items.count(); ++n)
        if (edit().document().items[n].kind == ItemKind::Picture)
            picture = n;
    ASSERT_GE(picture, 0);
    // The sizes are the 20 by 10 pixels of the sample, as the insertion passes 0 for both its
    // width and height. The space in front of the name is part of the expected hint.
    EXPECT_EQ(form->ItemHintAt(pointOf(picture)), QStringLiteral(" photo.png (Width: 20  Height: 10  Type: pngobject)"));
}

TEST_F(EditorLinks, KeysCorrectScrollAndSwallow)
{
    DmSpelling(*module).rvSpell().setAutoCorrections({{QStringLiteral("teh"), QStringLiteral("the")}});
    module->Options.AutoCorrectWords = true;
    setText(QString());
    edit().setFocus();
    QTest::keyClicks(&edit(), QStringLiteral("teh"));
    // The correction comes with the space that ends the word: "teh" is replaced first and the
    // space follows it, giving "the ".
    QTest::keyClick(&edit(), Qt::Key_Space);
    EXPECT_EQ(plainText(edit().document()), QStringLiteral("the "));

    // Ctrl+Tab must add no tab character and leave the text as it was.
    QTest::keyClick(&edit(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(plainText(edit().document()), QStringLiteral("the "));

    QStringList lines;
    // At 200 lines the text is far taller than the 500 pixel window, so there is room to scroll.
    // The caret must stay in its place meanwhile, since these keys move only the view.
    for (int n = 0; n < 200; ++n)
        lines << QStringLiteral("line %1").arg(n);
    setText(lines.join(QLatin1Char('\n')));
    const EditPlace caret = edit().caret();
    const int before = edit().scrollY();
    QTest::keyClick(&edit(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_GT(edit().scrollY(), before);
    EXPECT_EQ(edit().caret(), caret);
    const int down = edit().scrollY();
    QTest::keyClick(&edit(), Qt::Key_Up, Qt::ControlModifier);
    EXPECT_LT(edit().scrollY(), down);
    EXPECT_EQ(edit().caret(), caret);

    // The window's shortcuts leave these keys to the editor.
    for (const int key : {int(Qt::Key_Down), int(Qt::Key_Up), int(Qt::Key_Tab), int(Qt::Key_J)}) {
        QKeyEvent shortcut(QEvent::ShortcutOverride, key, Qt::ControlModifier);
        // The event is set to ignored first, so finding it accepted afterwards can only be the
        // editor's doing. In Qt an accepted ShortcutOverride makes the key arrive as a normal key
        // press instead of setting off a shortcut.
        shortcut.ignore();
        QApplication::sendEvent(&edit(), &shortcut);
        EXPECT_TRUE(shortcut.isAccepted()) << key;
    }
    // Ctrl+B is the counterpart: the editor leaves it unaccepted, so a shortcut of the window can
    // still take it.
    QKeyEvent other(QEvent::ShortcutOverride, Qt::Key_B, Qt::ControlModifier);
    other.ignore();
    QApplication::sendEvent(&edit(), &other);
    EXPECT_FALSE(other.isAccepted());
}

TEST_F(EditorLinks, SelectionCopyAnnotationsLiveSpellingAndTheRefreshedList)
{
    // Copy on select.
    module->Options.AutoCopyonSelect = true;
    setText(QStringLiteral("copy these words"));
    // The clipboard is emptied first, so the word found below must come from the selection.
    // Positions 5 to 10 of the text are exactly "these".
    QApplication::clipboard()->clear();
    edit().select(EditPlace{{}, 5}, EditPlace{{}, 10});
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("these"));

    // Alt+Enter on an annotation opens it and types nothing.
    setText(QStringLiteral("a"));
    edit().changeItems(0, 1, [](RichItems& Items) {
        Items.insertAfter(0, RichItem::makeControl(QStringLiteral("TVelmRVAnnotate"), QStringLiteral("n1"), 16, 16, {}),
                          false);
    });
    // The "a" takes position 0 to 1 and the control counts as one more, so position 2 is just
    // after the annotation. That annotation is item 1, the number the handler must receive.
    edit().setCaret(EditPlace{{}, 2});
    int opened = -1;
    form->OpenAnnotation = [&](int ItemNo) { opened = ItemNo; };
    const QString before = plainText(edit().document());
    QTest::keyClick(&edit(), Qt::Key_Return, Qt::AltModifier);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(plainText(edit().document()), before);
    // Without a replacement the window opens the marker's note itself.
    {
        QStringList told;
        // Any message box would be recorded here; the empty list shows that the note opened
        // without a complaint.
        TScopedDynaMessPresenter presenter([&](TteDynaMess& Dialog) {
            told << Dialog.MessageLabel->text();
            return 1;
        });
        // An empty function brings back the window's own way of opening a note.
        form->OpenAnnotation = {};
        QTest::keyClick(&edit(), Qt::Key_Return, Qt::AltModifier);
        EXPECT_TRUE(told.isEmpty()) << told.join('|').toStdString();
        QWidget* popup = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->objectName() == QLatin1String("AnnotationPopup") && window->isVisible())
                popup = window;
        EXPECT_NE(popup, nullptr);
        EXPECT_EQ(plainText(edit().document()), before);
    }

    // The list refreshed after each scan while the setting is on.
    module->Options.AutoRefreshHyperlinksList = true;
    setText(QStringLiteral("www.one.com and two@example.org"));
    form->ScanURLandMails(false);
    EXPECT_EQ(form->ToolPanel->RowTexts(), (QStringList{"www.one.com", "two@example.org"}));

    // Live spelling once a writable editor takes the focus with "SpellAsYouType" on.
    makeForm();
    QFocusEvent focusIn(QEvent::FocusIn);
    QApplication::sendEvent(&edit(), &focusIn);
    EXPECT_EQ(edit().findChild<QObject*>(QStringLiteral("liveSpelling")), nullptr);
    module->Options.SpellAsYouType = true;
    edit().setReadOnly(true);
    QApplication::sendEvent(&edit(), &focusIn);
    EXPECT_EQ(edit().findChild<QObject*>(QStringLiteral("liveSpelling")), nullptr);
    edit().setReadOnly(false);
    QApplication::sendEvent(&edit(), &focusIn);
    EXPECT_NE(edit().findChild<QObject*>(QStringLiteral("liveSpelling")), nullptr);
}

TEST_F(EditorLinks, HelperMarginLinesAreDrawnWhileTheSettingIsOn)
{
    setText(QStringLiteral("margins"));
    // Looks only at the lower half of the column, where the single line of text at the top cannot
    // disturb it. The blank colour is taken from the middle of the view near its bottom edge, so
    // the check does not depend on the theme.
    auto columnIsBlank = [this](int X) {
        const QImage shot = edit().viewport()->grab().toImage();
        const QColor blank = shot.pixelColor(shot.width() / 2, shot.height() - 5);
        for (int y = shot.height() / 2; y < shot.height(); ++y)
            if (shot.pixelColor(X, y) != blank)
                return false;
        return true;
    };
    const int left = edit().document().fields.leftMargin;
    EXPECT_TRUE(columnIsBlank(left));
    module->Options.ShowHelperNoteMargins = true;
    edit().viewport()->update();
    QApplication::processEvents();
    EXPECT_FALSE(columnIsBlank(left));
}

TEST_F(EditorLinks, CtrlJOpensTheCommonPhraseMenuBelowTheCaret)
{
    setText(QStringLiteral("abc"));
    edit().setFocus();
    QString title;
    QPoint shownAt;
    // The hook takes the place of showing the menu, so no open menu waits for input. The title is
    // copied inside the call, while the menu is sure to exist.
    form->PopupPhraseMenu = [&](QMenu* Menu, const QPoint& At) {
        title = Menu->title();
        shownAt = At;
    };
    QTest::keyClick(&edit(), Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(title, QStringLiteral("Insert Common Phrase"));
    const QRect caret = edit().caretRect();
    // The caret rectangle is in viewport coordinates and the menu needs screen coordinates. The
    // gap is 10 pixels below the caret's lower edge.
    EXPECT_EQ(shownAt, edit().viewport()->mapToGlobal(QPoint(caret.left(), caret.bottom() + 10)));
    EXPECT_EQ(plainText(edit().document()), QStringLiteral("abc"));
}

TEST_F(EditorLinks, APastedBitmapGoesInAsAJpegPictureWhileTheSettingIsOn)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    for (const bool asJpeg : {false, true}) {
        SCOPED_TRACE(asJpeg);
        module->Options.PasteImagesAsJPG = asJpeg;
        setText(QString());
        QApplication::clipboard()->setImage(image);
        edit().paste();
        // The pointer leads into the document's items, so it is good only until the text is set
        // again in the next round.
        const RichItem* picture = nullptr;
        for (const RichItem& item : edit().document().items.items())
            if (item.kind == ItemKind::Picture)
                picture = &item;
        ASSERT_NE(picture, nullptr);
        // The neutral file name says nothing about the format, so what Python reports comes from
        // the bytes themselves.
        const QString file = dir.filePath(QStringLiteral("pasted.bin"));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(picture->picture.data);
        // Closing writes the buffered data out before another process reads the file.
        out.close();
        const QString read = EditorPython(
            QStringLiteral("import sys\nfrom PIL import Image\nim=Image.open(sys.argv[1])\nprint(im.format, im.size[0], im.size[1])"),
            {file});
        if (asJpeg) {
            EXPECT_EQ(picture->picture.format, QStringLiteral("jpeg"));
            EXPECT_EQ(read, QStringLiteral("JPEG 40 30"));
        } else {
            // With the setting off the format is left open; it only must not be JPEG, neither in
            // the stored name nor in the bytes.
            EXPECT_NE(picture->picture.format, QStringLiteral("jpeg"));
            EXPECT_FALSE(read.startsWith(QStringLiteral("JPEG"))) << read.toStdString();
        }
    }
}

TEST_F(EditorLinks, AnEmbeddedNoteTakesTheWindowsChangeAndJumpHandlers)
{
    // The classes are registered before the control is made, because makeControl has to create the
    // live object behind the class name. The dynamic_cast below checks that it did.
    TBaseRichEditForm::RegisterDocumentClasses();
    RichDocument inner;
    TextStyle link = inner.style.textStyles[0];
    link.hyperlink = true;
    inner.items.addParagraph(QStringLiteral("inside "), 0);
    // The link style goes into the inner document's own table, since a style number means
    // something only within its document.
    RichItem target = RichItem::makeText(QStringLiteral("site"), inner.style.addTextStyle(link));
    target.tag = QStringLiteral("http://inner.example/");
    inner.items.append(std::move(target), false);
    RichDocument& document = edit().document();
    document.items.clear();
    document.items.addParagraph(QStringLiteral("outer "), 0);
    RichItem control = RichItem::makeControl(QString::fromLatin1(kEmbeddedNoteClass), QStringLiteral("note1"), 300, 80, {});
    auto* object = dynamic_cast<EmbeddedNoteObject*>(control.control.live.get());
    ASSERT_NE(object, nullptr);
    object->document = inner;
    document.items.append(std::move(control), false);
    edit().documentLoaded();
    // The modified flag is cleared after the loading, so only the typing inside the note can set
    // it again.
    form->setIsModified(false);
    QApplication::processEvents();
    TVelmRVE* note = edit().findChild<TVelmRVE*>();
    ASSERT_NE(note, nullptr);
    note->setFocus();
    note->insertText(QStringLiteral("typed "));
    EXPECT_TRUE(form->IsModified());
    // The typing may have moved or split the note's items, so the link is looked up by its target
    // and not by a fixed index.
    int linkItem = -1;
    for (int n = 0; n < note->document().items.count(); ++n)
        if (note->document().items[n].tag == QStringLiteral("http://inner.example/"))
            linkItem = n;
    ASSERT_GE(linkItem, 0);
    // Ctrl with a click launches in each mode the click test covers, so this step does not depend
    // on which mode is set.
    QTest::mouseClick(note->viewport(), Qt::LeftButton, Qt::ControlModifier, RichViewItemPoint(*note, linkItem));
    EXPECT_EQ(launched, QStringList{"http://inner.example/"});
}

TEST_F(EditorLinks, ACopiedMailLinkCarriesMailtoOnceInItsHtmlAndRtf)
{
    // One address is written bare and one with its prefix, so the export must add mailto: to the
    // first and leave the second alone.
    setText(QStringLiteral("Write ann@example.org or mailto:bo@example.org"));
    form->ScanURLandMails(false);
    edit().selectAll();
    edit().copy();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // A real HTML parser reads the links, so the check does not depend on the order or quoting of
    // the attributes.
    const QString hrefs = EditorPython(QStringLiteral(
        "import sys\nfrom html.parser import HTMLParser\n"
        "class P(HTMLParser):\n"
        "  def __init__(s):\n    super().__init__(); s.href=[]\n"
        "  def handle_starttag(s,t,a):\n    a=dict(a)\n"
        "    if t=='a' and 'href' in a: s.href.append(a['href'])\n"
        "p=P(); p.feed(sys.argv[1]); print(' '.join(p.href))"),
        {data->html()});
    EXPECT_EQ(hrefs, QStringLiteral("mailto:ann@example.org mailto:bo@example.org"));
    const QByteArray rtf = data->data(QStringLiteral("text/rtf"));
    EXPECT_TRUE(rtf.contains("mailto:ann@example.org")) << rtf.toStdString();
    EXPECT_FALSE(rtf.contains("mailto:mailto:"));
}

TEST_F(EditorLinks, HtmlAndRtfExportsCarryTheProgramsMarks)
{
    for (const bool asJpeg : {false, true}) {
        SCOPED_TRACE(asJpeg);
        makeForm();
        form->ExportImagesAsJpeg = asJpeg;
        setText(QStringLiteral("Write ann@example.org today"));
        form->ScanURLandMails(false);
        // levelLength is the end of the top level, so the picture and then the bullet follow the
        // text. The export lists them in that order.
        edit().setCaret(EditPlace{{}, levelLength(edit().document().items)});
        ASSERT_TRUE(edit().insertPicture(Picture{QStringLiteral("png"), samplePng(24, 12).data}, 48, 0,
                                         VerticalAlign::Baseline, QStringLiteral("C:\\pics\\my:photo?.png")));
        ASSERT_TRUE(edit().insertBullet(QStringLiteral("bullets"), 3));
        // Each round has its own folder, so files written in the first round cannot satisfy the
        // checks of the second.
        const QString folder = dir.filePath(asJpeg ? QStringLiteral("jpeg") : QStringLiteral("own"));
        QDir().mkpath(folder);
        ExportOptions options;
        // The hooks are taken from the window's own action list, so the test exports with the
        // marks that this window has set up.
        options.htmlHooks = form->RichEditActionList->htmlHooks;
        options.rtfHooks = form->RichEditActionList->rtfHooks;
        QString error;
        ASSERT_TRUE(exportDocument(edit().document(), folder + QStringLiteral("/note.html"), ExportForm::Html, options, &error))
            << error.toStdString();
        const QString report = EditorPython(QStringLiteral(
            "import sys\nfrom html.parser import HTMLParser\n"
            "class P(HTMLParser):\n"
            "  def __init__(s):\n    super().__init__(); s.gen=[]; s.href=[]; s.src=[]\n"
            "  def handle_starttag(s,t,a):\n    a=dict(a)\n"
            "    if t=='meta' and a.get('name')=='GENERATOR': s.gen.append(a.get('content'))\n"
            "    if t=='a' and 'href' in a: s.href.append(a['href'])\n"
            "    if t=='img': s.src.append(a.get('src'))\n"
            "p=P(); p.feed(open(sys.argv[1],encoding='utf-8').read())\n"
            "print(len(p.gen), p.gen[0] if p.gen else ''); print(' '.join(p.href)); print(' '.join(p.src))"),
            {folder + QStringLiteral("/note.html")});
        const QStringList lines = report.split(QLatin1Char('\n'));
        // Python prints one line each for the generator, the links and the pictures. The exact
        // count also guards the index access below.
        ASSERT_EQ(lines.size(), 3) << report.toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("1 Velm ") + form->ProgramName);
        EXPECT_EQ(lines[1], QStringLiteral("mailto:ann@example.org"));
        // The file name comes from the picture's name: the folder part is dropped and the
        // characters : and ? are left out, so C:\pics\my:photo?.png becomes myphoto. The ending
        // follows the format that is really written.
        const QString picture = asJpeg ? QStringLiteral("myphoto.jpg") : QStringLiteral("myphoto.png");
        const QString bullet = asJpeg ? QStringLiteral("bullet_3.jpg") : QStringLiteral("bullet_3.png");
        EXPECT_EQ(lines[2], picture + QLatin1Char(' ') + bullet);
        // The files are opened as well, because a name ending in .jpg alone would not prove that
        // the picture was converted.
        const QString formats = EditorPython(QStringLiteral("import sys\nfrom PIL import Image\n"
                                                      "print(' '.join(Image.open(f).format for f in sys.argv[1:]))"),
                                       {folder + QLatin1Char('/') + picture, folder + QLatin1Char('/') + bullet});
        EXPECT_EQ(formats, asJpeg ? QStringLiteral("JPEG JPEG") : QStringLiteral("PNG PNG"));

        const QByteArray rtf = saveRichRtf(edit().document(), form->RichEditActionList->rtfHooks);
        // The picture is 24 pixels wide and was inserted at a width of 48, hence a scale of 200
        // percent. It stays PNG in both rounds, so the JPEG setting affects the HTML export and
        // not the RTF.
        EXPECT_TRUE(rtf.contains("{\\pict\\pngblip\\picw24\\pich12\\picscalex200")) << rtf.left(400).toStdString();
        EXPECT_TRUE(rtf.contains("mailto:ann@example.org"));
        EXPECT_FALSE(rtf.contains("mailto:mailto:"));
    }
}

}  // namespace
