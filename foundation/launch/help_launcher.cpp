// The help viewer's requests; see help_launcher.h.
#include "foundation/launch/help_launcher.h"

#include "foundation/folders/folders.h"
#include "foundation/instance/single_instance.h"
#include "foundation/keystore/key_store.h"

#include <QFileInfo>
#include <QProcess>
#include <QStringList>

namespace {

constexpr int handOverTimeoutMs = 5000;

void writeLastParams(const QString& value)
{
    try {
        TKeyStore store;
        if (!store.OpenKey(HelpRequestKey(), true))
            return;
        store.WriteString(QStringLiteral("LastParams"), value);
        store.UpdateFile();
    } catch (const std::exception&) {
        // A key store that cannot be written leaves the viewer to its arguments.
    }
}

int requestHelp(const QString& verb, const QString& text)
{
    writeLastParams(verb + QStringLiteral(" \"") + text + QLatin1Char('"'));
    const QStringList request{verb, text};
    {
        TSingleInstance viewer(HelpViewerInstanceName());
        QString error;
        switch (viewer.Claim(error)) {
        case TInstanceClaim::AnotherRuns:
            viewer.SendArguments(request, handOverTimeoutMs, error);
            return 0;
        case TInstanceClaim::First:
            viewer.Release();  // nobody runs; the viewer started below takes the name
            break;
        case TInstanceClaim::Failed:
            break;
        }
    }
    const QString program = ProgramFile(QStringLiteral("Help/zthelp"));
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable())
        return 0;
    return QProcess::startDetached(program, QStringList{QStringLiteral("-nosplash")} + request) ? 1 : 0;
}

} // namespace

QString HelpRequestKey()
{
    return QStringLiteral("Software\\Velm\\vUdov Avavav\\");
}

QString HelpViewerInstanceName()
{
    return QStringLiteral("zthelp");
}

QString CleanHelpTopic(const QString& Topic)
{
    QString topic = Topic.isEmpty() ? QStringLiteral("Welcome") : Topic;
    topic.remove(QStringLiteral(".html"));
    topic.remove(QStringLiteral(".htm"));
    topic.remove(QLatin1Char('"'));
    return topic;
}

int ShowHelpTopic(const QString& Topic)
{
    return requestHelp(QStringLiteral("-goto"), CleanHelpTopic(Topic));
}

int ShowHelpSearch(const QString& Text)
{
    return requestHelp(QStringLiteral("-search"), QString(Text).remove(QLatin1Char('"')));
}
