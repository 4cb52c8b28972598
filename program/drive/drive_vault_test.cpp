// The vault window through the driver, as a new user meets it: section 11
// opens at once and offers a lock password; "vault password" sets it
// through the real dialog and "vltps" then holds a salted PBKDF2 hash that
// Python recomputes from the salt and count in it; going to another section
// and back locks the vault ("VaultLockAlways"); a wrong password keeps it
// locked, the right one lists the items; a folder added, the view and the
// stars are the same in a second run.
#include "program/drive/drive_test_support.h"

#include "testing/support/python_reference.h"
#include "foundation/utils/text_utils.h"

#include <QFile>

#include <QImage>
#include <QTemporaryDir>

#include <string>
#include <tuple>

#include <gtest/gtest.h>

namespace {

// The guardian pictures ship in the program folder, and the locked access
// panel shows the default one (001.png, a gold padlock).
TEST(DriveVault, TheLockedPanelShowsTheDefaultGuardianPicture)
{
    const QString folder = QStringLiteral(ZT_BINARY_DIR "/bin/System/PreviewCards/Vault/Guardian Images/");
    for (const char* name : {"001.png", "002.png", "003.png"}) {
        const QImage picture(folder + QString::fromLatin1(name));
        // A file that is missing or unreadable gives a null QImage of size 0 by 0, so this one
        // check covers both the presence and the dimensions of each picture.
        EXPECT_EQ(picture.size(), QSize(96, 96)) << name;
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    // The offer of a password comes up as soon as section 11 opens, so "answer 7" has to stand
    // before it. The password is set before "vault lock", so that the picture shows the panel of a
    // vault that has one.
    const TDriveRun run = RunDrive(home,
                                   "file " + dir.path() + "/new\naction actCreateDatabase\nanswer 7\nsection 11\n"
                                   "vault password Pa55word\nvault lock\nscreenshot vault-locked-guardian\nquit\n",
                                   {"-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.Lines.join('\n').toStdString() << run.ErrorOutput.toStdString();
    const QStringList shots = run.LinesStartingWith("SCREENSHOT ");
    ASSERT_EQ(shots.size(), 1) << run.Lines.join('\n').toStdString();
    // "SCREENSHOT " is 11 characters long, so what is left of the line is the path of the picture.
    // A path that can't be loaded gives a null image, which the next check catches before any
    // pixel is read.
    const QImage shot(shots[0].mid(11));
    ASSERT_FALSE(shot.isNull());
    // The padlock's gold body: no other part of the panel has that colour.
    int gold = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            // The comparison adds 1 for a matching pixel and 0 otherwise. Red 212, green 175, blue
            // 55 counts, while white fails on green and blue and a mid grey of 160 fails on red.
            gold += c.red() > 190 && c.green() > 130 && c.green() < 210 && c.blue() < 110;
        }
    // A 96 by 96 picture has 9216 pixels, so the limit asks for roughly a ninth of that area in
    // gold. A few stray pixels from smoothed text can't reach it.
    EXPECT_GT(gold, 1000);
}

// The locked vault's access panel covers the section's own area: the menu
// bar stays usable, and Escape (or Cancel) goes back to the section shown
// before, the vault still locked.
TEST(DriveVault, TheAccessPanelLeavesTheFrameUsableAndEscapeGoesBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    QProcessEnvironment environment;
    // Gives the pictures a known folder, because this test opens vault-access.png by its path and
    // doesn't take the path from a SCREENSHOT line.
    environment.insert("ZENTAVO_SCREENSHOTS", dir.path() + "/shots");
    // The vault is entered three times: from section 2 and from section 3, each time left with
    // Escape and followed by "state", and then once more to unlock it. Two different starting
    // sections are needed to tell "back to the one before" from "back to a fixed one".
    const TDriveRun run = RunDrive(home,
                                   "clock 2027-01-03 12:00\nlink ztsys://OpenSampleDatabase\nwindowsize 1200 800\n"
                                   "section 2\nsection 11\nvault list\nmenus\nscreenshot vault-access\n"
                                   "key Escape\nstate\nsection 3\nsection 11\nvault list\nkey Escape\nstate\n"
                                   "section 11\nvault unlock Sample-2027\nvault list\nquit\n",
                                   {"-nosplash"}, environment);
    ASSERT_EQ(run.ExitCode, 0) << run.Lines.join('\n').toStdString() << run.ErrorOutput.toStdString();
    // The lists of the first two visits print LOCKED alone. The second one also shows that leaving
    // by Escape did not open the vault. The third list follows the unlocking and prints entries
    // instead.
    EXPECT_EQ(run.LinesStartingWith("LOCKED").size(), 2) << run.Lines.join('\n').toStdString();
    EXPECT_EQ(run.LinesStartingWith("MENUBAR "), QStringList{"MENUBAR enabled"});
    const QStringList states = run.LinesStartingWith("STATE ");
    ASSERT_EQ(states.size(), 2) << run.Lines.join('\n').toStdString();
    // The blanks on both sides make the number match whole, so that section 20 or 21 would not
    // pass for section 2.
    EXPECT_TRUE(states[0].contains(" section=2 ")) << states[0].toStdString();
    EXPECT_TRUE(states[1].contains(" section=3 ")) << states[1].toStdString();
    // The shown texts of an entry are joined by tabs, so a tab on each side asks for a column
    // holding exactly this name, not a longer text that contains it.
    EXPECT_TRUE(run.Lines.join('\n').contains("\tExample web mail\t")) << run.Lines.join('\n').toStdString();
    // The picture: the menu bar's row and the section bar are drawn, not the
    // panel's plain face over the whole window.
    const QImage shot(dir.path() + "/shots/vault-access.png");
    ASSERT_FALSE(shot.isNull());
    const QStringList menus = run.LinesStartingWith("MENUS ");
    ASSERT_EQ(menus.size(), 1);
    EXPECT_TRUE(menus[0].startsWith("MENUS File|")) << menus[0].toStdString();
    // The menu titles and the section bar's pictures are drawn: dark pixels
    // in the menu bar's row and in the section bar's column, where a panel
    // over the whole window leaves its plain face.
    const auto darkPixels = [&shot](const QRect& Area) {
        int dark = 0;
        // QRect::bottom() and right() are the last row and column inside the rectangle, hence
        // "<=". For QRect(0, 0, 400, 20) the loops visit rows 0 to 19 and columns 0 to 399, which
        // is 8000 pixels. An area must lie within the picture, as QImage::pixel has no valid
        // result outside it.
        for (int y = Area.top(); y <= Area.bottom(); ++y)
            for (int x = Area.left(); x <= Area.right(); ++x)
                dark += qGray(shot.pixel(x, y)) < 96;
        return dark;
    };
    EXPECT_GT(darkPixels(QRect(0, 0, 400, 20)), 50);
    EXPECT_GT(darkPixels(QRect(0, 90, 38, 400)), 50);
    // The counts above would also pass on a window without any access panel. Finding the panel's
    // title in the same picture shows that it was up while the menus and the section bar were
    // drawn.
    EXPECT_TRUE(ReadPictureWords(dir.path() + "/shots/vault-access.png", dir.path()).contains("Protected Vault Access"));
}

// Two runs share one home folder. The second script names no database file, so it depends on what
// the first run left behind, and the rows inserted between the runs are written while no driver
// run is going on.
TEST(DriveVault, ANewUsersLockPasswordFoldersAndViewLastAcrossRuns)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    const QString file = dir.path() + "/new.zt3";
    // The first "vault list" comes before a password exists and the last one after a visit to
    // section 2. Only the last can find the vault locked, which is what the count of LOCKED lines
    // below relies on.
    const TDriveRun first = RunDrive(home,
                                     "file " + dir.path() + "/new\naction actCreateDatabase\n"
                                     "answer 7\nsection 11\nvault list\n"
                                     "vault password Tr0ub4dor&3\nvault add-folder Bank\n"
                                     "vault view list\nvault stars on\n"
                                     "section 2\nsection 11\nvault list\nquit\n",
                                     {"-nosplash"});
    ASSERT_EQ(first.ExitCode, 0) << first.Lines.join('\n').toStdString() << first.ErrorOutput.toStdString();
    const QStringList dialogs = first.LinesStartingWith("DIALOG: ");
    // One dialog is the offer made on entering the section, the other the confirmation after
    // "vault password". The command's own "PASSWORD DIALOG: " line begins differently and is not
    // counted.
    ASSERT_EQ(dialogs.size(), 2) << first.Lines.join('\n').toStdString();
    EXPECT_TRUE(dialogs[0].contains("You have not set a password for your Vault section.")) << dialogs[0].toStdString();
    EXPECT_TRUE(dialogs[1].endsWith("|New Vault password was set successfully.")) << dialogs[1].toStdString();
    EXPECT_EQ(first.LinesStartingWith("LOCKED"), QStringList{"LOCKED"});
    // The SQL tool prints the column name first and then a line for each row, so the expected text
    // starts with "Name". General was not added by the script: it comes with the new database,
    // beside the Bank folder.
    EXPECT_EQ(DriveSql(file, "SELECT Name FROM Folders WHERE FolderType = 1201 ORDER BY Name"),
              "Name\nBank\nGeneral\n");
    EXPECT_EQ(DriveSql(file, "SELECT Name FROM Folders WHERE FolderType = 1200"), "Name\nVault\n");

    // The stored form, recomputed independently.
    const std::string stored = DriveSql(file, "SELECT WStringValue01 FROM dbBoss WHERE MsgId = 'vltps'");
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // "begins with" and anything else gives npos.
    ASSERT_EQ(stored.rfind("WStringValue01\npbkdf2-sha256$", 0), 0u) << stored;
    // Cuts the value out between the first and the last line break. With the output "n\n2\n" the
    // breaks are at 1 and 3, so the cut starts at 2, is 3 - 1 - 1 = 1 long and gives "2".
    const std::string hash = stored.substr(stored.find('\n') + 1, stored.rfind('\n') - stored.find('\n') - 1);
    // The hash is pasted into a Python string, which works because its parts are a method name, a
    // number and base64 text joined by "$". The pad function restores trailing "=" signs: 22
    // characters need -22 % 4 = 2 of them. The key is derived once from the right password and
    // once with a small first letter, and the second must not match.
    const std::string check = RunPython(R"(
import base64, hashlib, hmac
method, rounds, salt, key = ")" + hash + R"(".split("$")
pad = lambda s: s + "=" * (-len(s) % 4)
salt, key = base64.b64decode(pad(salt)), base64.b64decode(pad(key))
good = hmac.compare_digest(hashlib.pbkdf2_hmac("sha256", b"Tr0ub4dor&3", salt, int(rounds), len(key)), key)
bad = hmac.compare_digest(hashlib.pbkdf2_hmac("sha256", b"tr0ub4dor&3", salt, int(rounds), len(key)), key)
print(method, int(rounds) >= 600000, len(salt), good, bad)
)");
    // In order: the method, at least 600000 rounds, a salt of 16 bytes, the right password
    // accepted, and the one differing only in case refused.
    EXPECT_EQ(check, "pbkdf2-sha256 True 16 True False\n");

    // Two items of an older version (plain values) in the new folder.
    const std::string bank = DriveSql(file, "SELECT id FROM Folders WHERE Name = 'Bank'");
    // The output is "id", a line break, the number and a final line break. For "id\n12\n", 6
    // characters long, it skips 3 and takes 6 - 4 = 2, giving "12".
    const std::string bankId = bank.substr(3, bank.size() - 4);
    DriveSql(file, "INSERT INTO Vault (FolderId, Name, ItemType, UserName, Password) VALUES (" + bankId +
                       ", 'Online banking', 30, 'ann', 'secret1'), (" + bankId + ", 'Card', 20, '1234', 'C-77')");
    // Four lists are asked for: two while locked, before and after the wrong password, then one
    // with the stars left on by the first run and one after they are turned off. Selecting
    // Vault/Bank first limits the last two to the inserted rows.
    const TDriveRun second = RunDrive(home,
                                      "section 11\nvault list\nvault unlock tr0ub4dor&3\nvault list\n"
                                      "vault unlock Tr0ub4dor&3\nvault select-folder Vault/Bank\nvault list\n"
                                      "vault stars off\nvault list\nvault view list\nscreenshot vault-drive\nquit\n",
                                      {"-nosplash"});
    ASSERT_EQ(second.ExitCode, 0) << second.Lines.join('\n').toStdString() << second.ErrorOutput.toStdString();
    EXPECT_EQ(second.LinesStartingWith("LOCKED"), (QStringList{"LOCKED", "LOCKED"}));
    // The wrong password brings up exactly one error. No further offer of a password may appear,
    // since the vault already has one.
    EXPECT_EQ(second.LinesStartingWith("DIALOG: "),
              QStringList{"DIALOG: Velm Zentavo  - Error|The password you have entered is incorrect."});
    const QStringList entries = second.LinesStartingWith("ENTRY ");
    // Two rows in each of the two unlocked lists. Card stands before Online banking although it
    // was inserted after it, so the indexes below follow the list's order and not the ids.
    ASSERT_EQ(entries.size(), 4) << second.Lines.join('\n').toStdString();
    // The stars and the list view came back from the first run.
    EXPECT_TRUE(entries[0].contains("\tCard\tATM / CashCard\t***************\t***************")) << entries[0].toStdString();
    // The user name "ann" has three letters and shows as at least fifteen stars, so the stars do
    // not give away its length.
    EXPECT_TRUE(entries[1].contains("\tOnline banking\tBanking\t***************")) << entries[1].toStdString();
    EXPECT_TRUE(entries[2].contains("\tCard\tATM / CashCard\t1234\tC-77")) << entries[2].toStdString();
    EXPECT_EQ(second.LinesStartingWith("VIEW "), QStringList{"VIEW list"});
    // The "vault view" command runs its action only while that action is visible. No ACTION line
    // therefore means that the list view was already shown when the command came, kept from the
    // first run.
    EXPECT_TRUE(second.LinesStartingWith("ACTION List View").isEmpty());
    // Still Bank and General alone: opening the database again must not add the starting folder a
    // second time.
    EXPECT_EQ(DriveSql(file, "SELECT COUNT(*) AS n FROM Folders WHERE FolderType = 1201"), "n\n2\n");
}

}  // namespace

namespace {

// Follows one item through editor, list, card, clipboard, lock and file. The first run ends with
// the stars on and the second turns them off, so that the values read back from the file can be
// compared as text.
TEST(DriveVault, ANewUsersCreditCardThroughTheEditorCardCopyAndASecondRun)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    const QString file = dir.path() + "/cards.zt3";
    // The type is chosen before the boxes are filled, because "editor set" looks for a column on
    // the page of the current type. Its value runs to the end of the line, so blanks need no
    // quotes. The doubled backslash puts a backslash and an "n" into the script, which the driver
    // turns into a line break in the address.
    const TDriveRun first = RunDrive(home,
                                     "file " + dir.path() + "/cards\naction actCreateDatabase\n"
                                     "answer 7\nsection 11\nvault password Pa55word\nvault view list\n"
                                     "vault stars off\nvault new\neditor type 40\neditor set Name Velm Visa\n"
                                     "editor set Field01 Bank of Velm\neditor set UserName 4111 1111 1111 1111\n"
                                     "editor set Password 737\neditor set Field02 1 Main St\\nSpringfield\n"
                                     "editor show\neditor save\nvault list\nvault stars on\nvault card\n"
                                     "vault copy password\nvault lock\nvault list\nvault unlock Pa55word\n"
                                     "vault list\nquit\n",
                                     {"-nosplash"});
    const std::string transcript = first.Lines.join('\n').toStdString();
    ASSERT_EQ(first.ExitCode, 0) << transcript << first.ErrorOutput.toStdString();
    EXPECT_TRUE(first.Lines.contains("EDITOR new")) << transcript;
    EXPECT_TRUE(first.Lines.contains("TYPE 40 Credit Card")) << transcript;
    EXPECT_TRUE(first.Lines.contains("FIELD UserName=4111 1111 1111 1111")) << transcript;
    // The saved item's own id.
    const std::string savedId = DriveSql(file, "SELECT id FROM Vault WHERE Name = 'Velm Visa'");
    // The same cut as for a folder's id: three characters off the front and the line break off the
    // end. Comparing with the database shows that the printed number is the one the write gave the
    // new item.
    EXPECT_EQ(first.LinesStartingWith("EDITOR saved "),
              QStringList{QString::fromStdString("EDITOR saved " + savedId.substr(3, savedId.size() - 4))})
        << transcript;
    const QStringList entries = first.LinesStartingWith("ENTRY ");
    // "vault list" runs three times, but the one between locking and unlocking prints LOCKED
    // alone, so one entry comes from before the lock and one from after it.
    ASSERT_EQ(entries.size(), 2) << transcript;
    EXPECT_TRUE(entries[0].contains("\tVelm Visa\tCredit Card\t4111 1111 1111 1111\t737")) << transcript;
    EXPECT_TRUE(entries[1].contains("\tVelm Visa\tCredit Card\t***************")) << transcript;
    EXPECT_TRUE(first.Lines.contains("Card number ***************") || first.Lines.contains("Card number\t***************") ||
                first.Lines.join('\n').contains("***************"))
        << transcript;
    // indexOf compares whole lines, so only the heading "CARD" matches, and it gives -1 when there
    // is none. That must stop the test here, because mid() would otherwise start from a wrong
    // place.
    const qsizetype card = first.Lines.indexOf("CARD");
    ASSERT_GE(card, 0) << transcript;
    // Takes the heading and up to 13 lines after it; mid() simply stops early when fewer are left.
    // The earlier editor and list output, which holds the card number in plain, stays out of the
    // check for "4111".
    const QString cardText = first.Lines.mid(card, 14).join('\n');
    EXPECT_TRUE(cardText.contains("Velm Visa")) << transcript;
    EXPECT_TRUE(cardText.contains("Bank of Velm")) << transcript;
    EXPECT_FALSE(cardText.contains("4111")) << transcript;
    // The stars are on at this point, yet 3 characters were copied, the length of "737", so the
    // command takes the real value and not the mask. With no line break in it the driver counts 0
    // + 1 = 1 line.
    EXPECT_TRUE(first.Lines.contains("CLIPBOARD secret lines=1 chars=3")) << transcript;
    EXPECT_TRUE(first.Lines.contains("LOCKED")) << transcript;
    // Stored enciphered; the name plain.
    const std::string stored = DriveSql(file, "SELECT Name, UserName FROM Vault");
    EXPECT_NE(stored.find("Velm Visa"), std::string::npos) << stored;
    EXPECT_NE(stored.find("ztps1:"), std::string::npos) << stored;
    // Finding the "ztps1:" mark alone would not rule out the number standing beside it, so its
    // first digits are also looked for and must be absent.
    EXPECT_EQ(stored.find("4111"), std::string::npos) << stored;

    const TDriveRun second = RunDrive(home,
                                      "section 11\nvault unlock Pa55word\nvault stars off\nvault list\nvault card\n"
                                      "quit\n",
                                      {"-nosplash"});
    const std::string again = second.Lines.join('\n').toStdString();
    ASSERT_EQ(second.ExitCode, 0) << again << second.ErrorOutput.toStdString();
    const QStringList listed = second.LinesStartingWith("ENTRY ");
    ASSERT_EQ(listed.size(), 1) << again;
    EXPECT_TRUE(listed[0].contains("\tVelm Visa\tCredit Card\t4111 1111 1111 1111\t737")) << again;
    // This word follows the line break typed into the address, so finding it shows that the second
    // line of the value was saved and read back as well.
    EXPECT_TRUE(second.Lines.join('\n').contains("Springfield")) << again;
}

}  // namespace

namespace {

// A Keplar password file written by the vault tests' Python writer with the
// program's default key text, its password scrambled under the default key.
QString keplarFixture(const QString& Folder, const char* Password)
{
    // Scrambled bytes need not be valid text, so they travel through the JSON as hexadecimal
    // digits.
    const QByteArray scrambled = ScrambleString(QByteArray(Password), 47711);
    const QString out = Folder + "/fixture.kpf";
    // The level places a section in the tree: Online, at level 1 right after Banking, belongs
    // under it, while Work is at level 0 again and has no entries at all. The folder path is
    // pasted in unescaped, so it must hold no quotes or backslashes.
    const std::string fixtureText =
        "{\"out\": \"" + out.toStdString() + "\", \"cipher\": 1, \"key_text\": \"Velm Keplar 2003\", " +
        "\"password_hex\": \"" + scrambled.toHex().toStdString() + "\", \"sections\": [" +
        R"({"name": "Banking", "level": 0, "entries": [{"type": 30, "name": "Giro", "user": "Current",)"
        R"( "password": "12345678", "created": 45000.5, "notes": "Branch 12"},)"
        R"( {"type": 40, "name": "Visa", "user": "4111 1111 1111 1111", "password": "737"}]},)"
        R"( {"name": "Online", "level": 1, "entries": [{"type": 70, "name": "Forum", "user": "ann", "password": "pw"}]},)"
        R"( {"name": "Work", "level": 0}]})";
    QFile file(Folder + "/fixture.json");
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(fixtureText.data(), qint64(fixtureText.size()));
    // Closing writes out what QFile still holds in its buffer, which has to happen before the
    // other program reads the file.
    file.close();
    // With "sh -c" the first argument after the command becomes $0 and the next $1. The shell is
    // there for the "<", which feeds the JSON to the script's standard input, and the quotes
    // around both keep paths with blanks whole.
    const ProgramResult written =
        RunProgram({"/bin/sh", "-c", "/usr/bin/python3 \"$0\" < \"$1\"",
                    std::string(ZT_SOURCE_DIR) + "/sections/vault/passwords/testdata/keplar_writer.py",
                    (Folder + "/fixture.json").toStdString()});
    // An empty string stands for failure here as it does when the JSON can't be opened, and the
    // caller tests for it before starting the program.
    return written.exitCode == 0 ? out : QString();
}

TEST(DriveVault, ANewUserImportsAKeplarFileAndFindsItsFoldersAndItems)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    const QString fixture = keplarFixture(dir.path(), "kpf-Pass");
    ASSERT_FALSE(fixture.isEmpty());
    const QString file = dir.path() + "/import.zt3";
    const TDriveRun first = RunDrive(home,
                                     "file " + dir.path() + "/import\naction actCreateDatabase\n"
                                     "answer 7\nsection 11\nvault password Pa55word\nquit\n",
                                     {"-nosplash"});
    ASSERT_EQ(first.ExitCode, 0) << first.Lines.join('\n').toStdString() << first.ErrorOutput.toStdString();
    // "file" and "password" come before the import because they supply the answers to the two
    // questions it asks. The password given here is the Keplar file's own, not the vault's, which
    // was used to unlock just before.
    const TDriveRun second = RunDrive(home,
                                      "section 11\nvault unlock Pa55word\nfile " + fixture +
                                          "\npassword kpf-Pass\nvault import keplar\n"
                                          "vault select-folder Vault/Banking\nvault view list\nvault stars off\n"
                                          "vault list\n"
                                          "screenshot vault-keplar-import\nquit\n",
                                      {"-nosplash"});
    ASSERT_EQ(second.ExitCode, 0) << second.Lines.join('\n').toStdString() << second.ErrorOutput.toStdString();
    EXPECT_EQ(second.LinesStartingWith("FILE: "),
              QStringList{"FILE: Velm Zentavo  - Import Velm Keplar Passwords|" + fixture});
    EXPECT_EQ(second.LinesStartingWith("PASSWORD: "),
              QStringList{"PASSWORD: Enter the Keplar Data File Password|fixture.kpf"});
    // Neither an error from the import nor another offer of a lock password may come up.
    EXPECT_TRUE(second.LinesStartingWith("DIALOG: ").isEmpty()) << second.Lines.join('\n').toStdString();
    // New folders share one place in their parent's order.
    QStringList folders = second.LinesStartingWith("FOLDER ");
    folders.sort();
    // Online sits below Banking as its level asked, and Work has a folder though it holds nothing.
    // General was there before the import. The heading "FOLDERS" is not among these lines, since
    // the prefix searched for ends in a blank.
    EXPECT_EQ(folders, (QStringList{"FOLDER Vault/Banking", "FOLDER Vault/Banking/Online", "FOLDER Vault/General",
                                    "FOLDER Vault/Work"}))
        << second.Lines.join('\n').toStdString();
    const QStringList entries = second.LinesStartingWith("ENTRY ");
    // The list shows the selected folder's own items only: Forum lies in Online, one level further
    // down, and does not appear.
    ASSERT_EQ(entries.size(), 2) << second.Lines.join('\n').toStdString();
    EXPECT_TRUE(entries[0].contains("\tGiro\tBanking\tCurrent\t12345678")) << entries[0].toStdString();
    EXPECT_TRUE(entries[1].contains("\tVisa\tCredit Card\t4111 1111 1111 1111\t737")) << entries[1].toStdString();
    // What another reader of the file sees: names plain, secrets protected.
    const std::string stored = DriveSql(file, "SELECT Name, UserName FROM Vault ORDER BY id");
    EXPECT_NE(stored.find("Forum"), std::string::npos) << stored;
    // "Current" is the user name of the Giro entry, so its absence shows that imported values are
    // protected just like typed ones.
    EXPECT_EQ(stored.find("Current"), std::string::npos) << stored;
    EXPECT_NE(stored.find("ztps1:"), std::string::npos) << stored;
}

}  // namespace

namespace {

// "vault new-item TYPE" prints the new item's id and stores the type
// chosen; a number that is no item type is a bad argument.
TEST(DriveVault, NewItemPrintsItsIdAndStoresItsType)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    const QString file = dir.path() + "/items.zt3";
    TDriveRun run = RunDrive(home,
                             "file " + dir.path() + "/items\naction actCreateDatabase\n"
                             "answer 7\nsection 11\nvault password Pa55word\n"
                             "vault new-item 70 Name=Forum\nvault new-item 20 Name=Cash\nquit\n",
                             {"-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.Lines.join('\n').toStdString() << run.ErrorOutput.toStdString();
    const QStringList saved = run.LinesStartingWith("EDITOR saved ");
    ASSERT_EQ(saved.size(), 2) << run.Lines.join('\n').toStdString();
    // Pairs each printed line with what its command asked for. Two items of different types are
    // used so that an id printed for the wrong item would lead to the wrong row.
    for (const auto& [line, name, type] : {std::tuple{saved[0], "Forum", "70"}, std::tuple{saved[1], "Cash", "20"}}) {
        // "EDITOR saved " is 13 characters long. toInt() gives 0 for text that is no number, so
        // the check for more than 0 also catches a line without an id.
        const int id = line.mid(13).toInt();
        EXPECT_GT(id, 0) << line.toStdString();
        EXPECT_EQ(DriveSql(file, "SELECT Name, ItemType FROM Vault WHERE id = " + std::to_string(id)),
                  std::string("Name\tItemType\n") + name + "\t" + type + "\n");
    }
    // Uses the same home again, so the vault is locked and has to be opened before the command can
    // get as far as the type.
    run = RunDrive(home, "section 11\nvault unlock Pa55word\nvault new-item 1 Name=Odd\nquit\n", {"-nosplash"});
    EXPECT_EQ(run.ExitCode, 2) << run.Lines.join('\n').toStdString();
    EXPECT_EQ(run.LinesStartingWith("ERROR: ").size(), 1) << run.Lines.join('\n').toStdString();
}

}  // namespace

namespace {

// On a database opened (not made in the run) the vault's offer of a lock
// password, answered by its first button, shows the password window; nothing
// answers it, so it is cancelled, and "vault password" then sets the
// password as on a new database.
TEST(DriveVault, ThePasswordCommandWorksOnAnOpenedDatabase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    const QString file = dir.path() + "/opened.zt3";
    ASSERT_TRUE(CopyDriveTemplate(file));
    // The database is handed over as a program argument and not through the "file" command, so it
    // is already being opened when the script begins. No "answer" stands before "section 11",
    // which leaves the offer to its first button.
    const TDriveRun run = RunDrive(home, "section 11\nvault password Pa55word\nvault lock\nvault unlock Pa55word\nquit\n",
                                   {file, "-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.Lines.join('\n').toStdString() << run.ErrorOutput.toStdString();
    const QStringList windows = run.LinesStartingWith("PASSWORD DIALOG: ");
    // The first window comes from the offer and the second from "vault password". The command
    // prints only the window's title, so its line does not end in "|cancel" and the two can be
    // told apart.
    ASSERT_EQ(windows.size(), 2) << run.Lines.join('\n').toStdString();
    EXPECT_TRUE(windows[0].endsWith("|cancel")) << windows[0].toStdString();
    EXPECT_FALSE(windows[1].endsWith("|cancel")) << windows[1].toStdString();
    EXPECT_TRUE(run.Lines.contains("DIALOG: Velm Zentavo  - Information|New Vault password was set successfully."))
        << run.Lines.join('\n').toStdString();
    // Setting the password prints no VAULT line, so these two belong to the lock and the unlock,
    // in that order. The second shows that the password just set is the one that opens the vault.
    EXPECT_EQ(run.LinesStartingWith("VAULT "), (QStringList{"VAULT locked", "VAULT open"}))
        << run.Lines.join('\n').toStdString();
}

}  // namespace
