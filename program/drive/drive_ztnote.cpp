// The driver's single-note window commands (see drive.h):
//   ztnote new          "Create New ZtNote": a new window, given the focus
//   ztnote open FILE    FILE through the recent list's route (every window
//                       of it reloads, else a new one)
//   ztnote recent N     entry N (from 0) of the recent list clicked
//   ztnote save         the newest window's Save (untitled: Save As, answered
//                       by a queued "file" step)
//   ztnote save-as [FILE]  the newest window's Save As, its dialog answered
//                       with FILE (else with the queued "file" step; with
//                       neither, an ERROR)
//   ztnote close        the newest window closed (its question answered by
//                       queued "answer" steps)
//   ztnote windows      "ZTNOTE <caption>|<file or title>|modified=<0|1>|
//                       mode=<file|note|journal>|id=<item id or -1>" per
//                       window, newest first, then "ZTNOTES n"
//   ztnote type TEXT    TEXT typed into the newest window's editor
//   ztnote front        the newest window made the active one
#include "program/drive/drive.h"

#include "app/datamodule/dm.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/winutils/window_utils.h"
#include "sections/notes/ztnote/ztnote_form.h"

#include <QApplication>

#include <algorithm>
#include <vector>

namespace {

std::vector<TZtNoteForm*> ztNoteWindows()
{
    std::vector<TZtNoteForm*> windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* note = dynamic_cast<TZtNoteForm*>(window); note && note->isVisible())
            windows.push_back(note);
    std::sort(windows.begin(), windows.end(),
              [](const TZtNoteForm* A, const TZtNoteForm* B) { return A->CreationOrder() > B->CreationOrder(); });
    return windows;
}

} // namespace

ZT_DRIVE_COMMAND(ztnote)
{
    const QString command = Argument.section(QLatin1Char(' '), 0, 0);
    const QString rest = Argument.section(QLatin1Char(' '), 1);
    if (!dm)
        return Context.Fail(QStringLiteral("ztnote needs the data module"));
    if (command == QLatin1String("new")) {
        dm->actNewZtNote->trigger();
        QApplication::processEvents();
        if (auto windows = ztNoteWindows(); !windows.empty()) {
            windows.front()->activateWindow();
            windows.front()->rve->setFocus();
        }
    } else if (command == QLatin1String("open")) {
        dm->MRUZtNotesClick(rest);
    } else if (command == QLatin1String("recent")) {
        bool ok = false;
        const int index = rest.toInt(&ok);
        if (!ok || index < 0 || index >= dm->Options.MRUZtNotes.Count())
            return Context.Fail(QStringLiteral("ztnote recent: no entry %1").arg(rest));
        dm->MRUZtNotesClick(dm->Options.MRUZtNotes.Items().at(index));
    } else if (command == QLatin1String("windows")) {
        const auto windows = ztNoteWindows();
        for (TZtNoteForm* note : windows)
            Context.Print(QStringLiteral("ZTNOTE %1|%2|modified=%3|mode=%4|id=%5")
                              .arg(note->windowTitle(), note->OpenFilename())
                              .arg(note->IsModified() ? 1 : 0)
                              .arg(note->NoteId() >= 0      ? QStringLiteral("note")
                                   : note->JournalId() >= 0 ? QStringLiteral("journal")
                                                            : QStringLiteral("file"))
                              .arg(std::max(note->NoteId(), note->JournalId())));
        Context.Print(QStringLiteral("ZTNOTES %1").arg(windows.size()));
    } else {
        const auto windows = ztNoteWindows();
        if (windows.empty())
            return Context.Fail(QStringLiteral("ztnote %1: no ZtNote window is open").arg(command));
        TZtNoteForm* newest = windows.front();
        if (command == QLatin1String("save"))
            newest->actSaveExecute();
        else if (command == QLatin1String("save-as")) {
            // FILE answers this Save As; without it a queued "file" step must.
            if (!rest.trimmed().isEmpty())
                Context.Files.push_front(rest.trimmed());
            else if (Context.Files.empty())
                return Context.Fail(QStringLiteral("ztnote save-as needs a file name"));
            newest->actSaveAsExecute();
        }
        else if (command == QLatin1String("close"))
            newest->close();
        else if (command == QLatin1String("front"))
            ForceForegroundWindow(newest);
        else if (command == QLatin1String("type")) {
            newest->activateWindow();
            newest->rve->setFocus();
            newest->rve->insertText(rest);
        }
        else
            return Context.Fail(QStringLiteral("ztnote: unknown command \"%1\"").arg(command));
    }
    QApplication::processEvents();
}
