// The bookmarks window on a database of the MariaDB test server in
// ANSI_QUOTES mode (label mysql) beside the same on a local file: the same
// lists for every folder selection and jump tab, comments saved as the
// editor's document with the row marked for the index, and a rating batch
// that fails on its fourth row leaving all five rows as they were.
#include "sections/vault/bookmarks/bookmarks_form.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/dm_mysql_test_main.h"
#include "app/datamodule/dm_mysql_test_support.h"
#include "app/folders/folder_types.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/mariadb_test_environment.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "engine/components/session.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/dialogs/dyna_mess.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/scoped_environment.h"
#include "sections/notes/editor/note_edit_form.h"
#include "sections/vault/bookmarks/bookmark_imports.h"
#include "sections/vault/bookmarks/bookmark_list_model.h"
#include "sections/vault/bookmarks/imports/browser_bookmarks.h"
#include "sections/vault/bookmarks/bookmark_records.h"
#include "sections/vault/bookmarks/url_form.h"
#include "app/navigator/choose_item_folder_form.h"
#include "app/sections/item_editor.h"
#include "sections/finance/frame/item_section_folder_cases.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <QApplication>
#include <QTreeView>

#include <gtest/gtest.h>

#include <QFile>

#include <cstdio>
#include <stdexcept>

namespace {

// Plays one scenario on one engine and returns what it saw as text lines, so that the test can
// compare two engines line by line. It fills three folders with 24 bookmarks, reads the lists
// through ListRowsOfFolderCases, saves comments, then runs one rating batch that succeeds and one
// that fails. Nothing is asserted here: a difference shows up as a different line. The order of
// the lines matters, because the test reads them by index.
QStringList runScenario(Tdm& Module)
{
    QStringList transcript;
    // Answers No to whatever dialog comes up, so a message from the failing batch further down
    // cannot leave the run waiting for a click.
    TScopedDynaMessPresenter quiet([](TteDynaMess&) { return int(mrNoSlot); });
    Module.StartAdministratorSession();
    const int top = Module.AddFolder(0, TFolderType(kBookmarkTopFolderType), QString(), 0, 0, kBookmarkTopFolderImage,
                                     QString::fromLatin1(kBookmarkTopFolderName));
    std::vector<int> folders;
    for (const char* name : {"News", "Shops", "Tools"})
        folders.push_back(Module.AddFolder(top, TFolderType(kBookmarkFolderType), QString(), 1, 0,
                                           kBookmarkFolderImage, QString::fromLatin1(name)));
    // Two starts fall to each folder, since n % 3 picks the folder and n % 6 the start: "News"
    // gets B and C, "Shops" 1 and 7, "Tools" Z and A. That makes 8 bookmarks a folder and 4 a
    // start, the numbers the test expects from the lists.
    const char* starts[] = {"B", "1", "Z", "C", "7", "A"};
    for (int n = 0; n < 24; ++n) {
        TNewBookmark bookmark = NewBookmarkDefaults(TBookmarkCreator::BrowserImport, folders[size_t(n % 3)]);
        // The double quotes in the title matter on the server, where ANSI_QUOTES mode reads them
        // as marks around identifiers. For n = 7 the title is 1 "site" 7, stored in "Shops".
        bookmark.Title = QStringLiteral("%1 \"site\" %2").arg(QString::fromLatin1(starts[n % 6])).arg(n);
        bookmark.URL = QStringLiteral("http://example.org/%1").arg(n);
        bookmark.Comments = QStringLiteral("note %1").arg(n);
        AddBookmarkRow(Module, bookmark);
    }
    TBookmarksForm window;
    // The window lives on the stack, so closing it must not let Qt delete it.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    // The module keeps a bare pointer to this local window. It is set back to nullptr before the
    // function returns, or it would outlive the window.
    Module.SectionWindows[10] = &window;
    Module.SetUpSectionTree(10, &window);
    window.resize(1000, 700);
    window.show();
    QApplication::processEvents();
    TNavigatorTree* tree = window.NavTree;
    // The callback turns the list now shown into "title=comments" texts in row order. Neither part
    // holds a comma, so the test can split a line at its commas and count the rows.
    transcript << ListRowsOfFolderCases(Module, window, top, folders, [&window] {
        QStringList rows;
        for (int row = 0; row < window.Model()->Count(); ++row)
            rows << window.Model()->EntryAt(row)->Title + QLatin1Char('=') + window.Model()->EntryAt(row)->Comments;
        return rows;
    });
    // The comments of the first bookmark of "News", saved.
    window.SetJumpBarIndex(0);
    Module.SelectNodeById(tree, folders[0]);
    // The comments tab is chosen before the row, so that focusing the row happens with the
    // comments editor in front.
    window.RecordTabs->SetTabIndex(1);
    window.FocusAndSelectRow(0);
    const int first = window.CurrentItemId();
    window.CommentsEditor->LoadFromXMLString(std::string("saved words"));
    // The text was put in by a call and not typed, so the modified flag is set by hand to make it
    // count as an edit.
    window.CommentsEditor->setIsModified(true);
    window.SaveComments();
    // The table is placed on the bookmark again by id before reading, so the texts below come from
    // the stored row and not from the editor.
    Module.Bookmarks->Locate("id", TVariant::FromInteger(first));
    const QString stored = Module.Bookmarks->GetWideMemo("Comments");
    // Two yes-or-no marks and a time: the expected line is "comments 1 1 index 0". The saved text
    // is an XML document holding the words, and a LastIndexTime of 0 is the mark for the index.
    transcript << QStringLiteral("comments %1 %2 index %3")
                      .arg(stored.startsWith(QLatin1String("<?xml")))
                      .arg(stored.contains(QLatin1String("saved words")))
                      .arg(Module.Bookmarks->GetAsDateTime("LastIndexTime"));
    // Five rated in one batch; a failure on the fourth leaves all five.
    Module.SelectNodeById(tree, top);
    QApplication::processEvents();
    QItemSelection selection;
    // From the first column of row 0 to the last column of row 4: five whole rows.
    selection.select(window.Model()->index(0, 0), window.Model()->index(4, kBookmarkColumnCount - 1));
    window.List->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // Sets a known rating before the failing batch. Without it, "unchanged" could not be told from
    // "never written".
    window.SetRatingOfSelected(70);
    int written = 0;
    // The hook lets three calls pass and throws on the fourth, so there is earlier work to take
    // back. A batch that kept it would leave 30,30,30,70,70 in place of five times 70.
    window.BeforeItemPost = [&written](int) {
        if (++written == 4)
            throw std::runtime_error("injected failure");
    };
    window.SetRatingOfSelected(30);
    // The hook refers to the local counter and would fail later writes too, so it is removed as
    // soon as the batch is over.
    window.BeforeItemPost = nullptr;
    QStringList ratings;
    for (int row = 0; row < 5; ++row) {
        // The model supplies the ids, but the rating is read from the table, so the line shows
        // what was stored and not what the list displays.
        Module.Bookmarks->Locate("id", TVariant::FromInteger(window.Model()->EntryAt(row)->Id));
        ratings << QString::number(Module.Bookmarks->GetAsInteger("flag2"));
    }
    transcript << QStringLiteral("ratings ") + ratings.join(QLatin1Char(','));
    Module.SectionWindows[10] = nullptr;
    return transcript;
}

// The commands: an editor's new bookmark and its change, a paste of three
// addresses, a move of two and a delete of one, read back row by row.
QStringList runCommands(Tdm& Module)
{
    QStringList transcript;
    QStringList errors;
    // Says Yes to each dialog, which lets the confirmations through. A text that does not begin
    // with "Are you sure" is kept and ends up in the last transcript line, so an unexpected
    // message fails the test instead of passing unseen.
    TScopedDynaMessPresenter yes([&errors](TteDynaMess& Dialog) {
        if (!Dialog.MessageLabel->text().startsWith(QLatin1String("Are you sure")))
            errors << Dialog.MessageLabel->text();
        return int(mrYesSlot);
    });
    Module.StartAdministratorSession();
    // Has to come before the MakeItemEditor calls below, which ask for the editor by its class
    // name.
    RegisterBookmarkEditor();
    const int top = Module.AddFolder(0, TFolderType(kBookmarkTopFolderType), QString(), 0, 0, kBookmarkTopFolderImage,
                                     QString::fromLatin1(kBookmarkTopFolderName));
    const int general = Module.AddFolder(top, TFolderType(kBookmarkFolderType), QString(), 1, 0, kBookmarkFolderImage,
                                         QStringLiteral("General"));
    const int other = Module.AddFolder(top, TFolderType(kBookmarkFolderType), QString(), 2, 0, kBookmarkFolderImage,
                                       QStringLiteral("Other"));
    TBookmarksForm window;
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    Module.SectionWindows[10] = &window;
    Module.SetUpSectionTree(10, &window);
    window.resize(1000, 700);
    window.show();
    QApplication::processEvents();
    Module.SelectNodeById(window.NavTree, general);
    QApplication::processEvents();
    // The editor.
    auto* editor = dynamic_cast<TURLForm*>(MakeItemEditor(QStringLiteral("TURLForm")));
    // The id -1 stands for a bookmark not stored yet; InitNewBookmark then prepares the empty
    // form. The second editor takes the other path, with a real id and LoadBookmark.
    editor->SetRecordId(-1);
    editor->InitNewBookmark();
    editor->show();
    editor->edURL->setText(QStringLiteral("http://editor.example.com/page"));
    editor->edTitle->setText(QStringLiteral("Typed \"in\" the editor"));
    // The keywords are stored in the column ContactName: the row read back at the end shows "kw"
    // in that place.
    editor->edKeywords->setText(QStringLiteral("kw"));
    editor->SetRating(40);
    const bool saved = editor->SaveBookmark();
    QApplication::processEvents();
    // Read right after the save, before the paste below adds further bookmarks and moves this
    // value on.
    const int id = Module.LastAddedBookmarkId;
    auto* change = dynamic_cast<TURLForm*>(MakeItemEditor(QStringLiteral("TURLForm")));
    change->SetRecordId(id);
    change->LoadBookmark();
    change->edTitle->setText(change->edTitle->text() + QStringLiteral(" again"));
    const bool changed = change->SaveBookmark();
    QApplication::processEvents();
    transcript << QStringLiteral("editor %1 %2 rows %3").arg(saved).arg(changed).arg(window.Model()->Count());
    // The paste.
    window.UpdateFrameActions();
    // Two spaces and a line break separate the addresses, so both kinds of gap are covered. One
    // row was there, three come in, and the list must show 4. The titles are made from the host
    // names: the first becomes "Alpha".
    window.PasteUrlsText(QStringLiteral("http://www.alpha.example.com/a  http://www.beta.example.org/b\nhttp://www.gamma.example.net/c"));
    transcript << QStringLiteral("pasted rows %1 current %2").arg(window.Model()->Count()).arg(
                      window.CurrentItemId() == Module.LastAddedBookmarkId);
    // Two moved into "Other".
    Module.RunChooseFolderDialog = [other](QDialog& Dialog) {
        // Stands in for the user in the folder dialog. The form is shown without a modal loop, the
        // target folder is looked up by id and chosen, and OK is clicked, so the result can be
        // read straight away. A folder that is not found gives Rejected. The cast holds as long as
        // the move opens a TChooseItemFolderForm.
        auto& form = static_cast<TChooseItemFolderForm&>(Dialog);
        form.show();
        QApplication::processEvents();
        TNavNode* node = WalkNavigatorNodes(*form.vst, true, [other](TNavNode* Node) { return Node->Data()->Id == other; });
        if (!node)
            return int(QDialog::Rejected);
        form.vst->FocusAndSelect(node);
        form.btnOK->click();
        return form.result();
    };
    QItemSelection two(window.Model()->index(0, 0), window.Model()->index(1, kBookmarkColumnCount - 1));
    // Sets the current row without touching the selection; the next call then selects rows 0 and
    // 1. In title order these are "Alpha" and "Beta", which leaves "Gamma" and the typed bookmark.
    window.List->selectionModel()->setCurrentIndex(window.Model()->index(0, 0), QItemSelectionModel::NoUpdate);
    window.List->selectionModel()->select(two, QItemSelectionModel::ClearAndSelect);
    window.MoveBookmarks();
    QApplication::processEvents();
    transcript << QStringLiteral("moved rows %1").arg(window.Model()->Count());
    // One deleted.
    window.FocusAndSelectRow(0);
    // Row 0 is now "Gamma", so one row stays in "General": the bookmark typed in the editor.
    window.DeleteBookmarks();
    QApplication::processEvents();
    transcript << QStringLiteral("deleted rows %1").arg(window.Model()->Count());
    // Every row as it is stored, in title order.
    QStringList rows;
    for (int folder : {general, other}) {
        // Choosing the folder fills the list again. The ids are taken from that list and the
        // values from the table.
        Module.SelectNodeById(window.NavTree, folder);
        QApplication::processEvents();
        for (int row = 0; row < window.Model()->Count(); ++row) {
            const int each = window.Model()->EntryAt(row)->Id;
            Module.Bookmarks->Locate("id", TVariant::FromInteger(each));
            const TVelmDBTable& t = *Module.Bookmarks;
            rows << QStringLiteral("%1|%2|%3|%4|%5|%6")
                        .arg(folder == general ? "general" : "other", t.GetAsWideString("Title"),
                             t.GetAsWideString("URL"), t.GetAsWideString("ContactName"))
                        .arg(t.GetAsInteger("flag2"))
                        .arg(t.GetAsInteger("Status"));
        }
    }
    // Sorting here makes the order independent of how an engine sorts titles. As each line starts
    // with the folder, "general" comes before "other".
    rows.sort();
    transcript << rows;
    transcript << QStringLiteral("messages: ") + errors.join(QLatin1Char('|'));
    Module.SectionWindows[10] = nullptr;
    return transcript;
}

// Runs the commands on both engines and holds the local transcript against fixed texts first, then
// the server's against the local one. The eight lines are four counts, three stored rows and the
// messages.
TEST(BookmarksWindowMySQL, TheCommandsAndTheEditorMatchTheLocalEngine)
{
    REQUIRE_MARIADB_SERVER();
    QStringList local, server;
    ASSERT_NO_FATAL_FAILURE(RunOnBothEngines(runCommands, local, server, true));
    // Stops the test before the fixed indexes below could reach past a short transcript, and
    // prints what there is. The exact size is checked further down.
    ASSERT_GE(local.size(), 8) << local.join('\n').toStdString();
    EXPECT_EQ(local[0], QStringLiteral("editor 1 1 rows 1"));
    EXPECT_EQ(local[1], QStringLiteral("pasted rows 4 current 1"));
    EXPECT_EQ(local[2], QStringLiteral("moved rows 2"));
    EXPECT_EQ(local[3], QStringLiteral("deleted rows 1"));
    EXPECT_EQ(local.size(), 8) << local.join('\n').toStdString();
    EXPECT_EQ(local.back(), QStringLiteral("messages: "));
    // The row at index 4 is the one left in "General", so the two moved bookmarks follow at 5 and
    // 6.
    EXPECT_EQ(local[5], QStringLiteral("other|Alpha|http://www.alpha.example.com/a||1|0"));
    EXPECT_EQ(local[6], QStringLiteral("other|Beta|http://www.beta.example.org/b||1|0"));
    EXPECT_TRUE(local.join('\n').contains(QStringLiteral("Typed \"in\" the editor again|http://editor.example.com/page|kw|40|0")))
        << local.join('\n').toStdString();
    // Equal lengths are required before the loop, which uses the local size to index the server's
    // lines.
    ASSERT_EQ(server.size(), local.size()) << server.join('\n').toStdString();
    for (qsizetype i = 0; i < local.size(); ++i)
        EXPECT_EQ(server[i].toStdString(), local[i].toStdString()) << "line " << i;
}

TEST(BookmarksWindowMySQL, ListsCommentsAndBatchesMatchTheLocalEngine)
{
    REQUIRE_MARIADB_SERVER();
    QStringList local, server;
    ASSERT_NO_FATAL_FAILURE(RunOnBothEngines(runScenario, local, server, true));
    ASSERT_EQ(local.size(), 8);
    EXPECT_EQ(local[0].split(QLatin1Char(',')).size(), 24);
    EXPECT_EQ(local[1].split(QLatin1Char(',')).size(), 8);
    EXPECT_EQ(local[2].split(QLatin1Char(',')).size(), 16);
    EXPECT_EQ(local[3].split(QLatin1Char(',')).size(), 8);   // "1" and "7"
    EXPECT_EQ(local[4].split(QLatin1Char(',')).size(), 4);   // "B"
    EXPECT_TRUE(local[0].contains(QStringLiteral("B \"site\" 0=note 0"))) << local[0].toStdString();
    EXPECT_EQ(local[6], QStringLiteral("comments 1 1 index 0"));
    EXPECT_EQ(local[7], QStringLiteral("ratings 70,70,70,70,70"));
    for (qsizetype i = 0; i < local.size(); ++i)
        EXPECT_EQ(server[i].toStdString(), local[i].toStdString()) << "line " << i;
}

// The browser file and a Tidelo file imported as the window imports them:
// every folder and row the same on both engines.
QStringList runImports(Tdm& Module)
{
    QStringList transcript;
    TScopedDynaMessPresenter quiet([](TteDynaMess&) { return int(mrNoSlot); });
    Module.StartAdministratorSession();
    MakeBookmarkFolders(Module);
    QFile html(QStringLiteral(ZT_BOOKMARK_TEST_DATA "/browser_bookmarks.html"));
    // Without the fixture the transcript is this single line, which cannot match the counts the
    // test expects.
    if (!html.open(QIODevice::ReadOnly))
        return {QStringLiteral("no fixture")};
    // A text that cannot be converted gives no value and goes on as an empty list, so the failure
    // shows in the counts of the next line.
    const std::optional<QByteArray> list = ConvertNetscapeBookmarkText(html.readAll());
    const TBookmarkImportReport browser = ImportTabbedListText(Module, list.value_or(QByteArray()));
    transcript << QStringLiteral("html %1 folders %2 bookmarks %3 failed %4")
                      .arg(int(browser.Result)).arg(browser.Folders).arg(browser.Bookmarks).arg(browser.Failed);
    // This file is cut short on purpose of the case: the test expects result 4 and a message that
    // the file ends early, yet also one folder and one bookmark taken from the part that could be
    // read.
    const TBookmarkImportReport tidelo =
        ImportTideloBookmarks(Module, QStringLiteral(ZT_FUZZ_CORPUS "/tidelo_file/cut.tdb"), 31029, {});
    transcript << QStringLiteral("tidelo %1 folders %2 bookmarks %3 failed %4 %5")
                      .arg(int(tidelo.Result)).arg(tidelo.Folders).arg(tidelo.Bookmarks).arg(tidelo.Failed)
                      .arg(tidelo.Message);
    TVelmDB& db = *Module.Zentv;
    // Asks the database for its own quote marks, so the same statements can be sent to both
    // engines.
    const auto quoted = [&db](const char* Name) { return db.OpenQuote() + Name + db.CloseQuote(); };
    TVelmDBQuery folders(&db);
    // Sorted by id, so the folders come in one fixed order. The parent is written as 1 or 0 and
    // not as its id, because ids need not agree between two databases.
    folders.GetSQL()->SetText("SELECT " + quoted("Name") + ", " + quoted("ParentId") + ", " + quoted("FolderType") +
                              ", " + quoted("NumOfItems") + " FROM " + quoted("Folders") + " ORDER BY " + quoted("id"));
    folders.Open();
    for (folders.First(); !folders.GetEof(); folders.Next())
        transcript << QStringLiteral("folder %1 in %2 type %3 items %4")
                          .arg(folders.GetAsWideString("Name"))
                          .arg(folders.GetAsInteger("ParentId") > 0 ? 1 : 0)
                          .arg(folders.GetAsInteger("FolderType"))
                          .arg(folders.GetAsInteger("NumOfItems"));
    folders.Close();
    TVelmDBQuery rows(&db);
    // No order is asked for here; the finished lines are sorted in memory instead, away from the
    // engines' own collations.
    rows.GetSQL()->SetText("SELECT " + quoted("FolderId") + ", " + quoted("Title") + ", " + quoted("URL") + ", " +
                           quoted("Email") + ", " + quoted("Comments") + ", " + quoted("flag2") + ", " +
                           quoted("flag5") + ", " + quoted("Status") + ", " + quoted("SubmitDate") + " FROM " +
                           quoted("Bookmarks"));
    rows.Open();
    QStringList bookmarks;
    // The rows are collected first and the folder names looked up after the query is closed. The
    // submit date becomes a 1 or 0, since the two imports run at different times.
    std::vector<std::pair<int, QString>> read;
    for (rows.First(); !rows.GetEof(); rows.Next())
        read.emplace_back(rows.GetAsInteger("FolderId"),
                          QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                              .arg(rows.GetAsWideString("Title"), rows.GetAsWideString("URL"),
                                   rows.GetAsWideString("Email"), rows.GetWideMemo("Comments").left(20))
                              .arg(rows.GetAsInteger("flag2"))
                              .arg(rows.GetAsInteger("flag5"))
                              .arg(rows.GetAsInteger("Status"))
                              .arg(rows.GetAsDateTime("SubmitDate") > 1));
    rows.Close();
    for (const auto& [folderId, text] : read) {
        QString folder;
        // The name replaces the folder's id, which may differ between the databases.
        Module.GetFolderName(folderId, folder);
        bookmarks << folder + u'|' + text;
    }
    bookmarks.sort();
    return transcript + bookmarks;
}

// Imports both files on each engine and compares the reports, folders and bookmarks. The fixed
// texts make sure the local result is right in itself, since two empty results would also be
// equal.
TEST(BookmarksWindowMySQL, ImportsMatchTheLocalEngine)
{
    QStringList local, server;
    ASSERT_NO_FATAL_FAILURE(RunOnBothEngines(runImports, local, server, true));
    ASSERT_EQ(local.size(), server.size()) << local.join('\n').toStdString() << "\n--\n" << server.join('\n').toStdString();
    EXPECT_EQ(local[0], QStringLiteral("html 0 folders 5 bookmarks 7 failed 0"));
    EXPECT_TRUE(local[1].startsWith(QStringLiteral("tidelo 4 folders 1 bookmarks 1 failed 0 The file ends before")))
        << local[1].toStdString();
    EXPECT_TRUE(local.contains(QStringLiteral("folder Reisen in 1 type 1101 items 1"))) << local.join('\n').toStdString();
    // Cyrillic letters, double quotes and angle brackets have to survive the conversion, the SQL
    // and the reading back.
    EXPECT_TRUE(local.join('\n').contains(QStringLiteral("Русские \"сайты\"|Яндекс <поиск>|https://yandex.ru/")));
    for (qsizetype i = 0; i < local.size(); ++i)
        EXPECT_EQ(server[i].toStdString(), local[i].toStdString()) << "line " << i;
}

}  // namespace

// The tests run through this helper in place of gtest's stock main.
int main(int argc, char** argv) { return RunWindowTestsWithMariaDbServer(argc, argv); }
