// The mail window's attachment commands on a message with a PDF, a picture,
// a text, a vCard, two scripts and a program named like a picture: saving
// never overwrites, "Save All" keeps an existing file and reports nothing,
// viewing uses private folders, opening hands only data files to a
// recording xdg-open, and the warnings show as their switches say.
#include "sections/mail/window/mail_window_test_support.h"

#include "app/sections/item_editor.h"
#include "foundation/dialogs/file_dialog.h"
#include "sections/contacts/editor/contact_editor_form.h"
#include "foundation/launch/launch_test_support.h"
#include "app/plaintext/plain_text_form.h"
#include "app/printing/image_view_form.h"
#include "testing/support/outside_reference.h"

#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

namespace {

// Encodes a 6 by 4 picture of one colour in memory, so the tests need no picture file. The viewing
// test compares the file on disk with a second call of this function, so the size, colour and
// format must stay fixed for both calls to give the same bytes.
QByteArray pngBytes()
{
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

const QByteArray kPdf = "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";
const QByteArray kText = "First line of the notes\nSecond line\n";
// The literal is split after \x7F because a hex escape swallows all the hex digits that follow it,
// and E is one. The length 7 counts that byte, the three letters and the three bytes after them;
// with the 120 zeros the content is 127 bytes long.
const QByteArray kElf = QByteArray("\x7F" "ELF\x02\x01\x01", 7) + QByteArray(120, '\0');

// Builds the raw message by hand. The number of entries in the table is relied on elsewhere: SetUp
// expects 7 rows in the attachment list and the "Save All" test expects 7 files in its folder, so
// a new part means changing both.
QByteArray attachmentMail()
{
    // The name, the declared type and the bytes are independent, which lets photo.jpg claim to be
    // image/jpeg while its body is kElf.
    struct Part {
        const char* name;
        const char* type;
        QByteArray body;
    };
    const Part parts[] = {
        {"report.pdf", "application/pdf", kPdf},
        {"photo.png", "image/png", pngBytes()},
        {"notes.txt", "text/plain", kText},
        {"card.vcf", "text/vcard", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Example\r\nN:Example;Ann;;;\r\nEND:VCARD\r\n"},
        {"run.sh", "application/x-sh", "#!/bin/sh\necho ran > /tmp/zt_test200_ran\n"},
        {"setup.desktop", "application/x-desktop", "[Desktop Entry]\nType=Application\nExec=true\n"},
        {"photo.jpg", "image/jpeg", kElf},
    };
    // The headers end with an empty line, and the first part is plain text without a
    // Content-Disposition. It is the body of the message and not an attachment, so the eight parts
    // give seven rows.
    QByteArray mail = "From: Dave <dave@example.org>\r\nTo: me@example.org\r\nSubject: Files for you\r\n"
                      "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"bb\"\r\n\r\n"
                      "--bb\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nThe files.\r\n";
    // Each part opens with the "--bb" line, and the "--bb--" after the loop closes the message.
    // Base64 keeps zero bytes and bare line feeds intact, so the saved files can be compared byte
    // for byte with the constants.
    for (const Part& part : parts)
        mail += QByteArray("--bb\r\nContent-Type: ") + part.type + "\r\nContent-Disposition: attachment; filename=\"" +
                part.name + "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + part.body.toBase64() + "\r\n";
    return mail + "--bb--\r\n";
}

// Compares for equality instead of testing bits, so a single permission for the group or for
// others makes it fail. Qt reports the owner's rights and the current user's rights separately; a
// folder with mode 0700 that belongs to the running user gives exactly these six flags.
bool ownerOnly(const QString& Folder)
{
    return QFileInfo(Folder).permissions() ==
           (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser |
            QFileDevice::WriteUser | QFileDevice::ExeUser);
}

// True if any one of the three execute bits is set. A missing file has no permissions and gives
// false too, so the callers also check the file's content or take its name from a folder listing.
bool executable(const QString& Path)
{
    return QFileInfo(Path).permissions() & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther);
}

class MailAttachments : public mailtest::MailWindowTest {
protected:
    void SetUp() override
    {
        MailWindowTest::SetUp();
        // Stands in for the file dialog. The proposed name is written down before it is replaced,
        // and an empty saveAs_ plays a cancelled dialog. The lambda holds this fixture, so
        // TearDown has to put the previous presenter back before the fixture goes.
        previousFiles_ = SetFileDialogPresenter([this](TFileDialog& Dialog) {
            proposed_ << Dialog.FileName;
            if (saveAs_.isEmpty())
                return false;
            Dialog.FileName = saveAs_;
            return true;
        });
        slice().EnsureDefaultMailFolders();
        const int inbox = mail::SpecialMailFolderId(*module_, mail::kMailInbox);
        mail::TStored stored;
        ASSERT_TRUE(mail::StoreReceivedMessage(*module_, stored, inbox, -1, false, 0,
                                               MimeMessage::parse(attachmentMail(), MimeMode::Raw), 0, "uid-att"));
        id_ = stored.ListId;
        window_ = open();
        show(inbox);
        // The tests work on the attachments of the selected message. If an ASSERT fails in SetUp,
        // GoogleTest skips the test body but still runs TearDown.
        ASSERT_TRUE(window_->SelectMessage(id_));
        ASSERT_EQ(window_->vstAttachments->topLevelItemCount(), 7);
    }
    void TearDown() override
    {
        SetFileDialogPresenter(previousFiles_);
        // The viewers are collected first and deleted afterwards. A QPointer becomes null when its
        // widget is destroyed, so a viewer that went together with an earlier one is deleted as
        // null, which does nothing.
        QList<QPointer<QWidget>> viewers;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (dynamic_cast<TImageViewForm*>(widget) || dynamic_cast<TPlainTextForm*>(widget))
                viewers << widget;
        for (const QPointer<QWidget>& viewer : viewers)
            delete viewer.data();
        MailWindowTest::TearDown();
    }
    // Makes the row with this name current, as the attachment commands work on the current row. An
    // unknown name leaves the old row current and fails the check at the end; that ASSERT leaves
    // this helper, not the calling test.
    void focus(const QString& Name)
    {
        for (int i = 0; i < window_->vstAttachments->topLevelItemCount(); ++i)
            if (window_->vstAttachments->topLevelItem(i)->text(0) == Name)
                window_->vstAttachments->setCurrentItem(window_->vstAttachments->topLevelItem(i));
        ASSERT_EQ(window_->vstAttachments->currentItem()->text(0), Name);
    }
    // Every message dialog answered Answer (ticking "Don't show this again."
    // while Tick is set), its text written down.
    TScopedDynaMessPresenter answer(int Answer, bool Tick = false)
    {
        return TScopedDynaMessPresenter([this, Answer, Tick](TteDynaMess& Dialog) {
            dialogs_ << Dialog.MessageLabel->text();
            if (Tick)
                Dialog.cbdaa->setChecked(true);
            return Answer;
        });
    }
    // A file that is missing or can't be opened reads as empty, so a comparison with expected
    // content fails without a separate check.
    static QByteArray read(const QString& Path)
    {
        QFile file(Path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    TFileDialogPresenter previousFiles_;
    QString saveAs_;
    // Both lists grow through the whole test, so the expected sizes count all dialogs so far
    // unless the test clears the list.
    QStringList proposed_, dialogs_;
    int id_ = 0;
};

TEST_F(MailAttachments, SaveAttachmentOntoAnExistingFileWritesNothing)
{
    const QString existing = dir_.filePath(QStringLiteral("mine.pdf"));
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("my own file");
    }
    focus(QStringLiteral("report.pdf"));
    saveAs_ = existing;
    auto presenter = answer(6);
    EXPECT_FALSE(window_->SaveAttachment());
    EXPECT_EQ(proposed_, QStringList{QStringLiteral("report.pdf")});
    EXPECT_EQ(read(existing), QByteArray("my own file"));

    // The same command with a free name succeeds, which shows that the first refusal came from the
    // existing file and not from the command failing in general.
    saveAs_ = dir_.filePath(QStringLiteral("new.pdf"));
    EXPECT_TRUE(window_->SaveAttachment());
    EXPECT_EQ(read(saveAs_), kPdf);
    EXPECT_FALSE(executable(saveAs_));
}

TEST_F(MailAttachments, SaveAllKeepsAnExistingFileWritesTheOthersAndReportsNoFailure)
{
    const QString folder = dir_.filePath(QStringLiteral("store"));
    QDir().mkpath(folder);
    {
        QFile file(folder + "/notes.txt");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("already here");
    }
    QString askedPrompt, startedAt;
    module_->Options.LastStoreAttachPath = dir_.path();
    // Folder goes in and out: it arrives holding the start folder, here the last used one, and
    // leaves holding the choice. The lambda refers to locals of this test, so it is valid only
    // while the test runs.
    module_->SelectDiskFolderOutlet = [&](const QString& Prompt, const QString&, QString& Folder) {
        askedPrompt = Prompt;
        startedAt = Folder;
        Folder = folder;
        return true;
    };
    auto presenter = answer(6);
    EXPECT_EQ(window_->SaveAllAttachments(), 0);
    EXPECT_EQ(askedPrompt, QStringLiteral("Choose a folder to store attachments"));
    EXPECT_EQ(startedAt, dir_.path());
    EXPECT_EQ(module_->Options.LastStoreAttachPath, folder + "/");
    EXPECT_EQ(dialogs_.size(), 1) << "the warning, and no failure message";
    EXPECT_EQ(read(folder + "/notes.txt"), QByteArray("already here"));
    EXPECT_EQ(read(folder + "/report.pdf"), kPdf);
    EXPECT_EQ(read(folder + "/photo.jpg"), kElf);
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        EXPECT_FALSE(executable(folder + "/" + name)) << name.toStdString();
    // Six files written and the one that was there before make 7, so the clash on notes.txt
    // produced no extra copy under another name.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 7);
}

TEST_F(MailAttachments, TheSaveWarningGoesAfterDontShowThisAgainTheOpenWarningStays)
{
    focus(QStringLiteral("report.pdf"));
    {
        // saveAs_ is still empty, so the save ends in a cancelled file dialog. The tick is stored
        // all the same, because the warning was answered before that.
        auto presenter = answer(6, true);
        window_->SaveAttachment();  // cancelled in the file dialog
    }
    ASSERT_EQ(dialogs_.size(), 1);
    EXPECT_TRUE(dialogs_[0].contains(QStringLiteral("save this attachment")));
    EXPECT_FALSE(module_->Options.ConfirmSaveAttachments);
    int folderAsked = 0;
    module_->SelectDiskFolderOutlet = [&folderAsked](const QString&, const QString&, QString&) {
        ++folderAsked;
        return false;
    };
    auto presenter = answer(2);
    window_->SaveAttachment();
    window_->SaveAllAttachments();
    EXPECT_EQ(folderAsked, 1) << "straight to the folder";
    EXPECT_EQ(dialogs_.size(), 1) << "no save warning any more";
    // Each opening adds one warning to the list, so the size goes from 1 to 3 although the save
    // warning is already off.
    window_->OpenAttachment();
    window_->OpenAttachment();
    EXPECT_EQ(dialogs_.size(), 3) << "the open warning every time";
    EXPECT_TRUE(dialogs_[2].contains(QStringLiteral("open this attachment")));
}

TEST_F(MailAttachments, ViewingAPictureAndATextUsesTheViewersAndPrivateFolders)
{
    focus(QStringLiteral("photo.png"));
    window_->ViewAttachment();
    TImageViewForm* viewer = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* form = dynamic_cast<TImageViewForm*>(widget))
            viewer = form;
    ASSERT_NE(viewer, nullptr);
    // Kept as a copy because the path is needed once more at the end, to check that the folder is
    // gone.
    const QString shown = viewer->FileName;
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(QFileInfo(shown).fileName(), QStringLiteral("photo.png"));
    EXPECT_TRUE(ownerOnly(QFileInfo(shown).absolutePath()));
    EXPECT_TRUE(window_->AttachmentFolders().contains(QFileInfo(shown).absolutePath()));
    EXPECT_EQ(read(shown), pngBytes());

    focus(QStringLiteral("notes.txt"));
    window_->ViewAttachment();
    ASSERT_NE(PlainTextForm(), nullptr);
    EXPECT_TRUE(PlainTextForm()->isVisible());
    EXPECT_EQ(PlainTextForm()->Text(), QString::fromUtf8(kText));

    // Another message shown: the private folders go.
    window_->ShowMessagePreview(-1);
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(shown).absolutePath()));
    EXPECT_TRUE(window_->AttachmentFolders().isEmpty());
}

TEST_F(MailAttachments, OpenHandsOnlyDataFilesToTheDesktop)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        return MissingReference("xdg-open is not installed (package xdg-utils)");
    PrivateDesktop desktop;
    ASSERT_TRUE(desktop.ready);
    QProcess mime;
    // Makes the recorder the default for PDF files. This has to be finished before the attachment
    // is opened, since xdg-open looks up the default program at that moment.
    mime.start(QStringLiteral("xdg-mime"), {"default", "recorder.desktop", "application/pdf"});
    ASSERT_TRUE(mime.waitForFinished(15000));
    SetAskBeforeLaunchingFile(false);

    focus(QStringLiteral("report.pdf"));
    {
        auto presenter = answer(6);
        window_->OpenAttachment();
    }
    const QList<QStringList> calls = desktop.WaitForCalls(1);
    ASSERT_EQ(calls.size(), 1);
    ASSERT_EQ(calls[0].size(), 1);
    const QString opened = calls[0][0];
    EXPECT_EQ(QFileInfo(opened).fileName(), QStringLiteral("report.pdf"));
    EXPECT_TRUE(ownerOnly(QFileInfo(opened).absolutePath()));
    EXPECT_EQ(read(opened), kPdf);
    EXPECT_FALSE(executable(opened));

    desktop.ClearCalls();
    // The list is cleared on each round, so the size 2 means the open warning followed by the
    // refusal. photo.jpg has a picture's name and type, so its refusal can come only from its
    // bytes.
    for (const char* name : {"run.sh", "setup.desktop", "photo.jpg"}) {
        SCOPED_TRACE(name);
        dialogs_.clear();
        focus(QString::fromLatin1(name));
        auto presenter = answer(6);
        window_->OpenAttachment();
        ASSERT_EQ(dialogs_.size(), 2);
        EXPECT_TRUE(dialogs_[1].contains(QStringLiteral("never opens such files"))) << dialogs_[1].toStdString();
    }
    // "Save and Open" on a script only saves it.
    focus(QStringLiteral("run.sh"));
    saveAs_ = dir_.filePath(QStringLiteral("run.sh"));
    {
        auto presenter = answer(7);
        window_->OpenAttachment();
    }
    EXPECT_TRUE(read(saveAs_).startsWith("#!/bin/sh"));
    EXPECT_FALSE(executable(saveAs_));
    // The condition is never true, so this handles events for the full 1500 ms. That gives a late
    // launch time to reach the recorder; checking at once could miss it.
    mailtest::pumpUntil([] { return false; }, 1500);
    EXPECT_TRUE(desktop.Calls().isEmpty()) << "the recording xdg-open saw nothing";
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/zt_test200_ran")));
    ResetLaunchSwitches();
}

TEST_F(MailAttachments, AddContactFromVCardHandsThePartsBytesToTheContactEditor)
{
    // Tells the window how to make the contact editor. The empty function at the end takes the
    // registration back, so that it does not carry over to other tests.
    RegisterItemEditor(QStringLiteral("TContactEditorForm"), [] { return new TContactEditorForm; });
    focus(QStringLiteral("notes.txt"));
    EXPECT_FALSE(window_->actAddContactFromVCard->isEnabled());
    focus(QStringLiteral("card.vcf"));
    ASSERT_TRUE(window_->actAddContactFromVCard->isEnabled());
    window_->actAddContactFromVCard->trigger();
    QApplication::processEvents();
    TContactEditorForm* editor = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* form = dynamic_cast<TContactEditorForm*>(widget))
            editor = form;
    ASSERT_NE(editor, nullptr);
    auto* given = editor->findChild<QLineEdit*>(QStringLiteral("TeSEdit1"));
    auto* family = editor->findChild<QLineEdit*>(QStringLiteral("TeSEdit3"));
    ASSERT_TRUE(given && family);
    // The N line of a vCard puts the family name first, so "Example;Ann" must arrive as given name
    // Ann and family name Example.
    EXPECT_EQ(given->text(), QStringLiteral("Ann"));
    EXPECT_EQ(family->text(), QStringLiteral("Example"));
    editor->SetModified(false);
    delete editor;
    RegisterItemEditor(QStringLiteral("TContactEditorForm"), {});
}

}  // namespace
