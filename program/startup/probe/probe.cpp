// A host of the program start-up for tests: every message dialog is printed as
// "DIALOG: <caption>|<message>" and answered with the Yes slot, the splash
// shows no minimum time, each start-up event is printed as "EVENT: <event>",
// "READY" is printed once the MiniBar exists, and each
// argument list the MiniBar receives is printed as "RECEIVED: " followed by
// the arguments joined with "|", after what it did with them: "LINK: <url>"
// for each link it hands to the link dispatcher, "COMPOSE: <to>|<subject>"
// for a message it composes, "EFFECT: <effect> <text>" for a database it
// opened or a link it refused. The argument "--quit-probe" closes the MiniBar.
#include "app/splash/splash_form.h"
#include "foundation/dialogs/dyna_mess.h"
#include "program/startup/zentavo_main.h"
#include "tools/minibar/small_main.h"

#include <QLabel>

#include <cstdio>

namespace {

void printLine(const QString& text)
{
    std::printf("%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    SetDynaMessPresenter([](TteDynaMess& dialog) {
        printLine(QStringLiteral("DIALOG: %1|%2").arg(dialog.windowTitle(), dialog.MessageLabel->text()));
        return int(mrYesSlot);
    });
    TStartupHooks hooks;
    hooks.onEvent = [](const QString& event) { printLine(QStringLiteral("EVENT: ") + event); };
    hooks.onSplashCreated = [](TSplashForm& splash) { splash.MinimumShowMs = 0; };
    hooks.onMainFormCreated = [](TSmallMain& mainForm) {
        mainForm.OnRemoteParams = [&mainForm](const QStringList& arguments, const std::vector<TRemoteAction>&) {
            printLine(QStringLiteral("RECEIVED: ") + arguments.join(QLatin1Char('|')));
            if (arguments.contains(QStringLiteral("--quit-probe")))
                mainForm.close();
        };
        mainForm.OnRemoteEffect = [](const QString& effect, const QString& text) {
            printLine(QStringLiteral("EFFECT: %1 %2").arg(effect, text));
        };
        mainForm.LinkOutlet = [follow = mainForm.LinkOutlet](const QString& url, TLinkSource source) {
            printLine(QStringLiteral("LINK: ") + url);
            follow(url, source);
        };
        mainForm.ComposeOutlet = [compose = mainForm.ComposeOutlet](const QString& to, const QString& subject) {
            printLine(QStringLiteral("COMPOSE: %1|%2").arg(to, subject));
            return compose(to, subject);
        };
        printLine(QStringLiteral("READY"));
    };
    SetStartupHooks(hooks);
    const int code = ZentavoMain(argc, argv);
    printLine(QStringLiteral("EXIT"));
    return code;
}
