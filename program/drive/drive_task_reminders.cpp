// The driver's task reminder commands (see drive.h). SUBJECT is written in
// double quotes when it holds blanks.
//   taskreminders          "TASKREMINDER <subject> <due>" per entry of the task
//                          reminder window; from then on a new entry prints
//                          its line at once
//   taskreminder open|locate|dismiss SUBJECT   the entry selected, the command
//                          run: "OPENED <subject> editor=open|none",
//                          "LOCATED <subject> section=<code> folder=<the
//                          tasks tree's focused folder> task=<the list's
//                          current task id>", "DISMISSED <subject>"
//   taskreminder snooze SUBJECT LENGTH  "SNOOZED <subject>" (LENGTH as the
//                          "Snooze for:" list writes it, "1 week")
//   taskreminder snoozeall|dismissall|close  the toolbar's commands, or the
//                          window closed as a user closes it: "SNOOZEDALL",
//                          "DISMISSEDALL", "CLOSED"
//   sounds                 "SOUND <file>" per sound file played so far
#include "program/drive/drive.h"
#include "program/drive/drive_words.h"

#include "app/datamodule/dm.h"
#include "app/navigator/item_roles.h"
#include "app/navigator/navigator_tree.h"
#include "app/sections/item_editor.h"
#include "app/sections/section_window.h"
#include "foundation/forms/section/base_sub_form.h"
#include "platform/sound/sound_player.h"
#include "sections/calendar/window/reminder_form.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QStringList>

namespace {

QStringList playedSounds;

// Every sound the program plays is written down instead of played.
[[maybe_unused]] const bool soundsRecorded = [] {
    SetSoundOutput([](const QString& File) {
        playedSounds << File;
        return TSoundResult::Playing;
    });
    return true;
}();

void listenToTaskReminders(TDriveContext& Context)
{
    TDriveContext* context = &Context;
    SetTaskReminderListener([context](const TReminderEntry& Entry, const QString& Due) {
        context->Print(QStringLiteral("TASKREMINDER %1 %2").arg(DriveShownWord(Entry.Subject), Due));
    });
}

}  // namespace

ZT_DRIVE_COMMAND(taskreminders)
{
    listenToTaskReminders(Context);
    if (TReminderForm* window = TaskReminderWindow())
        for (int row = 0; row < int(window->Entries().size()); ++row)
            Context.Print(QStringLiteral("TASKREMINDER %1 %2").arg(DriveShownWord(window->SubjectText(row)), window->DueText(row)));
}

ZT_DRIVE_COMMAND(taskreminder)
{
    listenToTaskReminders(Context);
    const QStringList words = DriveQuotedWords(Argument);
    if (words.isEmpty())
        return Context.Fail(QStringLiteral("taskreminder needs open, locate, dismiss, snooze, snoozeall, dismissall or close"));
    TReminderForm* window = TaskReminderWindow();
    if (!window)
        return Context.Fail(QStringLiteral("taskreminder: the task reminder window is not open"));
    const QString what = words[0];
    if (what == QLatin1String("snoozeall")) {
        window->actSnoozeAll->trigger();
        Context.Print(QStringLiteral("SNOOZEDALL"));
    } else if (what == QLatin1String("dismissall")) {
        window->actDismissAll->trigger();
        Context.Print(QStringLiteral("DISMISSEDALL"));
    } else if (what == QLatin1String("close")) {
        window->close();
        Context.Print(QStringLiteral("CLOSED"));
    } else if (what == QLatin1String("open") || what == QLatin1String("locate") || what == QLatin1String("dismiss")
               || what == QLatin1String("snooze")) {
        if (words.size() < 2)
            return Context.Fail(QStringLiteral("taskreminder %1 needs SUBJECT").arg(what));
        if (!window->SelectSubject(words[1]))
            return Context.Fail(QStringLiteral("taskreminder: no entry ") + words[1]);
        if (what == QLatin1String("snooze")) {
            if (words.size() < 3)
                return Context.Fail(QStringLiteral("taskreminder snooze needs SUBJECT LENGTH"));
            const int index = window->cbSnoozeTime->findText(words[2]);
            if (index < 0)
                return Context.Fail(QStringLiteral("taskreminder snooze: unknown length ") + words[2]);
            window->cbSnoozeTime->setCurrentIndex(index);
            window->actSnooze->trigger();
            Context.Print(QStringLiteral("SNOOZED ") + DriveShownWord(words[1]));
        } else if (what == QLatin1String("dismiss")) {
            window->actDismiss->trigger();
            Context.Print(QStringLiteral("DISMISSED ") + DriveShownWord(words[1]));
        } else if (what == QLatin1String("open")) {
            const int id = window->Selected()->ItemId;
            window->actOpen->trigger();
            Context.Print(QStringLiteral("OPENED %1 editor=%2")
                              .arg(DriveShownWord(words[1]), FindItemEditor(QStringLiteral("TTaskEditorForm"), id)
                                                                 ? QStringLiteral("open")
                                                                 : QStringLiteral("none")));
        } else {
            window->actLocate->trigger();
            int task = 0, folder = 0;
            TSectionWindow* tasks = dm ? AsSectionWindow(dm->SectionWindow(3)) : nullptr;
            if (QAbstractItemView* list = tasks ? tasks->ItemList() : nullptr)
                task = list->currentIndex().data(kItemIdRole).toInt();
            if (TNavigatorTree* tree = tasks ? tasks->NavigatorTree() : nullptr)
                folder = dm->GetNodeId(tree, tree->FocusedNode());
            Context.Print(QStringLiteral("LOCATED %1 section=%2 folder=%3 task=%4")
                              .arg(DriveShownWord(words[1]), QString::number(dm ? dm->CurrentSection() : -1),
                                   QString::number(folder), QString::number(task)));
        }
    } else {
        return Context.Fail(QStringLiteral("taskreminder: unknown command ") + what);
    }
    // A window that closed goes before the next command.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

ZT_DRIVE_COMMAND(sounds)
{
    for (const QString& file : playedSounds)
        Context.Print(QStringLiteral("SOUND ") + file);
}
