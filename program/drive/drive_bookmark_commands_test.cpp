// The bookmark editor and commands through the driver, as a new user meets
// them on a new database: a bookmark typed into the editor and saved, three
// addresses pasted, the status check against the tests' web server with
// one STATUS line per bookmark, and a second run that lists the four with
// their statuses; then moving and deleting. A bookmark's password on two
// keyrings.
#include "program/drive/drive_test_support.h"

#include "sections/vault/bookmarks/bookmark_test_server.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Three driver runs share one home and one database, each building on what the run before left:
// the first creates and checks four bookmarks, the second lists them, the third renames one. The
// web server has to stay up only for the first run's checks; later its address is just text to
// compare.
TEST(DriveBookmarkCommands, ANewUsersBookmarksTheirStatusesAndTheirCommands)
{
    TBookmarkTestServer server;
    ASSERT_TRUE(server.Start());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    const QString file = dir.path() + "/new.zt3";
    // The doubled backslash puts a literal backslash and n into the script, which the paste
    // command turns into a line break; a real newline here would end the driver's command early.
    // Two addresses stand on the first line with two spaces between them and one on the second, so
    // both kinds of separator are tried.
    const QString pasted = server.Url("/status/404") + "  " + server.Url("/status/302") + "\\n" +
                           QStringLiteral("http://127.0.0.1:1/closed");
    // The editor saves before the paste and the check comes last, so the check covers 1 typed + 3
    // pasted = 4 bookmarks. The name is given without an extension, yet the database is read below
    // as new.zt3.
    const TDriveRun first = RunDrive(home,
                                     "file " + dir.path() + "/new\naction actCreateDatabase\nanswer 7\nsection 10\n"
                                     "bookmarks new\neditor set URL " + server.Url("/status/200") + "\n"
                                     "editor set Title My own page\neditor show\neditor save\n"
                                     "bookmarks paste " + pasted + "\nbookmarks check\nquit\n",
                                     {"-nosplash"});
    ASSERT_EQ(first.ExitCode, 0) << first.Lines.join('\n').toStdString() << first.ErrorOutput.toStdString();
    EXPECT_TRUE(first.Lines.contains("EDITOR new")) << first.Lines.join('\n').toStdString();
    EXPECT_EQ(first.LinesStartingWith("EDITOR saved ").size(), 1) << first.Lines.join('\n').toStdString();
    EXPECT_EQ(first.LinesStartingWith("PASTED "), QStringList{"PASTED 3"});
    const QStringList statuses = first.LinesStartingWith("STATUS ");
    ASSERT_EQ(statuses.size(), 4) << first.Lines.join('\n').toStdString();
    // The answers can arrive in any order, so the values are sorted before comparing. Field 2
    // onward is the value: "STATUS 12 404" gives "404".
    QStringList values;
    for (const QString& line : statuses)
        values << line.section(' ', 2);
    values.sort();
    // The 302 address ends as the second 200, since the redirect is followed, and the closed port
    // gives 0.
    EXPECT_EQ(values, (QStringList{"0", "200", "200", "404"}));
    EXPECT_EQ(DriveSql(file, "SELECT Title, Status FROM Bookmarks WHERE Title = 'My own page'"),
              "Title\tStatus\nMy own page\t200\n");
    // The time of the check is stored for the unreachable address too, so all four rows count even
    // though one has status 0.
    EXPECT_EQ(DriveSql(file, "SELECT COUNT(*) AS n FROM Bookmarks WHERE LastCheck > 1"), "n\n4\n");

    // No database is named here: the program has to reopen the one the first run left in this
    // home.
    const TDriveRun second = RunDrive(home, "section 10\nbookmarks view list\nbookmarks list\nquit\n", {"-nosplash"});
    ASSERT_EQ(second.ExitCode, 0) << second.Lines.join('\n').toStdString() << second.ErrorOutput.toStdString();
    const QStringList entries = second.LinesStartingWith("ENTRY ");
    ASSERT_EQ(entries.size(), 4) << second.Lines.join('\n').toStdString();
    const QString all = entries.join('\n');
    EXPECT_TRUE(all.contains("\tMy own page\t" + server.Url("/status/200"))) << all.toStdString();
    // The tabs on both sides tie the count to a whole column, so the same words inside a title or
    // address would not add to it.
    EXPECT_EQ(all.count("\tOK (200)\t"), 2) << all.toStdString();
    EXPECT_EQ(all.count("\tNot Found (404)\t"), 1) << all.toStdString();
    EXPECT_EQ(all.count("\tNot Checked (0)\t"), 1) << all.toStdString();

    // The saved ids: the new bookmark's, then the edited one's.
    std::string row = DriveSql(file, "SELECT id FROM Bookmarks WHERE Title = 'My own page'");
    // The output is a header line and a value line: for "id\n12\n", 6 characters long, substr(3,
    // 2) gives "12".
    const QString id = QString::fromStdString(row.substr(3, row.size() - 4));
    EXPECT_EQ(first.LinesStartingWith("EDITOR saved "), QStringList{"EDITOR saved " + id});
    const TDriveRun third = RunDrive(home,
                                     "section 10\nbookmarks view list\nbookmarks edit " + id + "\neditor set Title Renamed page\n"
                                     "editor save\nquit\n",
                                     {"-nosplash"});
    ASSERT_EQ(third.ExitCode, 0) << third.Lines.join('\n').toStdString() << third.ErrorOutput.toStdString();
    // The same id as before shows that saving an edited bookmark updates its row and does not add
    // another.
    EXPECT_EQ(third.LinesStartingWith("EDITOR saved "), QStringList{"EDITOR saved " + id})
        << third.Lines.join('\n').toStdString();
    EXPECT_EQ(DriveSql(file, "SELECT Title FROM Bookmarks WHERE id = " + id.toStdString()), "Title\nRenamed page\n");
}

}  // namespace

// A bookmark's password travels with its database: on keyring A the vault
// gets its lock password and a bookmark "Hunter2pw"; a copy on keyring B
// shows the password once the vault was unlocked there (Python's AES-GCM
// opens the stored value with the key unwrapped from the password wrap),
// and before that a rename keeps the stored value with a warning while a
// typed password is refused. Each stage runs this test inside its own
// keyring fixture.
TEST(DriveBookmarkPasswords, TravelWithTheDatabaseAndOpenWhereItsVaultOpens)
{
    const QByteArray stage = qgetenv("ZT_BOOKMARK_STAGE");
    const QString work = QString::fromLocal8Bit(qgetenv("ZT_BOOKMARK_WORK"));
    // Without a stage in the environment this is the outer run: it starts this same test program
    // once per stage and checks the results. The temporary directory belongs to it and so outlives
    // both stages, which share the database in it.
    if (stage.isEmpty()) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        // A has to come first, because B reads the database A leaves in the work directory. Each
        // stage gets a keyring directory of its own.
        for (const char* each : {"A", "B"}) {
            QProcess run;
            run.setProcessChannelMode(QProcess::MergedChannels);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("ZT_BOOKMARK_STAGE", each);
            env.insert("ZT_BOOKMARK_WORK", dir.path());
            run.setProcessEnvironment(env);
            run.start(QStringLiteral(KEYRING_FIXTURE),
                      {dir.path() + "/keyring-" + each, QCoreApplication::applicationFilePath(),
                       "--gtest_filter=DriveBookmarkPasswords.TravelWithTheDatabaseAndOpenWhereItsVaultOpens"});
            // The limit is 400 seconds, as a stage runs the whole program one or more times; Qt's
            // default of 30 seconds could cut it off.
            ASSERT_TRUE(run.waitForFinished(400000));
            const QString out = QString::fromUtf8(run.readAll());
            ASSERT_EQ(run.exitCode(), 0) << "stage " << each << ":\n" << out.toStdString();
            // A filter that matches no test still exits with 0, so the exit code alone would hide
            // a renamed test. The filter text above must follow the test's name.
            ASSERT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
        }
        return;
    }
    const QString file = work + "/new.zt3";
    if (stage == "A") {
        const QString home = work + "/home-a";
        ASSERT_TRUE(MakeQuietDriveHome(home));
        // The vault password is set before the bookmark is saved, so the bookmark is written with
        // the lock already in place.
        const TDriveRun run = RunDrive(home,
                                       "file " + work + "/new\naction actCreateDatabase\nanswer 7\nsection 11\n"
                                       "vault password Lock-Pass7\nsection 10\nbookmarks new\n"
                                       "editor set URL https://bank.example/\neditor set Title Bank\n"
                                       "editor set Password Hunter2pw\neditor save\nquit\n",
                                       {"-nosplash"});
        const std::string all = run.Lines.join('\n').toStdString();
        ASSERT_EQ(run.ExitCode, 0) << all << run.ErrorOutput.toStdString();
        ASSERT_EQ(run.LinesStartingWith("EDITOR saved ").size(), 1) << all;
        EXPECT_TRUE(run.Lines.contains("DIALOG: Velm Zentavo  - Information|New Vault password was set successfully."))
            << all;
        EXPECT_FALSE(QString::fromStdString(all).contains("keyring")) << all;
        return;
    }
    // Stage B: a copy on another keyring.
    const std::string stored = DriveSql(file, "SELECT `Password` FROM Bookmarks WHERE Title = 'Bank'");
    ASSERT_EQ(stored.rfind("Password\nztps1:", 0), 0u) << stored;
    const std::string wrap = DriveSql(file, "SELECT WStringValue01 FROM dbBoss WHERE MsgId = 'vltkp'");
    // Opens the stored value without the program's own code. The wrap splits at "$" into four
    // parts; PBKDF2 over the lock password gives the key that opens the vault key, and that key
    // opens the bookmark's password. Each sealed value is 12 bytes of nonce, then ciphertext with
    // its tag, and its purpose text must match or decryption fails. The salt comes without
    // padding: 22 characters get two "=". substr(9, size - 10) drops "Password\n" and the last
    // newline.
    const std::string check = RunPython(R"X(
import base64, hashlib
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
def opened(key, text, purpose):
    raw = base64.b64decode(text[len("ztps1:"):])
    return AESGCM(key).decrypt(raw[:12], raw[12:], purpose)
method, rounds, salt, sealed = ")X" + wrap.substr(wrap.find('\n') + 1, wrap.rfind('\n') - wrap.find('\n') - 1) + R"X(".split("$")
salt = base64.b64decode(salt + "=" * (-len(salt) % 4))
key = opened(hashlib.pbkdf2_hmac("sha256", b"Lock-Pass7", salt, int(rounds), 32), "ztps1:" + sealed, b"Vault.Key")
print(opened(key, ")X" + stored.substr(9, stored.size() - 10) + R"X(", b"Bookmarks.Password").decode())
)X");
    EXPECT_EQ(check, "Hunter2pw\n");
    const std::string id = DriveSql(file, "SELECT id FROM Bookmarks WHERE Title = 'Bank'").substr(3);
    const QString bookmark = QString::fromStdString(id.substr(0, id.size() - 1));
    // QFile::copy does not overwrite, hence the removal first. Each run works on its own copy, so
    // the rename in one cannot reach the other. The lambda returns a value, which rules out
    // ASSERT_TRUE inside it.
    const auto copy = [&](const char* Name) {
        const QString path = work + "/" + Name + ".zt3";
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(file, path));
        return path;
    };
    // Not unlocked here: the box is empty with a warning, a rename keeps the
    // stored value, a typed password is refused and nothing is written.
    ASSERT_TRUE(MakeQuietDriveHome(work + "/home-b1"));
    // Separate homes keep the runs' settings apart, but both share this stage's keyring, so the
    // locked run goes before the one that unlocks.
    ASSERT_TRUE(MakeQuietDriveHome(work + "/home-b2"));
    const QString locked = copy("locked");
    const std::string before = DriveSql(locked, "SELECT `Password` FROM Bookmarks");
    // The second edit ends with a close because its save is refused, leaving the editor open. A
    // new home knows no database, so the copy is passed as an argument.
    const TDriveRun first = RunDrive(work + "/home-b1",
                                     "section 10\nbookmarks edit " + bookmark + "\neditor reveal\n"
                                     "editor set Title Bank renamed\neditor save\nbookmarks edit " + bookmark + "\n"
                                     "editor set Password Other1pw\neditor save\neditor close\nquit\n",
                                     {locked, "-nosplash"});
    const std::string firstAll = first.Lines.join('\n').toStdString();
    ASSERT_EQ(first.ExitCode, 0) << firstAll << first.ErrorOutput.toStdString();
    // The line is printed with nothing after the space: the box is empty, and no stored ciphertext
    // shows in it.
    EXPECT_EQ(first.LinesStartingWith("PASSWORD "), QStringList{"PASSWORD "}) << firstAll;
    EXPECT_EQ(first.LinesStartingWith("EDITOR saved ").size(), 1) << firstAll;
    EXPECT_EQ(first.LinesStartingWith("EDITOR not-saved").size(), 1) << firstAll;
    const QStringList dialogs = first.LinesStartingWith("DIALOG: ");
    EXPECT_TRUE(dialogs.join('\n').contains("The password of this bookmark cannot be read on this computer"))
        << firstAll;
    EXPECT_TRUE(dialogs.join('\n').contains("It opens here only with its vault password")) << firstAll;
    EXPECT_EQ(DriveSql(locked, "SELECT Title FROM Bookmarks"), "Title\nBank renamed\n");
    // Equal to the text read before the run, so neither the rename nor the refused password
    // rewrote or cleared the value.
    EXPECT_EQ(DriveSql(locked, "SELECT `Password` FROM Bookmarks"), before);

    // Unlocked with the vault's password: the bookmark's password shows.
    const QString opened = copy("opened");
    const TDriveRun second = RunDrive(work + "/home-b2",
                                      "section 11\nvault unlock Lock-Pass7\nsection 10\nbookmarks edit " + bookmark +
                                          "\neditor show\neditor reveal\neditor close\nquit\n",
                                      {opened, "-nosplash"});
    const std::string secondAll = second.Lines.join('\n').toStdString();
    ASSERT_EQ(second.ExitCode, 0) << secondAll << second.ErrorOutput.toStdString();
    EXPECT_TRUE(second.Lines.contains("VAULT open")) << secondAll;
    // One star for each of the 9 characters of "Hunter2pw"; the plain text appears only through
    // reveal.
    EXPECT_TRUE(second.Lines.contains("FIELD Password=*********")) << secondAll;
    EXPECT_EQ(second.LinesStartingWith("PASSWORD "), QStringList{"PASSWORD Hunter2pw"}) << secondAll;
    // No dialog at all means the warning of the locked run is gone once the vault is open.
    EXPECT_EQ(second.LinesStartingWith("DIALOG: "), QStringList()) << secondAll;
}
