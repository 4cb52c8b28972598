// Toolbar layouts of the section windows: the main and sections toolbars'
// icon size, caption mode and items, per window in the settings file.
#include "app/datamodule/dm.h"

#include "app/datamodule/customize_tb_form.h"

#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/forms/section/base_sub_form.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"

#include <QAction>
#include <QApplication>
#include <QToolBar>

namespace {

// The search starts at Widget itself and climbs through its parents, so a form passed in directly
// is its own answer. A widget outside a section window gives nullptr, which the callers treat as
// nothing to do.
TBaseSubForm* sectionWindowOf(QWidget* Widget)
{
    for (QWidget* w = Widget; w; w = w->parentWidget())
        if (auto* form = dynamic_cast<TBaseSubForm*>(w))
            return form;
    return nullptr;
}

// The caption mode a layout stores: read from the first item, so a toolbar
// that starts with a separator stores 2 (no captions) and an empty one 0.
int storedCaptionMode(TBaseSubForm* Window, QToolBar* Toolbar)
{
    const QList<QAction*> items = Toolbar->actions();
    if (items.isEmpty())
        return 0;
    if (items.first()->isSeparator())
        return 2;
    return Window->ToolbarCaptionMode(Toolbar);
}

// Writes one toolbar into the key the caller has already opened. The toolbar's object name starts
// each value name, so both toolbars of a window share a key: for a toolbar named X, the items are
// X_Items.0.Action, X_Items.1.Action and so on.
void writeToolbarKeys(TvelmRegistry& Registry, TBaseSubForm* Window, QToolBar* Toolbar)
{
    const QString t = Toolbar->objectName();
    // With no image list the size is not written, and an earlier value stays in the file.
    if (TVelmPngImageList* images = Window->ToolbarImages(Toolbar))
        Registry.WriteInteger(t + QStringLiteral("_ImageSize"), images->Width);
    Registry.WriteInteger(t + QStringLiteral("_Items.Captions"), storedCaptionMode(Window, Toolbar));
    const QList<QAction*> items = Toolbar->actions();
    // The count decides how many items are read back. After a layout shrinks from 9 items to 5,
    // the entries 5 to 8 may stay in the file but are no longer reached.
    Registry.WriteInteger(t + QStringLiteral("_Items.Count"), int(items.size()));
    for (int i = 0; i < items.size(); ++i) {
        const QString name = t + QStringLiteral("_Items.%1.Action").arg(i);
        // An item without an object name still takes up its index in the count. Its value is
        // deleted so that the command an older layout had at that index does not come back.
        if (items[i]->isSeparator())
            Registry.WriteString(name, QStringLiteral("Separator"));
        else if (!items[i]->objectName().isEmpty())
            Registry.WriteString(name, items[i]->objectName());
        else
            Registry.DeleteValue(name);  // an item without a command
    }
}

QStringList latin1List(std::initializer_list<const char*> Names)
{
    QStringList list;
    for (const char* name : Names)
        list << QString::fromLatin1(name);
    return list;
}

}  // namespace

// These are the windows' object names: SaveToolbarLayout and LoadToolbarLayout build their keys
// from objectName(), so a name spelled differently here would write a layout no window loads.
// customizeToolbar holds the same 14 names in another order, and a new section window has to go
// into both lists.
QStringList Tdm::ToolbarLayoutWindows()
{
    return latin1List({"HomeForm", "ContactsForm", "CalendarForm", "NotesAndJournalsForm", "FinanceForm", "TasksForm",
                       "MailsForm", "ResourcesForm", "PlannerForm", "BookmarksForm", "MindscapeForm",
                       "NotesAndJournalsForm_1", "ReportsForm", "PasswordsForm"});
}

void Tdm::CustomizeMainToolbar(QToolBar* Toolbar)
{
    // The names are action object names, as makeThemeActions gives actDoNotDisturb; the dialog
    // offers them and AddToolbarItem takes them back.
    customizeToolbar(Toolbar,
                     latin1List({"actCreateDatabase",      "actOpenDatabase",      "actBackupDatabase",
                                 "actIncrementalIndex",    "actBuildIndexTasks",   "actLaunchZtBrowser",
                                 "actPocketPCtools",       "actLaunchIconLibrary", "actLaunchFilesExplorer",
                                 "actPasswordGenerator",   "actShowCalculator",    "actLaunchCommonPhrases",
                                 "actLaunchQuerySearcher", "actSettings",          "actNewZtNote",
                                 "actOpenZtNote",          "actNoteServerOn",      "actNoteServerOff",
                                 "actAddNewAppointment",   "actAddNewContact",     "actAddNewJournal",
                                 "actAddNewNote",          "actAddNewTask",        "actAddNewBookmark",
                                 "actAddNewPassword",      "actAddNewMail",        "actAddNewDraft",
                                 "actDoNotDisturb",        "actStartCheckingMails"}));
}

void Tdm::CustomizeSectionToolbar(QToolBar* Toolbar)
{
    customizeToolbar(Toolbar, latin1List({"actGoToHome", "actGoToCalendar", "actGoToContacts", "actGoToJournal",
                                          "actGoToMindscape", "actGoToNotes", "actGoToPlanner", "actGoToTasks",
                                          "actGoToReports", "actGoToMail", "actGoToBookmarks", "actGoToPasswords",
                                          "actGoToResources", "actGoToFinance"}));
}

// Lets the user choose the toolbar's items and rebuilds it in place. With "apply to all" the
// result is also written under each section window's key, and the open windows then load it from
// the file, so open and closed sections end up with the same layout.
void Tdm::customizeToolbar(QToolBar* Toolbar, const QStringList& Offered)
{
    TBaseSubForm* window = sectionWindowOf(Toolbar);
    if (!window)
        return;
    TCustomizeTBForm dialog(QApplication::activeWindow());
    dialog.Fill(window, Toolbar, Offered);
    // The toolbar is not touched until the dialog is accepted, so Cancel needs no undoing.
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Painting is held back while the toolbar is emptied and filled, so the user sees one change
    // and not each item arriving.
    Toolbar->setUpdatesEnabled(false);
    Toolbar->clear();
    for (const QString& name : dialog.CheckedNames())
        window->AddToolbarItem(Toolbar, name, dialog.CaptionPlacement());
    // Caption mode and icon size are set once the items are in. writeToolbarKeys reads both back
    // from the window, so they have to be in place before the layout is saved.
    window->SetToolbarCaptionMode(Toolbar, dialog.CaptionPlacement());
    window->SetToolbarIconSize(Toolbar, dialog.IconSize());
    Toolbar->setUpdatesEnabled(true);
    // For this one window nothing is written here; its layout reaches the file through
    // SaveToolbarLayout.
    if (!dialog.ApplyToAll())
        return;
    // Only this toolbar's keys: the other toolbar of each section stays.
    {
        // The registry lives in a block of its own so that the file is updated and the object gone
        // before LoadToolbarLayout opens the same file again below.
        TvelmRegistry registry(MainSettingsFile());
        for (const QString& name : ToolbarLayoutWindows()) {
            // Passing true makes the key when a section has not stored a layout yet.
            if (!registry.OpenKey(name + QStringLiteral("\\ToolbarOptions"), true))
                return;
            writeToolbarKeys(registry, window, Toolbar);
            registry.CloseKey();
        }
        registry.UpdateFile();
    }
    // The open section windows take it at once, in section order.
    const QStringList order = latin1List({"HomeForm", "ContactsForm", "CalendarForm", "NotesAndJournalsForm",
                                          "NotesAndJournalsForm_1", "FinanceForm", "TasksForm", "MailsForm",
                                          "ResourcesForm", "PlannerForm", "BookmarksForm", "MindscapeForm",
                                          "ReportsForm", "PasswordsForm"});
    const QWidgetList widgets = QApplication::allWidgets();
    for (const QString& name : order)
        for (QWidget* widget : widgets)
            if (auto* other = dynamic_cast<TBaseSubForm*>(widget); other && other->objectName() == name)
                LoadToolbarLayout(other, QStringLiteral("ToolbarOptions"));
}

bool Tdm::AddToolbarItem(QToolBar* Toolbar, const QString& ActionName, int Placement)
{
    TBaseSubForm* window = sectionWindowOf(Toolbar);
    // False when the toolbar is not inside a section window, or when the window does not take the
    // item.
    return window && window->AddToolbarItem(Toolbar, ActionName, Placement);
}

// Key is the part below the window's name, "ToolbarOptions" for the layout that customizeToolbar
// shares out, so a window can hold several layouts side by side.
void Tdm::SaveToolbarLayout(TBaseSubForm* Window, const QString& Key)
{
    if (!Window)
        return;
    TvelmRegistry registry(MainSettingsFile());
    if (!registry.OpenKey(Window->objectName() + QLatin1Char('\\') + Key, true))
        return;
    for (QToolBar* toolbar : {Window->tbMain(), Window->tbSections()})
        writeToolbarKeys(registry, Window, toolbar);
    registry.CloseKey();
    // Written once after both toolbars, so the file gets the two layouts together.
    registry.UpdateFile();
}

void Tdm::LoadToolbarLayout(TBaseSubForm* Window, const QString& Key)
{
    if (!Window)
        return;
    TvelmRegistry registry(MainSettingsFile());
    // Passing false keeps a mere load from making a key. A window with nothing stored returns here
    // with its toolbars as they were built.
    if (!registry.OpenKey(Window->objectName() + QLatin1Char('\\') + Key, false))
        return;
    for (QToolBar* toolbar : {Window->tbSections(), Window->tbMain()}) {
        const QString t = toolbar->objectName();
        const QString sizeKey = t + QStringLiteral("_ImageSize");
        // The icon size is applied before the count is looked at, so a toolbar with no stored
        // items still gets its size, 24 when none is stored.
        Window->SetToolbarIconSize(toolbar, registry.ValueExists(sizeKey) ? registry.ReadInteger(sizeKey) : 24);
        const int count = registry.ReadInteger(t + QStringLiteral("_Items.Count"));
        const int placement = registry.ReadInteger(t + QStringLiteral("_Items.Captions"));
        // Zero items means no usable layout: the toolbar keeps the items it has, so a layout saved
        // from an empty toolbar does not empty it on loading.
        if (count <= 0)
            continue;
        toolbar->setUpdatesEnabled(false);
        toolbar->clear();
        // Items go back in index order, separators under the name "Separator". Each gets the one
        // stored caption mode, so a layout that began with a separator, stored as 2, comes back
        // without captions.
        for (int i = 0; i < count; ++i)
            Window->AddToolbarItem(toolbar, registry.ReadString(t + QStringLiteral("_Items.%1.Action").arg(i)),
                                   placement);
        toolbar->setUpdatesEnabled(true);
    }
    registry.CloseKey();
}
