// The mail window's quick search and cards on the MariaDB server of the test
// fixture (label mysql) beside the local engine: the same messages, the
// same searches by column, match kind and body, and the same cards with
// their excerpts, in the same order on both.
#include "app/datamodule/dm_mysql_test_support.h"
#include "app/datamodule/dm_mysql_test_main.h"
#include "data/front/mariadb_test_environment.h"
#include "engine/components/session.h"
#include "foundation/dialogs/dyna_mess.h"
#include "program/startup/program/zentavo_artwork.h"
#include "platform/cardgrid/contact_grid.h"
#include "platform/mime/mime_message.h"
#include "sections/mail/engine/mail_slice.h"
#include "sections/mail/engine/mail_store.h"
#include "sections/mail/window/mail_list_model.h"
#include "sections/mail/window/mails_form.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Runs the same steps on the engine behind Module and returns what the window showed as text
// lines. That transcript is all that gets compared, so ids and other values that may differ
// between the engines have to stay out of it.
QStringList runScenario(Tdm& Module)
{
    QStringList transcript;
    Module.StartAdministratorSession();
    Module.Options.MailPreviewMsgReadTimeout = 3600 * 1000;
    mail::MailOf(Module)->EnsureDefaultMailFolders();
    const int inbox = mail::SpecialMailFolderId(Module, mail::kMailInbox);
    const struct {
        const char* From;
        const char* Subject;
        const char* Body;
        const char* Type;
    } messages[] = {{"Émile <emile@example.org>", "Quarterly report on the report", "Figures and tables", "plain"},
                    {"Zoë <zoe@example.org>", "Привет из Москвы", "Текст письма про киви", "plain"},
                    {"Ångström <ang@example.org>", "Lunch", "<p>Shall we eat a <b>kiwi</b>?</p>", "html"},
                    {"emma <emma@example.org>", "Re: Lunch", "Yes, at noon", "plain"}};
    int n = 0;
    for (const auto& m : messages) {
        // The counter goes up inside this expression, so the first message is dated 01:00 and
        // stored as uid-1, the fourth 04:00 and uid-4. The literal 0 before the digit gives a
        // valid hour for up to nine messages.
        const QByteArray bytes = QByteArray("MIME-Version: 1.0\r\nTo: me@example.org\r\nFrom: ") + m.From +
                                 "\r\nSubject: " + m.Subject + "\r\nDate: Tue, 01 Dec 2026 0" +
                                 QByteArray::number(++n) +
                                 ":00:00 +0000\r\nContent-Type: text/" + m.Type + "; charset=utf-8\r\n\r\n" + m.Body + "\r\n";
        mail::TStored stored;
        EXPECT_TRUE(mail::StoreReceivedMessage(Module, stored, inbox, -1, false, 0,
                                               MimeMessage::parse(bytes, MimeMode::Raw), 0,
                                               "uid-" + std::to_string(n)));
    }
    auto* window = new TMailsForm;
    // Closing must not delete the window, because the explicit delete at the end frees it.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    Module.SectionWindows[9] = window;
    Module.SetUpSectionTree(9, window);
    window->resize(1100, 700);
    window->show();
    QApplication::processEvents();
    Module.SelectNodeById(window->vstMailsTree, inbox);
    QApplication::processEvents();
    // Answers message dialogs until the function returns, so that the run doesn't wait for a user.
    TScopedDynaMessPresenter answer([](TteDynaMess&) { return int(mrCancelSlot); });
    // REPORT, привет and ÅNGSTRÖM differ in case from the stored text, so both engines have to
    // fold case alike, beyond ASCII too. REPORT occurs twice in its subject, and just the second
    // occurrence stands at the end. КИВИ and kiwi occur in bodies and in no subject, one body
    // plain and one HTML.
    const struct {
        int Field;
        TQuickSearchOperator Operator;
        const char* Term;
    } searches[] = {{mail::mcSubject, TQuickSearchOperator::EndsWith, "REPORT"},
                    {mail::mcSubject, TQuickSearchOperator::StartsWith, "привет"},
                    {mail::mcFrom, TQuickSearchOperator::Contains, "ÅNGSTRÖM"},
                    {mail::kMailSearchMessage, TQuickSearchOperator::Contains, "КИВИ"},
                    {mail::kMailSearchMessage, TQuickSearchOperator::Contains, "kiwi"},
                    {mail::mcSubject, TQuickSearchOperator::RegExpr, "^re:\\s"}};
    for (const auto& s : searches) {
        window->GridSearchFieldClick(s.Field);
        window->GridSearchOperatorTypeClick(s.Operator);
        window->edQuickSearchTerm->setText(QString::fromUtf8(s.Term));
        // Starting at First makes each search independent of the row the previous one selected.
        const bool hit = window->tbiFindQuickSearchClick(mail::TMailSearchStart::First);
        const mail::TMailNodeData* row = window->ListModel()->RowAt(window->vstMailsList->currentIndex());
        // A miss, or a hit without a current row, is written as none, so it shows as a differing
        // line and a null row is not read.
        transcript << QStringLiteral("FOUND %1 %2").arg(QString::fromUtf8(s.Term), hit && row ? row->Subject : "none");
    }
    window->SetListViewMode(0);
    // The expected CARD lines carry an excerpt after the bar, so the view mode and this action
    // come before the cells are read.
    window->actCardViewShowMessage->trigger();
    for (const auto& card : window->MailCardGrid()->Cells)
        transcript << QStringLiteral("CARD %1|%2").arg(card->Caption, card->Notes);
    delete window;
    // The slot is emptied so that the module keeps no pointer to the deleted window.
    Module.SectionWindows[9] = nullptr;
    return transcript;
}

TEST(MailCardsMySQL, QuickSearchAndCardsAgreeOnBothEngines)
{
    REQUIRE_MARIADB_SERVER();
    mail::RegisterMailEngine();
    RegisterMailSection();
    QStringList local, server;
    RunOnBothEngines(runScenario, local, server);
    const QStringList expected{
        QStringLiteral("FOUND REPORT Quarterly report on the report"),
        QString::fromUtf8("FOUND привет Привет из Москвы"),
        QString::fromUtf8("FOUND ÅNGSTRÖM Lunch"),
        QString::fromUtf8("FOUND КИВИ Привет из Москвы"),
        QStringLiteral("FOUND kiwi Lunch"),
        QStringLiteral("FOUND ^re:\\s Re: Lunch"),
        QStringLiteral("CARD Quarterly report on the report|Figures and tables"),
        QString::fromUtf8("CARD Привет из Москвы|Текст письма про киви"),
        QStringLiteral("CARD Lunch|Shall we eat a kiwi?"),
        QStringLiteral("CARD Re: Lunch|Yes, at noon"),
    };
    // The local result is held against the fixed list first. If only the second check fails, the
    // local engine is as expected and the server differs from it.
    EXPECT_EQ(local, expected);
    EXPECT_EQ(server, local);
}

}  // namespace

int main(int argc, char** argv) { return RunWindowTestsWithMariaDbServer(argc, argv); }
