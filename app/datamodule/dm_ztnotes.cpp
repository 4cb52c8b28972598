// The data module's single-note documents: "Create New ZtNote", "Open
// ztNote..." and the recent list's clicks (see dm.h).
#include "app/datamodule/dm.h"

#include "app/datamodule/link_windows.h"
#include "app/datamodule/tool_windows.h"
#include "app/settings/app_settings.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/winutils/window_utils.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

void Tdm::makeZtNoteActions()
{
    const auto make = [this](const char* Name, const char* Caption, const char* Shortcut) {
        auto* action = new QAction(QString::fromLatin1(Caption), this);
        action->setObjectName(QString::fromLatin1(Name));
        action->setProperty("category", QStringLiteral("Tools"));
        action->setToolTip(QString::fromLatin1(Caption));
        action->setStatusTip(QString::fromLatin1(Caption));
        if (*Shortcut) {
            action->setShortcut(QKeySequence(QString::fromLatin1(Shortcut)));
            action->setShortcutContext(Qt::ApplicationShortcut);
        }
        FZtNoteActions << action;
        return action;
    };
    actNewZtNote = make("actNewZtNote", "Create New ZtNote", "Ctrl+Shift+N");
    actOpenZtNote = make("actOpenZtNote", "Open ztNote...", "");
    connect(actNewZtNote, &QAction::triggered, this, [this] { NewZtNoteWindow(); });
    connect(actOpenZtNote, &QAction::triggered, this, [this] {
        const QString file = ChooseZtNoteToOpen();
        if (!file.isEmpty())
            MRUZtNotesClick(file);
    });
}

QString Tdm::ZtNotesFolder() const
{
    const QString folder = DataFilesFolder() + QStringLiteral("/ZtNotes");
    QDir().mkpath(folder);
    return folder;
}

QString Tdm::ChooseZtNoteToOpen()
{
    od.Title = QStringLiteral("Velm Zentavo  - Open an Existing ZtNote");
    od.Filter = QStringLiteral("ZtNote files (*.ztn)|*.ztn");
    od.FilterIndex = 1;
    od.InitialDir = Options.LastOpenZtNotesPath.isEmpty() ? ZtNotesFolder() : Options.LastOpenZtNotesPath;
    od.FileName.clear();
    od.FileMustExist = true;
    od.PathMustExist = true;
    const bool chosen = od.Execute();
    od.FileMustExist = false;
    od.PathMustExist = false;
    if (!chosen)
        return {};
    const QString folder = QFileInfo(od.FileName).absolutePath();
    od.InitialDir = folder;
    Options.LastOpenZtNotesPath = folder;
    return od.FileName;
}

QWidget* Tdm::NewZtNoteWindow()
{
    QWidget* window = MakeToolWindow(QString::fromLatin1(kSingleNoteWindowClass));
    if (!dynamic_cast<TSingleNoteWindow*>(window)) {
        delete window;
        DynaMessOK(mkInformation, QStringLiteral("Note documents cannot be opened in this version of Zentavo yet."));
        return nullptr;
    }
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    ForceForegroundWindow(window);
    return window;
}

void Tdm::MRUZtNotesClick(const QString& FileName)
{
    if (!QFileInfo(FileName).isFile()) {
        const int answer = DynaMessCustom2(
            mkError,
            FileName + QStringLiteral("\r\n\r\nThis ZtNote cannot be found. Would you like to remove it from the "
                                      "Recently Opened List?"),
            {}, QStringLiteral("&Remove from List"), QStringLiteral("Do &Not Remove"));
        if (answer == mrYesSlot)
            Options.MRUZtNotes.Remove(FileName);
        return;
    }
    const QString path = QFileInfo(FileName).absoluteFilePath();
    bool found = false;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* note = dynamic_cast<TSingleNoteWindow*>(window);
        if (!note || note->OpenFileName() != path)
            continue;
        found = true;
        // Unsaved changes are the user's to keep or drop first.
        if (!note->AskToSaveChanges())
            continue;
        note->LoadFromFile(path);
        window->show();
        ForceForegroundWindow(window);
    }
    if (found)
        return;
    QWidget* window = NewZtNoteWindow();
    if (auto* note = dynamic_cast<TSingleNoteWindow*>(window); note && !note->LoadFromFile(path))
        DynaMessOK(mkError, QStringLiteral("This file could not be read as a ZtNote:\n%1").arg(path));
}
