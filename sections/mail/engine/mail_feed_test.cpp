// Feed accounts checked against the loopback web server of testdata (plain
// and TLS): every fixture of the feed parser stored and compared with
// Debian's feedparser, the unique ids in pop3UIDL, statuses, redirects,
// caps and the stop; the support feed's address and MailType.
#include "app/datamodule/dm.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "foundation/launch/launch_switches.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/scoped_environment.h"
#include "platform/mime/mime_message.h"
#include "sections/mail/engine/mail_feed.h"
#include "platform/support/support_service.h"
#include "sections/mail/engine/mail_slice.h"
#include "sections/mail/engine/mail_support.h"
#include "sections/mail/engine/mail_store.h"
#include "sections/mail/engine/mail_test_peers.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ctime>

namespace {


// Gives each test a temporary home, a web server, a fresh database and a connected module. A test
// adds accounts with AddFeed, runs a whole receive check with Check, and reads the outcome back
// from the database with StoredItems and Scalar, so what is compared is what was stored and not
// what was downloaded.
class FeedCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseProgramResources(ZentavoArtwork());
        ASSERT_TRUE(dir_.isValid());
        environment_.Set("ZENTAVO_HOME", (dir_.path() + "/home").toStdString());
        environment_.Set("XDG_CONFIG_HOME", (dir_.path() + "/config").toStdString());
        // The C library takes up a changed TZ at tzset. With UTC the stored dates do not depend on
        // the computer's time zone.
        environment_.Set("TZ", "UTC");
        tzset();
        QDir().mkpath(dir_.path() + "/web");
        QDir().mkpath(dir_.path() + "/nocerts");
        server_ = std::make_unique<FeedWebServer>(dir_.path() + "/web");
        // OpenSSL looks for certificates in these two places. The folder is empty, so the server's
        // own certificate is the only one found and the https tests do not depend on the system's.
        environment_.Set("SSL_CERT_FILE", server_->cert.toStdString());
        environment_.Set("SSL_CERT_DIR", (dir_.path() + "/nocerts").toStdString());
        ruv::StartDatabaseEngine();
        QDir().mkpath(dir_.path() + "/home");
        // The database lies under the home folder, so a search of that folder for leaked text
        // covers it too.
        file_ = (dir_.path() + "/home/office.zt3").toStdString();
        schema::WriteTemplate(file_);
        mail::RegisterMailEngine();
        module_ = std::make_unique<Tdm>();
        TVelmDB& db = *module_->Zentv;
        // Engine and file name have to be set before the connection is opened, and the tables can
        // be opened only after it.
        db.UseLocalEngine("Zentv");
        db.SetDatabaseFileName(file_);
        db.SetConnected(true);
        ASSERT_TRUE(module_->OpenTables());
        module_->UserSignedIn = true;
        // The support feed stays off, so that a check asks only the accounts a test adds. The
        // support feed's own test turns it on.
        module_->Options.CanReceiveVLM = false;
        slice_ = mail::MailOf(*module_);
        ASSERT_NE(slice_, nullptr);
        slice_->EnsureDefaultMailFolders();
        // Thirty seconds, far longer than the five the cancel test allows; that gap lets it tell a
        // stop from a time-out.
        mail::SetFeedFetchTimeout(30000);
    }
    void TearDown() override
    {
        // SetUp may have ended early with no module, and some tests close the database themselves
        // to let another program open the file.
        if (module_ && module_->Connected())
            module_->CloseDatabase();
        // The module goes before the engine is stopped, because it holds the connection.
        module_.reset();
        ruv::StopDatabaseEngine();
        ResetLaunchSwitches();
        server_.reset();
        tzset();
    }
    // A feed account under the Inbox; its folder's id.
    int AddFeed(const QString& Name, const QString& Url)
    {
        mail::TMailAccItemData account;
        account.AccountOrder = 2;
        account.Name = Name;
        // For a feed account the POP3 host field holds the feed's address.
        account.POP3Host = Url;
        account.Active = true;
        account.ActiveSend = false;
        int folder = 0;
        bool keyringMissing = false;
        // A positive result means the account was inserted; folder is filled in by the call and is
        // what the tests later look items up by.
        EXPECT_GT(mail::InsertMailAccount(*module_, slice_->Passwords, account, folder, -1, keyringMissing), 0);
        EXPECT_GT(folder, 0);
        return folder;
    }
    // Starts a check and pumps events until its Finished hook delivers the counts, so that the
    // caller can treat it as one blocking call. The progress texts add up over several checks
    // until a test clears them.
    mail::TCheckCounts Check()
    {
        std::optional<mail::TCheckCounts> result;
        mail::TdmMail::TCheckHooks hooks;
        hooks.Progress = [this](const QString& Text) { progress_ << Text; };
        hooks.Finished = [&](const mail::TCheckCounts& Counts) { result = Counts; };
        EXPECT_EQ(slice_->StartCheckingMails(std::move(hooks)), mail::TdmMail::TStart::Started);
        EXPECT_TRUE(PumpUntil([&] { return result.has_value(); }, 120));
        // After a failed wait the empty counts let the test go on and report its own mismatches.
        return result.value_or(mail::TCheckCounts{});
    }
    int Scalar(const std::string& Sql)
    {
        TVelmDBQuery query(module_->Zentv.get());
        query.GetSQL()->SetText(Sql);
        query.Open();
        // No row gives -1, which cannot be mistaken for a count of 0.
        return query.GetEof() ? -1 : query.GetFieldText(0).toInt();
    }
    void Exec(const std::string& Sql)
    {
        TVelmDBQuery query(module_->Zentv.get());
        query.GetSQL()->SetText(Sql);
        query.ExecSQL();
    }
    // The stored items of a folder in the order stored.
    QJsonArray StoredItems(int Folder)
    {
        TVelmDBQuery query(module_->Zentv.get());
        query.GetSQL()->SetText("SELECT l.id, l.MailType, l.EmailSentDate, b.Body FROM EmailList l, EmailBody b "
                                "WHERE b.id = l.BodyId AND l.FolderId = :Folder ORDER BY l.id");
        query.ParamByName("Folder").SetAsInteger(Folder);
        query.Open();
        QJsonArray items;
        for (; !query.GetEof(); query.Next()) {
            std::unique_ptr<TStream> stream = query.CreateBlobStream("Body", TBlobStreamMode::bmRead);
            // The buffer gets the stream's full size first, because Read fills memory that must
            // already be there.
            QByteArray bytes(int(stream->Size()), '\0');
            stream->Read(bytes.data(), bytes.size());
            const MimeMessage message = MimeMessage::parse(bytes, MimeMode::Decoded);
            QJsonObject item;
            // These are compared trimmed; the id below is not, so a stray blank in it would show
            // up as a difference.
            for (const char* name : {"X-ArticleLink", "X-AuthorName", "X-AuthorEMail", "X-Category",
                                     "X-EnclosureURL", "X-EnclosureLength", "X-EnclosureType", "X-FeedURL",
                                     "X-Mailer"})
                item[QLatin1String(name)] = message.headers().value(name).trimmed();
            item["uid"] = message.headers().value("X-UIDL");
            item["Subject"] = message.subject();
            const MimeAddress from = message.from();
            // An author with a name alone is stored with an empty address, so the name is taken
            // then. This mirrors the choice BuildFeedItemMessage makes.
            item["From"] = from.address.isEmpty() ? from.name : from.address;
            item["Content-Type"] = message.contentType();
            item["MailType"] = query.GetAsInteger("MailType");
            const TDateTime sent = query.GetAsDateTime("EmailSentDate");
            // A TDateTime counts days from 30 December 1899, with the time of day as the fraction:
            // 1.5 is 1899-12-31T12:00:00Z. Rounding to whole milliseconds keeps a floating-point
            // remainder from showing the second before.
            item["EmailSentDate"] = QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC)
                                        .addMSecs(qRound64(sent * 86400000.0))
                                        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
            QString body;
            for (const MimePart& part : message.parts())
                if (part.kind == MimePartKind::Text)
                    body += part.text();
            // A message with a single part gives that part's text whatever its kind, so a body of
            // HTML alone is not read as empty.
            if (message.parts().size() == 1)
                body = message.parts().front().text();
            item["body"] = body;
            items.append(item);
        }
        return items;
    }

    // Declared first and so destroyed last, after everything that may still have files in the
    // folder.
    QTemporaryDir dir_;
    ScopedEnvironment environment_;
    std::unique_ptr<FeedWebServer> server_;
    std::string file_;
    std::unique_ptr<Tdm> module_;
    // Obtained from module_ and not deleted here; it is used only while module_ lives.
    mail::TdmMail* slice_ = nullptr;
    QStringList progress_;
};

TEST(FeedItems, UniqueIdsTrimmedUrlsRootsAndTheSupportFeedTest)
{
    FeedItem item;
    // 317 characters, of which the first 127 are kept.
    item.link = QStringLiteral("http://x.example/") + QString(300, u'a');
    EXPECT_EQ(mail::FeedItemUid(item).size(), 127u);
    // The link wins over the GUID, so it has to be empty for the GUID to be used.
    item.link.clear();
    item.guid = QStringLiteral("  tag:x.example,2026:1 ");
    EXPECT_EQ(mail::FeedItemUid(item), "tag:x.example,2026:1");
    item.link = QString::fromUtf8("http://x.example/caf\xc3\xa9");
    EXPECT_EQ(mail::FeedItemUid(item), "http://x.example/caf\xe9");  // Windows-1252 as it is
    item.link = QString::fromUtf8("http://x.example/\xd0\xbc");     // no Windows-1252 byte
    EXPECT_EQ(mail::FeedItemUid(item), "http://x.example/%D0%BC");
    // Differs from the letter before in its last UTF-8 byte alone. Turned into '?' the two links
    // would share one id, and the second item would be taken for the first.
    item.link = QString::fromUtf8("http://x.example/\xd0\xbd");
    EXPECT_EQ(mail::FeedItemUid(item), "http://x.example/%D0%BD");

    EXPECT_EQ(mail::TrimFeedUrl(QStringLiteral(" \t\x01http://a.example/f\r\n")), "http://a.example/f");
    // The port goes as well as the path and the query with its secret.
    EXPECT_EQ(mail::FeedUrlRoot(QStringLiteral("https://a.example:8443/f?rt=secret")), "https://a.example");

    const QString support = QStringLiteral("https://support.example/regusers_vlm_rss.php?rt=123");
    // Another number in the query and another letter case of the host still mean the support feed.
    EXPECT_TRUE(mail::IsSupportFeedUrl(QStringLiteral("https://SUPPORT.example/regusers_vlm_rss.php?rt=9"), support));
    EXPECT_FALSE(mail::IsSupportFeedUrl(QStringLiteral("https://evil.example/regusers_vlm_rss.php?rt=1"), support));
    // The support address as a parameter of another host's address must not count, which a plain
    // text search would get wrong.
    EXPECT_FALSE(
        mail::IsSupportFeedUrl(QStringLiteral("https://evil.example/x?u=https://support.example/regusers_vlm_rss"),
                               support));
    // Host and path agree here; the scheme alone makes the difference.
    EXPECT_FALSE(mail::IsSupportFeedUrl(QStringLiteral("http://support.example/regusers_vlm_rss.php"), support));
}

TEST_F(FeedCheck, EveryFixtureIsStoredAsFeedparserReadsItAndOnlyOnce)
{
    const QStringList fixtures = QDir(kFeedFixturesFolder).entryList({"*.xml"}, QDir::Files, QDir::Name);
    // Without a lower bound a missing or empty fixture folder would let the test pass having
    // compared nothing.
    ASSERT_GE(fixtures.size(), 8);
    std::vector<std::pair<QString, int>> folders;
    for (int n = 0; n < fixtures.size(); ++n) {
        // Every other fixture over https, checked against the fixture certificate.
        const QString path = QStringLiteral("/feeds/") + fixtures[n];
        // Odd positions go over https: of eight fixtures the second, fourth, sixth and eighth.
        const QString url = n % 2 ? server_->Https(path) : server_->Http(path);
        folders.emplace_back(url, AddFeed(fixtures[n], url));
    }
    const mail::TCheckCounts counts = Check();
    EXPECT_EQ(counts.Errors, 0) << counts.ErrorTexts.join("; ").toStdString();
    EXPECT_GT(counts.Stored, 0);
    // One JSON object per line and fixture, which the Python script reads to compare the stored
    // items with feedparser's reading of the same files.
    QFile dump(dir_.path() + "/stored.json");
    ASSERT_TRUE(dump.open(QIODevice::WriteOnly));
    int total = 0;
    for (int n = 0; n < fixtures.size(); ++n) {
        const QJsonArray items = StoredItems(folders[size_t(n)].second);
        for (const QJsonValue& value : items) {
            const QJsonObject item = value.toObject();
            // 2 marks an item of an ordinary feed; the support feed's test expects 3.
            EXPECT_EQ(item["MailType"].toInt(), 2);
            EXPECT_EQ(item["Content-Type"].toString(), "text/html");
            EXPECT_EQ(item["X-FeedURL"].toString(), folders[size_t(n)].first);
            EXPECT_EQ(item["X-Mailer"].toString(), "Velm Zentavo v3 Mailer");
        }
        total += int(items.size());
        QJsonObject line{{"fixture", fixtures[n]}, {"url", folders[size_t(n)].first}, {"items", items}};
        dump.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    }
    dump.close();
    // The rows found in the folders have to add up to the number the check reported, so nothing
    // was counted but not stored or put into another folder.
    EXPECT_EQ(total, counts.Stored);
    int status = 0;
    const QByteArray out =
        RunTool(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral(ZT_TEST_DATA_DIR "/feed_store_compare.py"), dump.fileName(), kFeedFixturesFolder}, {},
                status);
    EXPECT_EQ(status, 0);
    // The script has to name the number of fixtures too, so an early end with status 0 does not
    // pass as success.
    EXPECT_EQ(out.trimmed(), "checked " + QByteArray::number(fixtures.size())) << out.toStdString();
    // The item count kept with the folder is stored separately from the messages and has to agree
    // with them.
    for (const auto& [url, folder] : folders)
        EXPECT_EQ(Scalar("SELECT NumOfItems FROM Folders WHERE id = " + std::to_string(folder)),
                  int(StoredItems(folder).size()));

    // A second check stores nothing.
    const mail::TCheckCounts again = Check();
    // The feeds still offer the same items, so nothing new can be stored unless an id was not
    // recorded or came out differently the second time.
    EXPECT_EQ(again.Stored, 0);
    EXPECT_EQ(again.Errors, 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM EmailList"), total);
}

TEST_F(FeedCheck, ALongLinkIsRecordedCutAndAnItemWithoutLinkByItsGuid)
{
    AddFeed(QStringLiteral("Long"), server_->Http(QStringLiteral("/long")));
    EXPECT_EQ(Check().Stored, 2);
    // Closed before the SQL tool, a process of its own, opens the same file. TearDown allows for
    // it.
    module_->CloseDatabase();
    // The address up to the slash has 20 characters; 107 more make the 127 at which an id is cut.
    const QString longId = QStringLiteral("http://long.example/") + QString(107, u'a');
    for (const QString& id : {longId, QStringLiteral("guid-without-link-42")}) {
        int status = 0;
        const QByteArray out =
            RunTool(QStringLiteral(ZT_ZTSQL),
                    {"-c", QStringLiteral("SELECT COUNT(*) FROM pop3UIDL WHERE MsgId = '%1'").arg(id),
                     QString::fromStdString(file_)},
                    {}, status);
        EXPECT_EQ(status, 0);
        // The tool may print other lines first; the count is on the last one.
        EXPECT_EQ(out.trimmed().split('\n').last().trimmed(), "1") << out.toStdString();
    }
}

TEST_F(FeedCheck, StatusesRedirectsCapsAndBombsEachEndOnlyTheirAccount)
{
    // Each row gives a path, whether it goes over TLS, the items and errors expected, and a piece
    // of the error text. An empty reason belongs to the rows that expect no error. The two
    // redirect rows lie on either side of the limit: three are followed, a fourth is an error.
    struct Case {
        const char* path;
        bool https;
        int stored, errors;
        const char* reason;
    } cases[] = {
        {"/missing", false, 0, 0, ""},
        {"/status/500", true, 0, 0, ""},
        {"/redirect/3", false, 3, 0, ""},
        {"/redirect/4", true, 0, 1, "redirected it more than 3 times"},
        {"/tohttp", true, 0, 1, "from https"},
        {"/big", false, 0, 1, "larger than"},
        {"/bomb", false, 0, 1, "entit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Without this the accounts of earlier rows would be checked again, and items whose ids
        // are already recorded would be passed over, so the counts would not belong to this row.
        Exec("DELETE FROM EmailAccounts");
        Exec("DELETE FROM pop3UIDL");
        const QString url = c.https ? server_->Https(QLatin1String(c.path)) : server_->Http(QLatin1String(c.path));
        AddFeed(QStringLiteral("Case"), url);
        QElapsedTimer clock;
        clock.start();
        const mail::TCheckCounts counts = Check();
        // Generous, but it ends a check that goes on expanding the entities or reading the endless
        // body.
        EXPECT_LT(clock.elapsed(), 60000);
        EXPECT_EQ(counts.Stored, c.stored);
        EXPECT_EQ(counts.Errors, c.errors) << counts.ErrorTexts.join("; ").toStdString();
        if (c.errors) {
            EXPECT_TRUE(counts.LastError.contains(QLatin1String(c.reason))) << counts.LastError.toStdString();
            // Error texts must not repeat the feed's address, since an address may hold a
            // credential.
            EXPECT_FALSE(counts.LastError.contains(QLatin1String("127.0.0.1")));
        }
    }
}

TEST_F(FeedCheck, CancelEndsAServerThatNeverAnswersAtOnce)
{
    AddFeed(QStringLiteral("Hang"), server_->Http(QStringLiteral("/hang")));
    std::optional<mail::TCheckCounts> result;
    mail::TdmMail::TCheckHooks hooks;
    hooks.Finished = [&](const mail::TCheckCounts& Counts) { result = Counts; };
    ASSERT_EQ(slice_->StartCheckingMails(std::move(hooks)), mail::TdmMail::TStart::Started);
    // Waits until the server has seen the request, so that the stop meets a download already under
    // way and not one that has yet to begin.
    ASSERT_TRUE(PumpUntil([&] { return server_->Requests().contains(QStringLiteral("/hang")); }, 60));
    QElapsedTimer clock;
    clock.start();
    slice_->RequestMailStop();
    slice_->StopMailThreads();
    // Well below the 30 seconds of the time-out set in SetUp, so the stop flag and not the
    // time-out must have ended the download.
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_FALSE(slice_->MailCheckRunning());
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM EmailList"), 0);
}

}  // namespace

namespace {

// Every file under Folder that holds Text.
QStringList FilesHolding(const QString& Folder, const QByteArray& Text)
{
    QStringList found;
    // Hidden files and subfolders are included, since a leak might be in a temporary or settings
    // file. The bytes are compared as they are, so each written form of a text needs a search of
    // its own.
    QDirIterator it(Folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(Text))
            found << file.fileName();
    }
    return found;
}

TEST_F(FeedCheck, TheSupportFeedComesFromTheServiceWithTheNumberAndNowhereElse)
{
    // The test needs a keyring of its own, so the first run starts this same program again inside
    // the keyring fixture and passes on its result. The variable marks the inner run, which then
    // goes on to the real test and does not start another.
    if (qEnvironmentVariableIsEmpty("ZT_MAIL_INSIDE_KEYRING")) {
        QTemporaryDir keyring;
        ASSERT_TRUE(keyring.isValid());
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZT_MAIL_INSIDE_KEYRING", "1");
        run.setProcessEnvironment(env);
        // The filter repeats this test's name. If the test is renamed the filter has to follow, or
        // the inner run selects no test.
        run.start(QStringLiteral(KEYRING_FIXTURE),
                  {keyring.path() + "/keyring", QCoreApplication::applicationFilePath(),
                   "--gtest_filter=FeedCheck.TheSupportFeedComesFromTheServiceWithTheNumberAndNowhereElse"});
        ASSERT_TRUE(run.waitForFinished(300000));
        EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardOutput().toStdString()
                                     << run.readAllStandardError().toStdString();
        return;
    }
    const QString number = QStringLiteral("REG 4711-0815");
    // The number as it appears in the request's query, with its blank as a plus sign. Later checks
    // look for both forms, because either would give the number away.
    const QByteArray encoded = "REG+4711-0815";
    TVlmKeyringStore().Store(number);
    // No service address yet: no support account.
    module_->Options.CanReceiveVLM = true;
    // Ends in the support feed's file name but is an ordinary account, so its item has to arrive
    // with MailType 2 and no support account may appear.
    AddFeed(QStringLiteral("Elsewhere"), server_->Http(QStringLiteral("/elsewhere/regusers_vlm_rss.php?rt=x")));
    EXPECT_TRUE(mail::SupportFeedUrl().isEmpty());
    EXPECT_EQ(Check().Stored, 1);
    for (const auto& account : slice_->ReceiveAccounts)
        EXPECT_NE(account->id, mail::kSupportAccountId);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM EmailList WHERE MailType = 2"), 1);

    // Plain http to another computer is refused; https to the loopback server is used.
    QFile settings(SupportSettingsFile());
    // QFile does not create missing folders, so the settings folder has to exist before the file
    // is opened.
    QDir().mkpath(QFileInfo(settings).path());
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[VLM]\nServiceAddress=http://support.example\n");
    settings.close();
    EXPECT_TRUE(mail::SupportServiceAddress().isEmpty());
    // Opening for writing only empties the file, so the refused address does not stay beside the
    // new one.
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(QStringLiteral("[VLM]\nServiceAddress=%1/\n").arg(server_->Https(QString())).toUtf8());
    settings.close();
    // The address was written with a slash at its end and comes back without it, so a path can be
    // added to it.
    EXPECT_EQ(mail::SupportServiceAddress(), server_->Https(QString()));
    // Drops the earlier check's texts, so the tests below see only what this check showed.
    progress_.clear();
    const mail::TCheckCounts counts = Check();
    EXPECT_EQ(counts.Errors, 0) << counts.ErrorTexts.join("; ").toStdString();
    // The item of the ordinary feed is already known, so the one stored is the support feed's.
    EXPECT_EQ(counts.Stored, 1);
    // The number does reach the server. This gives the later searches their meaning: it was used
    // and still left no trace.
    EXPECT_TRUE(server_->Requests().contains(QStringLiteral("/regusers_vlm_rss.php?rt=") + encoded));
    const int vlm = mail::SpecialMailFolderId(*module_, mail::kMailSupport);
    const QJsonArray items = StoredItems(vlm);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].toObject()["MailType"].toInt(), 3);
    EXPECT_EQ(items[0].toObject()["X-AuthorName"].toString(), "Agent Seven");
    // Still the one from the first check: the support item was not filed as an ordinary one as
    // well.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM EmailList WHERE MailType = 2"), 1);
    EXPECT_FALSE(progress_.join("\n").contains(encoded));
    EXPECT_FALSE(progress_.join("\n").contains(number));
    // The progress shows scheme and host alone; even the test server's port is left out.
    EXPECT_TRUE(progress_.join("\n").contains(QStringLiteral("Getting Feed: https://localhost...")));

    // mailtool's check with the support feed let in says nothing of it either.
    module_->CloseDatabase();
    int status = 0;
    const QByteArray out = RunTool(QStringLiteral(MAILTOOL), {QString::fromStdString(file_), "check", "--vlm"}, {},
                                   status);
    EXPECT_EQ(status, 0) << out.toStdString();
    // The support item was recorded by the check above, so the tool finds nothing new.
    EXPECT_TRUE(out.contains("stored 0 errors 0")) << out.toStdString();
    EXPECT_FALSE(out.contains(encoded));
    // One request from the check above and one from the tool. Without this count the tool could
    // store nothing simply because it never asked.
    EXPECT_TRUE(server_->Requests().filter(QStringLiteral("regusers_vlm_rss.php?rt=") + encoded).size() == 2);
    // The home folder holds the database, so this covers the stored messages with their X-FeedURL
    // header as well as any other file written there.
    EXPECT_EQ(FilesHolding(dir_.path() + "/home", encoded), QStringList());
    EXPECT_EQ(FilesHolding(dir_.path() + "/home", number.toUtf8()), QStringList());
    TVlmKeyringStore().Delete();
}

}  // namespace
