// The mail rules through mailtool: rules added and listed as the editor
// saves them, and the matcher's answers for a table of messages written by
// Python's email package, the sender lists read from the data folder.
#include "testing/support/python_reference.h"
#include "testing/support/scoped_environment.h"
#include "sections/mail/engine/mail_test_peers.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each step is a separate run of the tool on the same database file, so rules added by one run
// must have been stored for the next to see them. The sender lists and the home folder have to be
// in place before the first run.
TEST(MailRulesTool, RulesAddListAndTheMatchersAnswers)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ScopedEnvironment environment;
    const QString home = dir.path() + "/home";
    environment.Set("ZENTAVO_HOME", home.toStdString());
    ASSERT_TRUE(QDir().mkpath(home + "/Data Files"));
    // A failed ASSERT leaves only this lambda, not the test.
    const auto writeList = [&](const char* Name, const QByteArray& Lines) {
        QFile file(home + "/Data Files/" + Name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Lines);
    };
    // 102 characters in all. The address stands in the blacklist in full, yet the message from it
    // is expected in the Inbox below.
    const QString longSender = QString(90, QLatin1Char('l')) + QStringLiteral("@example.org");
    writeList("blacklist.txt", "spammer@example.net\r\n" + longSender.toLatin1() + "\r\n");
    writeList("whitelist.txt", "friend@example.org\r\n");
    const QString db = dir.path() + "/office.ds3";
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZT_BINARY_DIR "/bin/System/Defaults.ds3"), db));
    // A copy made by QFile takes over the source's permissions, so a read-only template would give
    // a database the tool cannot add rules to.
    QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString tool = QStringLiteral(MAILTOOL);
    int status = -1;

    // The folder ids of the database's mail folders.
    QJsonObject folders;
    // The tool prints one JSON object per line. Ids are looked up by name so that the test does
    // not depend on the template's numbering.
    for (const QByteArray& line : RunTool(tool, {db, "folders"}, {}, status).trimmed().split('\n')) {
        const QJsonObject folder = QJsonDocument::fromJson(line).object();
        folders.insert(folder.value("name").toString(), folder.value("id"));
    }
    ASSERT_EQ(status, 0);
    // A name that is not in the list gives 0, which the three checks below catch.
    const int inbox = folders.value("Inbox").toInt(), spam = folders.value("Spam").toInt();
    const int general = folders.value("General").toInt();
    ASSERT_GT(inbox, 0);
    ASSERT_GT(spam, 0);
    ASSERT_GT(general, 0);
    // A condition is written as field, match type and value. Folder 99999 is meant not to exist.
    // The two rules with field 9 belong together: the message "exact" must reach General although
    // its rule also has that condition, while "plain" must stay in the Inbox, so under match_any
    // the condition alone must not match it.
    const QString rules[] = {
        QStringLiteral(R"({"name":"Urgent","conditions":[[3,0,"urgent"]],"folder":%1,"flag":2,"alert":true,)"
                       R"("colour":255})").arg(general),
        QStringLiteral(R"({"name":"Ärger","conditions":[[4,0,"ÄRGER"]],"folder":%1})").arg(general),
        QStringLiteral(R"({"name":"Gone","conditions":[[3,0,"vanished"]],"folder":99999})"),
        QStringLiteral(R"({"name":"All with nine","conditions":[[9,0,"x"],[3,2,"exact"]],"folder":%1})").arg(general),
        QStringLiteral(R"({"name":"Any with nine","match_any":true,"conditions":[[9,0,"x"]],"folder":%1})").arg(general),
        QStringLiteral(R"({"name":"Junk","conditions":[[3,0,"junk"]],"folder":%1})").arg(spam),
    };
    // One run per rule: each add has to keep those stored before it, or the list below would not
    // have six lines.
    for (const QString& rule : rules) {
        RunTool(tool, {db, "rules", "add"}, rule.toUtf8(), status);
        EXPECT_EQ(status, 0) << rule.toStdString();
    }
    const QList<QByteArray> listed = RunTool(tool, {db, "rules", "list"}, {}, status).trimmed().split('\n');
    ASSERT_EQ(listed.size(), 6);
    // The value must come back as the same UTF-8 text that went in, in capitals and not escaped.
    EXPECT_TRUE(listed[1].contains(R"("conditions":[[4,0,"ÄRGER"]])")) << listed[1].toStdString();
    // set_flag follows from whether the rule named a flag: the first one did, the second did not.
    EXPECT_TRUE(listed[0].contains(R"("set_flag":true)"));
    EXPECT_TRUE(listed[1].contains(R"("set_flag":false)"));

    // The messages, written by Python's email package.
    const char* script = R"(
import sys
from email.message import EmailMessage
cases = {
    "urgent": ("Ann <ann@example.org>", "Very URGENT call", "body"),
    "aerger": ("Ann <ann@example.org>", "Hello", "So viel ärger heute"),
    "vanished": ("Ann <ann@example.org>", "vanished folder", "body"),
    "exact": ("Ann <ann@example.org>", "exact", "body"),
    "blacklisted": ("Offers <Spammer@Example.NET>", "Hello", "body"),
    "whitelisted": ("Friend <friend@example.org>", "junk mail", "body"),
    "long": ("Long <" + "l" * 90 + "@example.org>", "Hello", "body"),
    "plain": ("Ann <ann@example.org>", "Lunch", "body"),
}
for name, (sender, subject, body) in cases.items():
    m = EmailMessage()
    m["From"] = sender
    m["To"] = "me@example.org"
    m["Subject"] = subject
    m.set_content(body, cte="8bit")
    open(sys.argv[1] + "/" + name + ".eml", "wb").write(bytes(m))
)";
    ASSERT_EQ(RunProgram({"/usr/bin/python3", "-c", script, dir.path().toStdString()}).exitCode, 0);
    // Runs the matcher on one message file and returns its answer as a JSON object; Extra goes
    // after the file name.
    const auto match = [&](const char* Name, QStringList Extra = {}) {
        const QByteArray out =
            RunTool(tool, QStringList{db, "match", dir.path() + "/" + Name + ".eml"} + Extra, {}, status);
        EXPECT_EQ(status, 0) << Name;
        return QJsonDocument::fromJson(out).object();
    };
    // The whitelisted sender's subject contains "junk", and the rule's move to Spam is expected to
    // win over the whitelist. The "vanished" message matches a rule whose folder is missing and is
    // expected in the Inbox.
    const struct {
        const char* name;
        int folder;
        bool flag;
        bool alert;
    } cases[] = {
        {"urgent", general, true, true},  {"aerger", general, false, false},   {"vanished", inbox, false, false},
        {"exact", general, false, false}, {"blacklisted", spam, false, false}, {"whitelisted", spam, false, false},
        {"long", inbox, false, false},    {"plain", inbox, false, false},
    };
    for (const auto& c : cases) {
        const QJsonObject answer = match(c.name);
        EXPECT_EQ(answer.value("folder").toInt(), c.folder) << c.name;
        EXPECT_EQ(answer.value("set_flag").toBool(), c.flag) << c.name;
        EXPECT_EQ(answer.value("alert").toBool(), c.alert) << c.name;
        // Expected even for messages no rule matches, since the Inbox is then the folder they are
        // put in.
        EXPECT_TRUE(answer.value("put_in_folder").toBool()) << c.name;
        EXPECT_FALSE(answer.value("set_priority").toBool()) << c.name;
    }
    EXPECT_EQ(match("urgent").value("colour").toInt(), 255);
    EXPECT_EQ(match("urgent").value("flag").toInt(), 2);
    EXPECT_EQ(match("plain").value("flag").toInt(), -1);  // no rule matched
    // A feed item never goes to Spam; its default folder is the one given.
    const QJsonObject feed = match("blacklisted", {"--mode", "2", "--folder", QString::number(general)});
    EXPECT_EQ(feed.value("folder").toInt(), general);
}

}  // namespace
