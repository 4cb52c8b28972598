// The editor's own commands in an offscreen editor window, each checked on
// the document it leaves: date and time stamps, quick bullets, smileys,
// lines, field markers, embedded notes, templates, OLE, the enabling rules,
// web research, "Copy as HTML" (read back by Python's html.parser) and the
// menus' captions against golden lists.
#include "sections/notes/editor/rich_edit_commands.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/web_research.h"
#include "app/settings/app_settings.h"
#include "engine/components/session.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/controls/program_resources.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "base/datetime/datetime.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/file_dialog.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/scoped_environment.h"
#include "testing/support/modal_answer.h"
#include "foundation/folders/folders.h"
#include "platform/richtext/actions/rich_actions.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/embeddednote/embedded_note.h"
#include "platform/richtext/native/rich_native.h"
#include "platform/screencapture/desktop_area_capture.h"
#include "sections/notes/editor/base_rich_edit_form.h"
#include "sections/notes/editor/editor_command_texts.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

// The same index gives the same bytes, and indexes less than 360 apart give different hues,
// because 37 and 360 have no common factor. Tests can thus tell which picture was inserted by
// comparing data: index 105 has hue 3885 % 360 = 285.
QByteArray colouredPng(int Index)
{
    QImage image(12, 12, QImage::Format_ARGB32);
    image.fill(QColor::fromHsv((Index * 37) % 360, 200, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Gives each test a whole small program: a temporary home with smiley files, the database engine,
// a data module, and a shown and focused editor form. Message boxes and file dialogs are answered
// from the queues answers and files, and what they said is kept in messages and titles, so a test
// fills a queue first and reads the record afterwards.
class EditorCommands : public ::testing::Test {
public:
    void SetUp() override
    {
        // The folders are redirected before the engine, the module and the form are created, so
        // that these start with the temporary ones.
        environment.Set("ZENTAVO_HOME", dir.path().toStdString());
        environment.Set("XDG_CONFIG_HOME", (dir.path() + "/config").toStdString());
        previousFolder = ProgramFolder();
        QDir(dir.path()).mkpath(QStringLiteral("program/System/Smilies"));
        // Image_001.png to Image_060.png hold colours 101 to 160. The offset of 100 keeps them
        // apart from the bullets, which use 0 to 48, so a smiley cannot pass for a bullet.
        for (int n = 1; n <= 60; ++n) {
            QFile file(dir.path() + QStringLiteral("/program/System/Smilies/Image_%1.png").arg(n, 3, 10, QLatin1Char('0')));
            file.open(QIODevice::WriteOnly);
            file.write(colouredPng(100 + n));
        }
        SetProgramFolder(dir.path() + QStringLiteral("/program"));
        UseProgramResources(ZentavoArtwork());
        ruv::StartDatabaseEngine();
        module = std::make_unique<Tdm>();
        // Links are collected here instead of being opened in a browser.
        module->LaunchLinkOutlet = [this](const QString& Link) { opened << Link; };
        presenter = std::make_unique<TScopedDynaMessPresenter>([this](TteDynaMess& Dialog) {
            messages << Dialog.MessageLabel->text();
            // Each message box uses up one answer. With the queue empty it counts as cancelled, so
            // a test that expects only a notice need not prepare anything.
            return answers.isEmpty() ? int(mrCancelSlot) : answers.takeFirst();
        });
        previousFiles = SetFileDialogPresenter([this](TFileDialog& Dialog) {
            titles << Dialog.Title;
            // No file waiting means the user cancelled the dialog.
            if (files.isEmpty())
                return false;
            Dialog.FileName = files.takeFirst();
            return true;
        });
        form = new TBaseRichEditForm;
        form->show();
        // Keyboard focus takes effect only in the active window, and the events must be handled
        // before hasFocus is true. The enabling rules look at the focus, so these steps come
        // before any command is used.
        form->activateWindow();
        QApplication::setActiveWindow(form);
        form->rve->setFocus();
        QApplication::processEvents();
        commands = TRichEditCommands::Of(form);
        bullets = std::make_unique<TVelmPngImageList>();
        // Indexes 0 to 48 fill a palette of seven by seven, so its last cell, column 6 of row 6,
        // has a bullet as well.
        for (int n = 0; n < 49; ++n)
            bullets->AddPngStream(colouredPng(n));
        // Hands out a plain pointer; the fixture remains the owner. The list is a member and so
        // outlives the form, which TearDown deletes.
        commands->NoteBullets = [this] { return bullets.get(); };
        // The choice is shared by the whole process, so it is reset or the format picked in one
        // test would carry over to the next.
        StampChoice() = {};
    }
    void TearDown() override
    {
        // Undoes SetUp from the inside out: the form goes before the module it works with, and the
        // module before the engine is stopped. The presenters, program folder and clock are global
        // and would otherwise reach into the next test.
        delete form;
        SetFileDialogPresenter(previousFiles);
        presenter.reset();
        module.reset();
        ruv::StopDatabaseEngine();
        SetProgramFolder(previousFolder);
        SetTestClock(0);
    }
    const RichItems& items() const { return form->rve->document().items; }
    QStringList texts() const
    {
        // Empty text items are left out. Tests join the result, so they do not depend on how many
        // items a text was split into.
        QStringList all;
        for (const RichItem& item : items().items())
            if (item.kind == ItemKind::Text && !item.text.isEmpty())
                all << item.text;
        return all;
    }
    int count(ItemKind Kind) const
    {
        int n = 0;
        for (const RichItem& item : items().items())
            n += item.kind == Kind;
        return n;
    }
    // The pointer leads into the document's own items, so it should be fetched again after an edit
    // and not kept. It is null when no item of the kind exists.
    const RichItem* last(ItemKind Kind) const
    {
        const RichItem* found = nullptr;
        for (const RichItem& item : items().items())
            if (item.kind == Kind)
                found = &item;
        return found;
    }
    static QStringList captions(const QMenu* Menu)
    {
        // Separators are dropped, but hidden and disabled rows are listed, so a golden list does
        // not depend on the selection or the focus.
        QStringList all;
        for (const QAction* action : Menu->actions())
            if (!action->isSeparator())
                all << action->text();
        return all;
    }

    QTemporaryDir dir;
    ScopedEnvironment environment;
    QString previousFolder;
    std::unique_ptr<Tdm> module;
    std::unique_ptr<TScopedDynaMessPresenter> presenter;
    TFileDialogPresenter previousFiles;
    QStringList messages, titles, files, opened;
    QList<int> answers;
    TBaseRichEditForm* form = nullptr;
    TRichEditCommands* commands = nullptr;
    std::unique_ptr<TVelmPngImageList> bullets;
};

TEST_F(EditorCommands, InsertCommandsLeaveTheirItems)
{
    // Fixes the time at Sunday 20 December 2026, 10:30:15, from which all the expected stamps
    // follow.
    SetTestClock(EncodeDate(2026, 12, 20) + EncodeTime(10, 30, 15, 0));
    // One row of the table: set prepares the settings, run carries out the command and returns
    // true when it answered as expected, check looks at the document. check captures nothing and
    // gets the fixture as its argument.
    struct Case {
        const char* name;
        std::function<void()> set;
        std::function<bool()> run;
        std::function<void(EditorCommands&)> check;
    };
    const Case cases[] = {
        {"date and time",
         [this] {
             // DateIndex 1 picks the second date format, giving 20/12/2026; the time index is
             // still 0 and gives 10:30. The two are joined by a space.
             module->DateStampFormats = {"yyyy-mm-dd", "dd/mm/yyyy"};
             module->TimeStampFormats = {"hh:nn"};
             StampChoice().DateIndex = 1;
         },
         [this] { return commands->InsertDateAndTime(); },
         [](EditorCommands& t) { EXPECT_EQ(t.texts().join(""), "20/12/2026 10:30"); }},
        {"date and time without time formats",
         [this] {
             // A date format alone is not enough: the command refuses and inserts no half stamp.
             // run negates the result, so the refusal counts as success.
             module->DateStampFormats = {"yyyy-mm-dd"};
             module->TimeStampFormats.clear();
         },
         [this] { return !commands->InsertDateAndTime(); },
         [](EditorCommands& t) { EXPECT_TRUE(t.texts().isEmpty()); }},
        {"date", [this] { module->DateStampFormats = {"dddd d mmmm yyyy"}; },
         [this] { return commands->InsertDate(); },
         [](EditorCommands& t) { EXPECT_EQ(t.texts().join(""), "Sunday 20 December 2026"); }},
        {"time", [this] { module->TimeStampFormats = {"hh:nn:ss"}; }, [this] { return commands->InsertTime(); },
         [](EditorCommands& t) { EXPECT_EQ(t.texts().join(""), "10:30:15"); }},
        {"quick bullet of column 2 and row 3 remembered",
         [this] { module->Options.RememberLastGraphicBullet = true; },
         [this] { return commands->QuickBulletCellClicked(2, 3); },
         [](EditorCommands& t) {
             // Column 2 of row 3 is bullet 2 + 3 * 7 = 23, and the same number is stored as the
             // last one used.
             ASSERT_NE(t.last(ItemKind::Picture), nullptr);
             EXPECT_EQ(t.last(ItemKind::Picture)->picture.data, t.bullets->Entry(23).Data);
             EXPECT_EQ(t.module->Options.LastQuickBullet, 23);
         }},
        {"quick bullet not remembered",
         [this] {
             // The 4 is a marker: cell 6, 6 inserts bullet 6 + 6 * 7 = 48, and with remembering
             // switched off the stored number has to stay 4.
             module->Options.RememberLastGraphicBullet = false;
             module->Options.LastQuickBullet = 4;
         },
         [this] { return commands->QuickBulletCellClicked(6, 6); },
         [](EditorCommands& t) {
             EXPECT_EQ(t.last(ItemKind::Picture)->picture.data, t.bullets->Entry(48).Data);
             EXPECT_EQ(t.module->Options.LastQuickBullet, 4);
         }},
        {"quick bullet F11", [this] { module->Options.LastQuickBullet = 7; },
         [this] { return commands->InsertQuickBullet(); },
         [](EditorCommands& t) { EXPECT_EQ(t.last(ItemKind::Picture)->picture.data, t.bullets->Entry(7).Data); }},
        {"smiley 4 is file 005", [] {}, [this] { return commands->InsertSmiley(4); },
         [](EditorCommands& t) {
             // Smilies count from 0 and their files from 1, so smiley 4 is Image_005.png, which
             // SetUp wrote with colour 100 + 5.
             EXPECT_EQ(t.last(ItemKind::Picture)->picture.format, "png");
             EXPECT_EQ(t.last(ItemKind::Picture)->picture.data, colouredPng(105));
         }},
        {"field marker", [] {}, [this] { return commands->InsertFieldMarker("FileAs"); },
         [](EditorCommands& t) { EXPECT_EQ(t.texts().join(""), "{FileAs}"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty document. It is changed behind the editor's back, so
        // documentLoaded has to tell the editor before the next command runs.
        form->rve->document().clear();
        form->rve->documentLoaded();
        form->rve->setFocus();
        // Comes before set, which may choose a format. Left at 1 from the first case, the date
        // index would point past the single format of a later one.
        StampChoice() = {};
        c.set();
        EXPECT_TRUE(c.run());
        c.check(*this);
    }
}

TEST_F(EditorCommands, FiveLinesHaveTheirWidths)
{
    for (int n = 1; n <= 5; ++n)
        ASSERT_TRUE(commands->InsertHLine(n));
    std::vector<int> widths;
    for (const RichItem& item : items().items())
        if (item.kind == ItemKind::Line) {
            widths.push_back(item.lineWidth);
            EXPECT_EQ(item.lineColor, RGBColor(128, 128, 128));
        }
    EXPECT_EQ(widths, (std::vector<int>{1, 2, 3, 5, 9}));
}

TEST_F(EditorCommands, DateSubmenuListsEachFormatAppliedToNowWithTheChosenChecked)
{
    SetTestClock(EncodeDate(2026, 3, 4) + EncodeTime(9, 5, 0, 0));
    module->DateStampFormats = {"yyyy-mm-dd", "d/m/yy"};
    module->TimeStampFormats = {"hh:nn", "h:nn am/pm"};
    StampChoice().TimeIndex = 1;
    // The menus are filled by direct calls, since they are not opened here and aboutToShow is not
    // emitted.
    commands->FillDateMenu(commands->smInsertDate, false);
    commands->FillDateMenu(commands->smInsertTime, true);
    EXPECT_EQ(captions(commands->smInsertDate), (QStringList{"2026-03-04", "4/3/26", "Cancel"}));
    EXPECT_EQ(captions(commands->smInsertTime), (QStringList{"09:05", "9:05 am", "Cancel"}));
    // The date index was left at 0 by SetUp, so the first date is checked, while the time index 1
    // set above checks the second time.
    EXPECT_TRUE(commands->smInsertDate->actions()[0]->isChecked());
    EXPECT_FALSE(commands->smInsertTime->actions()[0]->isChecked());
    EXPECT_TRUE(commands->smInsertTime->actions()[1]->isChecked());
    // The caption shows the result for the current time and the tooltip the format behind it.
    EXPECT_EQ(commands->smInsertTime->actions()[1]->toolTip(), "h:nn am/pm");
    // Choosing an entry makes it the chosen format and inserts it.
    commands->smInsertDate->actions()[1]->trigger();
    EXPECT_EQ(StampChoice().DateIndex, 1);
    EXPECT_EQ(texts().join(""), "4/3/26");
}

TEST_F(EditorCommands, FieldMarkerMenuIsEmptyWithoutAnOpenDatabase)
{
    module->DatabaseOpen = false;
    commands->FillFieldMarkerMenu();
    EXPECT_TRUE(commands->smDBField->actions().isEmpty());
    module->DatabaseOpen = true;
    commands->FillFieldMarkerMenu();
    // An assertion that ends the test, because front and back need a list that is not empty.
    ASSERT_EQ(commands->smDBField->actions().size(), 36);
    EXPECT_EQ(commands->smDBField->actions().front()->text(), "FileAs");
    EXPECT_EQ(commands->smDBField->actions().back()->text(), "OtherAddressCountry");
    module->DatabaseOpen = false;
}

TEST_F(EditorCommands, EmbeddedNoteIsOneUndoStepResizableAndSelected)
{
    // The text typed first shows where the undo step ends: one undo must take away the note and
    // leave "before " in place.
    form->rve->insertText(QStringLiteral("before "));
    ASSERT_TRUE(commands->InsertEmbeddedNote());
    const RichItem* note = last(ItemKind::Control);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->control.className, "TVelmRVE");
    EXPECT_EQ(note->control.width, 300);
    EXPECT_EQ(note->control.height, 200);
    EXPECT_TRUE(note->control.resizable);
    const RichItem* current = form->rve->currentItem();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->kind, ItemKind::Control);
    EXPECT_TRUE(form->rve->hasSelection());
    ASSERT_TRUE(form->rve->undo());
    EXPECT_EQ(count(ItemKind::Control), 0);
    EXPECT_EQ(texts().join(""), "before ");
}

TEST_F(EditorCommands, TemplatesInsertGoOnTopAndSayWhatFailed)
{
    RichDocument source;
    source.items.addParagraph(QStringLiteral("Template body"), 0);
    const QString fixture = dir.path() + "/meeting.ztn";
    {
        // The inner block closes the file, which writes out its buffer before the command reads
        // it.
        QFile file(fixture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(saveRichNative(source));
    }
    const QString broken = dir.path() + "/broken.ztn";
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("this is not a note document");
    }
    // With an older entry already in the list, the check of front proves that the new template
    // goes on top and is not merely added.
    form->MRUTemplates = {QStringLiteral("/elsewhere/older.ztn")};
    files << fixture;
    ASSERT_TRUE(commands->InsertTemplate());
    EXPECT_EQ(titles.last(), "Choose a Document To Insert");
    EXPECT_TRUE(texts().contains("Template body"));
    EXPECT_EQ(form->MRUTemplates.front(), fixture);
    // The open dialog remembers the folder of the chosen file for the next time.
    EXPECT_EQ(module->od.InitialDir, dir.path());

    // Taken after the successful insertion. Both failures below must leave this count as it is, so
    // nothing of a file that cannot be loaded gets into the document.
    const int before = items().count();
    files << broken;
    EXPECT_FALSE(commands->InsertTemplate());
    EXPECT_EQ(messages.last(), "Unable to load and insert this file.");
    EXPECT_EQ(items().count(), before);

    const QString gone = dir.path() + "/gone.ztn";
    // Names the file directly, so no file dialog takes part; the message starts with the path of
    // the file.
    EXPECT_FALSE(commands->InsertTemplateFile(gone, true));
    EXPECT_EQ(messages.last(),
              gone + "\r\n\r\nUnable to load and insert this template. The file not longer exists.");
    EXPECT_EQ(items().count(), before);
}

TEST_F(EditorCommands, ReadOnlyEditorDisablesEveryInsertCommand)
{
    form->rve->setReadOnly(true);
    // The enabled states are worked out by UpdateActions, so it is called after each change of the
    // read-only state and before the actions are read.
    commands->UpdateActions();
    for (const char* name :
         {"tnaInsertTemplate", "tnaInsertOLE", "tnaInsertEmbeddedNote", "tnaInsertDateAndTime", "tnaInsertDate",
          "tnaInsertTime", "tnaInsertQuickBullet", "tnaInsertSmiley", "tnaInsertScreenCapArea", "tnaInsertHLine1",
          "tnaInsertHLine2", "tnaInsertHLine3", "tnaInsertHLine4", "tnaInsertHLine5", "tnaInsertDBField"})
        EXPECT_FALSE(commands->Action(name)->isEnabled()) << name;
    // The methods refuse by themselves as well, so a call that does not go through a disabled
    // action cannot change a read-only note either.
    EXPECT_FALSE(commands->InsertSmiley(0));
    EXPECT_FALSE(commands->InsertHLine(1));
    form->rve->setReadOnly(false);
    commands->UpdateActions();
    EXPECT_TRUE(commands->Action("tnaInsertHLine1")->isEnabled());
}

TEST_F(EditorCommands, PasteAsIsDisabledWhileAPlainEditHasTheFocus)
{
    // Gives Paste As something to paste, so that the focus is the only thing that differs between
    // the two checks.
    QApplication::clipboard()->setText(QStringLiteral("clipboard text"));
    auto* edit = new QLineEdit(form);
    edit->show();
    form->rve->setFocus();
    QApplication::processEvents();
    commands->UpdateActions();
    EXPECT_TRUE(commands->Action("PasteSpecial")->isEnabled());
    // The line edit is in the same window, so the form stays active and only the focus moves away
    // from the editor.
    edit->setFocus();
    QApplication::processEvents();
    commands->UpdateActions();
    EXPECT_FALSE(commands->Action("PasteSpecial")->isEnabled());
    EXPECT_EQ(commands->Action("PasteSpecial")->text(), "Paste As...");
    EXPECT_EQ(commands->Action("PasteSpecial")->shortcut(), QKeySequence("Shift+Alt+V"));
}

TEST_F(EditorCommands, OleSaysItIsNotAvailableAndChangesNothing)
{
    form->rve->insertText(QStringLiteral("kept"));
    const QString before = texts().join("");
    // Goes through the action, as a menu or toolbar would, and so also covers its link to the
    // command.
    commands->Action("tnaInsertOLE")->trigger();
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.last(), "Embedded objects are not available on this system.");
    EXPECT_EQ(texts().join(""), before);
    EXPECT_EQ(count(ItemKind::Control), 0);
}

TEST_F(EditorCommands, WebResearchCaptionListAndAddress)
{
    // Forty letters and a tail of five: 45 characters is over the limit of 40, so the caption has
    // to be cut and end in dots, while the tooltip keeps the whole text.
    const QString text = QStringLiteral("abcdefghij").repeated(4) + QStringLiteral(" tail");  // 45
    form->rve->insertText(text);
    form->rve->selectAll();
    QDir().mkpath(DataFilesFolder());
    QFile list(WebResearchFileName());
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    // Each line is a name, a space and an address in which {TEXT} stands for the selection. The
    // order is mixed on purpose of the check: sorted without regard to case it is alpha, Mid, Zed,
    // whereas by character codes alpha would come last.
    list.write("Zed https://z.example/?q={TEXT}\nalpha https://a.example/{TEXT}\nMid https://m.example/{TEXT}\n");
    list.close();
    commands->PrepareContextMenu();
    // A submenu's visibility, caption and tooltip in its parent belong to its menuAction, not to
    // the menu.
    QAction* entry = commands->smResearch->menuAction();
    EXPECT_TRUE(entry->isVisible());
    EXPECT_EQ(entry->text(), "Research \"" + text.left(40) + "...\" on the Web");
    EXPECT_EQ(entry->toolTip(), text);
    EXPECT_EQ(captions(commands->smResearch), (QStringList{"alpha", "Mid", "Zed"}));
    // Row 2 after sorting is Zed, the first line of the file, so this also shows that a row keeps
    // its own address when it moves.
    commands->smResearch->actions()[2]->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], "https://z.example/?q=" + URLEncodeText(text));
    // The space before "tail" is sent as a plus sign.
    EXPECT_TRUE(opened[0].endsWith("abcdefghij+tail"));

    // Without a selection there is nothing to look up, and the whole entry is hidden.
    form->rve->deselect();
    commands->PrepareContextMenu();
    EXPECT_FALSE(entry->isVisible());
}

TEST_F(EditorCommands, CopyAsHtmlGivesTheBoldRunAndTheLinkToHtmlParser)
{
    StyleSheet& sheet = form->rve->document().style;
    // A copy, not a reference: adding styles to the sheet below does not disturb it, and style 0
    // itself stays plain.
    TextStyle bold = sheet.textStyles[0];
    bold.bold = true;
    TextStyle link = sheet.textStyles[0];
    link.hyperlink = true;
    const int boldNo = sheet.findOrAddTextStyle(bold);
    const int linkNo = sheet.findOrAddTextStyle(link);
    form->rve->document().items.addParagraph(QStringLiteral("Plain "), 0);
    form->rve->document().items.addText(QStringLiteral("Strong words"), boldNo);
    const int at = form->rve->document().items.addText(QStringLiteral("the site"), linkNo);
    // The address of a link is kept in the tag of its text item; the style only marks the text as
    // a hyperlink.
    form->rve->document().items[at].tag = QStringLiteral("https://example.org/page");
    form->rve->documentLoaded();
    form->rve->selectAll();
    commands->UpdateActions();
    EXPECT_TRUE(commands->Action("tnaCopyAsHTML")->isVisible());
    commands->Action("tnaCopyAsHTML")->trigger();
    const QString html = QApplication::clipboard()->text();
    ASSERT_FALSE(html.isEmpty());
    // The clipboard gets a fragment to be pasted into a page, not a whole page.
    EXPECT_FALSE(html.contains("<html"));
    // The script keeps a stack of the open tags, each with its boldness and its address. Text
    // counts as bold if any open tag is bold, whether by b, strong or a style, so the check does
    // not depend on which of these the export uses. An end tag pops up to its partner, which also
    // drops tags that are not closed, such as br.
    const char* script = R"(
import sys
from html.parser import HTMLParser
class P(HTMLParser):
    def __init__(s):
        super().__init__(); s.stack=[]; s.bold=[]; s.links=[]
    def handle_starttag(s, tag, attrs):
        a=dict(attrs); st=(a.get('style') or '').replace(' ','').lower()
        s.stack.append((tag, 'font-weight:bold' in st or 'font-weight:700' in st or tag in ('b','strong'), a.get('href')))
    def handle_endtag(s, tag):
        while s.stack:
            if s.stack.pop()[0]==tag: break
    def handle_data(s, d):
        if any(b for _,b,_ in s.stack): s.bold.append(d)
        for t,_,h in s.stack:
            if t=='a' and h: s.links.append((h,d))
p=P(); p.feed(sys.stdin.read())
print('BOLD='+''.join(p.bold))
for h,d in p.links: print('LINK='+h+'|'+d)
)";
    QProcess python;
    python.start("/usr/bin/python3", {"-c", QString::fromLatin1(script)});
    python.write(html.toUtf8());
    // Closing the channel gives the script its end of input; otherwise read would go on waiting
    // until the time limit below.
    python.closeWriteChannel();
    ASSERT_TRUE(python.waitForFinished(20000));
    const QString out = QString::fromUtf8(python.readAllStandardOutput());
    // The text follows the equals sign directly, so this also fails if "Plain " before it was
    // exported as bold.
    EXPECT_TRUE(out.contains("BOLD=Strong words")) << out.toStdString() << html.toStdString();
    EXPECT_TRUE(out.contains("LINK=https://example.org/page|the site")) << out.toStdString();
}

TEST_F(EditorCommands, MenusHoldTheirCommandsInOrder)
{
    // The menu is brought up to date as before showing; among other things this sets the check
    // marks under "View". The expected list takes the research title from the menu itself, as it
    // varies with the selection.
    commands->PrepareContextMenu();
    EXPECT_EQ(captions(commands->pmFullEditorMenu),
              (QStringList{"Undo Note Edit", "Redo Note Edit", "Print / Preview", commands->smResearch->title(),
                           "Send to", "Insert Smiley", "Insert Other...", "Insert Common Phrase", "&Font...",
                           "Text Style", "Text &Colour...", "Text Bac&kground Colour...", "Paragraph and Background",
                           "Table", "Hyperlink...", "Launch Hyperlink", "Spelling", "Insert a &File...",
                           "Insert a Picture...", "Capture Area of Screen", "Cu&t", "&Copy", "Copy as HTML",
                           "&Paste", "Paste As...", "Select All", "View"}));
    EXPECT_EQ(captions(commands->smInsert),
              (QStringList{"Insert Common Phrase", "Insert a Picture...", "Insert a &File...", "Insert Template",
                           "OLE Object", "Capture Area of Screen", "Database Field Marker", "Embedded Note",
                           "Annotation", "&Symbol...", "Insert Page &Break", "Date And Time", "Date", "Time", "Quick Bullet",
                           "Horizontal Line", "Hyperlink...", "Auto-detect Hyperlinks and URLs",
                           "Quick Scan and Mark URLs", "Clear Auto Marked URLs", "Launch Hyperlink"}));
    EXPECT_EQ(captions(commands->smSpelling),
              (QStringList{"Check Spelling...", "Lookup Word in Thesaurus...", "Spelling Options and Dictionaries",
                           "Auto Correct Words", "Spell As You Type"}));
    EXPECT_EQ(captions(commands->smFormat),
              (QStringList{"&Font...", "Text Style", "Note Margins and Background", "Paragraph and Background",
                           "&Paragraph...", "Bullets and &Numbering...", "Bullets", "Numbering", "&Word Wrap",
                           "Increase Indent", "Decrease Indent", "Change Character Case", "Line Spacing 100 %",
                           "Line Spacing 150 %", "Line Spacing 200 %", "Properties of Current Item..."}));
    EXPECT_EQ(captions(commands->smView),
              (QStringList{"Font Format", "Paragraph Format", "Text Color Bar", "Table Tools", "Insert Tools",
                           "Ruler"}));
    // "View" hides and shows a toolbar.
    QAction* ruler = commands->smView->actions().last();
    EXPECT_TRUE(ruler->isChecked());
    // Switching the row off emits toggled, which hides the ruler; the form's own RulerVisible
    // confirms it.
    ruler->trigger();
    EXPECT_FALSE(form->RulerVisible());
}

TEST_F(EditorCommands, ScreenshotOfTheEditorWithItsContextMenu)
{
    form->resize(760, 940);
    form->rve->insertText(QStringLiteral("Notes for the meeting with the garden committee"));
    // Selected text makes the research row appear in the picture.
    form->rve->selectAll();
    // Returns while the menu is still open, which is why the lines after it can look at the menu.
    commands->ShowContextMenu(QPoint(40, 30));
    QApplication::processEvents();
    ASSERT_TRUE(commands->pmFullEditorMenu->isVisible());
    // The menu is a window of its own and is not part of the form's picture, so it is grabbed
    // separately and painted in at its place relative to the form.
    QImage shot = form->grab().toImage();
    const QImage menu = commands->pmFullEditorMenu->grab().toImage();
    QPainter painter(&shot);
    painter.drawImage(form->mapFromGlobal(commands->pmFullEditorMenu->pos()), menu);
    // The painter has to let go of the image before it is saved.
    painter.end();
    commands->pmFullEditorMenu->close();
    const QString folder = QStringLiteral(ZT_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    ASSERT_TRUE(shot.save(folder + "/rich-editor-menus.png"));
    // The menu shows its rows: its picture is not one colour.
    QSet<QRgb> colours;
    for (int y = 0; y < menu.height(); y += 3)
        for (int x = 0; x < menu.width(); x += 3)
            colours.insert(menu.pixel(x, y));
    EXPECT_GT(colours.size(), 3);
    // That is 375 pixels, room for 25 rows of 15, so a menu that lost most of its rows fails here.
    EXPECT_GT(menu.height(), 25 * 15);
}

}  // namespace

namespace {

TEST_F(EditorCommands, ColourButtonsShowTheCaretsColoursInABar)
{
    StyleSheet& sheet = form->rve->document().style;
    TextStyle red = sheet.textStyles[0];
    // Two different colours for text and background, so a button that showed the other one's
    // colour would be noticed.
    red.color = RGBColor(255, 0, 0);
    red.backColor = RGBColor(0, 0, 255);
    const int redNo = sheet.findOrAddTextStyle(red);
    form->rve->document().items.addParagraph(QStringLiteral("red on blue"), redNo);
    form->rve->documentLoaded();
    form->rve->setCaret(EditPlace{});
    form->rve->selectAll();
    commands->UpdateActions();
    const QImage text = commands->Action("FontColor")->icon().pixmap(16, 16).toImage();
    const QImage back = commands->Action("FontBackColor")->icon().pixmap(16, 16).toImage();
    // In a picture 16 pixels high, rows 13 and 15 both lie in the bar and row 12 lies above it.
    EXPECT_EQ(QColor(text.pixel(8, 15)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(text.pixel(8, 13)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(back.pixel(8, 15)), QColor(0, 0, 255));
    // No base picture and no colour: the bar takes the window's colour, and the rest stays fully
    // transparent, which is the pixel value 0.
    const QImage none = ColourBarPicture(QImage(), clNone);
    EXPECT_EQ(QColor(none.pixel(0, 15)), QApplication::palette().color(QPalette::Window));
    EXPECT_EQ(none.pixel(0, 12), 0u);  // above the bar nothing is painted
}

}  // namespace

namespace {

TEST_F(EditorCommands, PasteAsRowsShowTheirIcons)
{
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::green);
    QApplication::clipboard()->setImage(picture);
    bool shown = false;
    // Set up before the command is triggered, because the dialog is modal and the trigger does not
    // return until this answer closes it.
    const ModalAnswer answer = AnswerModal<QDialog>([&shown](QDialog* dialog) {
        auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("kinds"));
        ASSERT_NE(list, nullptr);
        ASSERT_GT(list->topLevelItemCount(), 0);
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            EXPECT_FALSE(list->topLevelItem(i)->icon(0).isNull()) << list->topLevelItem(i)->text(0).toStdString();
        // Shows that the dialog came up and its rows were gone through; without the flag a command
        // that did nothing would pass.
        shown = true;
        dialog->reject();
    });
    form->rve->setFocus();
    commands->Action("PasteSpecial")->setEnabled(true);
    form->RichEditActionList->trigger(QStringLiteral("PasteSpecial"));
    EXPECT_TRUE(shown);
}

}  // namespace

namespace {

TEST_F(EditorCommands, AnEmbeddedNoteIsEditedInPlaceAndMarksTheWindowChanged)
{
    ASSERT_TRUE(commands->InsertEmbeddedNote());
    // Lets the editor create the widget of the new note before it is searched for.
    QApplication::processEvents();
    TVelmRVE* note = nullptr;
    for (QWidget* child : form->rve->findChildren<QWidget*>())
        if (auto* found = dynamic_cast<TVelmRVE*>(child))
            note = found;
    ASSERT_NE(note, nullptr);
    // Inserting the note already changed the window, so the flag is cleared; only the typing
    // inside the note can set it again.
    form->setIsModified(false);
    note->insertText(QStringLiteral("inside"));
    EXPECT_TRUE(form->IsModified());
    // The item is looked up afresh after the typing. Its live object holds the note's current
    // document, so the typed text has to be found there.
    const auto* live =
        dynamic_cast<const EmbeddedNoteObject*>(last(ItemKind::Control)->control.live.get());
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(plainText(live->document), "inside");
}

}  // namespace

namespace {

TEST_F(EditorCommands, CaptureMinimisesTheWindowsOnlyWhenCapturingAndRestoresThem)
{
    QWidget host;
    host.show();
    commands->CaptureWindows = [&host] { return QList<QWidget*>{&host}; };
    QImage screen(120, 80, QImage::Format_RGB32);
    screen.fill(Qt::darkGreen);
    // A picture of 120 by 80 stands for the screen, and the chooser below for the user who drags
    // out an area, so nothing is read from a real desktop.
    SetDesktopSource(screen);
    bool minimisedMeanwhile = false;
    SetDesktopAreaChooser([&](const QImage&, QRect& Area) {
        // Runs in the middle of the capture, the only moment when the window should be out of the
        // way. Any of the three signs is accepted as proof of that.
        minimisedMeanwhile = host.isMinimized() || !host.isVisible() ||
                             (host.windowState() & Qt::WindowMinimized);
        Area = QRect(10, 10, 40, 30);
        return true;
    });
    answers = {mrNoSlot};  // "Do Not Capture"
    EXPECT_FALSE(commands->InsertScreenCapture());
    EXPECT_FALSE(host.windowState() & Qt::WindowMinimized);
    // After "Do Not Capture" the flag must still be false: the question comes before the windows
    // are minimised.
    EXPECT_FALSE(minimisedMeanwhile);
    EXPECT_EQ(count(ItemKind::Picture), 0);

    answers = {mrYesSlot};  // "Capture"; the Paste As dialog is answered below
    // Waits for the Paste As dialog that opens inside InsertScreenCapture. It picks the PNG row by
    // its text, so the format checked below does not depend on which row is selected at first.
    const ModalAnswer pasteAs = AnswerModal<QDialog>([](QDialog* dialog) {
        auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("kinds"));
        for (int i = 0; list && i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0) == QLatin1String("PNG Image"))
                list->setCurrentItem(list->topLevelItem(i));
        dialog->accept();
    });
    EXPECT_TRUE(commands->InsertScreenCapture());
    EXPECT_TRUE(pasteAs.Answered());
    EXPECT_TRUE(minimisedMeanwhile);
    EXPECT_FALSE(host.windowState() & Qt::WindowMinimized);
    ASSERT_NE(last(ItemKind::Picture), nullptr);
    EXPECT_EQ(last(ItemKind::Picture)->picture.format, "png");
    // The size is that of the chosen area, not the 120 by 80 of the whole screen.
    EXPECT_EQ(pictureNaturalSize(last(ItemKind::Picture)->picture), QSize(40, 30));
    // The chooser refers to local variables of this test, so it must be removed before they go out
    // of scope.
    SetDesktopAreaChooser({});
    SetDesktopSource(QImage());
}

}  // namespace

namespace {

TEST_F(EditorCommands, InsertAPictureAsksThroughTheProgramsFileDialogAndKeepsTheName)
{
    EXPECT_EQ(FileDialogFilter("Pictures (*.png *.jpg);;Bitmaps (*.bmp)"), "Pictures|*.png;*.jpg|Bitmaps|*.bmp");
    QString defaultExt, filter;
    // Replaces the fixture's presenter in order to note the extension and filter too. The call
    // returns the one before it, which is put back as soon as the command has run, since this one
    // refers to local variables.
    const TFileDialogPresenter recording = SetFileDialogPresenter([&](TFileDialog& Dialog) {
        titles << Dialog.Title;
        defaultExt = Dialog.DefaultExt;
        filter = Dialog.Filter;
        // An empty queue gives an empty name, and that counts as cancelled.
        Dialog.FileName = files.isEmpty() ? QString() : files.takeFirst();
        return !Dialog.FileName.isEmpty();
    });
    const QString file = dir.path() + "/leaf.png";
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(colouredPng(3));
    }
    files << file;
    form->rve->setFocus();
    commands->Action("InsertPicture")->trigger();
    SetFileDialogPresenter(recording);
    EXPECT_EQ(titles.last(), "Insert a Picture");
    EXPECT_EQ(defaultExt, "bmp");
    EXPECT_TRUE(filter.contains("*.bmp")) << filter.toStdString();
    ASSERT_NE(last(ItemKind::Picture), nullptr);
    // The picture item keeps the full path of the file it came from.
    EXPECT_EQ(last(ItemKind::Picture)->name, file);
}

}  // namespace
