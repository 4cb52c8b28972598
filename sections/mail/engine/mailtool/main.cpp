// mailtool DB COMMAND [ARGUMENTS]: opens the database file DB as the program
// does (the administrator session when sign-in is off) with the data module
// offscreen, makes the default mail folders when the database has none,
// answers every question with its first button and runs the mail engine's
// own code:
//   accounts add        one JSON object on standard input; prints the new id
//   accounts list       one JSON line per account (passwords only as "stored")
//   check [--account ID] one "PROGRESS text" line per status, then
//                       "stored N errors E"; exit status 3 when E > 0
//   list [--folder TYPE] one JSON line per EmailList row
//   list [--folder TYPE] --date N --today YYYY-MM-DD  one JSON line per row
//                       the message list keeps for date tab N (0 "ALL" ..
//                       7 "120 days") on that day (the top folder without
//                       --folder)
//   groups COLUMN [--folder TYPE]  one line per group of the list grouped by
//                       COLUMN (number or caption): header text, TAB, count
//   body ID             the stored Body bytes
//   folders             one JSON line per mail folder
//   reply ID --text TEXT [--all]  the reply as "Reply to..." prepares it,
//                       TEXT in front, sent as "Send Message Now" sends it;
//                       prints the server's last reply, exit status 0 when sent
//   forward ID --to ADDRESS [--text TEXT]  the forward as the mail window's
//                       "Forward" prepares it (no attachment goes along), TEXT
//                       in front, sent as "Send Message Now" sends it; prints
//                       the server's last reply, exit status 0 when sent
//   print ID OUT.pdf    the message printed as the message window's Print
//                       does, into the PDF file OUT.pdf
//   compose             one JSON object on standard input (from, to, cc, bcc,
//                       subject, date, format, body_text or body_rvxml,
//                       pictures, attachments, charset, priority, target,
//                       draft), built and stored as the message window does;
//                       prints the new id, and for "send" also the server's
//                       last reply once the send thread is done
//   mark read|unread|replied|notreplied ID...  the mark commands of the list;
//                       prints "marked N" (the rows that changed)
//   move --to FOLDER ID...  the messages moved into folder id FOLDER; "moved N"
//   delete ID...        the list's Delete: into the Deleted folder, and out
//                       of it for good; "deleted N moved M"
//   empty deleted|spam  the root of the Deleted or Spam folder emptied;
//                       "removed N"
//   strip ID...         "Delete All Attachments"; prints its report (or
//                       "nothing removed")
//   colour --colour N ID...  "Change Mail Color..."; "coloured N"
//   flag --flag N ID...  a flag marker (0: none) given; "flagged N"
//   duplicates [--folder TYPE]  the ids "Highlight Duplicates" selects, one a line
//   rules add           one JSON object on standard input ("name", "active",
//                       "match_any", "conditions" as [field code, match type,
//                       value] lists, "folder", "flag" (no flag action when
//                       absent), "alert", "colour"): appended and saved as the
//                       editor saves
//   rules list          one JSON line per rule as loaded
//   match FILE [--mode 0|2] [--folder ID] [--account-name NAME] [--account-host HOST]
//                       the matcher's outputs for the message in FILE as one
//                       JSON line (mode 0 with the sender lists and block lists)
//   runrules ID...      "Run Rules on Selected Messages"; prints "changed N"
//   export --eml FOLDER ID...  "Export > Mail Messages..." with the ".eml"
//                       filter and FOLDER/"Mail Message.eml" chosen: one file
//                       per message, none replaced; prints each file made
//   export --text FILE ID...  the same with the text filter: the raw texts
//                       one after the other in FILE; prints "exported N"
//   sender-to-contact --folder FOLDERID ID...  "Add Sender To Contacts..."
//                       into contacts folder FOLDERID (a sender who has a
//                       contact already is skipped); prints each new contact id
// "--program-folder DIR" (the folder whose "System/rules.ztb" is taken over)
// and "--dns HOST:PORT" (the block lists' name server) stand before DB.
// "--user NAME --password TEXT" before the command signs that user in (a
// database with sign-in on needs it); the commands then act for that user's
// mail group.
#include "app/datamodule/dm.h"
#include "base/codepage/codepage.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "engine/components/session.h"
#include "base/datetime/datetime.h"
#include "foundation/dialogs/dyna_mess.h"
#include "program/startup/program/zentavo_artwork.h"
#include "sections/mail/engine/mailtool/mailtool_views.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/document/picture.h"
#include "platform/richtext/document/rich_document.h"
#include "platform/richtext/xml/rich_xml.h"
#include "sections/mail/engine/mail_commands.h"
#include "sections/mail/engine/mail_compose.h"
#include "sections/mail/engine/mail_duplicates.h"
#include "sections/mail/engine/mail_export.h"
#include "sections/mail/engine/mail_sender_contacts.h"
#include "sections/mail/engine/block_lists.h"
#include "sections/mail/engine/mail_reply.h"
#include "sections/mail/engine/mail_rule_match.h"
#include "sections/mail/engine/mail_rule_run.h"
#include "sections/mail/engine/mail_rules_store.h"
#include "sections/mail/engine/mail_slice.h"
#include "sections/mail/engine/mail_store.h"
#include "sections/mail/engine/mail_templates.h"
#include "foundation/folders/folders.h"
#include "platform/mime/mime_message.h"
#include "app/settings/app_settings.h"
#include "sections/mail/window/mail_msg_form.h"
#include "app/printing/print_prev.h"

#include <QApplication>
#include <QFileInfo>
#include <QPrinter>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <optional>
#include <iostream>

namespace {

void PrintJson(const QJsonObject& Object)
{
    std::cout << QJsonDocument(Object).toJson(QJsonDocument::Compact).toStdString() << '\n';
}

QString StoredForm(const std::string& Stored)
{
    switch (mail::PasswordFormOf(Stored)) {
    case mail::TPasswordForm::None:
    case mail::TPasswordForm::NotKept:  // the column holds no password
        return QStringLiteral("none");
    case mail::TPasswordForm::Plain:
        return QStringLiteral("plain");
    case mail::TPasswordForm::Protected:
        break;
    }
    return QStringLiteral("protected");
}

QString IsoUtc(TDateTime Value)
{
    if (Value <= 0)
        return {};
    // Stored dates are local times.
    const QDateTime local(QDate(1899, 12, 30), QTime(0, 0), Qt::LocalTime);
    return local.addMSecs(qint64(Value * 86400000.0 + 0.5)).toUTC().toString(Qt::ISODate);
}

std::optional<QJsonObject> ReadJsonObject(const char* What)
{
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(in.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        std::cerr << What << " is not one JSON object: " << error.errorString().toStdString() << '\n';
        return std::nullopt;
    }
    return document.object();
}

int AccountsAdd(Tdm& Module, mail::TdmMail& Mail)
{
    const std::optional<QJsonObject> read = ReadJsonObject("The account");
    if (!read)
        return 2;
    const QJsonObject& o = *read;
    mail::TMailAccItemData a;
    a.Name = o.value("name").toString();
    a.AccountOrder = o.value("type").toString() == QLatin1String("feed") ? 2 : 0;
    a.FromAddress = o.value("from").toString();
    a.POP3Host = o.value("pop3_host").toString();
    a.POP3port = o.value("pop3_port").toInt(110);
    a.POP3username = o.value("pop3_user").toString();
    a.POP3password.Assign(o.value("pop3_password").toString().toStdString());
    a.POP3SSLType = o.value("pop3_security").toInt(0);
    a.KeepOnServer = o.value("keep_on_server").toBool(false);
    a.SMTPHost = o.value("smtp_host").toString();
    a.SMTPport = o.value("smtp_port").toInt(25);
    a.SMTPusername = o.value("smtp_user").toString();
    a.SMTPpassword.Assign(o.value("smtp_password").toString().toStdString());
    a.SMTPlogin = !a.SMTPusername.isEmpty();
    a.SMTPSSLType = o.value("smtp_security").toInt(0);
    a.Active = o.value("receive").toBool(true);
    a.ActiveSend = o.value("send").toBool(true);
    if (a.Name.trimmed().isEmpty())
        a.Name = a.POP3Host;
    int folder = 0;
    bool keyringMissing = false;
    const int id = mail::InsertMailAccount(Module, Mail.Passwords, a, folder, -1, keyringMissing);
    if (keyringMissing)
        std::cerr << "No keyring is available, so the password cannot be stored.\n";
    if (id <= 0)
        return 1;
    std::cout << id << '\n';
    return 0;
}

int AccountsList(Tdm& Module, mail::TdmMail& Mail)
{
    mail::TMailAccounts accounts;
    mail::LoadMailAccounts(Module, Mail.Passwords, accounts, nullptr);
    for (const auto& a : accounts)
        PrintJson({{"id", a->id},
                   {"name", a->Name},
                   {"type", a->AccountOrder == 2 ? "feed" : a->AccountOrder == 1 ? "imap" : "pop3"},
                   {"from", a->FromAddress},
                   {"pop3_host", a->POP3Host},
                   {"pop3_port", a->POP3port},
                   {"pop3_user", a->POP3username},
                   {"pop3_security", a->POP3SSLType},
                   {"keep_on_server", a->KeepOnServer},
                   {"smtp_host", a->SMTPHost},
                   {"smtp_port", a->SMTPport},
                   {"smtp_user", a->SMTPusername},
                   {"smtp_security", a->SMTPSSLType},
                   {"receive", a->Active},
                   {"send", a->ActiveSend},
                   {"pop3_stored", StoredForm(a->StoredPOP3password)},
                   {"smtp_stored", StoredForm(a->StoredSMTPpassword)},
                   {"stored", StoredForm(a->StoredPOP3password)}});
    return 0;
}

int Check(mail::TdmMail& Mail, int OnlyAccount)
{
    Mail.CheckOnlyAccountId.store(OnlyAccount);
    std::optional<mail::TCheckCounts> result;
    mail::TdmMail::TCheckHooks hooks;
    hooks.Progress = [](const QString& Text) { std::cout << "PROGRESS " << Text.toStdString() << std::endl; };
    hooks.Finished = [&](const mail::TCheckCounts& Counts) { result = Counts; };
    switch (Mail.StartCheckingMails(std::move(hooks))) {
    case mail::TdmMail::TStart::Started:
        break;
    case mail::TdmMail::TStart::NoAccount:
        std::cerr << "Unable to perform this operation because you need to setup at least one active Mailer "
                     "account with a valid server address in Zentavo.\n";
        return 3;
    default:
        std::cerr << "A mail check cannot start now.\n";
        return 3;
    }
    Mail.Steps.WaitFor([&] { return result.has_value(); });
    for (const QString& text : result->ErrorTexts)
        std::cout << "ERROR " << text.toStdString() << '\n';
    std::cout << "stored " << result->Stored << " errors " << result->Errors << std::endl;
    return result->Errors == 0 ? 0 : 3;
}

int List(Tdm& Module, int FolderType)
{
    TVelmDBQuery query(Module.Zentv.get());
    QString sql = QStringLiteral(
        "SELECT l.*, f.FolderType AS FolderKind FROM EmailList l LEFT OUTER JOIN Folders f ON f.id = l.FolderId");
    if (FolderType > 0)
        sql += QStringLiteral(" WHERE f.FolderType = :FolderType");
    sql += QStringLiteral(" ORDER BY l.id");
    query.GetSQL()->SetText(sql.toStdString());
    if (FolderType > 0)
        query.ParamByName("FolderType").SetAsInteger(FolderType);
    query.Open();
    const uint32_t mask = mail::ReadMask(Module.SignedIn() ? Module.CurrentUser.EmailGroup : 0);
    for (; !query.GetEof(); query.Next())
        PrintJson({{"id", query.GetAsInteger("id")},
                   {"folder", query.GetAsInteger("FolderId")},
                   {"folder_type", query.GetAsInteger("FolderKind")},
                   {"subject", query.GetAsWideString("Subject")},
                   {"from", query.GetAsWideString("SentFrom")},
                   {"raw_from", query.GetAsWideString("RawSentFrom")},
                   {"to", query.GetAsWideString("SentTo")},
                   {"raw_to", query.GetAsWideString("RawSentTo")},
                   {"sent", IsoUtc(query.GetAsDateTime("EmailSentDate"))},
                   {"size", query.GetAsInteger("EmailSize")},
                   {"mail_type", query.GetAsInteger("MailType")},
                   {"priority", query.GetAsInteger("Priority")},
                   {"read", (query.GetAsLongWord("HasReadMU") & mask) != 0},
                   {"replied", query.GetAsBoolean("HasRepliedTo")},
                   {"attachments", query.GetAsBoolean("HasAttachments")},
                   {"flag", query.GetAsInteger("FlagId")},
                   {"colour", query.GetAsInteger("SpamIndex")}});
    return 0;
}

int Body(Tdm& Module, int Id)
{
    const QByteArray bytes = mail::StoredMessageBytes(Module, Id);
    if (bytes.isEmpty())
        return 1;
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    return 0;
}

int Folders(Tdm& Module)
{
    TVelmDBQuery query(Module.Zentv.get());
    query.GetSQL()->SetText(
        "SELECT * FROM Folders WHERE (FolderType >= 1300 AND FolderType < 1400) OR FolderType = 1801 OR "
        "FolderType = 1901 ORDER BY id");
    query.Open();
    for (; !query.GetEof(); query.Next()) {
        QJsonArray read;
        for (int g = 0; g < 10; ++g)
            read.append(query.GetAsInteger(mail::ReadCounterColumn(g).toStdString()));
        PrintJson({{"id", query.GetAsInteger("id")},
                   {"type", query.GetAsInteger("FolderType")},
                   {"name", query.GetAsWideString("Name")},
                   {"items", query.GetAsInteger("NumOfItems")},
                   {"read", read}});
    }
    return 0;
}

// Starts a send through Start and waits for the send thread; prints the
// server's last reply.
int SendAndWait(mail::TdmMail& Mail,
                const std::function<bool(mail::TdmMail::TSendHooks, QString&)>& Start)
{
    std::optional<mail::TSendResult> sent;
    mail::TdmMail::TSendHooks hooks;
    hooks.Progress = [](const QString& Text) { std::cout << "PROGRESS " << Text.toStdString() << std::endl; };
    hooks.Finished = [&](const mail::TSendResult& Result) { sent = Result; };
    QString error;
    if (!Start(std::move(hooks), error)) {
        std::cerr << error.toStdString() << '\n';
        return 1;
    }
    Mail.Steps.WaitFor([&] { return sent.has_value(); });
    if (!sent->Sent) {
        std::cerr << sent->Error.toStdString() << '\n';
        return 1;
    }
    std::cout << sent->LastReply.toStdString() << std::endl;
    return 0;
}

int Reply(mail::TdmMail& Mail, int Id, const QString& Text, bool All)
{
    return SendAndWait(Mail, [&](mail::TdmMail::TSendHooks Hooks, QString& Error) {
        return Mail.ReplyNow(Id, Text, All, std::move(Hooks), Error);
    });
}

// The message window's Print into the PDF file Out: the print dialog is
// answered OK with the program's printer on PDF output.
int PrintToPdf(Tdm& Module, int Id, const QString& Out)
{
    InstallPrintPreview(Module);
    QPrinter& printer = Module.Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(Out);
    TScopedPrintPresenters presenters([](TPrintDialog&, QPrinter&) { return true; });
    TMailMsgForm* window = TMailMsgForm::OpenStoredMessage(Id);
    if (!window) {
        std::cerr << "There is no message " << Id << ".\n";
        return 1;
    }
    window->PrintMessage(1);
    delete window;
    if (QFileInfo(Out).size() <= 0) {
        std::cerr << "Nothing was printed.\n";
        return 1;
    }
    std::cout << "printed " << Out.toStdString() << std::endl;
    return 0;
}

int Forward(mail::TdmMail& Mail, int Id, const QString& To, const QString& Text)
{
    return SendAndWait(Mail, [&](mail::TdmMail::TSendHooks Hooks, QString& Error) {
        return Mail.ForwardNow(Id, To, Text, std::move(Hooks), Error);
    });
}

QStringList Strings(const QJsonValue& Value)
{
    QStringList list;
    for (const QJsonValue& item : Value.toArray())
        list << item.toString();
    return list;
}

int Compose(Tdm& Module, mail::TdmMail& Mail)
{
    const std::optional<QJsonObject> read = ReadJsonObject("The message");
    if (!read)
        return 2;
    const QJsonObject& o = *read;
    mail::TComposedMessage message;
    if (o.contains("draft")) {
        const QByteArray stored = mail::StoredMessageBytes(Module, o.value("draft").toInt());
        if (stored.isEmpty()) {
            std::cerr << "There is no draft " << o.value("draft").toInt() << ".\n";
            return 1;
        }
        message.Load(stored);
    }
    for (const QString& path : Strings(o.value("attachments"))) {
        QString error;
        if (!message.AddAttachmentFile(path, &error)) {
            std::cerr << path.toStdString() << ": " << error.toStdString() << '\n';
            return 1;
        }
    }
    if (o.contains("charset"))
        message.SetCharset(o.value("charset").toString().toLatin1());
    if (o.contains("priority"))
        message.SetPriority(MimePriority(std::clamp(o.value("priority").toInt(2), 0, 4)));

    mail::TComposeBody body;
    const QString format = o.value("format").toString();
    body.Format = format.isEmpty() ? (Module.Options.MailMessageFormat_Plain ? 1 : 0)
                                   : (format == QLatin1String("plain") ? 1 : 0);
    body.IncludePlain = Module.Options.MailMessageIncludePlainMsg;
    RichDocument document;
    if (body.Format == 1) {
        body.Plain = o.value("body_text").toString();
    } else {
        if (o.contains("body_rvxml")) {
            QString error;
            if (!loadRichXml(o.value("body_rvxml").toString().toUtf8(), document, &error)) {
                std::cerr << "The rich body cannot be read: " << error.toStdString() << '\n';
                return 2;
            }
        } else {
            appendPlainText(document.items, o.value("body_text").toString());
        }
        for (const QString& path : Strings(o.value("pictures"))) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                std::cerr << path.toStdString() << ": the picture cannot be read.\n";
                return 1;
            }
            const QByteArray data = file.readAll();
            document.items.append(RichItem::makePicture(Picture{sniffPictureFormat(data), data}), true);
        }
        body.Rich = &document;
    }
    mail::TComposeFields fields;
    fields.From = o.value("from").toString();
    fields.To = o.value("to").toString();
    fields.Cc = o.value("cc").toString();
    fields.Bcc = o.value("bcc").toString();
    fields.Subject = o.value("subject").toString();
    qint64 date = mail::MailClockNow().toSecsSinceEpoch();
    if (o.contains("date")) {
        const QDateTime when = QDateTime::fromString(o.value("date").toString(), Qt::ISODate);
        if (!when.isValid()) {
            std::cerr << "The date is not in ISO 8601 form.\n";
            return 2;
        }
        date = when.toSecsSinceEpoch();
    }
    const QString target = o.value("target").toString(QStringLiteral("drafts"));
    int account = -1;
    if (target == QLatin1String("send")) {
        bool byDomain = false;
        if (Mail.LoadSendAccounts() == 0 || (account = Mail.ChooseSendAccount(fields.From, byDomain)) < 0) {
            std::cerr << "No sending account fits the sender " << fields.From.toStdString() << ".\n";
            return 1;
        }
    } else if (target != QLatin1String("drafts") && target != QLatin1String("outbox")) {
        std::cerr << "The target is \"drafts\", \"outbox\" or \"send\".\n";
        return 2;
    }
    const QByteArray bytes = message.Build(fields, body, date);
    const int storeTarget = target == QLatin1String("drafts") ? mail::kTargetDrafts
                            : target == QLatin1String("outbox") ? mail::kTargetOutbox
                                                                : account;
    mail::TStored stored;
    bool added = false;
    if (!mail::StoreComposedMessage(Module, storeTarget, o.value("draft").toInt(-1), bytes, stored, added)) {
        std::cerr << "The message cannot be stored.\n";
        return 1;
    }
    std::cout << stored.ListId << std::endl;
    if (account < 0)
        return 0;
    std::optional<mail::TSendResult> sent;
    mail::TdmMail::TSendHooks hooks;
    hooks.Finished = [&](const mail::TSendResult& Result) { sent = Result; };
    if (!Mail.SendMessageNow(stored.ListId, 0, account, std::move(hooks))) {
        std::cerr << "The message waits in the Outbox: a send cannot start now.\n";
        return 1;
    }
    Mail.Steps.WaitFor([&] { return sent.has_value(); });
    if (!sent->Sent) {
        std::cerr << sent->Error.toStdString() << '\n';
        return 1;
    }
    std::cout << sent->LastReply.toStdString() << std::endl;
    return 0;
}

// The numbers after the first Skip arguments, options and their values left out.
std::vector<int> IdArguments(const QStringList& Args, int From)
{
    std::vector<int> ids;
    for (int i = From; i < Args.size(); ++i) {
        if (Args[i].startsWith(QLatin1String("--"))) {
            ++i;
            continue;
        }
        bool ok = false;
        const int id = Args[i].toInt(&ok);
        if (ok)
            ids.push_back(id);
    }
    return ids;
}

int PrintCount(const char* What, size_t Count)
{
    std::cout << What << ' ' << Count << '\n';
    return 0;
}

int UserGroup(Tdm& Module)
{
    return Module.SignedIn() ? Module.CurrentUser.EmailGroup : 0;
}

int Mark(Tdm& Module, const QString& Kind, const std::vector<int>& Ids)
{
    const QStringList kinds{QStringLiteral("read"), QStringLiteral("unread"), QStringLiteral("replied"),
                            QStringLiteral("notreplied")};
    const int kind = int(kinds.indexOf(Kind));
    if (kind < 0)
        return 2;
    std::vector<mail::TMessageMarks> messages;
    for (int id : Ids)
        messages.push_back({id, 0, 0, false});
    const mail::TMarkResult result = mail::MarkMessages(Module, messages, mail::TMarkKind(kind), UserGroup(Module));
    std::cout << "marked " << result.Changed.size() << '\n';
    return 0;
}

int Delete(Tdm& Module, const std::vector<int>& Ids)
{
    const int deletedFolder = mail::SpecialMailFolderId(Module, mail::kMailDeleted);
    std::vector<int> inDeleted, elsewhere;
    for (int id : Ids) {
        TVelmDBQuery query(Module.Zentv.get());
        query.GetSQL()->SetText("SELECT FolderId FROM EmailList WHERE id = :Id");
        query.ParamByName("Id").SetAsInteger(id);
        query.Open();
        if (query.GetEof())
            continue;
        (query.GetAsInteger("FolderId") == deletedFolder ? inDeleted : elsewhere).push_back(id);
    }
    const size_t deleted = mail::DeleteMessages(Module, inDeleted).Moved.size();
    size_t moved = 0;
    if (deletedFolder > 0)
        moved = mail::MoveMessages(Module, elsewhere, deletedFolder).Moved.size();
    std::cout << "deleted " << deleted << " moved " << moved << '\n';
    return 0;
}

int Empty(Tdm& Module, const QString& Which)
{
    const int type = Which == QLatin1String("deleted") ? mail::kMailDeleted
                     : Which == QLatin1String("spam")  ? mail::kMailSpam
                                                       : 0;
    if (type == 0)
        return 2;
    const int folder = mail::SpecialMailFolderId(Module, type);
    if (folder <= 0)
        return 1;
    std::cout << "removed " << mail::EmptyMailFolder(Module, folder) << '\n';
    return 0;
}

int Strip(Tdm& Module, const std::vector<int>& Ids)
{
    const mail::TStripReport report = mail::StripAttachments(Module, Ids);
    std::cout << (report.Messages > 0 ? report.Text().toStdString() : std::string("nothing removed")) << '\n';
    return 0;
}

int Duplicates(Tdm& Module, int FolderType)
{
    const std::vector<mail::TDuplicateKey> keys = mail::DuplicateKeysOfFolderType(Module, FolderType);
    for (size_t index : mail::FindDuplicateMessages(keys))
        std::cout << keys[index].Id << '\n';
    return 0;
}

int RulesAdd(Tdm& Module, mail::TdmMail& Mail)
{
    const std::optional<QJsonObject> read = ReadJsonObject("The rule");
    if (!read)
        return 2;
    const QJsonObject& o = *read;
    mail::TMailRuleData rule;
    rule.Name = o.value("name").toString();
    rule.Active = o.value("active").toBool(true);
    rule.MatchAny = o.value("match_any").toBool() ? 1 : 0;
    for (const QJsonValue& entry : o.value("conditions").toArray()) {
        const QJsonArray condition = entry.toArray();
        rule.Conditions.push_back({condition.at(0).toInt(), condition.at(1).toInt(),
                                   QByteArray::fromStdString(utf16ToAnsi(condition.at(2).toString().toStdU16String()))});
    }
    rule.NumOfConditions = int32_t(rule.Conditions.size());
    rule.bAct_PutInFolder = true;
    rule.Act_PutInFolder = o.value("folder").toInt();
    rule.bAct_Flag = o.contains("flag");
    rule.Act_Flag = o.value("flag").toInt();
    rule.bShowInAlert = o.value("alert").toBool();
    rule.MessageColor = o.value("colour").toInt();
    if (!mail::LoadMailRules(Module, Mail.MailRules))
        return 1;
    Mail.MailRules.push_back(rule);
    return mail::SaveMailRules(Module, Mail.MailRules) ? 0 : 1;
}

int RulesList(Tdm& Module, mail::TdmMail& Mail)
{
    if (!mail::LoadMailRules(Module, Mail.MailRules))
        return 1;
    for (const mail::TMailRuleData& rule : Mail.MailRules) {
        QJsonArray conditions;
        for (const mail::TMailRuleCondition& condition : rule.Conditions)
            conditions.append(QJsonArray{condition.FieldCode, condition.MatchType,
                                         QString::fromStdU16String(ansiToUtf16(condition.Value.toStdString()))});
        PrintJson({{"name", rule.Name},
                   {"active", rule.Active},
                   {"match_any", rule.MatchAny != 0},
                   {"conditions", conditions},
                   {"folder", rule.Act_PutInFolder},
                   {"set_flag", rule.bAct_Flag},
                   {"flag", rule.Act_Flag},
                   {"alert", rule.bShowInAlert},
                   {"colour", rule.MessageColor}});
    }
    return 0;
}

int Match(Tdm& Module, mail::TdmMail& Mail, const QString& FileName, int Mode, int Folder, const QString& AccountName,
          const QString& AccountHost)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        std::cerr << "The message file cannot be read.\n";
        return 1;
    }
    if (!mail::LoadMailRules(Module, Mail.MailRules))
        return 1;
    const MimeMessage message = MimeMessage::parse(file.readAll(), MimeMode::Raw);
    mail::TMailRuleContext context;
    context.Mode = Mode;
    context.DefaultFolderId = Folder;
    context.InboxId = mail::SpecialMailFolderId(Module, mail::kMailInbox);
    context.SpamId = mail::SpecialMailFolderId(Module, mail::kMailSpam);
    context.CheckReceivedMailAgainstDNSBL = Module.Options.CheckReceivedMailAgainstDNSBL;
    context.AccountName = AccountName;
    context.AccountHost = AccountHost;
    context.FolderExists = [&Module](int FolderId) {
        QString name;
        Module.GetFolderName(FolderId, name);
        return !name.isEmpty();
    };
    context.InBlacklist = [&Mail](const QString& Address) { return Mail.FindInBlacklist(Address) >= 0; };
    context.InWhitelist = [&Mail](const QString& Address) { return Mail.FindInWhitelist(Address) >= 0; };
    mail::TBlockListResolver resolver(mail::BlockListNameServer());
    context.ScanHeaders = [&resolver](const QStringList& Lines) { return resolver.ScanLines(Lines, DataFilesFolder()); };
    const mail::TMailRuleOutcome outcome = mail::ApplyMailRules(Mail.MailRules, mail::RuleTextsOf(message), context);
    PrintJson({{"put_in_folder", outcome.PutInFolder},
               {"folder", outcome.FolderId},
               {"set_priority", outcome.SetPriority},
               {"priority", outcome.Priority},
               {"set_flag", outcome.SetFlag},
               {"flag", outcome.FlagId},
               {"mark_as_read", outcome.MarkAsRead},
               {"alert", outcome.ShowInAlert},
               {"colour", outcome.MessageColor}});
    return 0;
}

int Usage()
{
    std::cerr << "usage: mailtool DB accounts add|accounts list|check [--account ID] [--vlm]|list [--folder TYPE]|"
                 "list [--folder TYPE] --date N --today YYYY-MM-DD|groups COLUMN [--folder TYPE]|"
                 "body ID|folders|reply ID --text TEXT [--all]|forward ID --to ADDRESS [--text TEXT]|print ID OUT.pdf|"
                 "compose|mark read|unread|replied|notreplied ID...|"
                 "move --to FOLDER ID...|delete ID...|empty deleted|spam|strip ID...|colour --colour N ID...|"
                 "flag --flag N ID...|duplicates [--folder TYPE]|rules add|rules list|"
                 "match FILE [--mode 0|2] [--folder ID] [--account-name NAME] [--account-host HOST]|runrules ID...|"
                 "export --eml FOLDER ID...|export --text FILE ID...|sender-to-contact --folder FOLDERID ID...\n"
                 "  --program-folder DIR and --dns HOST:PORT stand before DB\n";
    return 2;
}

// ---- Exports and senders made contacts.
int ExportMessages(Tdm& Module, const QStringList& Args)
{
    const bool eml = Args.value(3) == QLatin1String("--eml");
    if ((!eml && Args.value(3) != QLatin1String("--text")) || Args.size() < 5)
        return Usage();
    const std::vector<int> ids = IdArguments(Args, 5);
    QString error;
    if (eml) {
        QStringList written;
        const QString first = QDir(Args[4]).filePath(QStringLiteral("Mail Message.eml"));
        const bool done = mail::ExportMessagesAsEml(Module, ids, first, written, error);
        for (const QString& file : written)
            std::cout << file.toStdString() << '\n';
        if (!done)
            std::cerr << error.toStdString() << '\n';
        return done ? 0 : 1;
    }
    const int written = mail::ExportMessagesAsText(Module, ids, Args[4], error);
    if (written < 0) {
        std::cerr << error.toStdString() << '\n';
        return 1;
    }
    return PrintCount("exported", size_t(written));
}

int SenderToContact(Tdm& Module, int Folder, const std::vector<int>& Ids)
{
    mail::TSendersToContacts made;
    mail::AddSendersToContacts(
        Module, Folder, mail::SendersOfMessages(Module, Ids),
        [](const mail::TMailSender&) { return mail::TDuplicateAnswer::Skip; }, made);
    for (int id : made.NewContactIds)
        std::cout << id << '\n';
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QStringList args = application.arguments();
    QString userName, userPassword;
    bool signInAsked = false;
    for (int at = int(args.indexOf(QLatin1String("--user"))); at > 1 && at + 1 < args.size();
         at = int(args.indexOf(QLatin1String("--user")))) {
        userName = args[at + 1];
        args.remove(at, 2);
        signInAsked = true;
    }
    for (int at = int(args.indexOf(QLatin1String("--password"))); at > 1 && at + 1 < args.size();
         at = int(args.indexOf(QLatin1String("--password")))) {
        userPassword = args[at + 1];
        args.remove(at, 2);
    }
    // Options before the database.
    while (args.size() > 2 && (args[1] == QLatin1String("--program-folder") || args[1] == QLatin1String("--dns"))) {
        if (args[1] == QLatin1String("--program-folder"))
            SetProgramFolder(args[2]);
        else
            mail::SetBlockListNameServer(args[2]);
        args.remove(1, 2);
    }
    if (args.size() < 3)
        return Usage();
    UseProgramResources(ZentavoArtwork());
    TScopedDynaMessPresenter firstButton([](TteDynaMess&) { return int(mrYesSlot); });
    mail::RegisterMailEngine();
    ruv::StartDatabaseEngine();
    int status = 0;
    {
        Tdm module;
        const bool opened = module.OpenLocalDatabase(args[1]);
        if (opened && signInAsked && !module.SignIn(userName, userPassword)) {
            std::cerr << "The user cannot be signed in.\n";
            module.CloseDatabase();
            return 1;
        }
        if (!opened || !module.SignedIn()) {
            std::cerr << "The database cannot be opened: " << module.LastOpenError.toStdString() << '\n';
            return 1;
        }
        mail::TdmMail& mailSlice = *mail::MailOf(module);
        mailSlice.EnsureDefaultMailFolders();
        const QString command = args[2];
        const QString sub = args.value(3);
        auto option = [&](const char* Name, int Default) {
            const int at = args.indexOf(QString::fromLatin1(Name));
            return at > 0 && at + 1 < args.size() ? args[at + 1].toInt() : Default;
        };
        try {
        if (command == QLatin1String("accounts") && sub == QLatin1String("add"))
            status = AccountsAdd(module, mailSlice);
        else if (command == QLatin1String("accounts") && sub == QLatin1String("list"))
            status = AccountsList(module, mailSlice);
        else if (command == QLatin1String("check")) {
            // The support feed takes part only when asked for.
            module.Options.CanReceiveVLM = args.contains(QLatin1String("--vlm"));
            status = Check(mailSlice, option("--account", -1));
        } else if (command == QLatin1String("list") && args.contains(QLatin1String("--date")))
            status = mailtool::ListByDate(module, option("--folder", 0), option("--date", 0),
                                          args.value(args.indexOf(QLatin1String("--today")) + 1));
        else if (command == QLatin1String("list"))
            status = List(module, option("--folder", 0));
        else if (command == QLatin1String("groups") && !sub.isEmpty())
            status = mailtool::Groups(module, sub, option("--folder", 0));
        else if (command == QLatin1String("body") && !sub.isEmpty())
            status = Body(module, sub.toInt());
        else if (command == QLatin1String("reply") && !sub.isEmpty() && args.contains(QLatin1String("--text")))
            status = Reply(mailSlice, sub.toInt(), args.value(args.indexOf(QLatin1String("--text")) + 1),
                           args.contains(QLatin1String("--all")));
        else if (command == QLatin1String("forward") && !sub.isEmpty() && args.contains(QLatin1String("--to")))
            status = Forward(mailSlice, sub.toInt(), args.value(args.indexOf(QLatin1String("--to")) + 1),
                             args.contains(QLatin1String("--text"))
                                 ? args.value(args.indexOf(QLatin1String("--text")) + 1)
                                 : QString());
        else if (command == QLatin1String("print") && !sub.isEmpty() && args.size() > 4)
            status = PrintToPdf(module, sub.toInt(), args[4]);
        else if (command == QLatin1String("compose"))
            status = Compose(module, mailSlice);
        else if (command == QLatin1String("folders"))
            status = Folders(module);
        else if (command == QLatin1String("mark") && !sub.isEmpty())
            status = Mark(module, sub, IdArguments(args, 4));
        else if (command == QLatin1String("move") && option("--to", -1) >= 0)
            status = PrintCount("moved", mail::MoveMessages(module, IdArguments(args, 3), option("--to", -1)).Moved.size());
        else if (command == QLatin1String("delete"))
            status = Delete(module, IdArguments(args, 3));
        else if (command == QLatin1String("empty"))
            status = Empty(module, sub);
        else if (command == QLatin1String("strip"))
            status = Strip(module, IdArguments(args, 3));
        else if (command == QLatin1String("colour") && args.contains(QLatin1String("--colour")))
            status = PrintCount("coloured",
                                mail::SetMessagesColour(module, IdArguments(args, 3), option("--colour", 0)).size());
        else if (command == QLatin1String("flag") && args.contains(QLatin1String("--flag")))
            status = PrintCount("flagged", mail::SetMessagesFlag(module, IdArguments(args, 3), option("--flag", 0)).size());
        else if (command == QLatin1String("duplicates"))
            status = Duplicates(module, option("--folder", 0));
        else if (command == QLatin1String("rules") && sub == QLatin1String("add"))
            status = RulesAdd(module, mailSlice);
        else if (command == QLatin1String("rules") && sub == QLatin1String("list"))
            status = RulesList(module, mailSlice);
        else if (command == QLatin1String("match") && !sub.isEmpty()) {
            const auto text = [&](const char* Name) {
                const int at = int(args.indexOf(QString::fromLatin1(Name)));
                return at > 0 && at + 1 < args.size() ? args[at + 1] : QString();
            };
            status = Match(module, mailSlice, sub, option("--mode", 0), option("--folder", 0), text("--account-name"),
                           text("--account-host"));
        } else if (command == QLatin1String("runrules"))
            status = PrintCount("changed", mail::RunRulesOnMessages(module, IdArguments(args, 3)).Changed);
        else if (command == QLatin1String("export"))
            status = ExportMessages(module, args);
        else if (command == QLatin1String("sender-to-contact") && option("--folder", -1) >= 0)
            status = SenderToContact(module, option("--folder", -1), IdArguments(args, 3));
        else
            status = Usage();
        } catch (const std::exception& error) {
            std::cerr << error.what() << '\n';
            status = 1;
        }
        module.CloseDatabase();
    }
    ruv::StopDatabaseEngine();
    return status;
}
