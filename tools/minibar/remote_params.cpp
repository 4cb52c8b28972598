// Classification of start arguments (see remote_params.h).
#include "tools/minibar/remote_params.h"

namespace {

TRemoteAction composeAction(QString rest)
{
    rest = rest.trimmed();
    if (rest.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        rest.remove(0, 7);
    TRemoteAction action{TRemoteActionKind::Compose, rest, {}};
    const int subjectAt = rest.indexOf(QLatin1String("?subject="), 0, Qt::CaseInsensitive);
    if (subjectAt >= 0) {
        action.text = rest.left(subjectAt);
        action.subject = rest.mid(subjectAt + 9);
    }
    return action;
}

} // namespace

std::vector<TRemoteAction> ClassifyRemoteParams(const QStringList& arguments)
{
    std::vector<TRemoteAction> actions;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const QString lower = argument.toLower();
        if (argument == QLatin1String("-go")) {
            if (i + 1 < arguments.size())
                actions.push_back({TRemoteActionKind::OpenLink, arguments[++i], {}});
        } else if (argument == QLatin1String("-compose")) {
            actions.push_back(composeAction(arguments.mid(i + 1).join(QLatin1Char(' '))));
            break;
        } else if (lower.contains(QLatin1String(".zt2")) || lower.contains(QLatin1String(".zt3"))) {
            actions.push_back({TRemoteActionKind::OpenDatabase, argument, {}});
        } else if (lower.contains(QLatin1String(".ztn"))) {
            actions.push_back({TRemoteActionKind::OpenNote, argument, {}});
        }
    }
    return actions;
}
