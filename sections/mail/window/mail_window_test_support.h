// A data module with a database for the mail windows' tests: the program's
// pictures, a private settings folder, the administrator session, the mail
// engine's slice, sample messages stored as a check stores them, and the
// mail window wired to the data module as ShowSection wires it.
#pragma once

#include "app/datamodule/dm.h"
#include "app/datamodule/dm_test_support.h"
#include "app/navigator/item_roles.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/scoped_environment.h"
#include "platform/mime/mime_message.h"
#include "sections/mail/engine/mail_slice.h"
#include "sections/mail/engine/mail_store.h"
#include "sections/mail/window/mail_check_run.h"
#include "sections/mail/window/mail_msg_form.h"
#include "sections/mail/window/mails_form.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace mailtest {

// Lets the program run until Done answers True (false after Ms).
inline bool pumpUntil(const std::function<bool()>& Done, int Ms = 60000)
{
    QDeadlineTimer deadline(Ms);
    while (!Done()) {
        if (deadline.hasExpired())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

// Six messages as Python's email writes them: plain, HTML only, an
// alternative, an attachment with a non-ASCII name, koi8-r with an encoded
// subject, and a body with lines "." and "..".
inline std::vector<QByteArray> SampleMessages()
{
    const QByteArray head = "MIME-Version: 1.0\r\nTo: Me <me@example.org>\r\n";
    return {
        head + "From: Alice Sender <alice@example.org>\r\nSubject: Plain hello\r\n"
               "Date: Mon, 01 Jun 2026 09:00:00 +0000\r\nMessage-ID: <m1@example.org>\r\n"
               "Content-Type: text/plain; charset=\"us-ascii\"\r\n\r\nHello plain body\r\n",
        head + "From: Bob <bob@example.org>\r\nSubject: Html only\r\n"
               "Date: Mon, 01 Jun 2026 10:00:00 +0000\r\nMessage-ID: <m2@example.org>\r\n"
               "Content-Type: text/html; charset=\"utf-8\"\r\n\r\n"
               "<html><body><p>Html only text</p></body></html>\r\n",
        head + "From: Carol <carol@example.org>\r\nReply-To: replies@example.org\r\nSubject: Alternative one\r\n"
               "Date: Mon, 01 Jun 2026 11:00:00 +0000\r\nMessage-ID: <m3@example.org>\r\n"
               "Content-Type: multipart/alternative; boundary=\"b3\"\r\n\r\n"
               "--b3\r\nContent-Type: text/plain; charset=\"utf-8\"\r\n\r\nAlt version text\r\n"
               "--b3\r\nContent-Type: text/html; charset=\"utf-8\"\r\n\r\n<p>Alt version text</p>\r\n--b3--\r\n",
        head + "From: Dave <dave@example.org>\r\nSubject: With attachment\r\n"
               "Date: Mon, 01 Jun 2026 12:00:00 +0000\r\nMessage-ID: <m4@example.org>\r\n"
               "Content-Type: multipart/mixed; boundary=\"b4\"\r\n\r\n"
               "--b4\r\nContent-Type: text/plain; charset=\"utf-8\"\r\n\r\nSee the file attached\r\n"
               "--b4\r\nContent-Type: text/plain; charset=\"utf-8\"\r\n"
               "Content-Disposition: attachment; filename*=utf-8''%C3%9Cbersicht.txt\r\n"
               "Content-Transfer-Encoding: base64\r\n\r\nSW5oYWx0\r\n--b4--\r\n",
        head + "From: Ivan <ivan@example.org>\r\nSubject: =?koi8-r?B?9MXNwSDQydPYzcE=?=\r\n"
               "Date: Mon, 01 Jun 2026 13:00:00 +0000\r\nMessage-ID: <m5@example.org>\r\n"
               "Content-Type: text/plain; charset=\"koi8-r\"\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" +
            QByteArray::fromHex("f0d2c9d7c5d420cdc9d2") + "\r\n",
        head + "From: Erin <erin@example.org>\r\nSubject: Dots\r\n"
               "Date: Mon, 01 Jun 2026 14:00:00 +0000\r\nMessage-ID: <m6@example.org>\r\n"
               "Content-Type: text/plain; charset=\"us-ascii\"\r\n\r\nbefore\r\n.\r\n..\r\nafter\r\n",
    };
}

class MailWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseProgramResources(ZentavoArtwork());
        ASSERT_TRUE(dir_.isValid());
        environment_.Set("ZENTAVO_HOME", dir_.path().toStdString());
        ruv::StartDatabaseEngine();
        mail::RegisterMailEngine();
        RegisterMailSection();
        const std::string file = (dir_.path() + "/mail.zt3").toStdString();
        schema::WriteTemplate(file);
        module_ = std::make_unique<Tdm>();
        TVelmDB& db = *module_->Zentv;
        db.UseLocalEngine("Zentv");
        db.SetDatabaseFileName(file);
        db.SetConnected(true);
        ASSERT_TRUE(module_->OpenTables());
        module_->StartAdministratorSession();
        // The tests give the read timer's tick themselves; a real tick under a
        // loaded machine would mark the previewed message before they look.
        module_->Options.MailPreviewMsgReadTimeout = 3600 * 1000;
    }
    void TearDown() override
    {
        delete window_;
        module_.reset();
        ruv::StopDatabaseEngine();
    }
    mail::TdmMail& slice() { return *mail::MailOf(*module_); }
    // A window as the data module makes one, shown.
    TMailsForm* open()
    {
        delete window_;
        window_ = new TMailsForm;
        ShowTestSectionWindow(*module_, 9, window_, QSize(1200, 720), false);
        return window_;
    }
    // Stores the sample messages into the Inbox as a check does.
    std::vector<int> storeSamples()
    {
        slice().EnsureDefaultMailFolders();
        const int inbox = mail::SpecialMailFolderId(*module_, mail::kMailInbox);
        std::vector<int> ids;
        int n = 0;
        for (const QByteArray& bytes : SampleMessages()) {
            mail::TStored stored;
            EXPECT_TRUE(mail::StoreReceivedMessage(*module_, stored, inbox, -1, false, 0,
                                                   MimeMessage::parse(bytes, MimeMode::Raw), 0,
                                                   "uid-" + std::to_string(++n)));
            ids.push_back(stored.ListId);
        }
        return ids;
    }
    void show(int FolderId)
    {
        module_->SelectNodeById(window_->vstMailsTree, FolderId);
        QApplication::processEvents();
    }
    QString staticText(int FolderId)
    {
        TNavNode* node = module_->FindLoadedNodeById(window_->vstMailsTree, FolderId);
        if (!node)
            return {};
        return window_->vstMailsTree->IndexOf(node).data(kStaticTextRole).toString();
    }

    QTemporaryDir dir_;
    ScopedEnvironment environment_;
    std::unique_ptr<Tdm> module_;
    TMailsForm* window_ = nullptr;
};

// A mail window test with the SMTP peer of the mail transfer's test data on
// loopback and sending accounts for it ("Home", me@example.org, unless a
// test names another); every message window left open is closed without
// its question.
class MailPeerTest : public MailWindowTest {
protected:
    void TearDown() override
    {
        if (smtp_.state() != QProcess::NotRunning) {
            smtp_.kill();
            smtp_.waitForFinished();
        }
        QList<QPointer<TMailMsgForm>> windows;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = dynamic_cast<TMailMsgForm*>(widget))
                windows << window;
        for (const QPointer<TMailMsgForm>& window : windows)
            if (window) {
                window->setIsModified(false);
                delete window.data();
            }
        MailWindowTest::TearDown();
    }
    int startSmtp()
    {
        spool_ = dir_.path() + QStringLiteral("/spool");
        QDir().mkpath(spool_);
        smtp_.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral(ZT_SOURCE_DIR "/platform/mailtransfer/testdata/mail_peers.py"), "smtp", spool_});
        EXPECT_TRUE(smtp_.waitForStarted());
        EXPECT_TRUE(pumpUntil([this] { return QFile::exists(spool_ + "/port"); }));
        QFile port(spool_ + "/port");
        EXPECT_TRUE(port.open(QIODevice::ReadOnly));
        return port.readAll().trimmed().toInt();
    }
    void addAccount(int Port) { addAccount(QStringLiteral("Home"), QStringLiteral("me@example.org"), Port); }
    // A sending account Name with the address From for the peer on Port.
    void addAccount(const QString& Name, const QString& From, int Port)
    {
        mail::TMailAccItemData account;
        account.Name = Name;
        account.FromAddress = From;
        account.SMTPHost = QStringLiteral("127.0.0.1");
        account.SMTPport = Port;
        int folder = 0;
        bool missing = false;
        ASSERT_GT(mail::InsertMailAccount(*module_, slice().Passwords, account, folder, -1, missing), 0);
    }
    int counter(int FolderId, const char* Column)
    {
        EXPECT_TRUE(module_->Folders->Locate("id", TVariant::FromInteger(FolderId)));
        return module_->Folders->GetAsInteger(Column);
    }
    QString spool_;
    QProcess smtp_;
};

}  // namespace mailtest
