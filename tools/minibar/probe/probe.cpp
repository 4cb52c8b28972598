// minibar_probe [--program-folder DIR] [--definition FILE] SCRIPT
//
// Runs the real TSmallMain offscreen on a test clock (the hover timer only
// ticks when the script says "tick") with a private settings folder, one
// step a line, coordinates in the bar's own pixels:
//   move X Y | press X Y | release X Y | rclick X Y   mouse messages
//   cursor X Y                                    the cursor moves, no message
//   tick                                          one hover-timer tick
//   set fade|autohide|hints on|off
//   database open|closed                          a new database from the template
//   user P,P,...|none                             a signed-in user with those permissions
//   position TAG                                  "Set Position" item TAG
//   style ITEM                                    the style submenu's item
//   menu NAME                                     prints the menu
//   remote<TAB>ARG<TAB>ARG...                     the arguments of a start, each
//                                                 whole, as a later start hands them over
//   testaction NAME                               a data-module action NAME that prints
//                                                 "ACTION NAME" when it runs, in place
//                                                 of the module's own
//   hotkey N TEXT CODE                            hot key N on with TEXT and action CODE,
//                                                 registered; prints "HOTKEY N registered|failed"
//   ready                                         prints "READY"
//   await N MS                                    runs the program until N more actions
//                                                 ran or MS passed; prints "AWAIT done|timeout"
// and prints one line per effect: "COMMAND n NAME", "SECTION code",
// "MESSAGE kind text", "MENU name" with its item lines, "DRAG",
// "HINT title|text", "START program", "OPEN-DATABASE path", "LINK url",
// "REFUSED url", "COMPOSE address subject" (links and compose requests are
// printed, not followed); at the end "size W H", "alpha A" (of
// the composed bitmap's middle pixel) and "button NAME state" per button.
// Lines that are empty or start with "#" are skipped; an unknown step is an
// error (exit code 2). SCRIPT "-" reads the standard input.
#include "app/datamodule/dm.h"
#include "app/datamodule/tool_windows.h"
#include "app/links/link_schemes.h"
#include "data/front/velm_db.h"
#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "foundation/controls/graytheme/gray_theme.h"
#include "foundation/dialogs/dyna_mess.h"
#include "program/startup/program/zentavo_artwork.h"
#include "foundation/folders/folders.h"
#include "platform/hotkeys/global_hotkeys.h"
#include "tools/desktop/encryption/encrypt_files_forms.h"
#include "tools/minibar/small_main.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

void printLine(const QString& text)
{
    std::printf("%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

void printMenu(QMenu* menu, int depth)
{
    emit menu->aboutToShow();
    const QString indent(depth * 2, u' ');
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            printLine(indent + QStringLiteral("-"));
            continue;
        }
        QString line = indent + action->text();
        if (!action->isEnabled())
            line += QStringLiteral(" [disabled]");
        if (action->isCheckable() && action->isChecked())
            line += QStringLiteral(" [checked]");
        if (!action->isVisible())
            line += QStringLiteral(" [hidden]");
        if (action->menu())
            line += QStringLiteral(" >");
        printLine(line);
        if (QMenu* sub = action->menu())
            printMenu(sub, depth + 1);
    }
}

QMenu* findMenu(TSmallMain& bar, const QString& name)
{
    if (name == QLatin1String("ToolsSubmenuItem") && dm)
        return dm->ToolsSubmenuItem;
    return bar.findChild<QMenu*>(name);
}

bool onOff(const QString& word, bool& value)
{
    if (word != QLatin1String("on") && word != QLatin1String("off"))
        return false;
    value = word == QLatin1String("on");
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    QString programFolder, definition, script;
    const QStringList arguments = QCoreApplication::arguments();
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--program-folder") && i + 1 < arguments.size())
            programFolder = arguments[++i];
        else if (arguments[i] == QLatin1String("--definition") && i + 1 < arguments.size())
            definition = arguments[++i];
        else
            script = arguments[i];
    }
    if (script.isEmpty()) {
        std::fprintf(stderr, "usage: minibar_probe [--program-folder DIR] [--definition FILE] SCRIPT\n");
        return 2;
    }
    QFile input;
    if (script == QLatin1String("-") ? !input.open(stdin, QIODevice::ReadOnly)
                                     : (input.setFileName(script), !input.open(QIODevice::ReadOnly))) {
        std::fprintf(stderr, "minibar_probe: cannot read %s\n", script.toLocal8Bit().constData());
        return 2;
    }

    QTemporaryDir home;  // private (0700) settings and data folder
    if (!home.isValid())
        return 2;
    setenv("ZENTAVO_HOME", home.path().toLocal8Bit().constData(), 1);
    if (!programFolder.isEmpty())
        SetProgramFolder(QFileInfo(programFolder).absoluteFilePath());
    UseProgramResources(ZentavoArtwork());
    InstallVelmGrayTheme();
    SetDynaMessPresenter([](TteDynaMess& dialog) {
        printLine(QStringLiteral("MESSAGE %1 %2").arg(dialog.LargeLabel->text(), dialog.MessageLabel->text()));
        return int(mrYesSlot);
    });

    // The tools the program registers at its start.
    RegisterToolWindow(QStringLiteral("TEncryptFilesForm"), [] { return new TEncryptFilesForm(MainSettingsFile()); });
    RegisterToolWindow(QStringLiteral("TDecryptFilesForm"), [] { return new TDecryptFilesForm(MainSettingsFile()); });
    ruv::StartDatabaseEngine();
    auto module = std::make_unique<Tdm>();
    TSmallMain bar;
    bar.ManualHoverTicks = true;
    QPoint cursor(-10000, -10000);
    bar.CursorPos = [&] { return cursor; };
    bar.OnCommand = [](int command, const QString& name) {
        printLine(QStringLiteral("COMMAND %1 %2").arg(command).arg(name));
    };
    bar.OnSection = [](int code) { printLine(QStringLiteral("SECTION %1").arg(code)); };
    bar.OnDrag = [] { printLine(QStringLiteral("DRAG")); };
    bar.OnHint = [](const QString& title, const QString& text) {
        printLine(QStringLiteral("HINT %1|%2").arg(title, text));
    };
    bar.OnStart = [](const QString& program) { printLine(QStringLiteral("START ") + program); };
    bar.OnRemoteEffect = [](const QString& effect, const QString& text) { printLine(effect + u' ' + text); };
    bar.LinkOutlet = [](const QString& url, TLinkSource) { printLine(QStringLiteral("LINK ") + url); };
    bar.ComposeOutlet = [](const QString& to, const QString& subject) {
        printLine(QStringLiteral("COMPOSE %1 %2").arg(to, subject));
        return true;
    };
    bar.PopupMenu = [](QMenu* menu, QPoint) {
        printLine(QStringLiteral("MENU ") + menu->objectName());
        printMenu(menu, 1);
    };
    if (!definition.isEmpty())
        bar.Bar.Options.DefinitionFile = QFileInfo(definition).absoluteFilePath();
    bar.show();

    int actionsRun = 0;
    QTextStream lines(&input);
    int lineNumber = 0;
    while (!lines.atEnd()) {
        const QString line = lines.readLine().trimmed();
        ++lineNumber;
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(QLatin1String("remote\t")) || line == QLatin1String("remote")) {
            bar.WMRemoteParams(line.split(u'\t').mid(1));
            continue;
        }
        const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
        const QString& step = words[0];
        const QString rest = line.mid(step.size()).trimmed();
        bool ok = true;
        if ((step == QLatin1String("move") || step == QLatin1String("press") || step == QLatin1String("release") ||
             step == QLatin1String("rclick") || step == QLatin1String("cursor")) &&
            words.size() == 3) {
            bool okX = false, okY = false;
            const QPoint point(words[1].toInt(&okX), words[2].toInt(&okY));
            ok = okX && okY;
            if (ok) {
                cursor = bar.pos() + point;
                if (step == QLatin1String("move"))
                    bar.BarMouseMove(point);
                else if (step == QLatin1String("press"))
                    bar.BarMousePress(point);
                else if (step == QLatin1String("release"))
                    bar.BarMouseRelease(point);
                else if (step == QLatin1String("rclick"))
                    bar.BarRightRelease(point);
            }
        } else if (step == QLatin1String("tick") && words.size() == 1) {
            bar.HoverTick();
        } else if (step == QLatin1String("set") && words.size() == 3) {
            bool value = false;
            ok = onOff(words[2], value);
            if (words[1] == QLatin1String("fade"))
                bar.Bar.Options.FadeIfMouseOut = value;
            else if (words[1] == QLatin1String("autohide"))
                bar.Bar.Options.AutoHide = value;
            else if (words[1] == QLatin1String("hints"))
                bar.Bar.Options.BubbleHints = value;
            else
                ok = false;
            bar.UpdateActions();
            bar.PaintLayered();
        } else if (step == QLatin1String("database") && words.size() == 2 &&
                   (words[1] == QLatin1String("open") || words[1] == QLatin1String("closed"))) {
            if (words[1] == QLatin1String("open") && !dm->DatabaseOpen) {
                // A fresh database from the template, opened as the program opens one.
                const QString file = home.path() + QStringLiteral("/probe.zt3");
                if (!QFileInfo::exists(file))
                    schema::WriteTemplate(file.toStdString());
                dm->Zentv->UseLocalEngine("Zentv");
                dm->Zentv->SetDatabaseFileName(file.toStdString());
                dm->Zentv->SetConnected(true);
                ok = dm->OpenTables();
            } else if (words[1] == QLatin1String("closed")) {
                dm->Zentv->SetConnected(false);
                dm->DatabaseOpen = false;
            }
            if (dm->MiniBarRepaint)
                dm->MiniBarRepaint();
        } else if (step == QLatin1String("user") && words.size() == 2) {
            dm->UserSignedIn = words[1] != QLatin1String("none");
            dm->CurrentUser.Permissions = QByteArray(308, '\0');
            if (dm->UserSignedIn)
                for (const QString& number : words[1].split(u',')) {
                    const int permission = number.toInt(&ok);
                    if (!ok || permission < 1 || permission > 113)
                        break;
                    dm->CurrentUser.Permissions[3 + permission] = 1;
                }
            if (dm->MiniBarRepaint)
                dm->MiniBarRepaint();
        } else if (step == QLatin1String("position") && words.size() == 2) {
            const int tag = words[1].toInt(&ok);
            ok = ok && tag >= 0 && tag < 7;
            if (ok)
                bar.SetPosition(tag);
        } else if (step == QLatin1String("style") && !rest.isEmpty()) {
            bar.RebuildStyleSubmenu();
            ok = false;
            for (QAction* item : bar.StyleSubmenu->actions())
                if (item->text() == rest) {
                    item->trigger();
                    ok = true;
                    break;
                }
        } else if (step == QLatin1String("testaction") && words.size() == 2) {
            // The test's action stands in for the module's own of that name.
            if (QAction* existing = dm->Action(words[1]))
                existing->setObjectName(words[1] + QStringLiteral("Replaced"));
            auto* action = new QAction(words[1], dm);
            action->setObjectName(words[1]);
            QObject::connect(action, &QAction::triggered, [&actionsRun, name = words[1]] {
                ++actionsRun;
                printLine(QStringLiteral("ACTION ") + name);
            });
        } else if (step == QLatin1String("hotkey") && words.size() == 4) {
            bool okId = false, okCode = false;
            const int id = words[1].toInt(&okId);
            const int code = words[3].toInt(&okCode);
            ok = okId && okCode && id >= 1 && id <= 4;
            if (ok) {
                dm->Options.UseHotkey[size_t(id - 1)] = true;
                dm->Options.HotkeyText[size_t(id - 1)] = words[2];
                dm->Options.HotkeyAction[size_t(id - 1)] = code;
                bar.RegisterHotKeys();
                printLine(QStringLiteral("HOTKEY %1 %2").arg(id).arg(bar.HotKeys->IsRegistered(id) ? "registered"
                                                                                                  : "failed"));
            }
        } else if (step == QLatin1String("ready") && words.size() == 1) {
            printLine(QStringLiteral("READY"));
        } else if (step == QLatin1String("await") && words.size() == 3) {
            bool okCount = false, okMs = false;
            const int count = words[1].toInt(&okCount);
            const int ms = words[2].toInt(&okMs);
            ok = okCount && okMs;
            const int until = actionsRun + count;
            QElapsedTimer clock;
            clock.start();
            if (ok) {
                QEventLoop loop;
                QTimer check;
                QObject::connect(&check, &QTimer::timeout, &loop, [&] {
                    if (actionsRun >= until || clock.elapsed() >= ms)
                        loop.quit();
                });
                check.start(20);
                loop.exec();
            }
            if (ok)
                printLine(QStringLiteral("AWAIT ") + (actionsRun >= until ? "done" : "timeout"));
        } else if (step == QLatin1String("menu") && words.size() == 2) {
            QMenu* menu = findMenu(bar, words[1]);
            ok = menu != nullptr;
            if (ok) {
                printLine(QStringLiteral("MENU ") + menu->objectName());
                printMenu(menu, 1);
            }
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "minibar_probe: line %d: cannot run \"%s\"\n", lineNumber,
                         line.toLocal8Bit().constData());
            return 2;
        }
    }

    const QImage& composed = bar.ComposedBitmap();
    printLine(QStringLiteral("size %1 %2").arg(bar.width()).arg(bar.height()));
    printLine(QStringLiteral("alpha %1").arg(composed.isNull() ? 0
                                                                : qAlpha(composed.pixel(composed.width() / 2,
                                                                                        composed.height() / 2))));
    for (const auto& button : bar.Bar.Buttons())
        printLine(QStringLiteral("button %1 %2").arg(button.Name, TMiniBarLogic::ButtonState(button)));
    module.reset();
    ruv::StopDatabaseEngine();
    return 0;
}
