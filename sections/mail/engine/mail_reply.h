// A reply to a stored message, as "Reply to..." prepares it and "Send
// Message Now" builds it: the window and mailtool share these.
#pragma once

#include "sections/mail/engine/mail_templates.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class MimeMessage;

namespace mail {

// The text part a message shows (the message read in Decoded mode): of a
// "multipart/alternative" container only its HTML part, or its plain part
// when it has no HTML part or PreferPlain is set. -1 when there is none.
int ShownTextPart(const MimeMessage& Message, bool PreferPlain);
// That part's text, an HTML part as the plain text it shows.
QString ShownPlainText(const MimeMessage& Message, bool PreferPlain);

// "Re: " and the subject, unless the subject holds "re:" already (in any
// letter case, anywhere).
QString ReplySubject(const QString& Subject);
// The address an answer or a forward goes out from: the first recipient (To,
// then CC) that is one of SendingAddresses (letter case ignored), else the
// first recipient's address; empty without recipients.
QString OwnRecipientAddress(const MimeMessage& Message, const QStringList& SendingAddresses);
// The plain reply header from the user's reply header template (by default
// a line of 60 "-", "On <long time>, <long date>, <sender> wrote:", a line
// of 60 "-"), its last line end left to the caller. Recipient and Subject
// are the reply's From and Subject.
QString ReplyHeader(const MimeMessage& Message, const QString& Sender, const QString& Recipient = {},
                    const QString& Subject = {});
// The same from the template of Kind (the reply or the forward header).
QString QuoteHeader(TTemplateKind Kind, const MimeMessage& Message, const QString& Sender, const QString& Recipient,
                    const QString& Subject);

struct TReply {
    QString From, To, Cc, Subject, InReplyTo, References;
    QString Quoted;  // the header and the quoted text
};
// To: the message's Reply-To addresses when it has them, else its sender;
// with All, Cc: the other recipients less the reply's own From. From: the
// first recipient address that is one of SendingAddresses, else the first
// recipient's address.
TReply PrepareReply(const MimeMessage& Message, bool All, const QStringList& SendingAddresses,
                    bool PreferPlain = false);

// The MIME bytes of the reply with Text in front of the quoted message: in
// us-ascii when every character fits, else in UTF-8.
QByteArray BuildReply(const TReply& Reply, const QString& Text);

}  // namespace mail
