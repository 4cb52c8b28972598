// The bookmark editor: loading and saving every column, the changed mark
// and the close question (also after a cancelled folder question), "&Save
// as New" for a row deleted meanwhile, the masked password without a
// keyring, the edits' limits, the thumbnail from files through the size
// rule (checked by Python's PIL), the status check and "&Meta Desc"
// against the tests' web server, and the screenshot of a filled editor.
#include "sections/vault/bookmarks/bookmark_editor_test_support.h"
#include "platform/screencapture/desktop_area_capture.h"

#include "foundation/controls/tabset/tabset.h"
#include "testing/support/test_certificates.h"
#include "foundation/winutils/window_utils.h"
#include "sections/notes/editor/note_edit_form.h"
#include "sections/tasks/editor/task_date_box.h"
#include "sections/vault/bookmarks/bookmark_editor_rules.h"
#include "sections/vault/bookmarks/bookmark_services.h"
#include "data/schema/open/schema_open.h"
#include "platform/secrets/protector.h"
#include "sections/vault/bookmarks/bookmark_records.h"
#include "sections/vault/passwords/vault_secrets.h"

#include <QBuffer>
#include <QDir>
#include <QProcess>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QSslConfiguration>
#include <QSslCertificate>
#include <QStackedWidget>
#include <QToolButton>

#include <unistd.h>

#include <cstdlib>

namespace {

// The desktop bus the program was started with: the keyring fixture's.
const QByteArray kStartBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");

// Runs Script with the system's Python and returns its trimmed standard output. Arguments reach
// the script as sys.argv[1] onwards. Error output and the exit code are not looked at, so a script
// that fails before printing gives an empty string. Callers therefore compare with a full expected
// text or assert that the answer is not empty.
QString python(const QString& Script, const QStringList& Arguments = {})
{
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), Script} + Arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Replaces the text the way input does: insert() overwrites the selection and respects the edit's
// maximum length. The tests rely on this to set the changed mark.
void typeInto(QLineEdit* Edit, const QString& Text)
{
    Edit->setFocus();
    Edit->selectAll();
    Edit->insert(Text);
}

// One bookmark goes the whole way round: typed into a new editor, read back column by column,
// loaded into a second editor, then changed to unrated and saved onto the same row.
TEST_F(BookmarkEditorTest, SavesEveryColumnAndLoadsThemBack)
{
    TBookmarkMessages messages;
    module_->CurrentBookmarkFolderId = general_;
    TURLForm* editor = newEditor();
    EXPECT_EQ(editor->edURL->text(), "http://www.");
    EXPECT_EQ(editor->FolderId(), general_);
    EXPECT_FALSE(editor->btnLaunch->isEnabled());
    EXPECT_FALSE(editor->btnClearURL->isEnabled());
    EXPECT_FALSE(editor->Modified());
    typeInto(editor->edURL, QStringLiteral("http://www.example.com/a"));
    typeInto(editor->edTitle, QStringLiteral("Example"));
    EXPECT_TRUE(editor->btnLaunch->isEnabled());
    EXPECT_TRUE(editor->Modified());
    // Dates are day numbers held as doubles, so subtracting 10 means ten days earlier and 0 stands
    // for an empty date.
    editor->deSubmitDate->SetValue(BookmarkTestDay() - 10);
    editor->deExpiryDate->SetValue(BookmarkTestDay() + 30);
    typeInto(editor->edMail, QStringLiteral("web@example.com"));
    typeInto(editor->edKeywords, QStringLiteral("news, daily"));
    typeInto(editor->edUsername, QStringLiteral("reader"));
    typeInto(editor->edReference, QStringLiteral("ref-7"));
    editor->seVisits->setValue(12);
    editor->SetRating(70);
    editor->ChooseStatus(404);
    EXPECT_EQ(editor->smiStatus->text(), "Not Found");
    ASSERT_TRUE(editor->SaveBookmark());
    // A successful save closes the editor. The events are run so that the closing is finished
    // before the open editors are listed, and the pointer is not used again after this.
    QApplication::processEvents();
    // The editor is gone by now, so the new row's id comes from the data module.
    const int id = module_->LastAddedBookmarkId;
    ASSERT_GT(id, 0);
    EXPECT_TRUE(OpenBookmarkEditors().isEmpty());
    EXPECT_EQ(stored(id, "URL"), "http://www.example.com/a");
    EXPECT_EQ(stored(id, "Title"), "Example");
    EXPECT_EQ(storedInt(id, "FolderId"), general_);
    EXPECT_EQ(stored(id, "Email"), "web@example.com");
    // Some column names differ from the controls they serve: keywords are stored in ContactName,
    // the reference in Username2, the flag marker in flag1, the rating in flag2 and the visits in
    // flag3.
    EXPECT_EQ(stored(id, "ContactName"), "news, daily");
    EXPECT_EQ(stored(id, "Username"), "reader");
    EXPECT_EQ(stored(id, "Username2"), "ref-7");
    // No password was typed, so the column stays empty, and the save succeeds without needing a
    // key.
    EXPECT_EQ(stored(id, "Password"), "");
    EXPECT_EQ(storedInt(id, "flag2"), 70);
    EXPECT_EQ(storedInt(id, "flag3"), 12);
    EXPECT_EQ(storedInt(id, "Status"), 404);
    EXPECT_EQ(storedInt(id, "flag1"), 0);
    // Nothing in the test sets EntryID; the save has to fill it itself.
    EXPECT_FALSE(stored(id, "EntryID").isEmpty());
    // These four read the data set's current row without a Locate of their own, so the saved
    // bookmark must still be the current one here.
    EXPECT_DOUBLE_EQ(module_->Bookmarks->GetAsDateTime("SubmitDate"), BookmarkTestDay() - 10);
    EXPECT_DOUBLE_EQ(module_->Bookmarks->GetAsDateTime("ExpiryDate"), BookmarkTestDay() + 30);
    // Choosing status 404 by hand does not count as a check, so the last check stays empty.
    EXPECT_DOUBLE_EQ(module_->Bookmarks->GetAsDateTime("LastCheck"), 0);
    EXPECT_DOUBLE_EQ(module_->Bookmarks->GetAsDateTime("LastModificationTime"), BookmarkTestDay());

    TURLForm* again = editEditor(id);
    EXPECT_EQ(again->edURL->text(), "http://www.example.com/a");
    EXPECT_EQ(again->edKeywords->text(), "news, daily");
    EXPECT_EQ(again->Rating(), 70);
    EXPECT_TRUE(again->rbRated->isChecked());
    EXPECT_EQ(again->gaRating->value(), 70);
    EXPECT_EQ(again->Status(), 404);
    EXPECT_DOUBLE_EQ(again->deSubmitDate->Value(), BookmarkTestDay() - 10);
    EXPECT_DOUBLE_EQ(again->deLastVisit->Value(), 0);
    // Filling the controls from the row must not count as typing, or closing an untouched editor
    // would ask about unsaved changes.
    EXPECT_FALSE(again->Modified());
    // Unrated through the gauge below 0.
    again->gaRating->setValue(-1);
    // A slider value of -1 moves the choice from rated to unrated and disables the number box. The
    // row then gets -1, which keeps unrated apart from 0, the lowest real rating.
    EXPECT_TRUE(again->rbUnrated->isChecked());
    EXPECT_FALSE(again->seRating->isEnabled());
    ASSERT_TRUE(again->SaveBookmark());
    EXPECT_EQ(storedInt(id, "flag2"), -1);
    // Still one row: the second save updated the loaded bookmark instead of adding another.
    EXPECT_EQ(rowCount(), 1);
}

TEST_F(BookmarkEditorTest, TheCloseQuestionAndWhatItGuards)
{
    const int id = bookmark(general_, QStringLiteral("Kept"), [](TVelmDBTable& Row) {
        Row.SetAsWideString("URL", QStringLiteral("http://kept.example.com"));
    });
    const QString question =
        QStringLiteral("This URL hasn't been saved. Do you want to cancel your changes to this item.");
    {
        // Only the flag and the status changed: closing does not ask.
        TBookmarkMessages messages;
        // ChooseFlag and ChooseStatus leave the changed mark alone, so closing drops both choices
        // without a question.
        TURLForm* editor = editEditor(id);
        editor->ChooseFlag(1);
        editor->ChooseStatus(200);
        editor->close();
        QApplication::processEvents();
        EXPECT_TRUE(messages.Texts.empty());
        EXPECT_TRUE(OpenBookmarkEditors().isEmpty());
    }
    {
        // Typing asks; "Do &Not Cancel" keeps the editor.
        TBookmarkMessages messages;
        // This answer to the close question means "keep the editor open".
        messages.Default = mrNoSlot;
        TURLForm* editor = editEditor(id);
        typeInto(editor->edTitle, QStringLiteral("Typed"));
        editor->close();
        QApplication::processEvents();
        EXPECT_EQ(messages.Texts, std::vector<QString>{question});
        EXPECT_EQ(OpenBookmarkEditors().size(), 1);
        // The folder question of a save cancelled: the typing is not lost.
        editor->SetModified(false);
        // This editor stays open with unsaved text until the end of the test. It is one of the two
        // editors counted below, and its text must not reach the row titled "Kept".
        typeInto(editor->edTitle, QStringLiteral("Typed again"));
        // Makes the folder question answer as cancelled, which the save of the new bookmark below
        // runs into.
        chooseFolder(-1);
        messages.Texts.clear();
        // Puts the data set on the existing bookmark before the new editor is used. The row count
        // and title checked at the end show that the failed save did not write over it.
        module_->Bookmarks->Locate("id", TVariant::FromInteger(id));
        TURLForm* fresh = newEditor();
        typeInto(fresh->edURL, QStringLiteral("http://new.example.com"));
        // This test sets no current bookmark folder, so the new editor starts with folder 0. That
        // means no folder, and the save has to ask for one.
        EXPECT_EQ(fresh->FolderId(), 0);
        EXPECT_FALSE(fresh->SaveBookmark());
        EXPECT_TRUE(fresh->Modified());
        fresh->close();
        QApplication::processEvents();
        EXPECT_EQ(messages.Texts, std::vector<QString>{question});
        EXPECT_EQ(OpenBookmarkEditors().size(), 2);
        EXPECT_EQ(rowCount(), 1);
        EXPECT_EQ(stored(id, "Title"), "Kept");
    }
}

TEST_F(BookmarkEditorTest, ARowDeletedMeanwhileIsSavedAsNew)
{
    const int id = bookmark(general_, QStringLiteral("Going"), [](TVelmDBTable& Row) {
        Row.SetAsWideString("URL", QStringLiteral("http://going.example.com"));
    });
    TURLForm* editor = editEditor(id);
    typeInto(editor->edTitle, QStringLiteral("Saved again"));
    // The row goes while the editor still holds its id, so the save finds nothing to update and
    // has to ask.
    ASSERT_TRUE(module_->Bookmarks->LocateAndDelete("id", TVariant::FromInteger(id)));
    {
        TBookmarkMessages messages;
        messages.Default = mrNoSlot;  // "&Cancel": nothing written, the editor stays
        EXPECT_FALSE(editor->SaveBookmark());
        EXPECT_TRUE(messages.Saw(QStringLiteral("Unable to save this record because it no longer exists in the "
                                                "database. Would you like to save it as a new record?")));
        EXPECT_EQ(rowCount(), 0);
        EXPECT_TRUE(editor->Modified());
    }
    TBookmarkMessages messages;  // "&Save as New"
    ASSERT_TRUE(editor->SaveBookmark());
    EXPECT_EQ(rowCount(), 1);
    const int added = module_->LastAddedBookmarkId;
    // The saved copy gets an id of its own; the deleted row's id is not used again.
    EXPECT_NE(added, id);
    EXPECT_EQ(stored(added, "Title"), "Saved again");
    // The address was never typed in this test. It comes from what the editor loaded before the
    // deletion, so saving as new writes the whole content and not just the edited title.
    EXPECT_EQ(stored(added, "URL"), "http://going.example.com");
}

TEST_F(BookmarkEditorTest, EmptyAddressesClosedDatabasesAndRights)
{
    TBookmarkMessages messages;
    module_->CurrentBookmarkFolderId = general_;
    TURLForm* editor = newEditor();
    EXPECT_FALSE(editor->SaveBookmark());
    EXPECT_EQ(messages.Texts.back(), "Please enter the URL address.");
    typeInto(editor->edURL, QStringLiteral("http://rights.example.com"));
    // The right to edit is present but the right to add is not, and a new bookmark needs the
    // latter.
    restrictTo({kAccessBookmarks, kEditBookmarks});
    EXPECT_FALSE(editor->SaveBookmark());
    EXPECT_EQ(messages.Texts.back(), "You do not have the permission to add bookmarks.");
    EXPECT_EQ(rowCount(), 0);
    // The same editor is saved again: the refusals left it open with its address, so it succeeds
    // as soon as the right to add is there. From here the right to edit is missing, which the
    // change below runs into.
    restrictTo({kAccessBookmarks, kAddBookmarks});
    ASSERT_TRUE(editor->SaveBookmark());
    const int id = module_->LastAddedBookmarkId;
    TURLForm* change = editEditor(id);
    typeInto(change->edTitle, QStringLiteral("Not allowed"));
    EXPECT_FALSE(change->SaveBookmark());
    EXPECT_EQ(messages.Texts.back(), "You do not have the permission to change bookmarks.");
    // Every edit takes what its column holds.
    for (auto [edit, length] : {std::pair{change->edURL, 250}, {change->edTitle, 250}, {change->edMail, 128},
                                {change->edKeywords, 64}, {change->edUsername, 64}, {change->edPassword, 64},
                                {change->edReference, 64}})
        EXPECT_EQ(edit->maxLength(), length) << edit->objectName().toStdString();
    EXPECT_EQ(change->edPassword->echoMode(), QLineEdit::Password);
    // The signals are emitted directly to check press and release separately: the characters show
    // between the two, and release masks them again.
    emit change->btnShowPassword->pressed();
    EXPECT_EQ(change->edPassword->echoMode(), QLineEdit::Normal);
    emit change->btnShowPassword->released();
    EXPECT_EQ(change->edPassword->echoMode(), QLineEdit::Password);
}

TEST_F(BookmarkEditorTest, APasswordWithoutAKeyringStopsTheSave)
{
    TBookmarkMessages messages;
    module_->CurrentBookmarkFolderId = general_;
    TURLForm* editor = newEditor();
    typeInto(editor->edURL, QStringLiteral("http://secret.example.com"));
    typeInto(editor->edPassword, QStringLiteral("пароль"));
    // The refusal must come before anything is written: no row exists afterwards, and the editor
    // stays open with its mark set so the typed values can still be saved or discarded.
    EXPECT_FALSE(editor->SaveBookmark());
    EXPECT_EQ(rowCount(), 0);
    EXPECT_EQ(OpenBookmarkEditors().size(), 1);
    EXPECT_TRUE(editor->Modified());
    ASSERT_FALSE(messages.Texts.empty());
    // The message shown to the user must not repeat the password.
    EXPECT_FALSE(messages.Texts.back().contains(QStringLiteral("пароль")));
}

// Run by the test below inside a private D-Bus session with gnome-keyring.
TEST_F(BookmarkEditorTest, DISABLED_InsideKeyringACyrillicPasswordRoundTrips)
{
    // Points this test back at the private session's bus. kStartBus was read during static
    // initialisation, before a fixture could change the variable.
    environment_.Set("DBUS_SESSION_BUS_ADDRESS", kStartBus.toStdString());
    TBookmarkMessages messages;
    module_->CurrentBookmarkFolderId = general_;
    TURLForm* editor = newEditor();
    typeInto(editor->edURL, QStringLiteral("http://secret.example.com"));
    typeInto(editor->edPassword, QStringLiteral("пароль Ёж"));
    // The check for an empty list matters, since back() on an empty vector is undefined and this
    // text is built when the save fails without a message.
    ASSERT_TRUE(editor->SaveBookmark()) << (messages.Texts.empty() ? "" : messages.Texts.back().toStdString());
    const int id = module_->LastAddedBookmarkId;
    TURLForm* again = editEditor(id);
    EXPECT_EQ(again->edPassword->text(), QStringLiteral("пароль Ёж"));
    again->SetModified(false);
    delete again;
    // The editor is deleted and the database closed before a separate program opens the same file,
    // so the value examined below is the one that reached the file.
    module_->CloseDatabase();
    QProcess ztsql;
    // Error output is merged in so that a failing query explains itself in the messages below.
    ztsql.setProcessChannelMode(QProcess::MergedChannels);
    ztsql.start(QStringLiteral(ZT_ZTSQL),
                {QStringLiteral("-c"), QStringLiteral("SELECT `Password` FROM Bookmarks"), QString::fromStdString(file_)});
    ASSERT_TRUE(ztsql.waitForFinished(60000));
    // This local hides the fixture's stored() helper for the rest of the test.
    const QString stored = QString::fromUtf8(ztsql.readAll());
    // Either prefix is accepted as the enciphered form. The check after it makes sure the typed
    // text does not appear in the query's output.
    EXPECT_TRUE(stored.contains(QStringLiteral("ztkr1:")) || stored.contains(QStringLiteral("ztps1:"))) << stored.toStdString();
    EXPECT_FALSE(stored.contains(QStringLiteral("пароль"))) << stored.toStdString();
}

// Run by the test below inside a private D-Bus session with gnome-keyring:
// passwords in the older form under the user's own key move under the
// database's key in one pass, once; values that open under neither key and
// plain values stay byte for byte, and the editor reads the moved value.
TEST_F(BookmarkEditorTest, DISABLED_InsideKeyringOlderPasswordsMoveUnderTheDatabasesKey)
{
    environment_.Set("DBUS_SESSION_BUS_ADDRESS", kStartBus.toStdString());
    vault::ForgetVaultKeys();
    TBookmarkMessages messages;
    const auto row = [&](const char* Title) {
        TNewBookmark bookmark = NewBookmarkDefaults(TBookmarkCreator::Editor, general_);
        bookmark.Title = QString::fromLatin1(Title);
        bookmark.URL = QStringLiteral("https://") + bookmark.Title + QStringLiteral(".example/");
        return AddBookmarkRow(*module_, bookmark);
    };
    // Writes the password column directly, past the enciphering that the editor applies, so the
    // test can plant older, foreign and plain values. A failing ASSERT in here leaves only the
    // lambda, not the test.
    const auto setStored = [&](int Id, const QString& Value) {
        ASSERT_TRUE(module_->Bookmarks->Locate("id", TVariant::FromInteger(Id)));
        module_->Bookmarks->Edit();
        module_->Bookmarks->SetAsWideString("Password", Value);
        ASSERT_TRUE(module_->Bookmarks->Post());
    };
    // The older form: protected directly by the user's own key, without the database's key.
    const QString older = QString::fromStdString(
        secrets::ProtectSecret(ruv::TSecretText(std::string_view("Hunter2pw")), kBookmarkPasswordPurpose));
    // Has the prefix of an enciphered value but content that neither key opens. The 48 bytes
    // become 64 Base64 characters without padding.
    const QString foreign = QStringLiteral("ztps1:") + QString::fromLatin1(QByteArray(48, '\x5a').toBase64());
    const int moved = row("moved"), stranger = row("stranger"), plain = row("plain");
    setStored(moved, older);
    setStored(stranger, foreign);
    setStored(plain, QStringLiteral("plain-pw"));
    // No key in the database yet: the pass makes it for this keyring.
    EXPECT_EQ(MigrateBookmarkPasswords(*module_), 1);
    const QString now = stored(moved, "Password");
    EXPECT_NE(now, older);
    // The prefix does not prove that a value opens, since the foreign one carries it too. That is
    // why the value is also opened with the database's key below.
    EXPECT_TRUE(now.startsWith(QStringLiteral("ztps1:")));
    vault::TVaultKeyChain& keys = vault::VaultKeysFor(*module_->Zentv);
    ASSERT_TRUE(keys.HasKey());
    // Starts as true so that the false expected below can only come from DecipherWithKey having
    // set it.
    bool unreadable = true;
    EXPECT_EQ(vault::DecipherWithKey(keys.Key(), now, kBookmarkPasswordPurpose, &unreadable), QStringLiteral("Hunter2pw"));
    EXPECT_FALSE(unreadable);
    // The move replaces the protection and does not add to it: the user's own key alone must no
    // longer open the value.
    EXPECT_THROW(secrets::UnprotectSecret(now.toStdString(), kBookmarkPasswordPurpose), secrets::TSecretUnreadable);
    EXPECT_EQ(stored(stranger, "Password"), foreign);
    EXPECT_EQ(stored(plain, "Password"), QStringLiteral("plain-pw"));
    QString mark;
    schema::ReadDBValue(*module_->Zentv, 1, QStringLiteral("vltbm"), mark);
    // The pass leaves a mark in the database equal to the fingerprint of the present keyring wrap,
    // which ties it to both the database and the keyring.
    EXPECT_EQ(mark, vault::KeyringWrapFingerprint(*module_->Zentv));
    // Once per database and keyring.
    EXPECT_EQ(MigrateBookmarkPasswords(*module_), 0);
    EXPECT_EQ(stored(moved, "Password"), now);
    TURLForm* editor = editEditor(moved);
    EXPECT_EQ(editor->edPassword->text(), QStringLiteral("Hunter2pw"));
    EXPECT_TRUE(editor->UnreadablePasswordWarning().isEmpty());
    editor->SetModified(false);
    delete editor;
    TURLForm* other = editEditor(stranger);
    // An unreadable password shows as an empty box with a warning. Saving only a new title must
    // then leave the stored bytes as they were, because an empty box that nobody typed in does not
    // mean "clear the password".
    EXPECT_TRUE(other->edPassword->text().isEmpty());
    EXPECT_FALSE(other->UnreadablePasswordWarning().isEmpty());
    typeInto(other->edTitle, QStringLiteral("stranger renamed"));
    ASSERT_TRUE(other->SaveBookmark());
    EXPECT_EQ(stored(stranger, "Password"), foreign);
    EXPECT_EQ(stored(stranger, "Title"), QStringLiteral("stranger renamed"));
}

// This test program run again inside a private keyring for the disabled
// tests Filter names; its exit status.
int runInsideKeyring(const char* Filter)
{
    // readlink adds no terminating zero. The zeroed buffer and the size reduced by one guarantee
    // it.
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return -1;
    // Holds the keyring's files and is removed on return, which is late enough because std::system
    // waits for the command to end.
    QTemporaryDir dir;
    if (!dir.isValid())
        return -1;
    // The paths are quoted for the shell. The last option is required, since the tests being run
    // carry the DISABLED_ prefix and would be skipped without it.
    const std::string run = "'" KEYRING_FIXTURE "' '" + (dir.path() + "/keyring").toStdString() + "' '" + self +
                            "' --gtest_filter=" + Filter + " --gtest_also_run_disabled_tests";
    // This is the wait status of the command: 0 means success, while an exit code of 1 arrives as
    // 256 on Linux. Callers should compare with 0 only.
    return std::system(run.c_str());
}

TEST(BookmarkEditorKeyring, OlderPasswordsMoveUnderTheDatabasesKeyThroughAPrivateKeyring)
{
    // The pattern must keep matching the disabled test's name. By default googletest also exits
    // with 0 when a filter selects nothing, so a rename would let this pass without running
    // anything.
    EXPECT_EQ(runInsideKeyring("BookmarkEditorTest.DISABLED_InsideKeyringOlder*"), 0);
}

// A plain TEST, as the database fixture is needed only in the child process.
TEST(BookmarkEditorKeyring, ACyrillicPasswordRoundTripsThroughAPrivateKeyring)
{
    EXPECT_EQ(runInsideKeyring("BookmarkEditorTest.DISABLED_InsideKeyringACyrillic*"), 0);
}

TEST_F(BookmarkEditorTest, ThumbnailsFromFilesTakeTheSizeRule)
{
    TBookmarkMessages messages;
    module_->CurrentBookmarkFolderId = general_;
    // The longer side is reduced to 128 with the proportions kept, so 300 x 150 becomes 128 x 64.
    // Smaller pictures are not enlarged: 100 x 50 stays. A side of 2000 is still accepted, while
    // 2001 on either side is refused.
    const struct {
        int width, height;
        bool taken;
        int storedWidth, storedHeight;
    } cases[] = {{300, 150, true, 128, 64}, {100, 50, true, 100, 50}, {2000, 2000, true, 128, 128},
                 {2001, 40, false, 0, 0},   {40, 2001, false, 0, 0}};
    // Ends as the id of the last accepted case, 2000 x 2000, whose thumbnail is removed after the
    // loop.
    int taken = 0;
    for (const auto& c : cases) {
        const QString file = dir_.path() + QStringLiteral("/source-%1x%2.png").arg(c.width).arg(c.height);
        QImage picture(c.width, c.height, QImage::Format_RGB32);
        picture.fill(QColor(200, 60, 30));
        ASSERT_TRUE(picture.save(file));
        TURLForm* editor = newEditor();
        typeInto(editor->edURL, QStringLiteral("http://thumb%1.example.com").arg(c.width));
        EXPECT_EQ(editor->LoadThumbnailFile(file), c.taken) << c.width << "x" << c.height;
        // A refused picture does not stop the save; the bookmark is written with an empty
        // thumbnail.
        ASSERT_TRUE(editor->SaveBookmark());
        const int id = module_->LastAddedBookmarkId;
        if (c.taken)
            taken = id;
        ASSERT_TRUE(module_->Bookmarks->Locate("id", TVariant::FromInteger(id)));
        const QByteArray bytes = ItemBlobBytes(*module_->Bookmarks, "ThumbImage");
        if (!c.taken) {
            EXPECT_TRUE(bytes.isEmpty());
            continue;
        }
        const QString jpeg = dir_.path() + QStringLiteral("/stored-%1.jpg").arg(id);
        QFile out(jpeg);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        // Closed before Python opens the file, so that buffered bytes are written out.
        out.close();
        // A decoder independent of Qt confirms the format, the size and that the JPEG is
        // progressive.
        EXPECT_EQ(python(QStringLiteral("import sys\nfrom PIL import Image\nm=Image.open(sys.argv[1])\n"
                                        "print(m.format, m.size[0], m.size[1], bool(m.info.get('progressive') or "
                                        "m.info.get('progression')))"),
                         {jpeg}),
                  QStringLiteral("JPEG %1 %2 True").arg(c.storedWidth).arg(c.storedHeight));
    }
    // "Removes image" and "&Save" store an empty thumbnail.
    const int last = taken;
    TURLForm* editor = editEditor(last);
    EXPECT_TRUE(editor->ThumbnailShown());
    editor->RemoveImage();
    // After the removal the editor still holds bytes although the row will get none, so
    // ThumbnailBytes being non-empty does not mean that a thumbnail will be stored.
    EXPECT_FALSE(editor->ThumbnailBytes().isEmpty());
    ASSERT_TRUE(editor->SaveBookmark());
    ASSERT_TRUE(module_->Bookmarks->Locate("id", TVariant::FromInteger(last)));
    EXPECT_TRUE(ItemBlobBytes(*module_->Bookmarks, "ThumbImage").isEmpty());
}

TEST_F(BookmarkEditorTest, ACaptureFileBecomesTheThumbnailAndGoes)
{
    QImage capture(640, 320, QImage::Format_RGB32);
    capture.fill(QColor(20, 90, 200));
    // The file has to exist before the editor is made, because preparing a new bookmark is what
    // picks it up.
    ASSERT_TRUE(capture.save(CaptureFileName(), "BMP"));
    module_->CurrentBookmarkFolderId = general_;
    TURLForm* editor = newEditor();
    EXPECT_FALSE(QFileInfo::exists(CaptureFileName()));
    EXPECT_TRUE(editor->ThumbnailShown());
    // A capture taken over at the start is part of the new bookmark's initial state, so it does
    // not set the changed mark.
    EXPECT_FALSE(editor->Modified());
    QImage shown;
    ASSERT_TRUE(shown.loadFromData(editor->ThumbnailBytes(), "JPEG"));
    // 640 x 320 is scaled by 0.2 to 128 x 64, and the BMP file has become a JPEG.
    EXPECT_EQ(shown.size(), QSize(128, 64));
}

TEST_F(BookmarkEditorTest, CapturePartOfTheDesktopTakesTheMarkedArea)
{
    TBookmarkMessages messages;
    module_->CurrentBookmarkFolderId = general_;
    TURLForm* editor = newEditor();
    // Stands in for the user marking an area: it reports 60 x 40 pixels at the top left corner and
    // accepts.
    SetDesktopAreaChooser([](const QImage&, QRect& Area) {
        Area = QRect(0, 0, 60, 40);
        return true;
    });
    messages.Answers = {int(mrYesSlot)};
    editor->CaptureDesktop();
    // The chooser is reset before the first assertion, since a failing ASSERT would return and
    // leave it set for later tests.
    SetDesktopAreaChooser({});
    ASSERT_FALSE(messages.Texts.empty());
    EXPECT_TRUE(messages.Texts[0].startsWith(QStringLiteral("Click on the \"Capture\" button below")));
    // Where the desktop cannot be grabbed, the test checks the message and the missing thumbnail
    // instead and ends there.
    if (GrabDesktop().isNull()) {
        EXPECT_TRUE(messages.Saw(QStringLiteral("Capturing part of the screen is not available on this system.")));
        EXPECT_FALSE(editor->ThumbnailShown());
        return;
    }
    EXPECT_TRUE(editor->ThumbnailShown());
    EXPECT_TRUE(editor->Modified());
    QImage shown;
    ASSERT_TRUE(shown.loadFromData(editor->ThumbnailBytes(), "JPEG"));
    // Both sides are below 128, so the marked area is kept at its own size.
    EXPECT_EQ(shown.size(), QSize(60, 40));
}

TEST_F(BookmarkEditorTest, StatusCheckAndMetaDescriptionAgainstTheServer)
{
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    // Sends temporary files to a fresh directory, so that the check at the end can tell whether
    // fetching left a directory behind.
    environment_.Set("TMPDIR", temporary.path().toStdString());
    TBookmarkTestServer server;
    ASSERT_TRUE(server.Start());
    TBookmarkMessages messages;
    module_->CurrentBookmarkFolderId = general_;
    TURLForm* editor = newEditor();
    // A redirect counts as a working address: 302 is reported as 200 and its target is not
    // followed. The last entry has no scheme and is checked as http.
    const struct {
        QString url;
        int status;
    } checks[] = {{server.Url("/status/200"), 200}, {server.Url("/status/302"), 200},
                  {server.Url("/status/404"), 404}, {server.Url("/status/500"), 500},
                  {QStringLiteral("127.0.0.1:%1/status/404").arg(server.Port()), 404}};
    for (const auto& check : checks) {
        typeInto(editor->edURL, check.url);
        // A quarter of a day is 06:00. The fixed clock lets the time of the check be compared
        // exactly.
        SetTestClock(BookmarkTestDay() + 0.25);
        editor->CheckStatus();
        // The check runs without blocking, so status and date are read only after it has ended.
        ASSERT_TRUE(WaitUntil([&] { return !editor->CheckRunning(); })) << check.url.toStdString();
        EXPECT_EQ(editor->Status(), check.status) << check.url.toStdString();
        EXPECT_DOUBLE_EQ(editor->deLastCheck->Value(), BookmarkTestDay() + 0.25);
    }
    // A scheme other than http and https is refused; https is checked.
    typeInto(editor->edURL, QStringLiteral("ftp://files.example.com"));
    editor->CheckStatus();
    EXPECT_EQ(messages.Texts.back(), "Only http Internet URLs can be checked.");
    typeInto(editor->edURL, QStringLiteral("http://www."));
    editor->CheckStatus();
    EXPECT_EQ(messages.Texts.back(), "First enter the URL address.");

    // The descriptions, each as Python's html.parser finds it.
    const QString finder = QStringLiteral(
        "import sys,urllib.request\nfrom html.parser import HTMLParser\n"
        "page=urllib.request.urlopen(sys.argv[1]).read()[:4096].decode('utf-8','replace')\n"
        "class P(HTMLParser):\n"
        "  found=None\n"
        "  def handle_starttag(self,tag,attrs):\n"
        "    a={k.lower():(v or '') for k,v in attrs}\n"
        "    if tag=='meta' and self.found is None and ((a.get('name') or a.get('http-equiv') or '').lower()=="
        "'description'):\n"
        "      self.found=a.get('content','')\n"
        "p=P();p.feed(page);print(p.found or '')\n");
    for (const char* kind : {"double", "single", "bare", "equiv"}) {
        const QString url = server.Url(QStringLiteral("/meta/") + QString::fromLatin1(kind));
        const QString expected = python(finder, {url});
        // Without this, an empty answer from Python would match an editor that found nothing
        // either.
        ASSERT_FALSE(expected.isEmpty()) << kind;
        typeInto(editor->edURL, url);
        // Clears the previous round's description. The comments editor may not exist before the
        // first fetch, hence the test for null; after GetMetaDescription it is used without one.
        if (editor->GetCommentsEditor())
            editor->GetCommentsEditor()->LoadFromXMLStringClean(std::string());
        editor->GetMetaDescription();
        QString text;
        editor->GetCommentsEditor()->SaveToXMLString(text);
        EXPECT_EQ(BookmarkPlainComments(text).trimmed(), expected) << kind;
        // Fetching a description also turns to the comments page, which has index 1.
        EXPECT_EQ(editor->RecordTabs->TabIndex(), 1);
    }
    // After the first read, and empty: the comments stay.
    for (const char* kind : {"late", "empty"}) {
        editor->GetCommentsEditor()->LoadFromXMLString("kept text");
        typeInto(editor->edURL, server.Url(QStringLiteral("/meta/") + QString::fromLatin1(kind)));
        // Emptied so that the comparison below sees exactly the one message of this fetch.
        messages.Texts.clear();
        editor->GetMetaDescription();
        EXPECT_EQ(messages.Texts, std::vector<QString>{QStringLiteral(
                                      "The description obtained was empty so the comments are left as they are.")})
            << kind;
    }
    // Nothing is left where the page was fetched.
    EXPECT_TRUE(QDir(QString::fromLocal8Bit(qgetenv("TMPDIR"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(BookmarkEditorTest, AnHttpsAddressIsCheckedWithItsAuthorityTrusted)
{
    QTemporaryDir certificates;
    ASSERT_TRUE(certificates.isValid());
    ASSERT_TRUE(MakeTestCertificates(certificates.path().toStdString()));
    TBookmarkTestServer server;
    ASSERT_TRUE(server.Start({"--tls", certificates.path() + "/server.pem", certificates.path() + "/server.key"}));
    // Not trusted yet: no answer.
    EXPECT_EQ(module_->CheckURL(server.Url("/status/200", true)), 0);
    // Changing this copy affects nothing until it is set as the default. The default holds for the
    // whole process, so the previous one is put back afterwards; the checks between are EXPECTs,
    // which let the test reach that line.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    const QSslConfiguration previous = configuration;
    configuration.addCaCertificates(QSslCertificate::fromPath(certificates.path() + "/ca.pem"));
    QSslConfiguration::setDefaultConfiguration(configuration);
    EXPECT_EQ(module_->CheckURL(server.Url("/status/200", true)), 200);
    // 404 over TLS is an answer from the server, unlike the 0 returned when the connection fails.
    EXPECT_EQ(module_->CheckURL(server.Url("/status/404", true)), 404);
    QSslConfiguration::setDefaultConfiguration(previous);
    // A closed port answers nothing.
    EXPECT_EQ(module_->CheckURL(QStringLiteral("http://127.0.0.1:1/")), 0);
}

TEST_F(BookmarkEditorTest, DownloadsCopyTheBodyOfTwoHundredAndFollowRedirects)
{
    TBookmarkTestServer server;
    ASSERT_TRUE(server.Start());
    // With once set, the download stops after one portion of the given size: 100 bytes of a longer
    // page. With 0 and once unset the whole page arrives. For 404 and 500 the status is returned
    // and nothing is copied.
    const struct {
        QString path;
        qint64 bytes;
        bool once;
        int status;
        qint64 received;  // -1: the whole page
    } cases[] = {{"/meta/late", 100, true, 200, 100}, {"/meta/late", 0, false, 200, -1},
                 // A download follows the redirect (to /status/404 here).
                 {"/status/302", 0, false, 404, 0},   {"/status/404", 0, false, 404, 0},
                 {"/status/500", 10, true, 500, 0}};
    for (const auto& c : cases) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        EXPECT_EQ(module_->DownloadURL(buffer, server.Url(c.path), c.bytes, c.once, QString()), c.status)
            << c.path.toStdString();
        // The whole page's length is not fixed here, so for -1 its closing tag shows that the end
        // was reached.
        if (c.received >= 0)
            EXPECT_EQ(buffer.data().size(), c.received) << c.path.toStdString();
        else
            EXPECT_TRUE(buffer.data().endsWith("</html>")) << c.path.toStdString();
    }
    QBuffer none;
    none.open(QIODevice::WriteOnly);
    // No connection gives 0, which cannot be confused with an HTTP status.
    EXPECT_EQ(module_->DownloadURL(none, QStringLiteral("http://127.0.0.1:1/"), 10, true, QString()), 0);
}

TEST_F(BookmarkEditorTest, ScreenshotOfAFilledEditor)
{
    TBookmarkMessages messages;
    module_->CurrentBookmarkFolderId = general_;
    TURLForm* editor = newEditor();
    editor->resize(660, 720);
    editor->deSubmitDate->SetValue(BookmarkTestDay() - 40);
    editor->deLastVisit->SetValue(BookmarkTestDay() - 2);
    typeInto(editor->edURL, QStringLiteral("https://www.example.org/articles/today"));
    typeInto(editor->edTitle, QStringLiteral("Example Articles"));
    typeInto(editor->edMail, QStringLiteral("editor@example.org"));
    typeInto(editor->edKeywords, QStringLiteral("news, reading"));
    typeInto(editor->edUsername, QStringLiteral("reader"));
    editor->seVisits->setValue(3);
    editor->ChooseStatus(200);
    editor->SetRating(80);
    QImage picture(300, 150, QImage::Format_RGB32);
    picture.fill(QColor(250, 250, 245));
    // The top 60 of the 150 rows get a second colour, so the thumbnail is recognisable in the
    // screenshot.
    for (int x = 0; x < 300; ++x)
        for (int y = 0; y < 60; ++y)
            picture.setPixelColor(x, y, QColor(30, 90, 180));
    ASSERT_TRUE(editor->SetThumbnailFrom(picture));
    // Lets pending layout and paint events run before the window is grabbed.
    QApplication::processEvents();
    const QImage shot = editor->grab().toImage();
    // Relative to the working directory; mkpath also succeeds when the directory exists.
    QDir().mkpath(QStringLiteral("screenshots"));
    ASSERT_TRUE(shot.save(QStringLiteral("screenshots/bookmark-editor.png")));
    EXPECT_EQ(editor->edTitle->text(), "Example Articles");
    EXPECT_TRUE(editor->ThumbnailShown());
    EXPECT_EQ(editor->gaRating->value(), 80);
    // Clears the changed mark so that closing the editor later does not ask.
    editor->SetModified(false);
}

}  // namespace
