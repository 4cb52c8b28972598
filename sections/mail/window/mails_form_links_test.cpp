// The mail window's record tabs: the related links of the current message
// with their counted caption, files dropped on the list, "Link to...",
// "Import from Outlook...", the strip's pop-up and positions, the settings
// of the tabs and the links list, and the browser's tabs kept under
// "Mailer".
#include "sections/mail/window/mail_window_test_support.h"
#include "sections/mail/window/mails_form_links.h"

#include "app/links/link_types.h"
#include "app/links/related_links_list.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/file_dialog.h"
#include "sections/mail/window/mail_rows.h"
#include "testing/support/python_reference.h"
#include "foundation/settings/velm_registry.h"
#include "data/front/velm_db_query.h"
#include "foundation/folders/folders.h"
#include "platform/webengine/fake_web_engine.h"
#include "sections/vault/browser/browser_form.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QMimeData>
#include <QStackedWidget>
#include <QToolBar>
#include <QUrl>

using namespace mailtest;

namespace {

// Drives a real mail window over sample messages and checks its tabs from outside: captions,
// pages, table rows and stored settings. The fixture fills the store, but each test opens the
// window itself, so links, options or settings can be prepared beforehand. The choosing and file
// dialogs are replaced by callbacks, and TMessages answers message boxes with yes and keeps their
// texts, so no test waits for a user. Tests on settings close the window, read the file and open a
// second window. One test needs no window and checks the caption and placement rules alone.
struct TMessages {
    TMessages()
        : presenter([this](TteDynaMess& Dialog) {
              texts << Dialog.MessageLabel->text();
              return mrYesSlot;
          })
    {
    }
    // Declared before the presenter, whose callback appends to it: the list is then built first
    // and destroyed last.
    QStringList texts;
    TScopedDynaMessPresenter presenter;
};

// Holds the ids of the sample messages in the order storeSamples returned them, and the inbox id.
// The window is not opened in SetUp; each test does that when its data is ready.
class MailLinksTest : public MailWindowTest {
protected:
    void SetUp() override
    {
        MailWindowTest::SetUp();
        ids_ = storeSamples();
        inbox_ = mail::SpecialMailFolderId(*module_, mail::kMailInbox);
        module_->SetCurrentSection(9);
    }
    QString linksCaption() const { return window_->RecordTabs->TabItems()->Items(1)->Caption(); }
    // Builds the query from the table name as it stands. COUNT yields one row even for an empty
    // table, so the result is then 0.
    int count(const char* Table)
    {
        TVelmDBQuery query(module_->Zentv.get());
        query.GetSQL()->SetText(std::string("SELECT COUNT(*) AS n FROM ") + Table);
        query.Open();
        return query.GetAsInteger("n");
    }
    std::vector<int> ids_;
    int inbox_ = 0;
};

// Covers the edges: counts of -1 and 0 both give the plain caption, and the unknown position 7
// gives the placement of the top.
TEST(MailLinksRules, TheCaptionCountsTheLinksAndThePositionsKeepTheirSizes)
{
    const struct {
        int count;
        const char* caption;
    } captions[] = {{-1, "All &Related Links"}, {0, "All &Related Links"}, {1, "All &Related Links (1)"},
                    {12, "All &Related Links (12)"}};
    for (const auto& c : captions)
        EXPECT_EQ(MailLinksTabCaption(c.count), QString::fromLatin1(c.caption)) << c.count;
    const struct {
        int position;
        bool horizontal;
        int stripTop;
        bool toolbar;
    } placements[] = {{0, true, 4, true}, {1, true, 0, true}, {2, false, 2, false}, {3, false, 2, false},
                      {7, true, 4, true}};
    for (const auto& p : placements) {
        const TRecordTabsPlacement placement = RecordTabsPlacement(p.position);
        EXPECT_EQ(placement.Horizontal, p.horizontal) << p.position;
        EXPECT_EQ(placement.PanelSize, 24) << p.position;
        EXPECT_EQ(placement.StripSize, 19) << p.position;
        EXPECT_EQ(placement.StripLeft, 2) << p.position;
        EXPECT_EQ(placement.StripTop, p.stripTop) << p.position;
        EXPECT_EQ(placement.ToolbarVisible, p.toolbar) << p.position;
    }
}

TEST_F(MailLinksTest, TheLinksTabCountsTheLinksOfEachMessageAsTheSelectionMoves)
{
    // Both links start at message 0, so the expected counts are 2 for message 0, 1 each for
    // messages 1 and 2, and none for message 3. They are made before the window opens, so the
    // captions come from the database and not from a command.
    ASSERT_TRUE(module_->AddLinkRecord(ltMail, ids_[0], ids_[1], ltMail));
    ASSERT_TRUE(module_->AddLinkRecord(ltMail, ids_[0], ids_[2], ltMail));
    open();
    show(inbox_);
    TTabCollection* tabs = window_->RecordTabs->TabItems();
    ASSERT_EQ(tabs->Count(), 3);
    EXPECT_EQ(tabs->Items(0)->Caption(), QStringLiteral("&Message"));
    EXPECT_EQ(tabs->Items(2)->Caption(), QStringLiteral("Bro&wser"));
    EXPECT_TRUE(tabs->Items(2)->Visible());

    ASSERT_TRUE(window_->SelectMessage(ids_[0]));
    EXPECT_EQ(linksCaption(), QStringLiteral("All &Related Links (2)"));
    // The other end counts the link that reaches it.
    ASSERT_TRUE(window_->SelectMessage(ids_[1]));
    EXPECT_EQ(linksCaption(), QStringLiteral("All &Related Links (1)"));
    ASSERT_TRUE(window_->SelectMessage(ids_[3]));
    EXPECT_EQ(linksCaption(), QStringLiteral("All &Related Links"));

    // The links page lists them; a row chosen while it is in front keeps it
    // there only without the switch to "&Message".
    window_->actAutoSwitchToMailMessageTab->setChecked(false);
    // With the links tab in front and the switch off, the list itself must follow the selection:
    // two rows under one header for message 0, one row for message 2.
    ASSERT_TRUE(window_->SelectMessage(ids_[0]));
    window_->RecordTabs->SetTabIndex(1);
    EXPECT_EQ(window_->RecordPages->currentWidget(), window_->PanelTab2);
    ASSERT_EQ(window_->vstMailLinks->HeaderCount(), 1);
    EXPECT_EQ(window_->vstMailLinks->RowCount(0), 2);
    ASSERT_TRUE(window_->SelectMessage(ids_[2]));
    EXPECT_EQ(window_->RecordPages->currentWidget(), window_->PanelTab2);
    EXPECT_EQ(window_->vstMailLinks->RowCount(0), 1);
    window_->actAutoSwitchToMailMessageTab->setChecked(true);
    // The switch moves the strip quietly, so this also proves that the preview is still filled,
    // and with the newly selected message: its subject has to be "Html only".
    ASSERT_TRUE(window_->SelectMessage(ids_[1]));
    EXPECT_EQ(window_->RecordTabs->TabIndex(), 0);
    EXPECT_EQ(window_->RecordPages->currentWidget(), window_->PanelTab1);
    ASSERT_FALSE(window_->Preview().HeaderLines.empty());
    bool subject = false;
    for (const auto& [label, value] : window_->Preview().HeaderLines)
        subject = subject || (label == QLatin1String("Subject:") && value == QLatin1String("Html only"));
    EXPECT_TRUE(subject);
    window_->RecordTabs->SetTabIndex(2);
    EXPECT_EQ(window_->RecordPages->currentWidget(), window_->PanelBrowser);
    EXPECT_EQ(window_->FBrowser->parentWidget(), window_->PanelBrowser);
}

TEST_F(MailLinksTest, LinkToLinksTheChosenItemAndDroppedFilesBecomeAThirdLink)
{
    open();
    show(inbox_);
    ASSERT_TRUE(window_->SelectMessage(ids_[0]));
    // Advances with each dialog, so the two triggers link messages 1 and 2 to message 0.
    int next = 1;
    module_->ChooseItemDialog = [&](Tdm::TChosenItem& Chosen) {
        Chosen.Id = ids_[size_t(next++)];
        Chosen.FolderType = 1400;
        return true;
    };
    // The command's enabled state depends on the selected row, so it is refreshed before it is
    // checked.
    module_->UpdateActions();
    ASSERT_TRUE(window_->actCreateLinkTo->isEnabled());
    EXPECT_EQ(window_->actCreateLinkTo->shortcut(), QKeySequence(QStringLiteral("Ctrl+L")));
    window_->actCreateLinkTo->trigger();
    window_->actCreateLinkTo->trigger();
    EXPECT_EQ(linksCaption(), QStringLiteral("All &Related Links (2)"));
    EXPECT_EQ(count("Links"), 2);

    // The same item again: told, and no second row.
    {
        TMessages messages;
        // Back to 1, so the dialog offers message 1 again, which is already linked. One message
        // box must appear and the table must keep its two rows.
        next = 1;
        window_->actCreateLinkTo->trigger();
        EXPECT_EQ(messages.texts.size(), 1);
    }
    EXPECT_EQ(count("Links"), 2);

    const QString file = dir_.path() + QStringLiteral("/notes for Alice.txt");
    // Creates an empty file, as the dropped address has to lead to something on disk.
    QFile(file).open(QIODevice::WriteOnly);
    window_->RecordTabs->SetTabIndex(1);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(file)});
    QWidget* viewport = window_->vstMailLinks->viewport();
    const QPoint at = viewport->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The list must accept the drag first; the drop that follows carries the same data.
    QApplication::sendEvent(viewport, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    // No message is selected again after the drop, so a caption of 3 shows that the list's own
    // change signals led to the recount.
    EXPECT_EQ(linksCaption(), QStringLiteral("All &Related Links (3)"));
    EXPECT_EQ(count("FileLinkProperties"), 1);
    TVelmDBQuery links(module_->Zentv.get());
    links.GetSQL()->SetText("SELECT FromIdType, FromId, ToIdType FROM Links ORDER BY id");
    links.Open();
    std::vector<std::string> rows;
    for (links.First(); !links.GetEof(); links.Next())
        rows.push_back(std::to_string(links.GetAsInteger("FromIdType")) + " " +
                       std::to_string(links.GetAsInteger("FromId")) + " " +
                       std::to_string(links.GetAsInteger("ToIdType")));
    const std::string first = std::to_string(ids_[0]);
    // All three rows start at message 0. The first two end at mails (51000), the dropped file at
    // kind 60000.
    EXPECT_EQ(rows, (std::vector<std::string>{"51000 " + first + " 51000", "51000 " + first + " 51000",
                                              "51000 " + first + " 60000"}));
    // Mails and files are listed under separate headers, hence two.
    ASSERT_EQ(window_->vstMailLinks->HeaderCount(), 2);
}

TEST_F(MailLinksTest, ImportFromOutlookSaysItIsNotAvailableAndChangesNothing)
{
    open();
    show(inbox_);
    module_->UpdateActions();
    QMenu* import = window_->tbMainMenu()->findChild<QMenu*>(QStringLiteral("smMailImport"));
    ASSERT_NE(import, nullptr);
    ASSERT_TRUE(import->actions().contains(window_->actImportFromOutlook));
    ASSERT_TRUE(window_->actImportFromOutlook->isEnabled());
    // Taken before the command, so the comparison below shows that none of the three tables gained
    // or lost a row.
    const int messages = count("EmailList"), bodies = count("EmailBody"), folders = count("Folders");
    TMessages said;
    window_->actImportFromOutlook->trigger();
    EXPECT_EQ(said.texts, QStringList({QStringLiteral("Importing from Outlook is not available on this system.")}));
    EXPECT_EQ(count("EmailList"), messages);
    EXPECT_EQ(count("EmailBody"), bodies);
    EXPECT_EQ(count("Folders"), folders);
}

// File > Import: three ".eml" files and a ".dbx" folder file of 25
// messages into the selected folder, through the data module's open
// dialog; what is stored is what Python's email reads from the files.
TEST_F(MailLinksTest, TheImportEntriesStoreEmlFilesAndAnOutlookExpressFolder)
{
    open();
    show(inbox_);
    module_->UpdateActions();
    QMenu* import = window_->tbMainMenu()->findChild<QMenu*>(QStringLiteral("smMailImport"));
    ASSERT_NE(import, nullptr);
    QStringList captions;
    for (QAction* action : import->actions())
        captions << action->text();
    // The order matters too: these are the entries of the Import submenu as the window adds them.
    EXPECT_EQ(captions, (QStringList{"Import EML from File...", "Import from Outlook Express...",
                                     "Import from Outlook..."}));
    window_->updateRecordTabCommands();
    ASSERT_TRUE(window_->actImportEMLFromFile->isEnabled());
    ASSERT_TRUE(window_->actImportFromOutlookExpress->isEnabled());
    const QString folder = dir_.path() + "/import";
    QDir().mkpath(folder);
    // Writes m1.eml to m3.eml and a layout.json describing 25 further messages, "Dbx 01" to "Dbx
    // 25". Latin-1 maps each byte to one character and back, so the message bytes pass through
    // JSON unchanged.
    const char* write = R"(
import email.message, json, sys
out = sys.argv[1]
def message(n, subject):
    m = email.message.EmailMessage()
    m['From'] = 'Sender %d <s%d@example.org>' % (n, n)
    m['To'] = 'me@example.org'
    m['Subject'] = subject
    m.set_content('Body number %d\n' % n)
    return m.as_bytes(policy=email.policy.SMTP)
import email.policy
for n in range(1, 4):
    open('%s/m%d.eml' % (out, n), 'wb').write(message(n, 'Eml %d' % n))
layout = {'messages': [{'text': message(100 + n, 'Dbx %02d' % n).decode('latin-1')} for n in range(1, 26)]}
json.dump(layout, open(out + '/layout.json', 'w'))
)";
    ASSERT_EQ(RunProgram({"/usr/bin/python3", "-c", write, folder.toStdString()}).exitCode, 0);
    // Turns layout.json into the folder file the second import reads.
    ASSERT_EQ(RunProgram({"/usr/bin/python3", ZT_SOURCE_DIR "/sections/mail/dbx/testdata/makedbx.py",
                          (folder + "/folder.dbx").toStdString(), (folder + "/layout.json").toStdString()})
                  .exitCode,
              0);
    QStringList titles;
    // Stands in for the open dialog of both commands and tells them apart by the default
    // extension: three files for "eml", one folder file otherwise. Multiple selection is noted
    // while the dialog runs, since the import switches it off again right afterwards.
    SetFileDialogPresenter([&](TFileDialog& Dialog) {
        titles << Dialog.Title + QLatin1Char('|') + Dialog.Filter + QLatin1Char('|') +
                      (Dialog.AllowMultiSelect ? "multi" : "single");
        if (Dialog.DefaultExt == QLatin1String("eml"))
            Dialog.Files = {folder + "/m1.eml", folder + "/m2.eml", folder + "/m3.eml"};
        else
            Dialog.Files = {folder + "/folder.dbx"};
        Dialog.FileName = Dialog.Files.front();
        return true;
    });
    const int before = count("EmailList");
    window_->actImportEMLFromFile->trigger();
    window_->actImportFromOutlookExpress->trigger();
    // The callback refers to local variables of this test, so it is removed as soon as both
    // commands are done.
    SetFileDialogPresenter({});
    EXPECT_EQ(titles, (QStringList{"Velm Zentavo  - Email Message Import File|EMail message files (*.eml)|*.eml|multi",
                                   "Velm Zentavo  - Email Messages Import File|Outlook Express files (*.dbx)|*.dbx||multi"}));
    // Three single messages and 25 from the folder file make 28.
    EXPECT_EQ(count("EmailList"), before + 28);
    // The folder import ran last, so its closing line is the one left in the status bar.
    EXPECT_TRUE(window_->tbStatusBar()->currentMessage().startsWith("Import finished. folder.dbx: 25 item(s)"))
        << window_->tbStatusBar()->currentMessage().toStdString();
    // The subjects stored, against Python's reading of the same files.
    mail::TMailListQuery query;
    query.FolderType = mail::kMailInbox;
    query.FolderIds = {inbox_};
    // The inbox may hold the sample messages too; only subjects beginning with "Eml " or "Dbx "
    // belong to this import.
    QStringList stored;
    for (const mail::TMailNodeData& row : mail::LoadMailRows(*module_, query))
        if (row.Subject.startsWith("Eml ") || row.Subject.startsWith("Dbx "))
            stored << row.Subject + QLatin1Char('|') + row.RawFrom;
    // Sorted because the script below sorts its lines as well, so the order in which rows are
    // loaded does not matter.
    stored.sort();
    // Reads the same files with Python's parser and prints one "subject|address" line for each
    // message, giving an expectation that does not come from the program's own MIME code.
    const char* read = R"(
import email, email.policy, json, sys
out = sys.argv[1]
rows = []
texts = [open('%s/m%d.eml' % (out, n), 'rb').read() for n in range(1, 4)]
texts += [m['text'].encode('latin-1') for m in json.load(open(out + '/layout.json'))['messages']]
for t in texts:
    m = email.message_from_bytes(t, policy=email.policy.default)
    rows.append('%s|%s' % (m['Subject'], m['From'].addresses[0].addr_spec))
print('\n'.join(sorted(rows)))
)";
    // Python's print ends its output with a line break, so one is added to the joined list.
    EXPECT_EQ(stored.join('\n').toStdString() + "\n", RunProgram({"/usr/bin/python3", "-c", read, folder.toStdString()}).output);
}

TEST_F(MailLinksTest, ThePopUpHidesTabsAndMovesTheStrip)
{
    open();
    show(inbox_);
    // Opening the submenu is what fills it, so it has to be shown before its entries are read.
    window_->SpTBXSubmenuItem7->popup(QPoint(0, 0));
    QApplication::processEvents();
    const QList<QAction*> items = window_->SpTBXSubmenuItem7->actions();
    // Two tabs that can be hidden, one more entry and "Cancel"; "&Message" is not among them.
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0]->text(), QStringLiteral("All &Related Links"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("Bro&wser"));
    EXPECT_TRUE(items[0]->isChecked());
    EXPECT_TRUE(items[3]->text() == QStringLiteral("Cancel"));
    items[1]->trigger();
    window_->SpTBXSubmenuItem7->hide();
    // A hidden tab stays in the collection, so item 2 can still be asked, while TabCount falls to
    // the 2 tabs shown.
    EXPECT_FALSE(window_->RecordTabs->TabItems()->Items(2)->Visible());
    EXPECT_EQ(window_->RecordTabs->TabCount(), 2);

    // The order goes from top to bottom, to both sides and back to the top, so each change between
    // lying and standing has to release the size the former one fixed.
    const struct {
        int position;
        bool horizontal;
    } positions[] = {{1, true}, {3, false}, {2, false}, {0, true}};
    for (const auto& p : positions) {
        window_->SetRecordTabsPosition(p.position);
        // Lets the layout take effect before heights and widths are read.
        QApplication::processEvents();
        EXPECT_EQ(window_->RecordTabsPosition(), p.position);
        if (p.horizontal) {
            EXPECT_EQ(window_->PanelRecordTabs->height(), 24) << p.position;
            EXPECT_EQ(window_->RecordTabs->height(), 19) << p.position;
            EXPECT_FALSE(window_->tbRecordTabsToolbar->isHidden()) << p.position;
        } else {
            EXPECT_EQ(window_->PanelRecordTabs->width(), 24) << p.position;
            EXPECT_EQ(window_->RecordTabs->width(), 19) << p.position;
            EXPECT_TRUE(window_->tbRecordTabsToolbar->isHidden()) << p.position;
        }
    }
    // Bottom: the strip's panel follows the pages.
    window_->SetRecordTabsPosition(1);
    QApplication::processEvents();
    EXPECT_GT(window_->PanelRecordTabs->y(), window_->RecordPages->y());
}

TEST_F(MailLinksTest, TheTabAndTheLinksListKeepTheirSettings)
{
    open();
    show(inbox_);
    // Without the switch to "&Message" the tab stays when a row is listed.
    window_->actAutoSwitchToMailMessageTab->setChecked(false);
    window_->RecordTabs->SetTabIndex(2);
    // A width of 143 and sorting by column 2 are the values looked for in the file and again in
    // the second window.
    window_->vstMailLinks->header()->resizeSection(1, 143);
    window_->vstMailLinks->HeaderClicked(2);
    // Closing is what writes the settings. The pointer is cleared because a new window is opened
    // below.
    window_->close();
    window_ = nullptr;
    {
        // Reads the settings file directly, so a mistake in saving is not hidden by a matching one
        // in loading. The block ends before the next window opens the settings.
        TvelmRegistry registry(MainSettingsFile());
        ASSERT_TRUE(registry.OpenKey(QStringLiteral("Mails"), false));
        EXPECT_EQ(registry.ReadInteger(QStringLiteral("RecordTabs.index")), 2);
        EXPECT_EQ(registry.ReadInteger(QStringLiteral("vstMailLinks.Header.SortColumn")), 2);
        EXPECT_EQ(registry.ReadInteger(QStringLiteral("vstMailLinks.ListViewColWid.1")), 143);
        EXPECT_TRUE(registry.ValueExists(QStringLiteral("vstMailLinks.ListViewColPos.0")));
        EXPECT_TRUE(registry.ValueExists(QStringLiteral("vstMailLinks.ListViewColVis.2")));
    }
    open();
    // The second window starts with the saved tab in front, and its page has to come forward along
    // with the strip.
    EXPECT_EQ(window_->RecordTabs->TabIndex(), 2);
    EXPECT_EQ(window_->RecordPages->currentWidget(), window_->PanelBrowser);
    EXPECT_EQ(window_->vstMailLinks->SortColumn, 2);
    EXPECT_EQ(window_->vstMailLinks->header()->sectionSize(1), 143);
}

TEST_F(MailLinksTest, TheBrowserTabsAreReopenedAndKeptUnderMailer)
{
    TFakeWebEngine engine;
    // Set before the window opens, so the tabs it reopens run on the fake engine and load no real
    // page.
    SetBrowserEngine(&engine);
    module_->Options.RememberLastBrowserTabs = true;
    {
        TvelmRegistry registry(MainSettingsFile());
        ASSERT_TRUE(registry.OpenKey(QStringLiteral("BrowserTabsMailer"), true));
        registry.WriteInteger(QStringLiteral("Count"), 2);
        registry.WriteString(QStringLiteral("Tab.1"), QStringLiteral("http://127.0.0.1:9/one.html"));
        registry.WriteString(QStringLiteral("Tab.2"), QStringLiteral("http://127.0.0.1:9/two.html"));
        // Counted from 0 while the "Tab." names count from 1, so 1 makes "Tab.2" the current tab.
        registry.WriteInteger(QStringLiteral("CurrentPageTab"), 1);
        registry.UpdateFile();
    }
    open();
    EXPECT_EQ(window_->FBrowser->TabCount(), 2);
    // Navigating replaces the page of the current tab, so after closing there are still two tabs
    // and "Tab.2" has the new address.
    window_->FBrowser->Navigate(QStringLiteral("http://127.0.0.1:9/three.html"));
    window_->close();
    window_ = nullptr;
    {
        TvelmRegistry registry(MainSettingsFile());
        ASSERT_TRUE(registry.OpenKey(QStringLiteral("BrowserTabsMailer"), false));
        EXPECT_EQ(registry.ReadInteger(QStringLiteral("Count")), 2);
        EXPECT_EQ(registry.ReadString(QStringLiteral("Tab.2")), QStringLiteral("http://127.0.0.1:9/three.html"));
    }
    // Without the setting nothing is reopened.
    module_->Options.RememberLastBrowserTabs = false;
    open();
    EXPECT_EQ(window_->FBrowser->TabCount(), 0);
    // The window goes first, then the engine is withdrawn, because the fake one is a local object
    // of this test.
    delete window_;
    window_ = nullptr;
    SetBrowserEngine(nullptr);
}

} // namespace
