// The Defaults folder's files that the user edits directly: the Tools
// menu's three submenus and the handler that makes a missing file and opens
// it (see dm.h).
#include "app/datamodule/dm.h"

#include "app/settings/default_files.h"
#include "app/settings/list_files.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/desktop/desktop_open.h"
#include "foundation/folders/folders.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>

namespace {

// The copy of a shipped template; the shipped file may be read-only, the
// user's copy must not be.
void copyTemplate(const QString& Shipped, const QString& Target)
{
    if (QFile::copy(Shipped, Target))
        QFile::setPermissions(Target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace

void Tdm::smiDefaultRichTextTemplateClick(int Tag)
{
    const TDefaultsFile* row = DefaultsFileOfTag(Tag);
    if (!row)
        return;
    const QString folder = DefaultsFolder();
    const QString target = folder + QLatin1Char('/') + QString::fromLatin1(row->FileName);
    if (!QFileInfo::exists(target)) {
        // A Defaults folder removed since the start is made again, for the
        // lists as for the templates.
        if (row->ShippedName) {
            const QString shipped = ProgramFile(QStringLiteral("System/") + QString::fromLatin1(row->ShippedName));
            if (QFileInfo::exists(shipped) && QDir().mkpath(folder))
                copyTemplate(shipped, target);
        } else if (QDir().mkpath(folder)) {
            QString error;
            WriteListFile(target, DefaultsListToWrite(Tag), error);
        }
    }
    if (!QFileInfo::exists(target))
        return;
    if (target.endsWith(QStringLiteral(".ztn"), Qt::CaseInsensitive)) {
        OpenNoteDocumentWindow(target);
        return;
    }
    QString error;
    if (!DesktopOpen(target, error))
        DynaMessOK(mkError, error);
}

void Tdm::makeDefaultsMenus()
{
    const struct {
        const char* caption;
        const char* name;
        QList<int> tags;
    } menus[] = {
        {"Edit Mailer Message Defaults", "smiMailerMessageDefaults", MailerDefaultsTags()},
        {"Edit Contact Defaults", "smiContactDefaults", ContactDefaultsTags()},
        {"Edit Note Editor Defaults", "smiNoteEditorDefaults", NoteEditorDefaultsTags()},
    };
    for (const auto& m : menus) {
        const QString caption = QString::fromLatin1(m.caption);
        QAction* standIn = nullptr;
        for (QAction* entry : ToolsSubmenuItem->actions())
            if (!entry->menu() && entry->text() == caption)
                standIn = entry;
        if (!standIn)
            continue;
        auto menu = std::make_unique<QMenu>(caption);
        menu->setObjectName(QString::fromLatin1(m.name));
        menu->menuAction()->setObjectName(QString::fromLatin1(m.name));
        for (int tag : m.tags) {
            QAction* item = menu->addAction(QString::fromLatin1(DefaultsFileOfTag(tag)->Caption));
            item->setProperty("Tag", tag);
            connect(item, &QAction::triggered, this, [this, tag] { smiDefaultRichTextTemplateClick(tag); });
        }
        ToolsSubmenuItem->insertMenu(standIn, menu.get());
        ToolsSubmenuItem->removeAction(standIn);
        delete standIn;
        FDefaultsMenus.push_back(std::move(menu));
    }
}
