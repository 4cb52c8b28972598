// The "Plain Text Viewer" window offscreen over a data module of its own:
// the status bar, the commands and their enabling, the keyboard, saving
// through the shared save dialog (the file read back by Python), wrapping
// kept across closing and opening, links followed through the data module,
// and a screenshot of what the window shows.
#include "app/plaintext/plain_text_form.h"

#include "app/datamodule/dm_test_support.h"
#include "foundation/controls/palette.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/dialogs/file_dialog.h"
#include "testing/support/python_reference.h"
#include "platform/richtext/document/document_text.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

// Fixture for the shared viewer window. Its tests reach the window through ShowPlainText or
// ShowPlainTextStream and then PlainTextForm(), so they run the same path as the program. The
// viewer is one object for the whole process, so TearDown has to remove it; otherwise a later test
// would start with the text, wrapping and size an earlier one left.
class PlainTextViewer : public TdmTestBase {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the lines after it already use module.
        TdmTestBase::SetUp();
        module->Options.DefURLFontColor = 0xFF0000;  // blue, as the settings' default
        module->Options.DefURLFontUnderline = true;
    }
    void TearDown() override
    {
        // The presenter is global and the tests install lambdas that capture their locals by
        // reference, so it is cleared before anything else can open a dialog.
        SetFileDialogPresenter({});
        // PlainTextForm() without Create gives null once a test has closed the window, and
        // deleting null does nothing. A pointer kept by the test would dangle here.
        delete PlainTextForm();
        QApplication::processEvents();
    }

    // Shows Text and waits until the window is exposed, since the mouse and focus steps need a
    // real, laid-out window. Bytes left at -1 makes the status bar use the text's UTF-8 size. The
    // pointer returned is good only until the window is closed.
    static TPlainTextForm* show(const QString& Text, qint64 Bytes = -1)
    {
        EXPECT_TRUE(ShowPlainText(Text, Bytes));
        TPlainTextForm* form = PlainTextForm();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form));
        return form;
    }
    // Bytes is taken by value because QBuffer needs a modifiable array to work on. The buffer dies
    // when this returns, so the viewer must have read everything by then. Unlike show, it doesn't
    // wait for the window to be exposed.
    static TPlainTextForm* showBytes(QByteArray Bytes)
    {
        QBuffer stream(&Bytes);
        EXPECT_TRUE(stream.open(QIODevice::ReadOnly));
        EXPECT_TRUE(ShowPlainTextStream(&stream));
        return PlainTextForm();
    }
    // Where item Index of the view's top level is drawn, in viewport points.
    static QRect boxOf(TPlainTextForm& Form, int Index)
    {
        RichView& view = *Form.rv;
        for (const OrderedBox& ordered : view.layout().orderedBoxes()) {
            const LayoutBox& box = ordered.flow->boxes()[ordered.box];
            // An item number counts only within its own item list, so a nested flow can hold the
            // same number. Comparing the addresses of the lists keeps the match to the top level.
            // The first matching box wins, and the result is its place in the flow plus the flow's
            // origin less the scroll position: left 5, origin 10, scrolled by 3 gives 12.
            if (&ordered.flow->items() == &view.document().items && box.item == Index)
                return box.rect.translated(ordered.origin - QPoint(view.horizontalPosition(), view.scrollY()));
        }
        // ADD_FAILURE doesn't stop the test; the caller goes on with an empty rectangle.
        ADD_FAILURE() << "no box for item " << Index;
        return {};
    }
    // Compares the whole text of an item, not a part of it. The link tests rely on this: an
    // address is found only when it has been split out as an item of its own. Gives -1 when there
    // is none, so callers check before indexing.
    static int itemWithText(const RichDocument& Document, const QString& Text)
    {
        for (int i = 0; i < Document.items.count(); ++i)
            if (Document.items[i].text == Text)
                return i;
        return -1;
    }
    QString file(const char* Name) const { return dir.path() + QLatin1Char('/') + QLatin1String(Name); }
};

TEST_F(PlainTextViewer, StatusBarShowsLinesAndSizeOfAMessageSource)
{
    // Three lines of 832 characters and two line ends of 2 make 2496 + 4 = 2500 bytes, and 2500 /
    // 1024 is 2.44, shown as 2.4 kb.
    const QString line(832, QLatin1Char('x'));
    TPlainTextForm* form = show(line + "\r\n" + line + "\r\n" + line, 2500);
    EXPECT_EQ(form->StatusLines->text(), QStringLiteral("3 Lines"));
    EXPECT_EQ(form->StatusSize->text(), QStringLiteral("2.4 kb"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Plain Text Viewer"));
    EXPECT_EQ(form->parentWidget(), nullptr);  // a taskbar entry of its own

    // Shown again with another text: the same window, the new figures.
    EXPECT_EQ(show(QStringLiteral("one line")), form);
    // The word stays "Lines" for one line too. No byte count was passed, so the size is the UTF-8
    // length of "one line", 8.
    EXPECT_EQ(form->StatusLines->text(), QStringLiteral("1 Lines"));
    EXPECT_EQ(form->StatusSize->text(), QStringLiteral("8 bytes"));
}

TEST_F(PlainTextViewer, CommandsCarryTheirHintsAndSelectionEnablesCopyAndSave)
{
    TPlainTextForm* form = show(QStringLiteral("alpha\nbeta"));
    // The rows stand in the order of the context menu, as their texts are later compared with the
    // menu as an ordered list. For the toolbar only membership is checked.
    const struct {
        QAction* action;
        const char* text;
        const char* hint;
    } commands[] = {
        {form->actCopy, "Copy Selection to Clipboard", "Copy Selection to Clipboard"},
        {form->actSelectAll, "Select All", "Select All"},
        {form->actSelectAllCopy, "Select All and Copy", "Select All and Copy"},
        {form->actWordWrap, "Word Wrapping", "Toggle Word Wrapping"},
        {form->actSaveAs, "Save As...", "Save Text to File"},
        {form->actSaveSelectionAs, "Save Selection As...", "Save Selected Text to File"},
    };
    QStringList menu;
    for (QAction* action : form->PopupMenu->actions())
        if (!action->isSeparator())
            menu << action->text();
    QStringList expected;
    for (const auto& c : commands) {
        EXPECT_EQ(c.action->text(), QLatin1String(c.text));
        EXPECT_EQ(c.action->toolTip(), QLatin1String(c.hint));
        EXPECT_TRUE(form->Toolbar->actions().contains(c.action)) << c.text;
        expected << QLatin1String(c.text);
    }
    // Separators were left out while collecting, so "Cancel" must follow straight after the six
    // commands.
    EXPECT_EQ(menu, expected + QStringList{QStringLiteral("Cancel")});

    EXPECT_FALSE(form->actSaveSelectionAs->isEnabled());
    EXPECT_FALSE(form->actCopy->isEnabled());
    EXPECT_TRUE(form->actSaveAs->isEnabled());
    EXPECT_FALSE(form->actWordWrap->isChecked());  // not wrapped unless turned on

    // A selection made with the mouse enables them.
    const QRect alpha = boxOf(*form, 0);
    // Drags from one pixel inside the left edge to one pixel inside the right edge at half height,
    // with a move in between so that the view sees a drag and not a click.
    QTest::mousePress(form->rv->viewport(), Qt::LeftButton, {}, alpha.topLeft() + QPoint(1, alpha.height() / 2));
    QTest::mouseMove(form->rv->viewport(), alpha.center());
    QTest::mouseRelease(form->rv->viewport(), Qt::LeftButton, {}, alpha.topRight() + QPoint(-1, alpha.height() / 2));
    ASSERT_TRUE(form->rv->hasSelection());
    EXPECT_TRUE(form->actSaveSelectionAs->isEnabled());
    EXPECT_TRUE(form->actCopy->isEnabled());

    form->actCopy->trigger();
    // Compared with the view's own selection rather than with "alpha", because where the drag ends
    // within the last letter depends on the font's metrics.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), form->rv->selectedText());
    // Emptied so that the next check can't pass on what the first copy left.
    QGuiApplication::clipboard()->clear();
    form->actSelectAllCopy->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("alpha\nbeta"));
}

TEST_F(PlainTextViewer, AnRtfAttachmentShowsFormattedAndOtherBytesAsText)
{
    // The bold run differs in style from its neighbours, so it becomes an item of its own that
    // itemWithText can find.
    TPlainTextForm* form = showBytes("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Plain {\\b Heavy} end\\par}");
    ASSERT_NE(form, nullptr);
    const RichDocument& document = form->rv->document();
    const int heavy = itemWithText(document, QStringLiteral("Heavy"));
    ASSERT_GE(heavy, 0);
    EXPECT_TRUE(document.style.textStyle(document.items[heavy].styleNo).bold);
    EXPECT_TRUE(form->Text().startsWith(QStringLiteral("Plain Heavy end")));

    // These bytes hold an RTF-like group but don't begin with "{\rtf", so they are read as text
    // and the braces and "\b" must stay visible.
    const QByteArray notes("Notes {\\b not bold}\r\nline two");
    // The result isn't needed: the window is shared, so form still points to it and now shows the
    // new text.
    showBytes(notes);
    EXPECT_EQ(form->Text(), QString::fromLatin1(notes));
    for (const RichItem& item : form->rv->document().items.items())
        EXPECT_FALSE(form->rv->document().style.textStyle(item.styleNo).bold);
    EXPECT_EQ(form->TextSize, notes.size());
    EXPECT_EQ(form->StatusLines->text(), QStringLiteral("2 Lines"));

    // An empty attachment leaves the view as it was and shows nothing new.
    EXPECT_TRUE(showBytes(QByteArray()));
    // Text() holds the notes as they came while plainText rebuilds them from the document, so
    // their agreement shows that neither was touched by the empty stream.
    EXPECT_EQ(plainText(form->rv->document()), form->Text());
    QByteArray none;
    QBuffer empty(&none);
    ASSERT_TRUE(empty.open(QIODevice::ReadOnly));
    // The same rule checked on the form itself, without ShowPlainTextStream in between. TextSize
    // must also keep the size of the notes.
    EXPECT_TRUE(form->LoadFromStream(&empty));
    EXPECT_EQ(plainText(form->rv->document()), form->Text());
    EXPECT_EQ(form->TextSize, notes.size());
    EXPECT_FALSE(form->LoadFromStream(nullptr));
}

TEST_F(PlainTextViewer, AnAddressBecomesALinkThatTheDataModuleFollows)
{
    QStringList launched;
    // Catches the link at the point where the data module would launch it, so no browser starts
    // and the test can see what was passed on.
    module->LaunchLinkOutlet = [&launched](const QString& Link) { launched << Link; };
    TPlainTextForm* form = show(QStringLiteral("Visit www.example.com now\r\nrun.exe stays text"));
    const RichDocument& document = form->rv->document();
    const int link = itemWithText(document, QStringLiteral("www.example.com"));
    ASSERT_GE(link, 0);
    EXPECT_TRUE(document.style.textStyle(document.items[link].styleNo).hyperlink);
    // Marking a link splits the text around it, so an item reading exactly "run.exe" would exist
    // only if it had been marked.
    EXPECT_EQ(itemWithText(document, QStringLiteral("run.exe")), -1);  // not split out: no link

    QTest::mouseClick(form->rv->viewport(), Qt::LeftButton, {}, boxOf(*form, link).center());
    ASSERT_EQ(launched.size(), 1);
    // Asks only that the address is contained, which leaves the link handler free to complete it.
    EXPECT_TRUE(launched[0].contains(QLatin1String("www.example.com"))) << launched[0].toStdString();
    launched.clear();
    // Item 0 is the plain "Visit " in front of the link. The list was emptied first, so any entry
    // would come from this click.
    QTest::mouseClick(form->rv->viewport(), Qt::LeftButton, {}, boxOf(*form, 0).center());
    EXPECT_TRUE(launched.isEmpty());
}

TEST_F(PlainTextViewer, SavingWritesTheTextExactlyThroughTheSharedDialog)
{
    // Mixes CR LF with a final lone LF and has two letters that take two bytes each in UTF-8, so a
    // changed line end or another encoding would alter the byte count checked below.
    const QString text = QStringLiteral("From: ann@example.org\r\nSubject: Gr\u00FC\u00DFe\r\n\r\nBody\n");
    TPlainTextForm* form = show(text);
    QStringList titles;
    // The presenter captures this by reference, so assigning it again later changes what the next
    // dialog answers.
    QString answer = file("whole");
    // Stands in for the user: it records the title, checks the filter and extension the form has
    // set, fills in the name and returns true for OK.
    SetFileDialogPresenter([&](TFileDialog& Dialog) {
        titles << Dialog.Title;
        EXPECT_EQ(Dialog.DefaultExt, QStringLiteral("txt"));
        EXPECT_EQ(Dialog.Filter, QStringLiteral("Plain Text files (*.txt)|*.txt"));
        Dialog.FileName = answer;
        return true;
    });
    {
        // The old file is longer than the new text, so a write that didn't replace it would leave
        // a tail of "#". The block closes the file before the save begins.
        QFile old(file("whole.txt"));  // the dialog adds the extension
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(4000, '#'));
    }
    ASSERT_TRUE(form->SaveAs());
    EXPECT_EQ(titles, QStringList{QStringLiteral("Velm Zentavo  - Export Text as File")});
    EXPECT_EQ(module->sd.InitialDir, dir.path());

    // The selection alone: the second line.
    const RichDocument& document = form->rv->document();
    // Looked up by text because the mail address in the first line is split out as a link, so item
    // numbers don't match line numbers.
    const int subject = itemWithText(document, QStringLiteral("Subject: Gr\u00FC\u00DFe"));
    ASSERT_GE(subject, 0);
    // Characters 0 to 7 of that item are "Subject", which makes the 7 bytes expected in part.txt.
    ASSERT_TRUE(form->rv->selectRange(document.items, subject, 0, subject, 7));
    form->UpdateCommands();
    ASSERT_TRUE(form->actSaveSelectionAs->isEnabled());
    answer = file("part.txt");
    ASSERT_TRUE(form->SaveSelectionAs());

    // Reads in binary mode so that Python doesn't translate line ends, and escapes the text so
    // that the output is plain ASCII.
    const std::string script = R"(
import sys
for name in ("whole.txt", "part.txt"):
    data = open(sys.argv[1] + "/" + name, "rb").read()
    print(len(data), data.decode("utf-8").encode("unicode_escape").decode("ascii"))
)";
    const std::string folder = dir.path().toStdString();
    const ProgramResult result = RunProgram({"/usr/bin/python3", "-c", script, folder});
    // The 48 bytes are 23 for the first line with its CR LF, 18 for the second (14 letters, two of
    // them double, plus 2), 2 for the empty line and 5 for "Body" with its LF.
    EXPECT_EQ(result.output, "48 From: ann@example.org\\r\\nSubject: Gr\\xfc\\xdfe\\r\\n\\r\\nBody\\n\n"
                             "7 Subject\n");

    // Cancelled: nothing written.
    SetFileDialogPresenter([](TFileDialog&) { return false; });
    EXPECT_FALSE(form->SaveAs());
}

TEST_F(PlainTextViewer, WrappingAndPlacementSurviveClosingAndOpening)
{
    TPlainTextForm* form = show(QStringLiteral("some text"));
    form->setGeometry(30, 40, 520, 360);
    EXPECT_FALSE(form->WordWrap());
    form->actWordWrap->trigger();
    EXPECT_TRUE(form->WordWrap());
    EXPECT_TRUE(form->actWordWrap->isChecked());
    // The QPointer turns null when the window is destroyed, which lets the test check the freeing
    // without touching a dangling pointer.
    QPointer<TPlainTextForm> closed(form);
    form->close();  // frees itself
    // Delivers the pending deletion at once; a deferred delete otherwise waits for control to
    // return to an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());

    // Setting optionxform to str keeps the case of the keys, so they must be spelled in the file
    // exactly as here.
    const std::string script = R"(
import configparser, sys
ini = configparser.ConfigParser()
ini.optionxform = str
ini.read(sys.argv[1] + "/ZentavoSettings.ini", encoding="utf-8")
s = ini["PlainTextForm"]
print(s["Maximized"], s["Width"], s["Height"], s["NoWrapping"])
)";
    const ProgramResult result = RunProgram({"/usr/bin/python3", "-c", script, dir.path().toStdString()});
    // Not maximized, 520 by 360, and NoWrapping 0 because wrapping was turned on: the stored flag
    // is the opposite of the command's check mark.
    EXPECT_EQ(result.output, "0 520 360 0\n");

    // The old window is gone, so this makes a new one, which can know the wrapping and size only
    // from the settings file.
    form = show(QStringLiteral("again"));
    EXPECT_TRUE(form->WordWrap());
    EXPECT_TRUE(form->actWordWrap->isChecked());
    EXPECT_EQ(form->size(), QSize(520, 360));
    form->actWordWrap->trigger();
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    form = show(QStringLiteral("third"));
    // The file held NoWrapping 0 from the first round, so a close that failed to write would show
    // here as wrapping still on.
    EXPECT_FALSE(form->WordWrap());
}

TEST_F(PlainTextViewer, KeyboardSelectsCopiesSavesAndCloses)
{
    TPlainTextForm* form = show(QStringLiteral("first\nsecond"));
    form->activateWindow();
    form->rv->setFocus();
    // The keys go to the rich view, which has the focus in normal use, so the form must get its
    // shortcuts and Escape from there.
    QTest::keyClick(form->rv, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(form->rv->hasSelection());
    EXPECT_TRUE(form->actSaveSelectionAs->isEnabled());
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(form->rv, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("first\nsecond"));

    int asked = 0;
    SetFileDialogPresenter([&asked](TFileDialog&) {
        ++asked;
        return false;
    });
    QTest::keyClick(form->rv, Qt::Key_S, Qt::ControlModifier);
    // Exactly one question: a shortcut handled by both the view and the form would ask twice.
    EXPECT_EQ(asked, 1);

    QPointer<TPlainTextForm> closing(form);
    QTest::keyClick(form->rv, Qt::Key_Escape);
    // Without this the closed window would still await its deletion and the pointer would not be
    // null yet.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closing.isNull());
}

TEST_F(PlainTextViewer, ScreenshotShowsTheTextItsLinkAndTheStatus)
{
    // The byte count passed in is far above this short text's real size, so "2.4 kb" below shows
    // that a given count wins over the computed one.
    TPlainTextForm* form = show(QStringLiteral("Plain Text Viewer sample\r\nSee www.example.com for more\r\nlast line"), 2500);
    form->resize(560, 300);
    // Lets the view lay itself out for the new size before the picture is taken.
    QApplication::processEvents();
    const QImage shot = form->grab().toImage();
    QDir().mkpath(QStringLiteral(ZT_BINARY_DIR "/screenshots"));
    ASSERT_TRUE(shot.save(QStringLiteral(ZT_BINARY_DIR "/screenshots/plain-text-viewer.png")));

    // The link is drawn in the link colour inside its box; the first line's
    // box holds dark text on the light page; the status bar shows its texts.
    const RichDocument& document = form->rv->document();
    const int link = itemWithText(document, QStringLiteral("www.example.com"));
    ASSERT_GE(link, 0);
    const QColor linkColor = ToQColor(document.style.textStyle(document.items[link].styleNo).color);
    // Counts pixels whose red, green and blue differences from Colour add up to less than 90, to
    // allow for smoothed letter edges. Against pure blue, (40, 40, 255) differs by 80 and counts,
    // while (50, 50, 255) differs by 100 and doesn't. Area is in points of the form, which match
    // image pixels only at a scale factor of 1.
    const auto countNear = [&shot](const QRect& Area, const QColor& Colour) {
        int count = 0;
        for (int y = Area.top(); y <= Area.bottom(); ++y)
            for (int x = Area.left(); x <= Area.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (std::abs(c.red() - Colour.red()) + std::abs(c.green() - Colour.green()) +
                        std::abs(c.blue() - Colour.blue()) < 90)
                    ++count;
            }
        return count;
    };
    // boxOf works in viewport points but the picture covers the whole form, so the boxes are
    // shifted by the viewport's place in it.
    const QPoint origin = form->rv->viewport()->mapTo(form, QPoint(0, 0));
    const QRect linkArea = boxOf(*form, link).translated(origin);
    EXPECT_GT(countNear(linkArea, linkColor), 10);
    EXPECT_GT(countNear(boxOf(*form, 0).translated(origin), ToQColor(document.style.textStyles[0].color)), 10);
    // The counter-check: no link colour in the first line, so the count for the link can't come
    // from the page or from ordinary text.
    EXPECT_EQ(countNear(boxOf(*form, 0).translated(origin), linkColor), 0);
    EXPECT_TRUE(form->StatusLines->isVisible());
    EXPECT_EQ(form->StatusLines->text(), QStringLiteral("3 Lines"));
    EXPECT_EQ(form->StatusSize->text(), QStringLiteral("2.4 kb"));
}

}  // namespace
