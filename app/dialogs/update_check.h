// The update check's plain rules: the addresses it asks and opens, how an
// answer is read, and the messages it shows. The check itself (the request
// and the dialogs) is the data module's actCheckForUpdates.
#pragma once

#include <QByteArray>
#include <QString>

// The request of a check against the update server Server ("https://host"
// or with a folder), or empty when Server is empty or not an https address
// (a plain http answer could be forged on the way).
QString UpdateCheckRequestURL(const QString& Server, const QString& VersionNumber);
// The download page on Server, or empty as above.
QString UpdateDownloadPageURL(const QString& Server);

enum class TUpdateAnswerKind {
    Failed,   // no connection, a status other than 200, or not a version line
    Current,  // the answer is this build's version text
    Newer,    // the answer names another version (Text)
};

struct TUpdateAnswer {
    TUpdateAnswerKind Kind = TUpdateAnswerKind::Failed;
    QString Text;  // the answer trimmed of blanks and line breaks
};

// The most of an answer the check reads; a longer one is refused.
inline constexpr int kUpdateAnswerByteLimit = 4096;

// Reads the answer of a request: with status 200 the body (at most
// kUpdateAnswerByteLimit bytes), trimmed, must be one line of at most 100
// characters of the version text's form (a name, a version number, a date in
// parentheses); an error page or any other text is a failed check. Newer
// only when its version number is above that of VersionText; the same or an
// older one is Current.
TUpdateAnswer ReadUpdateAnswer(int Status, const QByteArray& Body, const QString& VersionText);

// The three messages of a check.
QString UpdateFailedMessage();
QString UpdateCurrentMessage(const QString& VersionText);
QString UpdateNewerMessage(const QString& VersionText, const QString& Answer);
