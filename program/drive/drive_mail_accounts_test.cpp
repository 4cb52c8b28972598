// The mail accounts window through the driver, inside the keyring fixture
// (the test runs itself there) against dovecot on loopback: every route
// opens it, an account added there checks over TLS, an edited port is used
// next, a switched-off account is skipped, a delete drops its keyring entry,
// and the password is in no file under ZENTAVO_HOME.
#include "program/drive/drive_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// An unreadable log gives an empty string, so the sign-in counts further down come out as 0 and
// fail there, with no separate error here.
QString dovecotLog(const QString& Box)
{
    QFile log(Box + QStringLiteral("/dovecot.log"));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

// Asks the keyring for the entries stored with the attribute application=zentavo. Both output
// streams are joined, so the label checks of the caller hold whichever stream a label is printed
// on.
QString secretToolSearch()
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"), {"search", "--all", "application", "zentavo"});
    tool.waitForFinished(30000);
    return QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
}

// The window's "&Help" starts the real help viewer, detached; it would
// outlive the test. Only viewers started under this test's home are stopped.
void stopHelpViewersOf(const QString& Home)
{
    // The entries of /proc/PID/environ are whole NAME=value strings, so the mark is compared with
    // a complete entry. A home such as /tmp/a/home therefore does not match a process started
    // under /tmp/a/home2.
    const QByteArray mark = "ZENTAVO_HOME=" + Home.toLocal8Bit();
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        // /proc also holds folders that are no processes, such as "sys"; their names fail the
        // number conversion and are passed over.
        bool number = false;
        const int id = pid.toInt(&number);
        if (!number)
            continue;
        // A process may end between the listing and this read, or belong to another user. Its
        // files then do not open and it is skipped.
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
        QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
        if (!command.open(QIODevice::ReadOnly) || !environment.open(QIODevice::ReadOnly))
            continue;
        // The arguments in cmdline are separated by NUL bytes, so the first piece is the program
        // path.
        const QByteArray program = command.readAll().split('\0').value(0);
        if (program.endsWith("/zthelp") && environment.readAll().split('\0').contains(mark))
            ::kill(id, SIGTERM);
    }
}

}  // namespace

TEST(DriveMailAccounts, EveryRouteOpensTheWindowAndItsAccountsCheckAgainstDovecot)
{
    // The test runs in two passes. Without the variable it starts the keyring fixture on this same
    // binary, filtered to this one test, and only judges the result. With the variable set it goes
    // on to the real body. Without this switch each run would start another one.
    if (!qEnvironmentVariableIsSet("ZT_DRIVE_INSIDE_KEYRING")) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZT_DRIVE_INSIDE_KEYRING", "1");
        run.setProcessEnvironment(env);
        // The filter text repeats the suite and test name; if the test is renamed, this string
        // must follow or the inner run finds nothing to do.
        run.start(QStringLiteral(KEYRING_FIXTURE),
                  {dir.path() + "/keyring", QCoreApplication::applicationFilePath(),
                   "--gtest_filter=DriveMailAccounts.EveryRouteOpensTheWindowAndItsAccountsCheckAgainstDovecot"});
        ASSERT_TRUE(run.waitForFinished(400000));
        const QString out = QString::fromUtf8(run.readAllStandardOutput());
        // A skipped googletest run still exits with 0, so the exit code cannot tell a skip from a
        // pass. The skip message of the inner run is looked for in its output instead, which is
        // why this text must match the one given further down.
        if (out.contains("dovecot is not installed") && !qEnvironmentVariableIsSet("CI"))
            GTEST_SKIP() << "dovecot is not installed";
        EXPECT_EQ(run.exitCode(), 0) << out.toStdString() << run.readAllStandardError().toStdString();
        return;
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The server's own users reach its folder below this one.
    ::chmod(dir.path().toLocal8Bit().constData(), 0711);
    const QString box = dir.path() + "/box";
    QStringList files;
    // The two messages differ in number, subject and Message-ID, which makes them distinct mails;
    // the row count of 2 at the end rests on this.
    for (int n = 1; n <= 2; ++n) {
        files << dir.path() + QStringLiteral("/m%1.eml").arg(n);
        QFile file(files.back());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("From: Ann <ann@example.org>\r\nTo: me@example.org\r\nSubject: Number %1\r\n"
                                  "Message-ID: <n%1@example.org>\r\n\r\nHello %1\r\n")
                       .arg(n)
                       .toUtf8());
    }
    QProcess peer;
    // The password given to the server has to be the one the script types for the account "Home",
    // otherwise no sign-in succeeds.
    peer.start(QStringLiteral("/usr/bin/python3"),
               QStringList{QStringLiteral(ZT_SOURCE_DIR "/platform/mailtransfer/testdata/mail_peers.py"), "pop3", box,
                           "pop-secret-7"} +
                   files);
    ASSERT_TRUE(peer.waitForStarted());
    // Waits up to 1200 times 100 ms, two minutes, for the server to write its ports file, and
    // stops early if the server process has already ended.
    for (int i = 0; i < 1200 && !QFile::exists(box + "/ports") && peer.state() != QProcess::NotRunning; ++i)
        QThread::msleep(100);
    QFile ports(box + "/ports");
    if (!ports.open(QIODevice::ReadOnly)) {
        // Exit code 3 of the server script stands for a missing dovecot and skips the test; any
        // other way of not starting is a failure shown with the log.
        if (peer.exitCode() == 3)
            GTEST_SKIP() << "dovecot is not installed";
        FAIL() << "dovecot did not start: " << dovecotLog(box).toStdString();
    }
    // The file holds the plain port, the TLS port and the certificate path, parted by single
    // spaces. A space inside the path would give more than three words and stop the test here.
    const QList<QByteArray> words = ports.readAll().split(' ');
    ASSERT_EQ(words.size(), 3);
    const QString plain = QString::fromLatin1(words[0]), tls = QString::fromLatin1(words[1]);
    const QString cert = QString::fromLocal8Bit(words[2]);

    const QString home = dir.path() + "/home";
    const QString db = dir.path() + "/office.ds3";
    ASSERT_TRUE(CopyDriveTemplate(db));
    ASSERT_TRUE(MakeQuietDriveHome(home, db));
    QProcessEnvironment environment;
    environment.insert("SSL_CERT_FILE", cert);
    environment.insert("SSL_CERT_DIR", dir.path() + "/nocerts");
    const QString shot = DriveScreenshotFolder() + QStringLiteral("/mail-accounts.png");
    QDir().mkpath(DriveScreenshotFolder());
    // %1 is the TLS port, %2 the plain port and %3 the screenshot path. leave=on keeps the mails
    // on the server after the first check, so the second check meets the same two again and shows
    // whether they are stored twice.
    const QString script =
        QStringLiteral("section 9\nmailaccounts route tools\nmailaccounts route dialog\nmailaccounts route check\n"
                       "mailaccounts open\n"
                       "mailaccounts add name=Home address=me@example.org pop3=localhost pop3port=%1 user=mailuser "
                       "password=pop-secret-7 ssl=on leave=on\n"
                       "mailaccounts add name=Spare address=spare@example.org pop3=localhost pop3port=1 user=x "
                       "password=spare-secret-3\n"
                       "mailaccounts switch Spare receive off\nmailaccounts screenshot %3\nmailaccounts help\n"
                       "mailaccounts close\nmail check\n"
                       "mailaccounts open\nmailaccounts edit Home pop3port=%2 ssl=off\nmailaccounts close\nmail check\n"
                       "mailaccounts open\nmailaccounts delete Spare\nmailaccounts close\nquit\n")
            .arg(tls, plain, shot);
    const TDriveRun run = RunDrive(home, script, {db, "-nosplash"}, environment);
    // Done before the first assertion on the run, because a failing ASSERT leaves the test at once
    // and the viewers would stay behind.
    stopHelpViewersOf(home);
    const QString all = run.Lines.join('\n');
    ASSERT_EQ(run.ExitCode, 0) << all.toStdString() << run.ErrorOutput.toStdString();
    // Every route opens the window (the no-account dialog shows first).
    EXPECT_EQ(run.LinesStartingWith("ACCOUNTS window "),
              QStringList(3, QStringLiteral("ACCOUNTS window Mail Accounts")))
        << all.toStdString();
    EXPECT_TRUE(all.contains("DIALOG: Velm Zentavo  - Error|Unable to perform this operation")) << all.toStdString();
    EXPECT_TRUE(run.Lines.contains(QStringLiteral("HELP -goto \"Managing Mailer Accounts\""))) << all.toStdString();
    EXPECT_TRUE(QFile::exists(shot));
    EXPECT_TRUE(run.Lines.contains(
        QStringLiteral("ACCOUNT Spare receive=off send=on pop3=localhost:1/0 smtp=:25/0 stored=protected")))
        << all.toStdString();
    // The port expected here is the plain one, so the line can only come from after the edit.
    EXPECT_TRUE(run.Lines.contains(
        QStringLiteral("ACCOUNT Home receive=on send=on pop3=localhost:%1/0 smtp=:25/0 stored=protected").arg(plain)))
        << all.toStdString();
    // The server is ended before its log is read, so that the log no longer grows while sign-ins
    // are counted.
    peer.terminate();
    peer.waitForFinished(15000);
    // Over TLS first, then on the edited plain port; the switched-off
    // account never asked (only two sign-ins at all).
    const QString log = dovecotLog(box);
    EXPECT_EQ(log.count(QStringLiteral("Login: user=<mailuser>")), 2) << log.toStdString();
    // The dot does not match a line break, so "TLS" must stand on the same log line as the
    // sign-in.
    EXPECT_EQ(log.count(QRegularExpression(QStringLiteral("Login: user=<mailuser>.*, TLS"))), 1) << log.toStdString();
    // The first check stored both messages; the second found nothing new.
    EXPECT_EQ(DriveSql(db, "SELECT COUNT(*) AS n FROM EmailList"), "n\n2\n");
    // The deleted account's entry is gone, the kept one's is there.
    const QString secrets = secretToolSearch();
    EXPECT_TRUE(secrets.contains("Zentavo mail: Home")) << secrets.toStdString();
    EXPECT_FALSE(secrets.contains("Zentavo mail: Spare")) << secrets.toStdString();
    QProcess grep;
    // Searches recursively for the two fixed strings, with binary files such as databases read as
    // text, and prints only file names. Empty output means that neither password was found as
    // plain bytes.
    grep.start("grep", {"-rlaF", "-e", "pop-secret-7", "-e", "spare-secret-3", home});
    grep.waitForFinished();
    EXPECT_TRUE(grep.readAllStandardOutput().isEmpty());
}
