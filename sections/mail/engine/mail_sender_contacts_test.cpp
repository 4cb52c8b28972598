// Senders made contacts and messages exported, on a copy of the installation
// template: the contact row of each kind of sender text (a long name cut to
// its columns), the loop's answers to a sender who has a contact already,
// the numbered ".eml" names, and the exports through mailtool checked byte
// for byte and by Python's email parser.
#include "app/datamodule/dm.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/schema/schema.h"
#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/python_reference.h"
#include "testing/support/scoped_environment.h"
#include "platform/mime/mime_message.h"
#include "sections/mail/engine/mail_export.h"
#include "sections/mail/engine/mail_sender_contacts.h"
#include "sections/mail/engine/mail_slice.h"
#include "sections/mail/engine/mail_store.h"
#include "sections/mail/engine/mail_test_peers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the mail functions against a database file in a temporary directory, written from the
// template for each test. SetUp starts the engine, writes the file and calls Open; the tests then
// store messages in the Inbox, make contacts and read the rows back with queries of their own.
// Store, ContactRow and ContactCount need module_ to be open. A test that runs mailtool calls
// Close first, because the tool works on the same file, and Open again before it reads through
// module_. TearDown closes the module before it stops the engine.
class SenderContacts : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseProgramResources(ZentavoArtwork());
        ASSERT_TRUE(dir_.isValid());
        environment_.Set("ZENTAVO_HOME", dir_.path().toStdString());
        ruv::StartDatabaseEngine();
        mail::RegisterMailEngine();
        file_ = dir_.path() + "/office.zt3";
        schema::WriteTemplate(file_.toStdString());
        Open();
    }
    void TearDown() override
    {
        Close();
        ruv::StopDatabaseEngine();
    }
    // Makes a new Tdm on the existing file. The engine and the file name are set before the
    // connection is made, and the default folders come last because they need the open tables;
    // Store relies on the Inbox among them.
    void Open()
    {
        module_ = std::make_unique<Tdm>();
        TVelmDB& db = *module_->Zentv;
        db.UseLocalEngine("Zentv");
        db.SetDatabaseFileName(file_.toStdString());
        db.SetConnected(true);
        ASSERT_TRUE(module_->OpenTables());
        module_->StartAdministratorSession();
        mail::MailOf(*module_)->EnsureDefaultMailFolders();
    }
    // Can be called again after a Close, or when Open never made a module: the null check and the
    // reset make a second call do nothing. TearDown depends on this after a test that closed the
    // module itself.
    void Close()
    {
        if (module_ && module_->Connected())
            module_->CloseDatabase();
        module_.reset();
    }
    // Puts the message into the Inbox through the same call that stores received mail, and returns
    // the list id, which SendersOfMessages and the exports take.
    int Store(const QByteArray& Bytes)
    {
        mail::TStored stored;
        EXPECT_TRUE(mail::StoreReceivedMessage(*module_, stored, mail::SpecialMailFolderId(*module_, mail::kMailInbox),
                                               -1, false, 0, MimeMessage::parse(Bytes, MimeMode::Raw), 0, {}));
        return stored.ListId;
    }
    // FileAs, FullName, LastName, PrimaryEmailAddress, EmailAddresses and
    // Folder of contact Id, joined by "|".
    QString ContactRow(int Id)
    {
        TVelmDBQuery query(module_->Zentv.get());
        query.GetSQL()->SetText(
            "SELECT FileAs, FullName, LastName, PrimaryEmailAddress, EmailAddresses, Folder, EntryID FROM Contacts "
            "WHERE id = :Id");
        query.ParamByName("Id").SetAsInteger(Id);
        query.Open();
        if (query.GetEof())
            return QStringLiteral("missing");
        // The EntryID is new for each contact, so only its length is checked and it stays out of
        // the returned text: 32 hex digits and 4 hyphens, without braces, make 36.
        EXPECT_EQ(query.GetAsWideString("EntryID").size(), 36);
        return QStringList{query.GetAsWideString("FileAs"), query.GetAsWideString("FullName"),
                           query.GetAsWideString("LastName"), query.GetAsWideString("PrimaryEmailAddress"),
                           query.GetWideMemo("EmailAddresses"), QString::number(query.GetAsInteger("Folder"))}
            .join(QLatin1Char('|'));
    }
    int ContactCount()
    {
        TVelmDBQuery query(module_->Zentv.get());
        query.GetSQL()->SetText("SELECT COUNT(*) FROM Contacts");
        query.Open();
        return query.GetFieldText(0).toInt();
    }
    // Passes the database file ahead of the arguments and returns what the tool printed. The
    // status starts at -1, so a run that sets none fails the check as well.
    QByteArray Tool(const QStringList& Arguments)
    {
        int status = -1;
        const QByteArray out = RunTool(QStringLiteral(MAILTOOL), QStringList{file_} + Arguments, {}, status);
        EXPECT_EQ(status, 0) << Arguments.join(' ').toStdString() << ": " << out.toStdString();
        return out;
    }

    // Members are destroyed in reverse order, so module_ goes first and the directory with the
    // database file last; keep dir_ at the top.
    QTemporaryDir dir_;
    ScopedEnvironment environment_;
    QString file_;
    std::unique_ptr<Tdm> module_;
};

// Subject also appears in the body as "Text of <Subject>", so a test can tell from the body alone
// which message it has read.
QByteArray messageFrom(const QByteArray& From, const QByteArray& Subject)
{
    return "From: " + From + "\r\nTo: me@example.org\r\nSubject: " + Subject +
           "\r\nDate: Tue, 01 Dec 2026 09:00:00 +0000\r\nMIME-Version: 1.0\r\nContent-Type: text/plain\r\n\r\nText of " +
           Subject + "\r\n";
}

// Compares the constants with the schema, so a column width changed there without its constant
// fails here, not later as a row the engine refuses or a name cut too short.
TEST_F(SenderContacts, TheColumnWidthsAreTheNarrowerOfTheTwoEngines)
{
    const schema::TableDesc* contacts = schema::FindTable("Contacts");
    ASSERT_TRUE(contacts);
    for (const auto& [column, width] : {std::pair{"FileAs", mail::kContactFileAsWidth},
                                        std::pair{"FullName", mail::kContactFullNameWidth},
                                        std::pair{"LastName", mail::kContactLastNameWidth},
                                        std::pair{"PrimaryEmailAddress", mail::kContactPrimaryEmailWidth}}) {
        const schema::ColumnDesc* desc = schema::FindColumn(*contacts, column);
        ASSERT_TRUE(desc) << column;
        EXPECT_EQ(desc->type.size, width) << column;
    }
}

TEST_F(SenderContacts, EachKindOfSenderTextMakesItsContactRow)
{
    // 200 characters exceed the widest name column, 160, so all three name fields have to be cut.
    const QString longName(200, QLatin1Char('N'));
    struct Case {
        QString FullText, Address, Expected;
    };
    // Each Expected ends in %1, which the loop replaces with the folder number. The quoted name
    // holds a comma, which must stay part of the name and not split the sender in two.
    const Case cases[] = {
        {"Ann Example <ann@example.org>", "ann@example.org",
         "Ann Example|Ann Example|Ann Example|ann@example.org|Mail 1\tann@example.org\r\n|%1"},
        {"\"Bob, B.\" <bob@example.net>", "bob@example.net",
         "Bob, B.|Bob, B.|Bob, B.|bob@example.net|Mail 1\tbob@example.net\r\n|%1"},
        {"carl@example.net (Carl C)", "carl@example.net",
         "Carl C|Carl C|Carl C|carl@example.net|Mail 1\tcarl@example.net\r\n|%1"},
        // A bare address: the names stay empty.
        {"dora@example.org", "dora@example.org", "|||dora@example.org|Mail 1\tdora@example.org\r\n|%1"},
        // A name longer than the columns is cut to each one's width, and the
        // row is written.
        {longName + " <long@example.org>", "long@example.org",
         QString(40, 'N') + "|" + QString(160, 'N') + "|" + QString(40, 'N') +
             "|long@example.org|Mail 1\tlong@example.org\r\n|%1"},
    };
    const int folder = 4711;
    for (const Case& c : cases) {
        const int id = mail::AddContactFromMail(*module_, folder, c.Address, c.FullText);
        // Stops the test at once, since the checks after it read the row by this id.
        ASSERT_GT(id, 0) << c.FullText.toStdString();
        EXPECT_EQ(ContactRow(id).toStdString(), c.Expected.arg(folder).toStdString());
        EXPECT_EQ(mail::MailOf(*module_)->FindContactIdByAddress(c.Address), id);
    }
    // A blank address makes nothing.
    EXPECT_EQ(mail::AddContactFromMail(*module_, folder, "  ", "Nobody <>"), -1);
    // Five cases make five rows; the blank address has added none.
    EXPECT_EQ(ContactCount(), 5);
}

// Bob has a contact beforehand, Ann and Carl have none. Skip makes contacts for Ann and Carl (2),
// Add makes one for Bob too (3), and Cancel ends the loop at Bob with only Ann made (1), so Carl
// is never reached and is missing from the known addresses.
TEST_F(SenderContacts, ASenderWithAContactIsSkippedAddedOrEndsTheLoop)
{
    struct Case {
        mail::TDuplicateAnswer Answer;
        int Made;
        bool Cancelled;
        QStringList Known;
    };
    const Case cases[] = {
        {mail::TDuplicateAnswer::Skip, 2, false, {"ann@example.org", "bob@example.net", "carl@example.net"}},
        {mail::TDuplicateAnswer::Add, 3, false, {"ann@example.org", "bob@example.net", "carl@example.net"}},
        {mail::TDuplicateAnswer::Cancel, 1, true, {"ann@example.org", "bob@example.net"}},
    };
    for (const Case& c : cases) {
        // Each answer starts from a fresh database: contacts left by the case before would make
        // Ann and Carl duplicates too. The module is closed before its file is written over.
        Close();
        schema::WriteTemplate(file_.toStdString());
        Open();
        // This contact lies in folder 1 while the loop below adds to folder 7, so the duplicate
        // must be found whatever folder it is in.
        ASSERT_GT(mail::AddContactFromMail(*module_, 1, "bob@example.net", "Bob <bob@example.net>"), 0);
        // A braced list is evaluated from left to right, so the messages are stored, and their ids
        // listed, in the order written.
        const std::vector<int> ids{Store(messageFrom("Ann <ann@example.org>", "one")),
                                   Store(messageFrom("Bob <Bob@Example.net>", "two")),
                                   Store(messageFrom("carl@example.net", "three"))};
        std::vector<mail::TMailSender> senders = mail::SendersOfMessages(*module_, ids);
        ASSERT_EQ(senders.size(), 3u);
        // The lower-cased address is what matches Bob's contact; the whole text keeps its
        // capitals.
        EXPECT_EQ(senders[1].RawFrom, "bob@example.net");
        EXPECT_EQ(senders[1].SentFrom, "Bob <Bob@Example.net>");
        // A row without an id and one without an address are passed over.
        senders.push_back({0, "zed@example.org", "Zed <zed@example.org>"});
        // The id is above 0 here, so only the empty address can bar this row, as only the id bars
        // the one before it.
        senders.push_back({99, "", ""});
        QStringList asked;
        mail::TSendersToContacts made;
        mail::AddSendersToContacts(
            *module_, 7, senders,
            [&](const mail::TMailSender& Sender) {
                asked << Sender.RawFrom;
                return c.Answer;
            },
            made);
        EXPECT_EQ(int(made.NewContactIds.size()), c.Made);
        EXPECT_EQ(made.Cancelled, c.Cancelled);
        // The order is that of the senders, and Bob is listed once even under Add, where he is
        // both found and made.
        EXPECT_EQ(made.KnownAddresses, c.Known);
        // The callback runs for the duplicate alone; a new sender is added without a question.
        EXPECT_EQ(asked, QStringList{"bob@example.net"});
        // The one contact made beforehand plus those of the loop.
        EXPECT_EQ(ContactCount(), 1 + c.Made);
    }
}

// Number 1 leaves the name as it is, and from 2 up the number goes before the last dot of the file
// name. The dot in the folder "a.b" must not count, and a name without an extension gets the
// number at its end.
TEST(MailExportNames, NumberedNamesGoBeforeTheExtension)
{
    EXPECT_EQ(mail::NumberedFileName("/d/Mail.eml", 1), "/d/Mail.eml");
    EXPECT_EQ(mail::NumberedFileName("/d/Mail.eml", 2), "/d/Mail (2).eml");
    EXPECT_EQ(mail::NumberedFileName("/d/a.b/Mail.x.eml", 12), "/d/a.b/Mail.x (12).eml");
    EXPECT_EQ(mail::NumberedFileName("/d/Mail", 3), "/d/Mail (3)");
}

TEST_F(SenderContacts, ExportsWriteTheStoredBytesAndReplaceNoFile)
{
    const std::vector<int> ids{Store(messageFrom("Ann <ann@example.org>", "First")),
                               Store(messageFrom("Bob <bob@example.net>", "Second")),
                               Store(messageFrom("carl@example.net", "Third"))};
    // The expected bytes are read while the module is open, since the tool runs only after Close.
    QList<QByteArray> stored;
    for (int id : ids)
        stored << mail::StoredMessageBytes(*module_, id);
    const QString out = dir_.path() + "/out";
    QDir().mkpath(out);
    // Somebody's file where the second message would go stays as it was.
    {
        // The inner block ends the life of the QFile, so its text is written out and the file
        // closed before the tool looks at the folder.
        QFile taken(out + "/Mail Message (2).eml");
        ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
        taken.write("not mine");
    }
    Close();
    QStringList idTexts;
    for (int id : ids)
        idTexts << QString::number(id);
    const QByteArray listed = Tool(QStringList{"export", "--eml", out} + idTexts);
    // The number runs on over the whole export: the first message takes the bare name, the second
    // finds (2) taken and gets (3), the third gets (4).
    const QStringList files{out + "/Mail Message.eml", out + "/Mail Message (3).eml", out + "/Mail Message (4).eml"};
    EXPECT_EQ(listed, (files.join('\n') + '\n').toUtf8());
    for (int i = 0; i < 3; ++i) {
        QFile file(files[i]);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << files[i].toStdString();
        EXPECT_EQ(file.readAll(), stored[i]) << i;
    }
    QFile taken(out + "/Mail Message (2).eml");
    ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
    EXPECT_EQ(taken.readAll(), "not mine");
    // Python's parser reads each as one message, without a defect.
    const char* parse = R"(
import email, email.policy, sys
for name in sys.argv[1:]:
    with open(name, "rb") as f:
        m = email.message_from_binary_file(f, policy=email.policy.compat32)
    print(m["Subject"], len(m.defects), m.get_payload().strip())
)";
    // What follows the script after -c reaches it as sys.argv[1:], so it prints one line for each
    // file, in order: subject, number of defects, body without the blanks around it.
    std::vector<std::string> arguments{"/usr/bin/python3", "-c", parse};
    for (const QString& file : files)
        arguments.push_back(file.toStdString());
    EXPECT_EQ(RunProgram(arguments).output,
              "First 0 Text of First\nSecond 0 Text of Second\nThird 0 Text of Third\n");
    // A second run passes over every name now taken.
    EXPECT_EQ(Tool(QStringList{"export", "--eml", out, idTexts[0]}), (out + "/Mail Message (5).eml\n").toUtf8());

    // The text export: the raw texts one after the other, the file replaced.
    const QString text = out + "/all.txt";
    {
        QFile old(text);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // 5000 bytes are far more than the three short messages take, so a file written over but
        // not shortened would leave a tail of x and fail the comparison below.
        old.write(QByteArray(5000, 'x'));
    }
    // No message has the id 999999: it is passed over, the count stays 3, and the exit status must
    // still be 0, which Tool checks.
    EXPECT_EQ(Tool(QStringList{"export", "--text", text} + idTexts + QStringList{"999999"}), "exported 3\n");
    QFile all(text);
    ASSERT_TRUE(all.open(QIODevice::ReadOnly));
    // CR LF follows each message, the last one included, in addition to the line end of its own
    // body.
    EXPECT_EQ(all.readAll(), stored[0] + "\r\n" + stored[1] + "\r\n" + stored[2] + "\r\n");
    Open();
}

// The first and third message have the same sender. The contact made for the first is found when
// the tool comes to the third, so three messages give two ids.
TEST_F(SenderContacts, TheToolMakesContactsOfSendersWithoutOne)
{
    const int ann = Store(messageFrom("Ann Example <ann@example.org>", "one"));
    const int bare = Store(messageFrom("dora@example.org", "two"));
    const int again = Store(messageFrom("Ann Example <ann@example.org>", "three"));
    Close();
    // The tool prints one contact id to a line; the final line end is trimmed first, or split
    // would add an empty last piece and the size would be 3.
    const QList<QByteArray> made =
        Tool({"sender-to-contact", "--folder", "12", QString::number(ann), QString::number(bare), QString::number(again)})
            .trimmed()
            .split('\n');
    Open();
    // Ends the test on a wrong count, because both entries are read by index next.
    ASSERT_EQ(made.size(), 2);
    EXPECT_EQ(ContactRow(made[0].toInt()).toStdString(), "Ann Example|Ann Example|Ann Example|ann@example.org|Mail 1\tann@example.org\r\n|12");
    EXPECT_EQ(ContactRow(made[1].toInt()).toStdString(), "|||dora@example.org|Mail 1\tdora@example.org\r\n|12");
    EXPECT_EQ(ContactCount(), 2);
}

}  // namespace
