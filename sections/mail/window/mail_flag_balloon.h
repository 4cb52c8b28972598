// The text of the balloon the mail list shows over a row's flag column.
#pragma once

#include <QString>

namespace mail {

// "Flagged as " + FlagName + CR LF CR LF when the message has a flag (a
// FlagName), then the message's opening text; "&amp;" read as "and";
// wrapped into lines of at most 90 characters (breaking at a tab, line end,
// space or full stop); trimmed. Empty: no balloon.
QString MailFlagBalloonText(const QString& FlagName, const QString& OpeningText);

}  // namespace mail
