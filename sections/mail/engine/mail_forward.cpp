/*
 * Turns a stored message into a forward in two steps. PrepareForward collects subject, sender and
 * quoted text in a TForward, and BuildForward hands these strings to BuildReply, so forwards and
 * replies get their bytes from the same code. Only strings pass between the steps, not the message
 * itself.
 */
#include "sections/mail/engine/mail_forward.h"

#include "sections/mail/engine/mail_reply.h"

#include "platform/mime/mime_message.h"

namespace mail {

QString ForwardSubject(const QString& Subject, const char* Prefix)
{
    if (Subject.contains(QLatin1String("fw:"), Qt::CaseInsensitive))
        return Subject;
    return QString::fromLatin1(Prefix) + Subject;
}

QString WindowForwardFrom(const MimeMessage& Message)
{
    const MimeAddressList recipients = Message.to();
    if (recipients.count() == 0)
        return {};
    const QString address = recipients.items.front().address;
    return address.size() < 100 ? address : QString();
}

TForward PrepareForward(const MimeMessage& Message, const QStringList& SendingAddresses, bool PreferPlain)
{
    TForward forward;
    forward.Subject = ForwardSubject(Message.subject(), kListForwardPrefix);
    forward.From = OwnRecipientAddress(Message, SendingAddresses);
    QString quoted = ShownPlainText(Message, PreferPlain);
    // Pairs are first reduced to "\n"; without this step the next line would turn "a\r\nb" into
    // "a\r\r\nb". Text with mixed line ends comes out with "\r\n" throughout.
    quoted.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    quoted.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    forward.Quoted = QuoteHeader(TTemplateKind::ForwardHeader, Message, Message.from().text(), forward.From,
                                 forward.Subject) +
                     QStringLiteral("\r\n") + quoted;
    return forward;
}

QByteArray BuildForward(const TForward& Forward, const QString& To, const QString& Text)
{
    TReply message;
    message.From = Forward.From;
    message.To = To;
    message.Subject = Forward.Subject;
    message.Quoted = Forward.Quoted;
    return BuildReply(message, Text);
}

}  // namespace mail
