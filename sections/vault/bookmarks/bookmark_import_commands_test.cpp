// The bookmarks window's File > Import: the browser file through the menu
// with its open dialog, the tree rebuilt with the imported folders and the
// current folder expanded, the message of a file of another kind, the
// rights the commands need, the tab-indented list's depth jumps and second
// imports, and (inside a private keyring) the CSV dialog with a protected
// password column and a Tidelo file whose entries carry passwords.
#include "sections/vault/bookmarks/bookmark_editor_test_support.h"
#include "sections/vault/bookmarks/bookmark_imports.h"
#include "sections/vault/bookmarks/bookmark_imports_test_support.h"
#include "sections/vault/bookmarks/imports/tabbed_list.h"

#include "foundation/dialogs/file_dialog.h"
#include "foundation/dialogs/passwd_form.h"
#include "app/csv/csv_dialog_test_support.h"

#include <QAction>
#include <QDir>
#include <QJsonArray>
#include <QMenu>

#include <cstdlib>
#include <unistd.h>

namespace {

// Drives the import commands through a real window and database, with the file, message and
// password dialogs answered by the tests. The fixture keeps what the dialogs were titled and reads
// the results back from the tree, from the import's report and from the database file. The
// password test needs a keyring, so it is disabled in a normal run; the last test starts this same
// program again inside a private session and runs it there. The bus address is read here, as the
// program starts, so that a test can put it back later.
const QByteArray kImportStartBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");

class BookmarkImportsWindow : public BookmarksWindowTest {
protected:
    // The next open dialogs answer Files one after another; their titles
    // and filters are kept.
    void answerFiles(QStringList Files)
    {
        // Files is copied into the lambda, and mutable lets each dialog take the first name off
        // that copy.
        previous_ = SetFileDialogPresenter([this, Files](TFileDialog& Dialog) mutable {
            // Noted before the answer is chosen, so a dialog that ends up cancelled is recorded
            // too. An empty titles_ therefore proves that no dialog was opened.
            titles_ << Dialog.Title + u'|' + Dialog.Filter;
            // With no names left the dialog counts as cancelled.
            if (Files.isEmpty())
                return false;
            Dialog.FileName = Files.takeFirst();
            return true;
        });
    }
    void TearDown() override
    {
        SetFileDialogPresenter(previous_);
        BookmarksWindowTest::TearDown();
    }
    // The names below Node (expanded for it), sorted, as one text.
    std::string children(TNavNode* Node)
    {
        QStringList names;
        if (Node)
            window_->NavTree->SetExpanded(Node, true);
        for (int i = 0; Node && i < Node->Count(); ++i)
            names << Node->ChildAt(i)->Data()->Name;
        names.sort();
        return names.join(u',').toStdString();
    }
    // Looks only at nodes already below Node and does not expand it, so the tests call children on
    // the same node first. Null when there is no such name.
    TNavNode* child(TNavNode* Node, const QString& Name)
    {
        for (int i = 0; Node && i < Node->Count(); ++i)
            if (Node->ChildAt(i)->Data()->Name == Name)
                return Node->ChildAt(i);
        return nullptr;
    }
    QStringList madeLines(const TBookmarkImportReport& Report)
    {
        QStringList lines;
        for (const TBookmarkImportReport::TMade& made : Report.Made)
            lines << (made.Folder ? QStringLiteral("FOLDER %1 %2").arg(made.Depth).arg(made.Name)
                                  : QStringLiteral("BOOKMARK %1 %2|%3").arg(made.Depth).arg(made.URL, made.Title));
        return lines;
    }
    int count(const char* Sql)
    {
        // The module's database is closed before the file is queried from outside, so the tests
        // call this after their last use of the module.
        module_->CloseDatabase();
        const QString out = BookmarkSql(QString::fromStdString(file_), QString::fromLatin1(Sql));
        // Takes the second line of the output: for the lines n and 8 the result is 8. A missing
        // line or one that is not a number gives 0.
        return out.section('\n', 1, 1).toInt();
    }
    TFileDialogPresenter previous_;
    QStringList titles_;
};

TEST_F(BookmarkImportsWindow, ABrowsersFileThroughTheMenuShowsItsFoldersUnderTheTopFolder)
{
    TBookmarkMessages messages;
    open();
    // The folder that is current before the import; the focus must be on it again afterwards,
    // although the tree was rebuilt.
    const int general = module_->DatabaseState.LastBookmarkFolderId;
    ASSERT_GT(general, 0);
    EXPECT_EQ(module_->CurrentBookmarkFolderId, general);
    ASSERT_NE(window_->smImport, nullptr);
    QStringList captions;
    // Separators are actions of the menu too and have no caption to compare.
    for (QAction* action : window_->smImport->actions())
        if (!action->isSeparator())
            captions << action->text();
    EXPECT_EQ(captions, (QStringList{"Import Bookmarks from file...", "Microsoft Internet Explorer...",
                                     "FireFox, Netscape or Mozilla...", "Opera...", "Tidelo..."}));
    // Has to be set before the trigger, because the command opens its dialog and finishes within
    // that call.
    answerFiles({QStringLiteral(ZT_BOOKMARK_TEST_DATA "/browser_bookmarks.html")});
    window_->actImportMozilla->trigger();
    QApplication::processEvents();
    EXPECT_EQ(titles_, QStringList{"Velm Zentavo  - Import Mozilla Compatible Bookmarks|"
                                   "Mozilla Compatible bookmarks file|*.htm;*.html"});
    // The streamed front() is evaluated only if the check fails, that is, when there is a message
    // to show.
    EXPECT_TRUE(messages.Texts.empty()) << messages.Texts.front().toStdString();
    EXPECT_EQ(window_->LastImport().Bookmarks, 7);
    EXPECT_EQ(window_->LastImport().Folders, 5);
    // The intermediate list is gone with its private folder.
    EXPECT_TRUE(window_->IntermediateListFile().isEmpty());
    TNavNode* top = window_->NavTree->Model()->FirstRoot();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->Data()->Name, QString::fromLatin1(kBookmarkTopFolderName));
    TNavNode* focused = window_->NavTree->FocusedNode();
    ASSERT_NE(focused, nullptr);
    // Compared by id, as the rebuilt tree has new nodes and a pointer kept from before the import
    // would tell nothing.
    EXPECT_EQ(focused->Data()->Id, general);
    EXPECT_TRUE(window_->NavTree->IsExpanded(focused));
    EXPECT_TRUE(window_->NavTree->IsExpanded(top));
    // The import sits in a folder of its own beside General, and nothing is mixed into the
    // existing folder.
    EXPECT_EQ(children(top), "General,Netscape/Mozilla Bookmarks");
    TNavNode* imported = child(top, QStringLiteral("Netscape/Mozilla Bookmarks"));
    ASSERT_NE(imported, nullptr);
    EXPECT_EQ(children(imported), QStringLiteral("Mozilla Firefox,日本語のブックマーク").toStdString());
    TNavNode* japanese = child(imported, QStringLiteral("日本語のブックマーク"));
    ASSERT_NE(japanese, nullptr);
    EXPECT_EQ(children(japanese), QStringLiteral("Русские \"сайты\"").toStdString());
    // The directory of the chosen file is remembered, not the file itself.
    EXPECT_EQ(module_->Options.LastImportTextPath, QStringLiteral(ZT_BOOKMARK_TEST_DATA));

    // The Japanese folder lists its bookmarks, titles intact.
    module_->SelectNodeById(window_->NavTree, japanese->Data()->Id);
    QApplication::processEvents();
    QStringList titles;
    for (int row = 0; row < model().Count(); ++row)
        titles << model().EntryAt(row)->Title;
    titles.sort();
    // These are the folder's own two bookmarks; those of the sub-folder below it are not listed
    // here.
    EXPECT_EQ(titles.join(u',').toStdString(),
              QStringLiteral("Tom's page after a sub-folder,ＮＨＫ　日本放送協会").toStdString());
}

TEST_F(BookmarkImportsWindow, ShortcutFilesAreImportedFromTheFolderTheUserShowsAfterTheQuestion)
{
    const QString favorites = dir_.path() + QStringLiteral("/Favorites");
    ASSERT_TRUE(QDir().mkpath(favorites + QStringLiteral("/Work")));
    // Writes the smallest shortcut file the import needs: the section line and the address, with
    // Windows line ends.
    const auto shortcut = [](const QString& File, const char* Address) {
        QFile out(File);
        if (out.open(QIODevice::WriteOnly))
            out.write(QByteArray("[InternetShortcut]\r\nURL=") + Address + "\r\n");
    };
    // The scheme in capitals must not keep the shortcut from being counted. This file lies
    // directly in the chosen folder and the next one in a sub-folder, so both levels are covered.
    shortcut(favorites + QStringLiteral("/Zeitung.url"), "HTTPS://zeitung.example/");
    shortcut(favorites + QStringLiteral("/Work/Tracker.url"), "http://tracker.example/");
    TBookmarkMessages messages;
    // The first run of the command is answered with 7, which ends it, and the second with 6, which
    // lets it go on.
    messages.Answers = {7, 6};
    open();
    answerFiles({favorites});
    window_->actImportIEFavorites->trigger();  // "&Cancel": no folder is asked for
    EXPECT_TRUE(titles_.isEmpty());
    window_->actImportIEFavorites->trigger();
    ASSERT_EQ(messages.Texts.size(), 2u);
    EXPECT_EQ(messages.Texts[1], "Are you sure you want to import bookmark favorites from Internet Explorer?");
    // The text ends in the bar because a folder dialog has no filter.
    EXPECT_EQ(titles_, QStringList{"Velm Zentavo  - Choose the Folder of Internet Shortcuts|"});
    EXPECT_EQ(window_->LastImport().Bookmarks, 2);
    TNavNode* top = window_->NavTree->Model()->FirstRoot();
    EXPECT_EQ(children(top), "General,Internet Explorer Bookmarks");
    TNavNode* imported = child(top, QStringLiteral("Internet Explorer Bookmarks"));
    // The tree holds folders only, so Zeitung, a bookmark, does not appear beside Work.
    EXPECT_EQ(children(imported), "Work");
}

TEST_F(BookmarkImportsWindow, AFileOfAnotherKindIsRefusedWithItsMessageAndAddsNothing)
{
    TBookmarkMessages messages;
    open();
    const QString page = dir_.path() + QStringLiteral("/page.html");
    QFile out(page);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("<html><body>no bookmarks</body></html>\n");
    // Closed before the import so that the bytes are in the file when it is read.
    out.close();
    // The same page is offered to both commands, and each must refuse it with its own message.
    answerFiles({page, page});
    window_->actImportMozilla->trigger();
    window_->actImportOpera->trigger();
    ASSERT_EQ(messages.Texts.size(), 2u);
    EXPECT_EQ(messages.Texts[0], "This doesn't appear to be a valid Netscape/Mozilla bookmarks file.");
    EXPECT_EQ(messages.Texts[1], "This doesn't appear to be a valid Opera Hotlist file.");
    // Not even the folder for the import may be left behind, since the refusal comes before
    // anything is stored.
    EXPECT_EQ(children(window_->NavTree->Model()->FirstRoot()), "General");
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM Bookmarks"), 0);
}

TEST_F(BookmarkImportsWindow, TheImportsNeedTheRightsToAddBookmarksAndToImport)
{
    TBookmarkMessages messages;
    open();
    const auto importsEnabled = [this] {
        QMenu* file = window_->findChild<QMenu*>(QStringLiteral("smBookmarksFile"));
        if (!file)
            return false;
        // Stands in for opening the File menu, which is when the actions' enabled state is
        // refreshed.
        emit file->aboutToShow();
        return window_->actImportMozilla->isEnabled() && window_->actImportTidelo->isEnabled() &&
               window_->actImportBookmarksCSV->isEnabled();
    };
    EXPECT_TRUE(importsEnabled());
    // Each list lacks one of the two rights an import needs: the first has no 13, the second no
    // 37. Either gap alone must disable the commands.
    for (const std::initializer_list<int> rights : {std::initializer_list<int>{7, 37}, {7, 13}}) {
        restrictTo(rights);
        EXPECT_FALSE(importsEnabled());
        answerFiles({QStringLiteral(ZT_BOOKMARK_TEST_DATA "/browser_bookmarks.html")});
        // Called directly, as a disabled action would not trigger. The commands must refuse by
        // themselves, before any dialog is opened.
        window_->ImportMozillaClick();
        window_->ImportTideloClick();
        window_->ImportBookmarksFromCSV();
        EXPECT_TRUE(titles_.isEmpty()) << titles_.join(',').toStdString();
    }
    // With both rights back the actions must be enabled again, so the refusals above came from the
    // missing right and not from some lasting state.
    restrictTo({7, 13, 37});
    EXPECT_TRUE(importsEnabled());
}

TEST_F(BookmarkImportsWindow, DepthJumpsGoIntoTheLastFolderAndASecondImportCopiesEverything)
{
    open();
    TTabbedListWriter list(QStringLiteral("Jumps"));
    list.Folder(1, QStringLiteral("A"));
    // Jumps from depth 1 to 3, with no folder at depth 2 to hold it. Such a folder is left out,
    // and the bookmark at depth 4 that follows lands in A, the last folder made, so it is reported
    // at depth 2.
    list.Folder(3, QStringLiteral("Two levels deeper"));
    list.Bookmark(4, QStringLiteral("http://deep.example/"), QStringLiteral("Deep one"));
    list.Bookmark(2, QStringLiteral("http://a.example/"), QStringLiteral("In A"));
    list.Folder(1, QStringLiteral("B"));
    list.Folder(2, QStringLiteral("C"));
    // An address without a title is still a bookmark; its line in the report ends in the bar.
    list.Bookmark(3, QStringLiteral("http://c.example/"), QString());
    // Returning from depth 3 to 1 must leave C and B and put the bookmark directly into Jumps.
    list.Bookmark(1, QStringLiteral("www.jumps.example"), QStringLiteral("Back at the top"));
    const QStringList expected{"FOLDER 0 Jumps",
                               "FOLDER 1 A",
                               "BOOKMARK 2 http://deep.example/|Deep one",
                               "BOOKMARK 2 http://a.example/|In A",
                               "FOLDER 1 B",
                               "FOLDER 2 C",
                               "BOOKMARK 3 http://c.example/|",
                               "BOOKMARK 1 www.jumps.example|Back at the top"};
    const TBookmarkImportReport first = ImportTabbedListText(*module_, list.Bytes());
    EXPECT_EQ(first.Result, TBookmarkImportResult::Imported);
    EXPECT_EQ(madeLines(first).join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    const TBookmarkImportReport second = ImportTabbedListText(*module_, list.Bytes());
    EXPECT_EQ(madeLines(second).join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    // The second import makes a new top folder instead of merging into the one of the same name.
    EXPECT_NE(second.FirstFolder, first.FirstFolder);
    // A line with neither address nor title adds nothing.
    EXPECT_EQ(AddImportedBookmark(*module_, first.FirstFolder, QString(), QString()), -1);
    // Four bookmarks in each of two imports make 8, and the four folders Jumps, A, B and C, made
    // twice, make 8 as well.
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM Bookmarks"), 8);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM Folders WHERE Name = 'Jumps' OR Name = 'A' OR Name = 'B' OR Name = 'C'"),
              8);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM Folders WHERE Name = 'Two levels deeper'"), 0);
}

// Run by the test below inside a private D-Bus session with gnome-keyring.
TEST_F(BookmarkImportsWindow, DISABLED_InsideKeyringCsvAndTideloPasswordsAreStoredProtected)
{
    // Puts back the address the program was started with, which inside the fixture's session is
    // that of the private bus, so the cipher can reach the keyring there.
    environment_.Set("DBUS_SESSION_BUS_ADDRESS", kImportStartBus.toStdString());
    TBookmarkMessages messages;
    open();
    const int general = module_->DatabaseState.LastBookmarkFolderId;
    // CSV: a file written by Python's csv module, its columns mapped in the dialog.
    const QString csv = dir_.path() + QStringLiteral("/bookmarks.csv");
    // The password holds a comma and quotation marks, so the writer has to quote it, and the
    // dialog must read it back as one column.
    const int written = QProcess::execute(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import csv,sys\nw=csv.writer(open(sys.argv[1],'w',newline='',encoding='utf-8'))\n"
                        "w.writerow(['Name','Address','Mail','Secret','Stars','Notes'])\n"
                        "w.writerow(['Shop','https://shop.example/','a@shop.example','pa,ss \"1\"','80','Line one'])\n"
                        "w.writerow(['Forum','http://forum.example/','','geheim','5',''])\n"),
         csv});
    ASSERT_EQ(written, 0);
    answerFiles({csv});
    QStringList fields;
    std::vector<const char*> missing;
    // Registered before the trigger, because the dialog runs inside that call. The lambda fills
    // fields and missing by reference, and both are checked once the dialog has closed.
    WhenCsvDialogShows([&](TImportCSVForm& Form) {
        for (const TDBFieldsMap& field : Form.Fields())
            fields << field.FieldName + u'=' + field.Caption;
        missing = MapCsvColumnsAndImport(
            Form, {{0, "Title"}, {1, "URL"}, {2, "Email"}, {3, "Password"}, {4, "flag2"}, {5, "Comments"}});
    });
    window_->actImportBookmarksCSV->trigger();
    EXPECT_TRUE(missing.empty());
    // A field without a caption of its own is shown under its field name, as Username is, while
    // Email appears as Mail.
    EXPECT_EQ(fields.join(u','),
              QStringLiteral("Title=Title,URL=URL,Email=Mail,ContactName=ContactName,Username=Username,"
                             "Username2=Username2,Password=Password,SubmitDate=SubmitDate,LastVisit=LastVisit,"
                             "LastCheck=LastCheck,ExpiryDate=ExpiryDate,flag2=Rating,flag3=Num of Visits,"
                             "Status=Status,Comments=Comments"));
    EXPECT_EQ(titles_, QStringList{"Velm Zentavo  - Import Bookmarks from CSV|Comma Separated Values|*.csv"});
    EXPECT_EQ(model().Count(), 2);  // the current folder loaded again
    ASSERT_TRUE(module_->Bookmarks->Locate("Title", TVariant::FromString("Shop")));
    EXPECT_EQ(module_->Bookmarks->GetAsInteger("FolderId"), general);
    EXPECT_EQ(module_->Bookmarks->GetAsWideString("URL"), "https://shop.example/");
    EXPECT_EQ(module_->Bookmarks->GetAsWideString("Email"), "a@shop.example");
    EXPECT_EQ(module_->Bookmarks->GetAsInteger("flag2"), 80);
    const QString stored = module_->Bookmarks->GetAsWideString("Password");
    // The stored text must differ from the password and still decipher to it; either check alone
    // would miss a broken import.
    EXPECT_NE(stored, "pa,ss \"1\"");
    EXPECT_EQ(DecipherBookmarkPassword(*module_->Zentv, stored), "pa,ss \"1\"");

    // Tidelo: an entry's password is protected the same way.
    QJsonObject entry{{"url", "https://bank.example/"}, {"title", "Bank"}, {"password", QStringLiteral("Pässwort1")},
                      {"username", "kunde"}};
    // The file's own password is Schloss, the same word the prompt's presenter types further down.
    const QJsonObject content{{"password_hex", TideloPasswordHex("Schloss")},
                           {"folders", QJsonArray{QJsonObject{{"name", "Geld"}, {"level", 0},
                                                              {"entries", QJsonArray{entry}}}}}};
    const QString tdb = dir_.path() + QStringLiteral("/money.tdb");
    ASSERT_TRUE(WriteTideloFile(content, tdb));
    answerFiles({tdb});
    QStringList prompts;
    // Stands in for the password prompt: it notes the caption and file name, types the password
    // and returns 1 for accepted. The previous presenter is put back right after the trigger.
    const TPasswdPresenter previousPassword = SetPasswdPresenter([&](TPasswdForm& Form) {
        prompts << Form.windowTitle() + u'|' + Form.Label3->text();
        Form.TeEdit1->setText(QStringLiteral("Schloss"));
        return 1;
    });
    window_->actImportTidelo->trigger();
    SetPasswdPresenter(previousPassword);
    EXPECT_EQ(prompts, QStringList{"Enter the Tidelo Data File Password|money.tdb"});
    EXPECT_EQ(window_->LastImport().Bookmarks, 1) << window_->LastImport().Message.toStdString();
    ASSERT_TRUE(module_->Bookmarks->Locate("Title", TVariant::FromString("Bank")));
    const QString bank = module_->Bookmarks->GetAsWideString("Password");
    // Looks for the password anywhere in the stored text, so readable text with something added
    // around it would fail too.
    EXPECT_FALSE(bank.contains(QStringLiteral("Pässwort1")));
    EXPECT_EQ(DecipherBookmarkPassword(*module_->Zentv, bank), QStringLiteral("Pässwort1"));
    // Folders of a Tidelo file go directly below the top folder, without a folder for the import
    // around them. The CSV rows added none.
    EXPECT_EQ(children(window_->NavTree->Model()->FirstRoot()), "Geld,General");
}

TEST(BookmarkImportsKeyring, PasswordsOfCsvAndTideloFilesAreStoredThroughAPrivateKeyring)
{
    char self[4096] = {};
    // readlink does not end the path with a zero. The buffer starts zeroed and its last byte is
    // held back, so the text is terminated in any case.
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The single quotes keep spaces in the paths from splitting the shell's arguments. The filter
    // names only the disabled test, so the inner run does not reach this test and start itself
    // again.
    const std::string run = "'" KEYRING_FIXTURE "' '" + (dir.path() + "/keyring").toStdString() + "' '" + self +
                            "' --gtest_filter=BookmarkImportsWindow.DISABLED_InsideKeyring* --gtest_also_run_disabled_tests";
    // The inner run's failures arrive here only as an exit status other than 0; their details are
    // in its own output.
    ASSERT_EQ(std::system(run.c_str()), 0);
}

}  // namespace
