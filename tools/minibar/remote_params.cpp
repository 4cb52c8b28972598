// Classification of start arguments (see remote_params.h).
#include "tools/minibar/remote_params.h"

#include "app/links/link_schemes.h"

#include <QUrl>

namespace {

// A mailto: address and subject arrive percent-encoded (RFC 6068).
QString decoded(const QString& text)
{
    return QUrl::fromPercentEncoding(text.toUtf8());
}

TRemoteAction composeAction(QString rest)
{
    rest = rest.trimmed();
    if (rest.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        rest.remove(0, 7);
    TRemoteAction action{TRemoteActionKind::Compose, decoded(rest), {}};
    const int question = rest.indexOf(u'?');
    // The split at "?" and "&" works on the still-encoded text, and each piece is decoded
    // afterwards. Decoding first would turn the %26 in "subject=A%26B" into a separator and cut
    // the subject to "A".
    if (question >= 0) {
        action.text = decoded(rest.left(question));
        // The subject is the "subject=" field of the query; other fields
        // ("cc=", "body=") are no part of it.
        for (const QString& field : rest.mid(question + 1).split(u'&'))
            if (field.startsWith(QLatin1String("subject="), Qt::CaseInsensitive)) {
                action.subject = decoded(field.mid(8));
                break;
            }
    }
    return action;
}

} // namespace

// Tests the prefix only and does not trim, so a leading space makes it false; callers pass trimmed
// text.
bool IsWebAddress(const QString& Text)
{
    for (const char* start : {"http://", "https://", "ftp://", "www."})
        if (Text.startsWith(QLatin1String(start), Qt::CaseInsensitive))
            return true;
    return false;
}

bool CommandLineMayOpenLink(const QString& link)
{
    const QString trimmed = link.trimmed();
    // Commands in any case: "ZTSYS://" is no command for the dispatcher but
    // would leave through the link launcher.
    for (const char* command : {"ztsys://", "zt://"})
        if (trimmed.startsWith(QLatin1String(command), Qt::CaseInsensitive))
            return false;
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a new TLinkKind; until it is listed here, it falls through to the final return and is
    // refused.
    switch (MatchLink(trimmed).kind) {
    case TLinkKind::Section:
    case TLinkKind::Help:
    case TLinkKind::Contact:
    case TLinkKind::CalendarFixed:
    case TLinkKind::Calendar:
    case TLinkKind::Task:
    case TLinkKind::Bookmark:
    case TLinkKind::Resource:
    case TLinkKind::Mail:
    case TLinkKind::Note:
    case TLinkKind::NotesFolder:
    case TLinkKind::Mindscape:
    case TLinkKind::MindscapeBlock:
    case TLinkKind::FinanceSheet:
    case TLinkKind::FinanceTrans:
    case TLinkKind::Planner:
    case TLinkKind::Journal:
    case TLinkKind::MailTo:
    case TLinkKind::MailAddress: return true;
    case TLinkKind::Launch:
    case TLinkKind::Other: return IsWebAddress(trimmed) && !trimmed.contains(QLatin1String(":\\")) &&
                                  !trimmed.contains(QLatin1String("|\\"));
    case TLinkKind::Command:
    case TLinkKind::NoteRecord:
    case TLinkKind::NoteDocument:
    case TLinkKind::Dial: return false;
    }
    return false;
}

// Actions come out in argument order, and arguments that match no branch are skipped silently.
std::vector<TRemoteAction> ClassifyRemoteParams(const QStringList& arguments)
{
    std::vector<TRemoteAction> actions;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // The lowered copy serves comparisons only; actions carry the argument in its original
        // case.
        const QString lower = argument.toLower();
        if (lower == QLatin1String("-go")) {
            // "-go" as the last argument does nothing.
            if (i + 1 < arguments.size()) {
                // Advancing i consumes the link, even a blank one, so a link containing ".zt3" is
                // not also taken for a database.
                const QString& link = arguments[++i];
                if (!link.trimmed().isEmpty())
                    actions.push_back({CommandLineMayOpenLink(link) ? TRemoteActionKind::OpenLink
                                                                    : TRemoteActionKind::Refused,
                                       link, {}});
            }
        } else if (lower == QLatin1String("-compose")) {
            // Nothing after "-compose" is read as another argument.
            actions.push_back(composeAction(arguments.mid(i + 1).join(QLatin1Char(' '))));
            break;
        } else if (lower.contains(QLatin1String(".zt2")) || lower.contains(QLatin1String(".zt3"))) {
            // The extension may stand anywhere in the argument, and an argument that also contains
            // ".ztn" counts as a database because this test comes first.
            actions.push_back({TRemoteActionKind::OpenDatabase, argument, {}});
        } else if (lower.contains(QLatin1String(".ztn"))) {
            actions.push_back({TRemoteActionKind::OpenNote, argument, {}});
        }
    }
    return actions;
}
