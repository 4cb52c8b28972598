// The sender-list commands' texts (see mail_sender_lists.h).
#include "sections/mail/window/mail_sender_lists.h"

// Picks one of six texts from Whitelist, Added and Count. Address is read only when Count is 1;
// for more senders the number takes its place, so false, false, 3 gives "3 senders have been
// removed from the blacklist."
QString SenderListConfirmation(bool Whitelist, bool Added, int Count, const QString& Address)
{
    // Zero or a negative count gives an empty string, which a caller can test with isEmpty().
    if (Count <= 0)
        return {};
    const QString list = Whitelist ? QStringLiteral("whitelist") : QStringLiteral("blacklist");
    // Removal reads the same for both lists but for the name, so one branch serves both; below it
    // Added is true.
    if (!Added)
        return Count == 1 ? Address + QStringLiteral(" has been removed from the ") + list + QLatin1Char('.')
                          : QString::number(Count) + QStringLiteral(" senders have been removed from the ") + list +
                                QLatin1Char('.');
    // The text only states that messages are selected; nothing here selects them, so the caller's
    // selection has to match.
    if (Whitelist)
        return Count == 1 ? Address + QStringLiteral(" has been added to the whitelist and not considered as spam. This "
                                                     "message is selected so you can move or flag it where appropriate.")
                          : QString::number(Count) +
                                QStringLiteral(" senders have been added to the whitelist and not considered as spam. "
                                               "These messages are selected so you can move or flag them where "
                                               "appropriate.");
    return Count == 1 ? Address + QStringLiteral(" has been added to the blacklist. Therefore, any new messages from this "
                                                 "sender will be regarded as spam. This message is selected so you can "
                                                 "move or flag it where appropriate.")
                      : QString::number(Count) +
                            QStringLiteral(" senders have been added to the blacklist. Therefore, any new messages from "
                                           "this sender will be regarded as spam. These messages are selected so you "
                                           "can move or flag them where appropriate.");
}

// Unlike SenderListConfirmation, this returns a sentence for every Count, so a check that finds
// nothing still has a result to show.
QString SpamCheckReport(int Count)
{
    if (Count <= 0)
        return QStringLiteral("No spam messages were recognized in this folder.");
    if (Count == 1)
        return QStringLiteral("1 message was highlighted as sent from a known spammer. This message is selected so you "
                              "can move, flag or delete it where appropriate.");
    // Count is at least 2 here.
    return QString::number(Count) +
           QStringLiteral(" messages was highlighted as sent from a known spammer. These messages are selected so you "
                          "can move, flag or delete them where appropriate.");
}
