// Sendora in processes of its own: the registration number in a real Secret
// Service (the desktop keyring daemon on a private D-Bus bus, started by the
// keyring layer's fixture) and without any bus, and the program started as a
// new user would start it.
#include "testing/support/python_reference.h"
#include "supportsender/vlm_settings.h"
#include "supportsender/vlm_test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>

namespace {

using vlm_test::ReadBytes;
using vlm_test::WriteBytes;

int Shell(const std::string& command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether the process with pid has its own handler for signal (the SigCgt
// mask of /proc/<pid>/status), so a signal sent now reaches that handler.
bool CatchesSignal(qint64 pid, int signal)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

// Every file below folder that holds text.
QStringList FilesHolding(const QString& folder, const QByteArray& text)
{
    QStringList found;
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (ReadBytes(path).contains(text))
            found << path;
    }
    return found;
}

// The section "VLM" of file as configparser reads it, "name=value" lines.
std::string SectionWithConfigparser(const QString& file)
{
    return RunProgram({"/usr/bin/python3", "-c",
                       "import configparser, sys\n"
                       "p = configparser.ConfigParser(interpolation=None)\n"
                       "p.optionxform = str\n"
                       "p.read(sys.argv[1], encoding='utf-8')\n"
                       "for k, v in p['VLM'].items(): print(k + '=' + v)\n",
                       file.toStdString()})
        .output;
}

TEST(SendoraProcess, TheNumberLivesInTheKeyring)
{
    TestTempDir dir;
    const QString root = QString::fromStdString(dir.path());
    const QString keyring = root + "/keyring";
    const QString home = keyring + "/zhome";
    const QString out = root + "/out";
    QDir().mkpath(home);
    QDir().mkpath(out);
    // An older file with a plain number; each step is its own process in one
    // keyring session.
    WriteBytes(home + "/VLM_Settings.ini", "[VLM]\nedEmail=old@example.org\nedRegNum=OLD-42\n");
    const QString script = R"(
set -u
P=')" + QString(VLMPROBE) + R"('
export ZENTAVO_HOME="$1"
cd "$2"
"$P" show > show1; echo $? > show1.rc
"$P" close old@example.org OLD-42 'first text' > close1; echo $? > close1.rc
secret-tool lookup application zentavo name sendora-registration-number > lookup1; echo $? > lookup1.rc
cp "$1/VLM_Settings.ini" settings1.ini
"$P" close new@example.org 'NEW 77' 'second text' > close2
secret-tool lookup application zentavo name sendora-registration-number > lookup2
"$P" show > show2
)";
    WriteBytes(out + "/scenario.sh", script.toUtf8());
    ASSERT_EQ(Shell("'" KEYRING_FIXTURE "' '" + keyring.toStdString() + "' bash '" + out.toStdString() +
                    "/scenario.sh' '" + home.toStdString() + "' '" + out.toStdString() + "'"),
              0);
    const auto file = [&](const char* name) { return QString::fromUtf8(ReadBytes(out + "/" + name)); };

    EXPECT_EQ(file("show1"), "email=old@example.org\nregnum=OLD-42\nmessage=\n");
    EXPECT_EQ(file("close1.rc"), "0\n");
    EXPECT_EQ(file("close1"), "");  // no notice
    EXPECT_EQ(file("lookup1.rc"), "0\n");
    EXPECT_EQ(file("lookup1"), "OLD-42");
    const std::string first = SectionWithConfigparser(out + "/settings1.ini");
    EXPECT_EQ(first.find("edRegNum"), std::string::npos) << first;
    EXPECT_NE(first.find("edEmail=old@example.org"), std::string::npos) << first;
    EXPECT_EQ(file("lookup2"), "NEW 77");
    EXPECT_EQ(file("show2"), "email=new@example.org\nregnum=NEW 77\nmessage=second text\n");
    const std::string second = SectionWithConfigparser(home + "/VLM_Settings.ini");
    EXPECT_EQ(second.find("edRegNum"), std::string::npos) << second;
    EXPECT_NE(second.find("Width="), std::string::npos) << second;
    // No file of the program's or the keyring's folders holds a number in the clear.
    EXPECT_TRUE(FilesHolding(keyring, "NEW 77").isEmpty());
    EXPECT_TRUE(FilesHolding(keyring, "OLD-42").isEmpty());
}

TEST(SendoraProcess, WithoutABusTheNumberIsWrittenNowhere)
{
    TestTempDir dir;
    const QString home = QString::fromStdString(dir.path()) + "/home";
    QDir().mkpath(home + "/run");
    QDir().mkpath(home + "/zhome");
    QFile::setPermissions(home + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const std::string h = home.toStdString();
    const std::string base = "env -i PATH=/usr/bin:/bin HOME='" + h + "' XDG_RUNTIME_DIR='" + h +
        "/run' XDG_CONFIG_HOME='" + h + "/config' XDG_DATA_HOME='" + h + "/data' ZENTAVO_HOME='" + h + "/zhome' ";
    for (const std::string& environment :
         {base, base + "DBUS_SESSION_BUS_ADDRESS=unix:path='" + h + "/run/nobus' "}) {
        SCOPED_TRACE(environment);
        ASSERT_EQ(Shell(environment + "'" VLMPROBE "' close user@example.org SECRET-99 text > '" + h + "/out'"), 0);
        EXPECT_EQ(ReadBytes(home + "/out"), "dialog=" + QByteArray(vlm_text::kRegNumNotKept) + "\n");
        QFile::remove(home + "/out");
        EXPECT_TRUE(FilesHolding(home, "SECRET-99").isEmpty());
        EXPECT_TRUE(QFile::exists(home + "/zhome/VLM_Settings.ini"));
        ASSERT_EQ(Shell(environment + "'" VLMPROBE "' show > '" + h + "/out'"), 0);
        EXPECT_EQ(ReadBytes(home + "/out"), "email=user@example.org\nregnum=\nmessage=text\n");
    }
}

TEST(SendoraProcess, StartsAsANewUserAndRunsUntilClosed)
{
    TestTempDir dir;
    const QString home = QString::fromStdString(dir.path());
    for (const char* folder : {"zhome", "run", "config", "data"})
        QDir().mkpath(home + "/" + folder);
    QFile::setPermissions(home + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment;
    environment.insert("PATH", "/usr/bin:/bin");
    environment.insert("HOME", home);
    environment.insert("XDG_RUNTIME_DIR", home + "/run");
    environment.insert("XDG_CONFIG_HOME", home + "/config");
    environment.insert("XDG_DATA_HOME", home + "/data");
    environment.insert("ZENTAVO_HOME", home + "/zhome");
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home + "/run/nobus");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess sendora;
    sendora.setProcessEnvironment(environment);
    sendora.start(SENDORA_PROGRAM, QStringList{});
    ASSERT_TRUE(sendora.waitForStarted(10000));
    // On a busy machine the start takes a while: wait until the program
    // handles termination requests itself.
    const qint64 pid = sendora.processId();
    ASSERT_TRUE(QTest::qWaitFor([&] { return CatchesSignal(pid, SIGTERM); }, 120000));
    EXPECT_FALSE(sendora.waitForFinished(2000));
    EXPECT_EQ(sendora.state(), QProcess::Running);
    EXPECT_TRUE(QDir(home + "/zhome").entryList(QDir::Files).isEmpty());
    // A termination request closes the window the ordinary way.
    ::kill(static_cast<pid_t>(sendora.processId()), SIGTERM);
    ASSERT_TRUE(sendora.waitForFinished(10000));
    EXPECT_EQ(sendora.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sendora.exitCode(), 0);
    const std::string section = SectionWithConfigparser(home + "/zhome/VLM_Settings.ini");
    EXPECT_NE(section.find("Maximized=0\n"), std::string::npos) << section;
    EXPECT_NE(section.find("Width=461\n"), std::string::npos) << section;
    EXPECT_NE(section.find("Height=380\n"), std::string::npos) << section;
    EXPECT_TRUE(QFile::exists(home + "/zhome/vlm.txt"));
}

}  // namespace
