/*
 * Turns a received message into a reply in two steps. PrepareReply picks the addresses, subject,
 * threading headers and quoted text and returns them as plain fields, which a caller may change
 * before BuildReply makes MIME bytes of them. The quoted text comes from the part chosen by
 * ShownTextPart, under a header filled in from a template. Text inside the reply uses CRLF line
 * ends throughout the quote, and the charset is settled last, when the whole body is known.
 */
#include "sections/mail/engine/mail_reply.h"

#include "sections/mail/engine/mail_templates.h"

#include "platform/mime/mime_builder.h"
#include "platform/mime/mime_message.h"

#include <QDateTime>
#include <QLocale>
#include <QTextDocumentFragment>

namespace mail {

namespace {

bool IsShownText(const MimePart& Part)
{
    return Part.kind == MimePartKind::Text && Part.disposition != QLatin1String("attachment");
}

bool Contains(const QStringList& List, const QString& Address)
{
    for (const QString& item : List)
        if (item.trimmed().compare(Address.trimmed(), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

}  // namespace

// Takes the first shown text part in message order. If that part sits directly in a
// "multipart/alternative", its siblings are compared: with plain text at 1 and HTML at 2 the
// result is 2, or 1 with PreferPlain.
int ShownTextPart(const MimeMessage& Message, bool PreferPlain)
{
    const QList<MimePart>& parts = Message.parts();
    for (int i = 0; i < parts.size(); ++i) {
        if (!IsShownText(parts[i]))
            continue;
        const int parent = parts[i].parent;
        // A parent below 0 means the part has no container, so it must be tested before it is used
        // as an index.
        if (parent < 0 || parts[parent].contentType != QLatin1String("multipart/alternative"))
            return i;
        int html = -1, plain = -1;
        // Starting at i misses nothing: an earlier shown sibling would have been found by the
        // outer loop first.
        for (int j = i; j < parts.size(); ++j) {
            if (parts[j].parent != parent || !IsShownText(parts[j]))
                continue;
            if (html < 0 && parts[j].contentType == QLatin1String("text/html"))
                html = j;
            if (plain < 0 && parts[j].contentType == QLatin1String("text/plain"))
                plain = j;
        }
        if (html >= 0 && !(PreferPlain && plain >= 0))
            return html;
        // With neither HTML nor plain text among the siblings, say one "text/calendar" part, the
        // part found first is used.
        return plain >= 0 ? plain : i;
    }
    return -1;
}

QString ShownPlainText(const MimeMessage& Message, bool PreferPlain)
{
    const int index = ShownTextPart(Message, PreferPlain);
    if (index < 0)
        return {};
    const MimePart& part = Message.parts()[index];
    const QString text = part.text();
    if (part.contentType == QLatin1String("text/html"))
        return QTextDocumentFragment::fromHtml(text).toPlainText();
    return text;
}

QString ReplySubject(const QString& Subject)
{
    // "Fwd: RE: Lunch" stays as it is, while "Lunch plans" becomes "Re: Lunch plans".
    if (Subject.contains(QLatin1String("re:"), Qt::CaseInsensitive))
        return Subject;
    return QStringLiteral("Re: ") + Subject;
}

QString ReplyHeader(const MimeMessage& Message, const QString& Sender, const QString& Recipient,
                    const QString& Subject)
{
    return QuoteHeader(TTemplateKind::ReplyHeader, Message, Sender, Recipient, Subject);
}

QString QuoteHeader(TTemplateKind Kind, const MimeMessage& Message, const QString& Sender, const QString& Recipient,
                    const QString& Subject)
{
    // To and From look crossed because they are the answer's: the message's sender becomes its
    // recipient.
    TTemplateValues values;
    values.Header = true;
    values.To = Sender;
    values.From = Recipient;
    values.Subject = Subject;
    qint64 seconds = 0;
    // Without a readable date MailDate keeps its default value; otherwise the template gets local
    // time.
    if (Message.dateUtc(seconds))
        values.MailDate = QDateTime::fromSecsSinceEpoch(seconds).toLocalTime();
    QString header = PlainTemplateText(Kind, values);
    header.chop(2);  // the caller ends the header's last line
    return header;
}

QString OwnRecipientAddress(const MimeMessage& Message, const QStringList& SendingAddresses)
{
    // To is searched before CC, so an own address in To wins over one in CC. If none matches,
    // front() is the first To address, or the first CC address when To is empty.
    QList<MimeAddress> recipients = Message.to().items;
    recipients += Message.cc().items;
    for (const MimeAddress& address : recipients)
        if (Contains(SendingAddresses, address.address))
            return address.address;
    return recipients.isEmpty() ? QString() : recipients.front().address;
}

TReply PrepareReply(const MimeMessage& Message, bool All, const QStringList& SendingAddresses, bool PreferPlain)
{
    TReply reply;
    const MimeAddressList replyTo = Message.replyTo();
    reply.To = replyTo.count() > 0 ? replyTo.text() : Message.from().text();
    QList<MimeAddress> recipients = Message.to().items;
    recipients += Message.cc().items;
    // From must be set before the Cc list is built, since that list leaves out this address.
    reply.From = OwnRecipientAddress(Message, SendingAddresses);
    if (All) {
        QStringList cc;
        // Drops just the address the reply goes out from; another of the user's addresses among
        // the recipients stays in Cc.
        for (const MimeAddress& address : recipients)
            if (address.address.compare(reply.From, Qt::CaseInsensitive) != 0)
                cc << address.text();
        reply.Cc = cc.join(QStringLiteral(", "));
    }
    reply.Subject = ReplySubject(Message.subject());
    reply.InReplyTo = Message.messageId();
    // The answered message's id goes last, after its own references: "<a> <b>" and "<c>" give "<a>
    // <b> <c>". Trimming removes the extra space when either side is empty.
    reply.References = (Message.references() + QLatin1Char(' ') + reply.InReplyTo).trimmed();
    QString quoted = ShownPlainText(Message, PreferPlain);
    // Brings mixed line ends to CRLF in two steps. Replacing "\n" straight away would turn an
    // existing "\r\n" into "\r\r\n".
    quoted.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    quoted.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    // The header names the message's sender, whoever the reply goes to.
    reply.Quoted = ReplyHeader(Message, Message.from().text(), reply.From, reply.Subject) + QStringLiteral("\r\n") +
                   quoted;
    return reply;
}

namespace {

MimeBuilder replyBuilder(const TReply& Reply)
{
    MimeBuilder builder;
    builder.setFrom(Reply.From);
    builder.setTo(Reply.To);
    builder.setCc(Reply.Cc);
    builder.setSubject(Reply.Subject);
    // An original without a Message-ID gives no In-Reply-To, and the header is left out instead of
    // written empty.
    if (!Reply.InReplyTo.isEmpty())
        builder.setHeader("In-Reply-To", Reply.InReplyTo);
    if (!Reply.References.isEmpty())
        builder.setHeader("References", Reply.References);
    return builder;
}

bool isAscii(const QString& Text)
{
    // Goes through UTF-16 units; both halves of a surrogate pair are above 127, so an emoji counts
    // as non-ASCII too.
    for (const QChar c : Text)
        if (c.unicode() > 127)
            return false;
    return true;
}

}  // namespace

QByteArray BuildReply(const TReply& Reply, const QString& Text)
{
    MimeBuilder builder = replyBuilder(Reply);
    QString body = Text;
    // Ends the typed text's last line so the quote header starts on its own line. An empty text
    // adds no blank line.
    if (!body.isEmpty() && !body.endsWith(QLatin1Char('\n')))
        body += QStringLiteral("\r\n");
    body += Reply.Quoted;
    // Tested after the quote is joined on: an umlaut in the quoted text alone is enough to need
    // UTF-8. For pure ASCII, toLatin1 loses nothing.
    const bool ascii = isAscii(body);
    builder.setCharset(ascii ? QByteArrayLiteral("us-ascii") : QByteArrayLiteral("utf-8"));
    builder.setBody(ascii ? body.toLatin1() : body.toUtf8());
    return builder.write();
}

}  // namespace mail
