// Offscreen tests of the two windows: their texts, the start button's rules,
// a run over three files with its label and message, and the settings kept
// between two windows (file list, method and folder; never a password).
#include "tools/desktop/encryption/encrypt_files_forms.h"

#include "foundation/dialogs/dyna_mess.h"
#include "testing/support/temp_dir.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

#include <fstream>

namespace {

// Drives real window objects directly: the tests set control texts, click buttons and then read
// labels, the list and the files on disk. No event loop is started, so what a click causes has to
// be finished when click returns. Each test makes its own temporary folders for settings and
// files, so the tests share no state. Where two windows appear in one test they use the same
// settings path, and the message dialogs of a run are caught by a presenter that records their
// texts.
QString Q(const std::string& text) { return QString::fromStdString(text); }

// The folder is made first because saving a pixmap does not create missing folders. The result of
// save is ignored, so a picture that cannot be written does not fail a test.
void Screenshot(QWidget& window, const char* name)
{
    QDir().mkpath(QStringLiteral(ZT_BINARY_DIR "/screenshots"));
    window.grab().save(QStringLiteral(ZT_BINARY_DIR "/screenshots/") + name);
}

TEST(EncryptFilesForms, TextsOfBothWindows)
{
    TestTempDir settings;
    TEncryptFilesForm encrypt(Q(settings.file("ZentavoSettings.ini")));
    EXPECT_EQ(encrypt.windowTitle(), "Encrypt Files");
    EXPECT_EQ(encrypt.HdrTitle->text(), "Creating Encrypted Files");
    EXPECT_EQ(encrypt.FilesGroup->title(), " Files to be encrypted ");
    EXPECT_EQ(encrypt.OptionsGroup->title(), " Encryption Options ");
    EXPECT_EQ(encrypt.FolderGroup->title(), " Destination Folder of Encrypted Files ");
    EXPECT_EQ(encrypt.OkButton->text(), "&Start Encrypting Files");
    EXPECT_EQ(encrypt.TeComboBox1->count(), 10);
    EXPECT_EQ(encrypt.TeComboBox1->currentText(), "TwoFish (256 bit)");
    // Items count from 0 while VsfCipherText counts from 1, so item 6 carries the text of cipher
    // number 7.
    EXPECT_EQ(encrypt.TeComboBox1->itemText(6), "RC4 (2048 bit)");
    EXPECT_EQ(encrypt.cbDelAfterEncryption->text(), "Delete original files after encryption");
    EXPECT_EQ(encrypt.ValueEdit->maxLength(), 128);
    EXPECT_EQ(encrypt.ValueEdit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(encrypt.velmButton1->toolTip(), "Choose Destination Folder");
    QStringList columns;
    for (int i = 0; i < 4; ++i)
        columns << encrypt.Files->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(columns, (QStringList{"Folder", "Filename", "Date", "Size"}));
    encrypt.resize(480, 560);
    Screenshot(encrypt, "encrypt_files.png");

    TDecryptFilesForm decrypt(Q(settings.file("ZentavoSettings.ini")));
    EXPECT_EQ(decrypt.windowTitle(), "Decrypt Files");
    EXPECT_EQ(decrypt.HdrTitle->text(), "Decrypting Files");
    EXPECT_EQ(decrypt.HdrText->text(),
              "Zentavo can only restore and decrypt files that were originally encrypted and created using Zentavo.");
    EXPECT_EQ(decrypt.OptionsGroup->title(), " Decryption Options ");
    EXPECT_EQ(decrypt.OkButton->text(), "&Start Decrypting Files");
    // DecryptFile takes the cipher from the file's prefix, so this window has no method box. Code
    // shared by both windows must test the pointer before using it.
    EXPECT_EQ(decrypt.TeComboBox1, nullptr);
    decrypt.resize(480, 460);
    Screenshot(decrypt, "decrypt_files.png");
}

TEST(EncryptFilesForms, StartButtonRules)
{
    TestTempDir settings;
    TestTempDir files;
    WriteTestFile(files.file("a.txt"), "a");
    TEncryptFilesForm form(Q(settings.file("ZentavoSettings.ini")));
    EXPECT_FALSE(form.OkButton->isEnabled());
    EXPECT_FALSE(form.TeButton3->isEnabled());
    // The second path does not exist and is dropped without an entry, hence the single row below.
    form.AddFiles({Q(files.file("a.txt")), Q(files.file("missing.txt"))});
    EXPECT_EQ(form.Files->rowCount(), 1);
    EXPECT_TRUE(form.TeButton3->isEnabled());
    // The two buttons follow different conditions: TeButton3 needs a list that is not empty,
    // TeButton2 needs selected rows.
    EXPECT_FALSE(form.TeButton2->isEnabled());
    form.ValueEdit->setText("pw");
    form.Edit1->setText("pw");
    // With a file listed and equal passwords, the folder is the one condition left that can hold
    // the start button back.
    form.TeEditButton1->setText(Q(files.file("no such folder")));
    EXPECT_FALSE(form.OkButton->isEnabled());  // missing folder
    form.TeEditButton1->setText(Q(files.path()));
    EXPECT_TRUE(form.OkButton->isEnabled());
    form.Edit1->setText("pw2");
    EXPECT_FALSE(form.OkButton->isEnabled());  // passwords differ
    // The passwords match again before the list is emptied, so the last check depends on the empty
    // list alone.
    form.Edit1->setText("pw");
    form.vst->selectAll();
    EXPECT_TRUE(form.TeButton2->isEnabled());
    form.TeButton2->click();
    EXPECT_EQ(form.Files->rowCount(), 0);
    EXPECT_FALSE(form.OkButton->isEnabled());  // empty list
}

TEST(EncryptFilesForms, RunOverThreeFilesAndBack)
{
    TestTempDir settings;
    TestTempDir plain;
    TestTempDir secret;
    TestTempDir back;
    for (const char* name : {"one.txt", "two.txt", "three.txt"})
        WriteTestFile(plain.file(name), std::string("text of ") + name);
    QStringList messages;
    // Records each message and answers at once. It must exist before the first click, and messages
    // is declared ahead of it because the lambda holds a reference to it.
    TScopedDynaMessPresenter presenter([&](TteDynaMess& dialog) {
        messages << dialog.MessageLabel->text();
        return int(mrNoSlot);
    });
    TEncryptFilesForm encrypt(Q(settings.file("ZentavoSettings.ini")));
    encrypt.AddFiles({Q(plain.file("one.txt")), Q(plain.file("two.txt")), Q(plain.file("three.txt"))});
    // The decrypt window below is not told this choice; it has to find the cipher through the
    // number stored in each file.
    encrypt.TeComboBox1->setCurrentIndex(8);
    encrypt.ValueEdit->setText("pw");
    encrypt.Edit1->setText("pw");
    encrypt.TeEditButton1->setText(Q(secret.path()));
    encrypt.OkButton->click();
    EXPECT_EQ(encrypt.Label1->text(), "Encryption Complete: 3 file(s)");
    // An ASSERT, since reading messages[0] from an empty list would be out of range.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("3 file(s) encrypted.")) << messages[0].toStdString();
    Screenshot(encrypt, "encrypt_files_done.png");

    TDecryptFilesForm decrypt(Q(settings.file("ZentavoSettings.ini")));
    decrypt.AddFiles({Q(secret.file("one.txt.VSF")), Q(secret.file("two.txt.VSF")), Q(secret.file("three.txt.VSF"))});
    decrypt.TeEditButton1->setText(Q(back.path()));
    // With a wrong password the check block differs, DecryptFile returns an empty name for each
    // file, and none is counted or written.
    decrypt.ValueEdit->setText("wrong");
    decrypt.OkButton->click();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[1].startsWith("No file(s) decrypted.")) << messages[1].toStdString();
    // The same window runs again with its list and folder unchanged, so a run without results must
    // leave them usable.
    decrypt.ValueEdit->setText("pw");
    decrypt.OkButton->click();
    EXPECT_EQ(decrypt.Label1->text(), "Decryption Complete: 3 file(s)");
    // Read from a folder of its own, not from the originals' folder, so the text can only come
    // from decryption.
    std::ifstream two(back.file("two.txt"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(two), {}), "text of two.txt");
    // An empty password is refused before anything runs.
    decrypt.ValueEdit->setText(" ");
    decrypt.OkButton->click();
    // A single space counts as no password here.
    EXPECT_EQ(messages.last(), "You must enter a password.");
}

TEST(EncryptFilesForms, SettingsKeepListMethodAndFolderButNoPassword)
{
    TestTempDir settings;
    TestTempDir files;
    WriteTestFile(files.file("b.txt"), "b");
    WriteTestFile(files.file("a.txt"), "a");
    const QString ini = Q(settings.file("ZentavoSettings.ini"));
    {
        TEncryptFilesForm form(ini);
        // Added in reverse order, so finding a.txt in row 0 later proves the sorting.
        form.AddFiles({Q(files.file("b.txt")), Q(files.file("a.txt"))});
        form.TeComboBox1->setCurrentIndex(4);
        form.TeEditButton1->setText(Q(files.path()));
        form.ValueEdit->setText("secret password");
        // Destroying a widget sends no close event, so this explicit close is what gets the
        // settings written.
        form.close();
    }
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The raw text is searched instead of single keys, so a password stored under any name would
    // be found.
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains("[EncryptFiles]"));
    EXPECT_TRUE(text.contains("MRU.Count=2"));
    EXPECT_TRUE(text.contains("Enc.Method=4"));
    EXPECT_FALSE(text.contains("secret password"));
    TEncryptFilesForm again(ini);
    EXPECT_EQ(again.Files->rowCount(), 2);
    EXPECT_EQ(again.Files->data(again.Files->index(0, 1), Qt::DisplayRole).toString(), "a.txt");  // sorted by name
    EXPECT_EQ(again.TeComboBox1->currentIndex(), 4);
    EXPECT_EQ(again.TeEditButton1->text(), Q(files.path()));
    EXPECT_TRUE(again.ValueEdit->text().isEmpty());
}

}  // namespace
