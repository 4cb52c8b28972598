/*
 * Joins a message's flag name and opening text into one wrapped balloon text.
 */
#include "sections/mail/window/mail_flag_balloon.h"

#include "foundation/utils/text_utils.h"

namespace mail {

QString MailFlagBalloonText(const QString& FlagName, const QString& OpeningText)
{
    QString text;
    if (!FlagName.isEmpty())
        text = QStringLiteral("Flagged as ") + FlagName + QStringLiteral("\r\n\r\n");
    text += OpeningText;
    // Done before wrapping, so line widths count the final text.
    text.replace(QStringLiteral("&amp;"), QStringLiteral("and"));
    return WrapBalloonText(text, 90).trimmed();
}

}  // namespace mail
