// Editing the sender list files from the Tools menu (see
// mail_sender_list_files.h).
#include "sections/mail/window/mail_sender_list_files.h"

#include "app/datamodule/dm.h"
#include "app/settings/app_settings.h"
#include "app/settings/list_files.h"
#include "foundation/desktop/desktop_open.h"
#include "foundation/dialogs/dyna_mess.h"
#include "sections/mail/engine/mail_slice.h"
#include "sections/mail/window/mails_form.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>

namespace {

QString listFile(bool Whitelist)
{
    return DataFilesFolder() + (Whitelist ? QStringLiteral("/whitelist.txt") : QStringLiteral("/blacklist.txt"));
}

// The list of Path read again from its file; the open mail window looks its
// senders up afresh.
void reloadList(Tdm& Module, const QString& Path)
{
    mail::TdmMail* slice = mail::MailOf(Module);
    if (!slice)
        return;
    const bool whitelist = Path == listFile(true);
    mail::TAddressList& list = whitelist ? slice->Whitelist : slice->Blacklist;
    if (!list.LoadFromFile(Path))
        return;  // gone for a moment while an editor replaces it: kept as it was
    if (TMailsForm* window = MailsForm())
        window->ForgetSenderListMarks(whitelist ? 1 : 2);
}

void editList(Tdm& Module, QFileSystemWatcher& Watcher, bool Whitelist)
{
    mail::TdmMail* slice = mail::MailOf(Module);
    const QString file = listFile(Whitelist);
    if (!QFileInfo::exists(file)) {
        QString error;
        const bool written = slice && QDir().mkpath(DataFilesFolder()) &&
                             (Whitelist ? slice->SaveWhitelist(error) : slice->SaveBlacklist(error));
        if (!written) {
            DynaMessOK(mkError, error.isEmpty() ? QStringLiteral("The list file %1 cannot be made.").arg(file) : error);
            return;
        }
    }
    // The desktop takes an empty file for no text at all and finds no editor
    // for it; an empty list is a blank line, which reads as no entry.
    if (QFileInfo(file).size() == 0) {
        QString error;
        if (!WriteListFile(file, {QString()}, error)) {
            DynaMessOK(mkError, error);
            return;
        }
    }
    if (!Watcher.files().contains(file))
        Watcher.addPath(file);
    QString error;
    if (!DesktopOpen(file, error))
        DynaMessOK(mkError, error);
}

}  // namespace

void InstallSenderListEditing(Tdm& Module)
{
    if (const QAction* made = Module.Action(QStringLiteral("actEditWhiteList"));
        made && made->property("SenderListEditing").toBool())
        return;
    auto* watcher = new QFileSystemWatcher(&Module);
    QObject::connect(watcher, &QFileSystemWatcher::fileChanged, &Module, [&Module, watcher](const QString& Path) {
        reloadList(Module, Path);
        // An editor that saves by replacing the file ends the watch; it goes
        // on on the new file.
        if (QFileInfo::exists(Path) && !watcher->files().contains(Path))
            watcher->addPath(Path);
    });
    const struct {
        const char* name;
        const char* caption;
        bool whitelist;
    } commands[] = {
        {"actEditWhiteList", "Edit Mailer White List", true},
        {"actEditBlackList", "Edit Black List", false},
    };
    for (const auto& command : commands) {
        auto* action = new QAction(QString::fromLatin1(command.caption), &Module);
        action->setObjectName(QString::fromLatin1(command.name));
        action->setProperty("SenderListEditing", true);
        const bool whitelist = command.whitelist;
        QObject::connect(action, &QAction::triggered, &Module,
                         [&Module, watcher, whitelist] { editList(Module, *watcher, whitelist); });
        Module.RegisterSliceAction(action);
    }
}
