// A forward of a stored message. The mail window's "Forward" and the
// message window's own "Forward" differ in their subject prefix and in how
// they choose the sender; both send the forwarded message's text without
// any of its attachments. mailtool's forward command builds the same
// forward as plain text.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class MimeMessage;

namespace mail {

// The mail window's prefix and the message window's.
inline constexpr const char* kListForwardPrefix = "Fw: ";
inline constexpr const char* kWindowForwardPrefix = "FW: ";

// Prefix and the subject, unless the subject holds "fw:" already (in any
// letter case, anywhere: "Re: fw: plans" stays, "Fwd: x" gets the prefix).
QString ForwardSubject(const QString& Subject, const char* Prefix);

// The message window's sender of a forward: the first recipient's address
// when there is one shorter than 100 characters, else empty.
QString WindowForwardFrom(const MimeMessage& Message);

struct TForward {
    QString From, Subject;
    QString Quoted;  // the forward header and the forwarded text
};

// The forward as the mail window prepares it: the subject with "Fw: ", the
// sender the first recipient that is one of SendingAddresses (else the first
// recipient), the forward header naming the forwarded message's sender above
// its shown text.
TForward PrepareForward(const MimeMessage& Message, const QStringList& SendingAddresses, bool PreferPlain = false);

// The MIME bytes of the forward to To with Text in front of the quoted
// message (no attachment of the forwarded message goes along).
QByteArray BuildForward(const TForward& Forward, const QString& To, const QString& Text);

}  // namespace mail
