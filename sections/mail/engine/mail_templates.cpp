/*
 * Finds a template's text, decodes it and puts the values of the message and the clock in its
 * placeholders. For plain text PlainTemplateText goes the whole way, from userCopy through
 * decodeTemplate to FillTemplatePlaceholders. The rich way is split: RichTemplateFile gives just a
 * path, and the loaded document is filled by the second FillTemplatePlaceholders, which ends in
 * the same text function item by item. Nothing is cached between calls, so an edited user copy
 * counts from the next call on.
 */
#include "sections/mail/engine/mail_templates.h"

#include "app/settings/app_settings.h"
#include "base/codepage/codepage.h"
#include "base/datetime/datetime.h"
#include "foundation/utils/web_texts.h"
#include "foundation/folders/folders.h"
#include "platform/richtext/document/rich_document.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>

#include <cmath>
#include <utility>
#include <vector>

namespace mail {

namespace {

struct TTemplateFiles {
    const char* plainUser;
    const char* plainDefault;
    const char* richUser;
    const char* richDefault;
};

// The kind's number is the row's index, so the rows must keep the order of TTemplateKind:
// ReplyHeader is 1 and takes the second row. The index is not checked, so a new kind needs a row
// here.
const TTemplateFiles& filesOf(TTemplateKind Kind)
{
    static const TTemplateFiles files[] = {
        {"NewMailTemplateText.txt", "defaults.nmtt", "NewMailTemplateRich.ztn", "defaults.nmtr"},
        {"MailReplyHeaderText.txt", "defaults.mrht", "MailReplyHeaderRich.ztn", "defaults.mrhr"},
        {"MailForwardHeaderText.txt", "defaults.mfht", "MailForwardHeaderRich.ztn", "defaults.mfhr"},
    };
    return files[int(Kind)];
}

// The user copy, copied from the default copy when missing (the folder made
// as needed; a failed copy is left unsaid); empty when neither exists.
QString userCopy(const QString& UserName, const QString& DefaultName)
{
    const QString user = TemplateUserFolder() + QLatin1Char('/') + UserName;
    if (QFileInfo::exists(user))
        return user;
    const QString fallback = ProgramFile(QStringLiteral("System/") + DefaultName);
    if (!QFileInfo::exists(fallback))
        return {};
    QDir().mkpath(TemplateUserFolder());
    // QFile::copy does not overwrite. The test above also answers false for a link whose target is
    // gone, so the name can still be taken, and this frees it.
    QFile::remove(user);
    // A failed copy gives the same empty path as a missing default, and PlainTemplateText then
    // keeps its built-in text.
    if (!QFile::copy(fallback, user))
        return {};
    // A copy keeps the default's permissions, which may be read-only.
    QFile::setPermissions(user, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return user;
}

// A byte-order mark selects Unicode; otherwise UTF-8 when valid, else
// Windows-1252, as the program reads its own text files.
QString decodeTemplate(const QByteArray& Bytes)
{
    if (Bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(Bytes.mid(3));
    // The mark also gives the byte order: FF FE 41 00 and FE FF 00 41 both decode to "A".
    if (Bytes.startsWith("\xFF\xFE") || Bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(QStringDecoder::Utf16);  // reads the mark
        return decoder.decode(Bytes);
    }
    const std::u16string text = decodeUtf8OrAnsi(std::string_view(Bytes.constData(), size_t(Bytes.size())));
    return QString::fromStdU16String(text);
}

// Changes the items in place and calls itself for each table cell, so tables within tables are
// reached at any depth. Items of other kinds stay untouched. With an invalid Values.Now each text
// item asks the clock anew; a caller that sets it gets one time throughout the document.
void fillItems(RichItems& Items, const TTemplateValues& Values)
{
    for (int i = 0; i < Items.count(); ++i) {
        RichItem& item = Items[i];
        if (item.kind == ItemKind::Text) {
            item.text = FillTemplatePlaceholders(item.text, Values);
        } else if (item.kind == ItemKind::Table && item.table) {
            for (int row = 0; row < item.table->rows(); ++row)
                for (int col = 0; col < item.table->cols(); ++col)
                    fillItems(item.table->cell(row, col).items, Values);
        }
    }
}

}  // namespace

QString TemplateUserFolder()
{
    return DataFilesFolder() + QStringLiteral("/Defaults");
}

QString PlainTemplateUserName(TTemplateKind Kind) { return QString::fromLatin1(filesOf(Kind).plainUser); }
QString RichTemplateUserName(TTemplateKind Kind) { return QString::fromLatin1(filesOf(Kind).richUser); }
QString PlainTemplateDefaultName(TTemplateKind Kind) { return QString::fromLatin1(filesOf(Kind).plainDefault); }
QString RichTemplateDefaultName(TTemplateKind Kind) { return QString::fromLatin1(filesOf(Kind).richDefault); }

QString BuiltInTemplateText(TTemplateKind Kind)
{
    if (Kind == TTemplateKind::NewMail)
        return QStringLiteral("Dear NAME,\r\n\r\n\r\n\r\nWith kindest regards,\r\nYour Name\r\n");
    // Replies and forwards share this text, a line of 60 dashes above and below the sentence.
    const QString line(60, QLatin1Char('-'));
    return line + QStringLiteral("\r\nOn |~MailTimeAndDate~|, |~MailSender~| wrote:\r\n") + line;
}

QDateTime MailClockNow()
{
    const QDateTime base(QDate(1899, 12, 30), QTime(0, 0), Qt::LocalTime);
    // Now() counts in days, so the factor is the milliseconds of a day: half a day gives
    // 43,200,000. The product is rounded, not cut, because a fraction of a day is seldom exact in
    // a double and cutting could lose a millisecond.
    return base.addMSecs(std::llround(Now() * 86400000.0));
}

QString LongTimeText(const QDateTime& When)
{
    return QLocale().toString(When.time(), QLocale::LongFormat);
}

QString LongDateText(const QDateTime& When)
{
    return QLocale().toString(When.date(), QLocale::LongFormat);
}

QString FillTemplatePlaceholders(const QString& Text, const TTemplateValues& Values)
{
    // Text without an opening mark returns at once, before the clock is read or an address parsed,
    // which spares the work for most plain items of a rich document.
    if (!Text.contains(QLatin1String("|~")))
        return Text;
    const QDateTime now = Values.Now.isValid() ? Values.Now : MailClockNow();
    // Both a header and a valid date are needed. Failing either, the date placeholders of the mail
    // become empty texts and do not stay as written.
    const bool mail = Values.Header && Values.MailDate.isValid();
    const QString mailTime = mail ? LongTimeText(Values.MailDate) : QString();
    const QString mailDate = mail ? LongDateText(Values.MailDate) : QString();
    QString name, address;
    if (Values.Header)
        ParseMailAddress(Values.To, name, address);
    auto headerValue = [&Values](const QString& Value) { return Values.Header ? Value : QString(); };
    // The values are the window's fields seen from the quoted mail: in a reply the window's To is
    // the one who wrote it, so the sender names take To and "|~Recipient~|" takes From. The
    // closing mark belongs to each name, so "|~Sender~|" is not found inside "|~SenderName~|" and
    // the order of rows does not decide which one matches.
    std::vector<std::pair<QString, QString>> table = {
        {QStringLiteral("|~CurrentTimeAndDate~|"), LongTimeText(now) + QLatin1Char(' ') + LongDateText(now)},
        {QStringLiteral("|~CurrentDateOnly~|"), LongDateText(now)},
        {QStringLiteral("|~CurrentTimeOnly~|"), LongTimeText(now)},
        {QStringLiteral("|~MailTimeAndDate~|"), mail ? mailTime + QStringLiteral(", ") + mailDate : QString()},
        {QStringLiteral("|~MailDateAndTime~|"), mail ? mailDate + QStringLiteral(", ") + mailTime : QString()},
        {QStringLiteral("|~MailDateOnly~|"), mailDate},
        {QStringLiteral("|~MailTimeOnly~|"), mailTime},
        {QStringLiteral("|~SenderName~|"), headerValue(name)},
        {QStringLiteral("|~SenderAddress~|"), headerValue(address)},
        {QStringLiteral("|~Sender~|"), headerValue(Values.To)},
        {QStringLiteral("|~Recipient~|"), headerValue(Values.From)},
        {QStringLiteral("|~Subject~|"), headerValue(Values.Subject)},
    };
    // A new message leaves "|~MailSender~|" as written.
    if (Values.Header)
        table.emplace_back(QStringLiteral("|~MailSender~|"), Values.To);
    QString text = Text;
    for (const auto& [placeholder, value] : table)
        text.replace(placeholder, value, Qt::CaseInsensitive);
    return text;
}

void FillTemplatePlaceholders(RichDocument& Document, const TTemplateValues& Values)
{
    fillItems(Document.items, Values);
}

QString PlainTemplateText(TTemplateKind Kind, const TTemplateValues& Values)
{
    const TTemplateFiles& files = filesOf(Kind);
    // The starting value, which stays when there is no user copy or it cannot be opened. A user
    // copy that opens but is empty replaces it, and the result is then just the closing CR LF.
    QString text = BuiltInTemplateText(Kind);
    // May write to disk: the first call for a kind creates the user copy.
    const QString path = userCopy(QString::fromLatin1(files.plainUser), QString::fromLatin1(files.plainDefault));
    if (!path.isEmpty()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            text = decodeTemplate(file.readAll());
    }
    return FillTemplatePlaceholders(text, Values) + QStringLiteral("\r\n");
}

// There is no built-in rich text, so the caller has to handle an empty path, which also comes from
// a failed copy.
QString RichTemplateFile(TTemplateKind Kind)
{
    const TTemplateFiles& files = filesOf(Kind);
    return userCopy(QString::fromLatin1(files.richUser), QString::fromLatin1(files.richDefault));
}

}  // namespace mail
