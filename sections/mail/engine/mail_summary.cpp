// The summaries of checks and sends; see mail_summary.h.
#include "sections/mail/engine/mail_summary.h"

namespace mail {

namespace {

// The alert texts are HTML, so text from servers and senders passes through here; a "<" in a
// subject would otherwise be read as a tag.
QString escaped(const QString& Text)
{
    return Text.toHtmlEscaped();
}

// Adds nothing for an empty error, so the alert shows no empty bold line.
QString errorPart(const QString& LastError)
{
    if (LastError.isEmpty())
        return {};
    return QStringLiteral("<br><b>") + escaped(LastError) + QStringLiteral("</b><BR><BR>");
}

}  // namespace

// Plain text, so LastError goes in unescaped, unlike in the alerts. Errors are named only when
// nothing arrived: 3 new messages with 1 error still gives "There are 3 new messages".
QString ReceiveStatusText(int New, int Errors, const QString& LastError)
{
    if (New == 0 && Errors > 0)
        return QStringLiteral("No messages were received due to errors. ") + LastError;
    if (New == 0)
        return QStringLiteral("No new messages.");
    if (New == 1)
        return QStringLiteral("There is 1 new message");
    return QStringLiteral("There are %1 new messages").arg(New);
}

// AlertList must already be HTML, as AddAlertLine builds it, because it is inserted without
// escaping.
TMailAlert ReceiveAlert(int New, int Errors, const QString& LastError, const QString& AlertList,
                        bool MailSectionShown, int DisplayState, int MsgCount)
{
    TMailAlert alert;
    alert.Image = kReceiveAlertImage;
    // State 2 ends here with only the image set, before any text is built.
    if (DisplayState == 2)
        return alert;
    // The link is left out when the user is already in the mail section.
    const QString link = MailSectionShown ? QString()
                                          : QStringLiteral("<BR><A href=\"section://9\"><b>Go to Mailer "
                                                           "Section...</b></A><BR>");
    // Messages stored beside a failing account: the failure is named too,
    // since an alert shown for the error alone must say what it was.
    const QString failures = Errors > 0 && !LastError.isEmpty()
                                 ? QStringLiteral("<br><b>") + escaped(LastError) + QStringLiteral("</b>")
                                 : QString();
    if (New == 0 && Errors > 0)
        alert.Text = QStringLiteral("No Mail was received due to errors.") + errorPart(LastError);
    else if (New == 0)
        alert.Text = QStringLiteral("There are no new messages in Zentavo.");
    else if (New == 1)
        alert.Text = QStringLiteral("There is a new message in Zentavo.<BR>") + AlertList + failures + link +
                     QStringLiteral("<BR><BR>");
    else
        alert.Text = QStringLiteral("There are %1 new messages in Zentavo.<BR>").arg(New) + AlertList + failures +
                     link + QStringLiteral("<BR><BR>");
    // State 0 shows every result, state 1 only those with errors, and state 3 only from MsgCount
    // messages up: with MsgCount 5, 4 new ones stay quiet and 5 show.
    alert.Show = DisplayState == 0 || (DisplayState == 1 && Errors > 0) || (DisplayState == 3 && New >= MsgCount);
    return alert;
}

// Follows ReceiveAlert's pattern, but the link is always added once something was sent.
TMailAlert SendAlert(int Sent, int Errors, const QString& LastError, int DisplayState)
{
    TMailAlert alert;
    alert.Image = kSendAlertImage;
    if (DisplayState == 2)
        return alert;
    const QString link = QStringLiteral("<A href=\"section://9\"><b>Go to Mailer....</b></A><BR>");
    if (Sent == 0 && Errors > 0)
        alert.Text = QStringLiteral("No messages were sent due to errors.") + errorPart(LastError);
    else if (Sent == 0)
        alert.Text = QStringLiteral("<b>No messages were sent. The messages are stored locally in the Outbox.</b>");
    else if (Sent == 1)
        alert.Text = QStringLiteral("1 messages was sent successfully.<BR>The message has been moved to the "
                                    "<b>Sent</b> folder.<BR><BR>") +
                     link + QStringLiteral("<BR><BR>");
    else
        alert.Text = QStringLiteral("%1 messages were sent successfully.<BR>The messages have been moved to the "
                                    "<b>Sent</b> folder.<BR><BR>")
                         .arg(Sent) +
                     link + QStringLiteral("<BR><BR>");
    // There is no message threshold for sends, so state 3 leaves Show False.
    alert.Show = DisplayState == 0 || (DisplayState == 1 && Errors > 0);
    return alert;
}

// The caller keeps List and Count between calls, starting from 0. Counts 0 to 3 each add an entry,
// so the list stops at four and later calls change nothing.
void AddAlertLine(QString& List, int& Count, const QString& From, const QString& Subject)
{
    if (Count > 3)
        return;
    List += QStringLiteral("<BR>");
    // Cut first and escaped after: the other way round, the cut could split an entity such as
    // "&amp;" in the middle.
    if (!From.isEmpty())
        List += QStringLiteral("From: ") + escaped(From.left(50)) + QStringLiteral("<BR>");
    List += QLatin1Char(' ') + escaped(Subject.left(40)) + QStringLiteral("<HR>");
    ++Count;
}

}  // namespace mail
