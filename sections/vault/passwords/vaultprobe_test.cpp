// The vault's secrets through vaultprobe with a private keyring: a value
// enciphered for "Vault.Password" opens in Python's AES-GCM under the
// database's key, which the test unwraps itself twice (with the protector's
// key from secret-tool and with the key derived from the lock password); a
// flipped byte and a value made for another column do not open; a plain
// value comes back unchanged; a copy of the database under a fresh keyring
// opens with the lock password; without a session bus nothing is stored.
#include "data/front/velm_db.h"
#include "data/schema/open/schema_open.h"
#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "testing/support/python_reference.h"
#include "foundation/utils/text_utils.h"
#include "sections/vault/passwords/keplar/keplar_test_files.h"
#include "sections/vault/passwords/vault_secrets.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// A file that does not exist reads as an empty string, the same as an empty one. A check that some
// output is "" therefore proves little alone; the tests also compare the exit status the script
// wrote beside it.
std::string readFile(const QString& Path)
{
    std::ifstream in(Path.toStdString(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The engine is stopped again before the call returns, so this process has it down while
// vaultprobe, a separate process, works on the file.
void makeDatabase(const QString& File)
{
    ruv::StartDatabaseEngine();
    schema::WriteTemplate(File.toStdString());
    ruv::StopDatabaseEngine();
}

// A private folder with the homes of keyrings k1 and k2, the scripts'
// folder and a new database.
void prepareTwoKeyrings(const QString& Dir, const QString& Out, const QString& Db)
{
    // The scripts leave the protector's key and deciphered values below this folder, so only the
    // owner may enter. The owner's execute bit is needed too: without it the folders below could
    // not be made.
    QFile::setPermissions(Dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir().mkpath(Out);
    QDir().mkpath(Dir + "/k1/zhome");
    QDir().mkpath(Dir + "/k2/zhome");
    makeDatabase(Db);
}

// Any status but 0 becomes 1. Most scripts here end with an echo into an .rc file, so they succeed
// even when vaultprobe fails; what each step did is read from those files, not from this result.
int shell(const std::string& Command) { return std::system(Command.c_str()) == 0 ? 0 : 1; }

// Returns what the database file keeps under Key; the tests take an empty result as "not kept".
QString dbValue(const QString& File, const char* Key)
{
    ruv::StartDatabaseEngine();
    QString value;
    {
        // The inner block destroys the database object before the engine is stopped below.
        TVelmDB db("Zentv");
        db.UseLocalEngine("Zentv");
        db.SetDatabaseFileName(File.toStdString());
        db.SetConnected(true);
        schema::ReadDBValue(db, 1, QString::fromLatin1(Key), value);
        db.SetConnected(false);
    }
    ruv::StopDatabaseEngine();
    return value;
}

// Runs in three stages that depend on each other: a script under keyring k1 makes the key and the
// values, Python opens them without the vault's code, and a script under keyring k2 works on a
// copy of the database with the same e1.
TEST(VaultProbe, SecretsOpenUnderTheDatabasesKeyAndTravelWithTheLockPassword)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.path() + "/out";
    const QString db = dir.path() + "/vault.zt3";
    prepareTwoKeyrings(dir.path(), out, db);
    // Arguments: $1 the keyring's folder, $2 the folder for results, $3 the database. The lock
    // password is set before anything is enciphered, so e1 must open through either wrap. e2 is
    // made for another column, e3 is e1 with one character changed, and d4 comes from a text that
    // was never enciphered.
    const std::string script = R"X(
set -u
P=')X" + std::string(VAULTPROBE) + R"X('
export ZENTAVO_HOME="$1/zhome"
cd "$2"
printf 'Lock-Pass 7' | "$P" setpassword "$3"; echo $? > set.rc
printf '\xd0\xbf\xd0\xb0\xd1\x80\xd0\xbe\xd0\xbb\xd1\x8c' | "$P" encipher Password "$3" > e1; echo $? > e1.rc
printf 'who' | "$P" encipher UserName "$3" > e2
secret-tool lookup application zentavo name protector-key > pkey
"$P" decipher Password "$3" < e1 > d1; echo $? > d1.rc
"$P" decipher Password "$3" < e2 > /dev/null 2> d2.err; echo $? > d2.rc
python3 -c "import sys; s=open('e1').read(); i=len(s)//2; c='A' if s[i]!='A' else 'B'; open('e3','w').write(s[:i]+c+s[i+1:])"
"$P" decipher Password "$3" < e3 > /dev/null 2> /dev/null; echo $? > d3.rc
printf 'old plain' | "$P" decipher Password "$3" > d4; echo $? > d4.rc
)X";
    // The temporary stream closes at the end of the statement, so the script is complete on disk
    // before the shell starts it.
    std::ofstream(out.toStdString() + "/first.sh") << script;
    const std::string fixture = "'" + std::string(KEYRING_FIXTURE) + "' ";
    ASSERT_EQ(shell(fixture + "'" + dir.path().toStdString() + "/k1' bash '" + out.toStdString() + "/first.sh' '" +
                    dir.path().toStdString() + "/k1' '" + out.toStdString() + "' '" + db.toStdString() + "'"),
              0);
    // Reads the file at the moment of the call, so the same helper also serves the second script's
    // results further down.
    const auto file = [&](const char* Name) { return readFile(out + "/" + Name); };
    // The newline comes from the script's echo. vaultprobe writes values without one, so e1 and d1
    // are compared byte for byte.
    EXPECT_EQ(file("set.rc"), "0\n");
    EXPECT_EQ(file("e1.rc"), "0\n");
    const std::string stored = file("e1");
    EXPECT_EQ(stored.rfind("ztps1:", 0), 0u);
    EXPECT_EQ(stored.find("\xd0\xbf\xd0\xb0"), std::string::npos);
    EXPECT_EQ(file("d1"), "\xd0\xbf\xd0\xb0\xd1\x80\xd0\xbe\xd0\xbb\xd1\x8c");
    // e2 was sealed with the purpose "Vault.UserName" and is opened here with "Vault.Password".
    // The purpose is authenticated with the value, so the right key still does not open it. Status
    // 2 and not 3, because the keyring did answer.
    EXPECT_EQ(file("d2.rc"), "2\n");
    // The plain value has 12 bytes; with a 12-byte nonce and a 16-byte tag that is 40 bytes, or 56
    // Base64 characters, 62 with the mark. The script changes character 31, which lies in the
    // enciphered bytes, so the tag no longer matches.
    EXPECT_EQ(file("d3.rc"), "2\n");
    EXPECT_EQ(file("d4"), "old plain");
    // The raw 256-bit key with no newline after it: Python passes these bytes to AES-GCM as they
    // are.
    EXPECT_EQ(file("pkey").size(), 32u);

    // Python opens the value with the key it unwraps itself, both ways.
    const std::string keyringWrap = dbValue(db, "vltkk").toStdString();
    const std::string passwordWrap = dbValue(db, "vltkp").toStdString();
    // Both wraps are pasted into the Python text below, so an empty one has to stop the test here.
    ASSERT_FALSE(keyringWrap.empty());
    ASSERT_FALSE(passwordWrap.empty());
    // opened() drops the mark, takes the first 12 bytes as the nonce and leaves the rest, tag
    // included, to AESGCM, which raises an error on a wrong key, purpose or byte. The password
    // wrap splits at "$" into four parts; its salt gets its padding back (22 characters would need
    // two "=") and its last part gets the mark that opened() expects.
    const std::string check = RunPython(R"X(
import base64, hashlib
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
def opened(key, text, purpose):
    raw = base64.b64decode(text[len("ztps1:"):])
    return AESGCM(key).decrypt(raw[:12], raw[12:], purpose)
pkey = open(")X" + (out + "/pkey").toStdString() + R"X(", "rb").read()
k1 = opened(pkey, ")X" + keyringWrap + R"X(", b"Vault.Key")
method, rounds, salt, sealed = ")X" + passwordWrap + R"X(".split("$")
salt = base64.b64decode(salt + "=" * (-len(salt) % 4))
derived = hashlib.pbkdf2_hmac("sha256", b"Lock-Pass 7", salt, int(rounds), 32)
k2 = opened(derived, "ztps1:" + sealed, b"Vault.Key")
value = open(")X" + (out + "/e1").toStdString() + R"X(").read()
plain = opened(k1, value, b"Vault.Password").decode("utf-8")
b64 = base64.b64encode("пароль".encode()).decode()
print(k1 == k2, len(k1), plain == "пароль", b64 not in value)
)X");
    // In order: both wraps hold the same key, it is 32 bytes long, it opens e1 to the right text,
    // and the stored form is not merely the plain text in Base64.
    EXPECT_EQ(check, "True 32 True True\n");

    // The database on another computer: a fresh keyring opens nothing
    // until the lock password opened the key.
    const std::string second = R"X(
set -u
P=')X" + std::string(VAULTPROBE) + R"X('
export ZENTAVO_HOME="$1/zhome"
cd "$2"
"$P" decipher Password "$3" < e1 > /dev/null 2>&1; echo $? > c1.rc
printf 'wrong' | "$P" unlock "$3"; echo $? > u1.rc
printf 'Lock-Pass 7' | "$P" unlock "$3"; echo $? > u2.rc
"$P" decipher Password "$3" < e1 > c2; echo $? > c2.rc
)X";
    const QString copy = dir.path() + "/copy.zt3";
    // The copy carries both wraps, but the keyring wrap was made for k1.
    ASSERT_TRUE(QFile::copy(db, copy));
    std::ofstream(out.toStdString() + "/second.sh") << second;
    ASSERT_EQ(shell(fixture + "'" + dir.path().toStdString() + "/k2' bash '" + out.toStdString() + "/second.sh' '" +
                    dir.path().toStdString() + "/k2' '" + out.toStdString() + "' '" + copy.toStdString() + "'"),
              0);
    // Taken before any unlock: k2's keyring answers but cannot open the wrap, hence 2 and not 3.
    EXPECT_EQ(file("c1.rc"), "2\n");
    EXPECT_EQ(file("u1.rc"), "1\n");
    EXPECT_EQ(file("u2.rc"), "0\n");
    // This decipher is a new process that was given no password. It succeeds because the unlock
    // before it also wrapped the key for k2's keyring.
    EXPECT_EQ(file("c2.rc"), "0\n");
    EXPECT_EQ(file("c2"), "\xd0\xbf\xd0\xb0\xd1\x80\xd0\xbe\xd0\xbb\xd1\x8c");
}

// A vault without a lock password, made on one keyring and copied to
// another: new items and a new lock password are refused with what is
// wrong, and the kept key and the lock stay as they were.
TEST(VaultProbe, AVaultWithoutAPasswordFromAnotherKeyringSaysSo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.path() + "/out";
    const QString db = dir.path() + "/vault.zt3";
    prepareTwoKeyrings(dir.path(), out, db);
    // $4 is a suffix for the result names: called with 2, the script writes e2.rc, s2.rc and
    // s2.err.
    const std::string script = R"X(
set -u
P=')X" + std::string(VAULTPROBE) + R"X('
export ZENTAVO_HOME="$1/zhome"
cd "$2"
printf 'mine' | "$P" encipher Password "$3" > "e$4"; echo $? > "e$4.rc"
printf 'N3w pass' | "$P" setpassword "$3" 2> "s$4.err"; echo $? > "s$4.rc"
)X";
    std::ofstream(out.toStdString() + "/run.sh") << script;
    const std::string fixture = "'" + std::string(KEYRING_FIXTURE) + "' ";
    // The first keyring makes the key, without a lock password.
    std::ofstream(out.toStdString() + "/first.sh")
        << "export ZENTAVO_HOME=\"$1/zhome\"\ncd \"$2\" && printf mine | '" + std::string(VAULTPROBE) + "' encipher Password \"$3\" > e1\n";
    // This script ends with vaultprobe itself, so its status is the script's own and a key that
    // could not be made is noticed here.
    ASSERT_EQ(shell(fixture + "'" + dir.path().toStdString() + "/k1' bash '" + out.toStdString() + "/first.sh' '" +
                    dir.path().toStdString() + "/k1' '" + out.toStdString() + "' '" + db.toStdString() + "'"),
              0);
    const QString copy = dir.path() + "/copy.zt3";
    ASSERT_TRUE(QFile::copy(db, copy));
    // Kept as text for the comparison at the end. Each wrap has a fresh nonce, so even the same
    // key wrapped again would show as a change.
    const QString keyWrap = dbValue(copy, "vltkk");
    ASSERT_FALSE(keyWrap.isEmpty());
    ASSERT_EQ(shell(fixture + "'" + dir.path().toStdString() + "/k2' bash '" + out.toStdString() + "/run.sh' '" +
                    dir.path().toStdString() + "/k2' '" + out.toStdString() + "' '" + copy.toStdString() + "' 2"),
              0);
    const auto file = [&](const std::string& Name) { return readFile(out + "/" + QString::fromStdString(Name)); };
    // After the refusal vaultprobe asks the keyring once more: a kept key that does not open gives
    // 2, a silent keyring 3.
    EXPECT_EQ(file("e2.rc"), "2\n");
    EXPECT_EQ(file("s2.rc"), "1\n");
    EXPECT_EQ(file("s2.err"), std::string(vault::kVaultForeignKeyMessage) + "\n");
    EXPECT_EQ(dbValue(copy, "vltkk"), keyWrap);
    EXPECT_TRUE(dbValue(copy, "vltkp").isEmpty());
    EXPECT_TRUE(dbValue(copy, "vltps").isEmpty());
}

TEST(VaultProbe, WithoutASessionBusNothingIsStored)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString db = dir.path() + "/vault.zt3";
    const QString home = dir.path() + "/zhome";
    QDir().mkpath(home);
    makeDatabase(db);
    // The bus address names a socket that nothing creates, so no keyring can be reached. The
    // status of the pipeline is vaultprobe's, and it goes to rc; the result of system() says
    // nothing about it.
    const std::string command = "printf 'hunter2 secret' | env -u DBUS_SESSION_BUS_ADDRESS DBUS_SESSION_BUS_ADDRESS=unix:path='" +
                                dir.path().toStdString() + "/no-bus' ZENTAVO_HOME='" + home.toStdString() + "' '" +
                                std::string(VAULTPROBE) + "' encipher Password '" + db.toStdString() + "' > '" +
                                dir.path().toStdString() + "/e' 2>/dev/null; echo $? > '" + dir.path().toStdString() +
                                "/rc'";
    std::system(command.c_str());
    EXPECT_EQ(readFile(dir.path() + "/rc"), "3\n");
    EXPECT_EQ(readFile(dir.path() + "/e"), "");
    // The plain text must not end up in a settings or log file of the program's home either.
    for (QDirIterator it(home, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        EXPECT_EQ(readFile(it.next()).find("hunter2"), std::string::npos);
    EXPECT_TRUE(dbValue(db, "vltkk").isEmpty());
    EXPECT_TRUE(dbValue(db, "vltkp").isEmpty());
}

// The key text and the number in the settings file have to match those the test file is built
// with; vaultprobe loads them from ZENTAVO_HOME before it imports.
TEST(VaultProbe, ImportsAKeplarFileWithTheSettingsOfItsHome)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString out = dir.path() + "/out";
    QDir().mkpath(out);
    QDir().mkpath(dir.path() + "/k1/zhome");
    std::ofstream(dir.path().toStdString() + "/k1/zhome/ZentavoSettings.ini")
        << "[App]\nKeplarKeyText=Probe-KeyText-16\nKeplarPasswordKey=999\n";
    const QString db = dir.path() + "/vault.zt3";
    makeDatabase(db);
    using keplar::testing::TTestEntry;
    TTestEntry entry;
    entry.Name = "Item";
    entry.Password = "secret";
    // The third value is the folder's level. E jumps from D's level 0 straight to 2, a case the
    // expected output covers.
    const std::vector<keplar::testing::TTestSection> sections{
        {"A", -1, 0, {entry}}, {"B", -1, 1, {entry}}, {"C", -1, 1, {}}, {"D", -1, 0, {}}, {"E", -1, 2, {entry}}};
    // Must use the same 999 as KeplarPasswordKey above; change both together.
    const std::string scrambled = ScrambleString(QByteArray("Right"), 999).toStdString();
    for (const auto& [name, keyText] : {std::pair<const char*, const char*>{"locked.kpf", "Probe-KeyText-16"},
                                       {"foreign.kpf", "Velm Keplar 2003"}}) {
        const std::vector<std::uint8_t> bytes = keplar::testing::KeplarFile(8, keyText, scrambled, sections);
        std::ofstream(out.toStdString() + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // All three imports go into one database. The wrong password comes first and the foreign file
    // last, so anything either of them left behind would show in the row count at the end.
    const std::string script = R"X(
set -u
P=')X" + std::string(VAULTPROBE) + R"X('
export ZENTAVO_HOME="$1/zhome"
cd "$2"
printf 'wrong' | "$P" import-keplar locked.kpf "$3" > w.out 2> w.err; echo $? > w.rc
printf 'Right' | "$P" import-keplar locked.kpf "$3" > r.out 2> r.err; echo $? > r.rc
printf 'Right' | "$P" import-keplar foreign.kpf "$3" > f.out 2> f.err; echo $? > f.rc
)X";
    std::ofstream(out.toStdString() + "/import.sh") << script;
    const std::string fixture = "'" + std::string(KEYRING_FIXTURE) + "' ";
    ASSERT_EQ(shell(fixture + "'" + dir.path().toStdString() + "/k1' bash '" + out.toStdString() + "/import.sh' '" +
                    dir.path().toStdString() + "/k1' '" + out.toStdString() + "' '" + db.toStdString() + "'"),
              0);
    const auto file = [&](const char* Name) { return readFile(out + "/" + Name); };
    EXPECT_EQ(file("w.rc"), "1\n");
    EXPECT_EQ(file("w.out"), "");
    EXPECT_EQ(file("w.err"), "The password you entered was incorrect.\n");
    EXPECT_EQ(file("r.rc"), "0\n") << file("r.err");
    // E gets no folder line, yet its entry is counted: one each from A, B and E makes 3.
    EXPECT_EQ(file("r.out"), "FOLDER 0 A\nFOLDER 1 B\nFOLDER 1 C\nFOLDER 0 D\nITEMS 3\n");
    // Its check block was made with another key text: refused.
    EXPECT_EQ(file("f.rc"), "1\n");
    EXPECT_EQ(file("f.out"), "");
    // Counts the rows after all three runs, so 3 also shows that the two failed imports added
    // none.
    const ProgramResult rows = RunProgram({ZT_ZTSQL, "-c", "SELECT COUNT(*) AS n FROM Vault", db.toStdString()});
    EXPECT_EQ(rows.output, "n\n3\n");
    // Base64 has no colon, so the mark occurs once per value and counting marks counts the
    // enciphered passwords.
    const ProgramResult secrets =
        RunProgram({ZT_ZTSQL, "-c", "SELECT `Password` FROM Vault WHERE `Password` LIKE 'ztps1:%'", db.toStdString()});
    EXPECT_EQ(QString::fromStdString(secrets.output).count("ztps1:"), 3) << secrets.output;
}

}  // namespace
