// The reply through the windows: "Reply to..." on the alternative message,
// a line typed, "Send Message Now..." to aiosmtpd on loopback; what arrived
// read back by Python's email, the Sent and Outbox counts and the replied
// mark; the reply without a Reply-To, the close question and the screenshot.
#include "sections/mail/window/mail_window_test_support.h"

#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/dialogs/dyna_mess.h"
#include "platform/richtext/document/document_text.h"
#include "sections/mail/window/mail_msg_form.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QTextEdit>
#include <QThread>

using namespace mailtest;

namespace {

// Answers each dialog it is handed with one fixed button and keeps the text, so a test can check
// what was asked and how often. texts stands before presenter because members are built in that
// order and destroyed in reverse: the list the lambda writes to outlives the presenter. The lambda
// holds this, so the object must not be moved.
struct AnswerLog {
    explicit AnswerLog(int Answer = mrYesSlot)
        : presenter([this, Answer](TteDynaMess& Dialog) {
              texts << Dialog.MessageLabel->text();
              return Answer;
          })
    {
    }
    QStringList texts;
    TScopedDynaMessPresenter presenter;
};

// Hidden windows that still exist are skipped. Null comes back when none is visible, so the tests
// assert on the result before using it.
TMailMsgForm* openMessageWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = dynamic_cast<TMailMsgForm*>(widget); window && window->isVisible())
            return window;
    return nullptr;
}

// Standard error is appended to the output, so a Python traceback shows in the failed comparison.
// The wait uses EXPECT_TRUE because the ASSERT macros need a function that returns void.
QByteArray run(const QString& Program, const QStringList& Arguments)
{
    QProcess process;
    process.start(Program, Arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    return process.readAllStandardOutput() + process.readAllStandardError();
}

}  // namespace

class MailReplyTest : public MailPeerTest {};

TEST_F(MailReplyTest, ReplyToTheAlternativeMessageIsSentAndMovesToSent)
{
    const std::vector<int> ids = storeSamples();
    addAccount(startSmtp());
    const int inbox = mail::SpecialMailFolderId(*module_, mail::kMailInbox);
    const int outbox = mail::SpecialMailFolderId(*module_, mail::kMailOutbox);
    const int sent = mail::SpecialMailFolderId(*module_, mail::kMailSent);
    TMailsForm* mails = open();
    show(inbox);
    ASSERT_TRUE(mails->SelectMessage(ids[2]));
    mails->ReplyMail(false);
    TMailMsgForm* reply = openMessageWindow();
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->windowTitle(), QStringLiteral("Zentavo - Reply to Message"));
    EXPECT_EQ(reply->Mode(), 1);
    EXPECT_EQ(reply->HlpTitle->text(), QStringLiteral("Compose a Reply"));
    EXPECT_EQ(reply->edTo->toPlainText(), QStringLiteral("replies@example.org"));
    EXPECT_EQ(reply->edFrom->text(), QStringLiteral("me@example.org"));
    EXPECT_EQ(reply->edSubject->text(), QStringLiteral("Re: Alternative one"));
    // Counted rather than just searched for, so a body quoted twice fails as well.
    EXPECT_EQ(reply->BodyText().count(QStringLiteral("Alt version text")), 1);
    EXPECT_EQ(reply->BodyText().count(QStringLiteral(" wrote:")), 1);
    // Filling in the quote must not count as a change; only the line typed below does.
    EXPECT_FALSE(reply->IsModified());

    ASSERT_TRUE(reply->rve->insertText(QStringLiteral("Typed reply line")));
    EXPECT_TRUE(reply->IsModified());
    QApplication::processEvents();
    const QString folder = QStringLiteral(ZT_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    ASSERT_TRUE(reply->grab().toImage().save(folder + QStringLiteral("/mail-reply.png")));

    AnswerLog log;  // "&Send now" for the account question
    ASSERT_TRUE(reply->actSendNowExecute());
    ASSERT_EQ(log.texts.size(), 1) << log.texts.join('|').toStdString();
    EXPECT_EQ(log.texts[0], QStringLiteral("Do you want to send this message using the account:  Home"));
    EXPECT_EQ(module_->Options.LastFromAddress, QStringLiteral("me@example.org"));
    // Waits for both signs, the end of the sending and the spooled file, because the checks below
    // need the results of both.
    ASSERT_TRUE(pumpUntil([&] { return !slice().MailSendRunning.load() && QFile::exists(spool_ + "/001.eml"); }));
    // The condition is never true, so this only lets events run until the limit of 300 and gives
    // late updates time to land.
    pumpUntil([] { return false; }, 300);

    // The default policy makes the parser return an EmailMessage, which has get_body. print puts a
    // space between its arguments, so the expected line starts with 0 defects and the In-Reply-To;
    // its 1 1 1 are the three text counts, and True means an HTML part exists.
    const char* script = R"(
import email, email.policy, sys
m = email.message_from_bytes(open(sys.argv[1], 'rb').read(), policy=email.policy.default)
body = m.get_body(('plain',)).get_content()
html = m.get_body(('html',))
print(len(m.defects), m['In-Reply-To'], '|', m['Subject'], '|', m['To'], '|', m['From'], '|',
      body.count('Typed reply line'), body.count(' wrote:'), body.count('Alt version text'), html is not None)
)";
    const QByteArray out = run(QStringLiteral("/usr/bin/python3"), {"-c", script, spool_ + "/001.eml"}).trimmed();
    EXPECT_EQ(out, "0 <m3@example.org> | Re: Alternative one | replies@example.org | me@example.org | 1 1 1 True");

    // Sent and Outbox are checked together, so a message copied instead of moved fails.
    EXPECT_EQ(counter(sent, "NumOfItems"), 1);
    EXPECT_EQ(counter(sent, "numofread_user1"), 1);
    EXPECT_EQ(counter(outbox, "NumOfItems"), 0);
    EXPECT_EQ(counter(outbox, "numofread_user1"), 0);
    ASSERT_TRUE(module_->EmailList->Locate("id", TVariant::FromInteger(ids[2])));
    EXPECT_TRUE(module_->EmailList->GetAsBoolean("HasRepliedTo"));
}

// Runs three refused steps on one open window: a close answered No, a send without From and a send
// without an account. The window must survive each for the next. Each step has its own AnswerLog
// in a block, so its texts start empty and its answer ends with it.
TEST_F(MailReplyTest, WithoutReplyToTheReplyGoesToTheSenderAndClosingAsksFirst)
{
    const std::vector<int> ids = storeSamples();
    const int inbox = mail::SpecialMailFolderId(*module_, mail::kMailInbox);
    TMailsForm* mails = open();
    show(inbox);
    ASSERT_TRUE(mails->SelectMessage(ids[0]));
    mails->ReplyMail(true);
    TMailMsgForm* reply = openMessageWindow();
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->edTo->toPlainText(), QStringLiteral("Alice Sender <alice@example.org>"));
    EXPECT_EQ(reply->edSubject->text(), QStringLiteral("Re: Plain hello"));
    ASSERT_TRUE(reply->rve->insertText(QStringLiteral("draft words")));
    {
        AnswerLog keep(mrNoSlot);
        reply->close();
        QApplication::processEvents();
        EXPECT_EQ(keep.texts,
                  QStringList({"This message hasn't been sent or saved. Do you want to cancel your changes."}));
        EXPECT_TRUE(reply->isVisible());
    }
    // No From: the reply is not sent and the field takes the focus.
    reply->edFrom->clear();
    {
        AnswerLog log;
        EXPECT_FALSE(reply->actSendNowExecute());
        EXPECT_EQ(log.texts, QStringList({"Please enter the \"from\" address. eg: yourname@example.com"}));
    }
    // No sending account.
    reply->edFrom->setText(QStringLiteral("me@example.org"));
    {
        // Unlike the first test, this one never calls addAccount. From is filled again, so the
        // send gets past the address check.
        AnswerLog log(mrNoSlot);
        EXPECT_FALSE(reply->actSendNowExecute());
        ASSERT_EQ(log.texts.size(), 1);
        EXPECT_TRUE(log.texts[0].startsWith(QLatin1String("Unable to perform this operation")));
    }
}
