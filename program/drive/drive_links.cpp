// The driver's link commands (see drive.h):
//   link URL        Tdm.OpenLink(URL) as a link of a document, then prints
//                   "LINK section=<code> folder=<id> item=<id>": the current
//                   section, the id of the node selected in its tree and of
//                   the row selected in its list (0 for none)
//   back, forward   the history's "Back" and "Forward", then the LINK line
//   restart ARGS    starts the program once more with ARGS (split at blanks,
//                   double quotes keep blanks), as a second start of the user
//                   would, and waits for it to end: it hands its arguments
//                   to this one; prints "RESTART <exit code>" and the LINK line
#include "program/drive/drive.h"

#include "app/datamodule/dm.h"
#include "app/links/link_schemes.h"
#include "app/navigator/item_roles.h"
#include "app/navigator/navigator_tree.h"
#include "app/sections/section_window.h"
#include "foundation/forms/section/base_sub_form.h"
#include "foundation/utils/text_utils.h"
#include "foundation/folders/folders.h"
#include "tools/minibar/small_main.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

namespace {

void printWhereLinksLed(TDriveContext& Context)
{
    const int section = dm->CurrentSection();
    int folder = 0, item = 0;
    if (TSectionWindow* window = AsSectionWindow(dm->SectionWindow(section))) {
        if (TNavigatorTree* tree = window->NavigatorTree())
            if (TNavNode* node = tree->FocusedNode(); node && node->HasData())
                folder = node->Data()->Id;
        if (QAbstractItemView* list = window->ItemList())
            item = list->currentIndex().data(kItemIdRole).toInt();
    }
    Context.Print(QStringLiteral("LINK section=%1 folder=%2 item=%3").arg(section).arg(folder).arg(item));
}

void stepHistory(TDriveContext& Context, QAction* Step)
{
    if (!dm)
        return Context.Fail(QStringLiteral("no data module"));
    dm->UpdateActions();
    Step->trigger();
    printWhereLinksLed(Context);
}

} // namespace

ZT_DRIVE_COMMAND(link)
{
    if (!dm)
        return Context.Fail(QStringLiteral("link: no data module"));
    if (Argument.trimmed().isEmpty())
        return Context.Fail(QStringLiteral("link needs a URL"));
    dm->OpenLink(Argument.trimmed(), true, TLinkSource::Document);
    printWhereLinksLed(Context);
}

ZT_DRIVE_COMMAND(back)
{
    stepHistory(Context, dm ? dm->actHistoryBack : nullptr);
}

ZT_DRIVE_COMMAND(forward)
{
    stepHistory(Context, dm ? dm->actHistoryForward : nullptr);
}

ZT_DRIVE_COMMAND(restart)
{
    QStringList arguments;
    QString argument;
    for (int pos = ParseNextParam(Argument, 1, argument); !argument.isEmpty();
         pos = ParseNextParam(Argument, pos, argument))
        arguments << argument;
    TSmallMain* form = Context.MainForm();
    if (!form)
        return Context.Fail(QStringLiteral("restart: the MiniBar is gone"));
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QEventLoop loop;
    bool ended = false, handedOver = false;
    auto quitWhenDone = [&] {
        if (ended && handedOver)
            loop.quit();
    };
    // This instance keeps running meanwhile: it takes the hand-over, and the
    // wait ends once the second start has ended and its arguments were acted on.
    auto observed = form->OnRemoteParams;
    form->OnRemoteParams = [&](const QStringList& Arguments, const std::vector<TRemoteAction>& Actions) {
        if (observed)
            observed(Arguments, Actions);
        handedOver = true;
        quitWhenDone();
    };
    QObject::connect(&program, &QProcess::finished, &loop, [&] {
        ended = true;
        quitWhenDone();
    });
    QObject::connect(&program, &QProcess::errorOccurred, &loop, [&] { loop.quit(); });
    // A second start that never hands over must not hold the run for ever.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    program.start(ProgramFile(QStringLiteral("zentavo")), arguments);
    loop.exec();
    form->OnRemoteParams = observed;
    if (!ended || program.exitStatus() != QProcess::NormalExit)
        return Context.Fail(QStringLiteral("restart: the second start did not end normally"));
    if (!handedOver)
        return Context.Fail(QStringLiteral("restart: nothing was handed over"));
    Context.Print(QStringLiteral("RESTART %1").arg(program.exitCode()));
    if (dm)
        printWhereLinksLed(Context);
}
