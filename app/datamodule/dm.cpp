// The data module's life cycle, its owned objects and the settings file
// (see dm.h).
#include "app/datamodule/dm.h"
#include "app/datamodule/browser_slice.h"
#include "app/datamodule/mail_slice.h"
#include "app/datamodule/theme_colors.h"
#include "app/settings/app_options.h"
#include "foundation/launch/launch_host.h"

#include "app/datamodule/contacts_slice.h"
#include "app/datamodule/theme_palette.h"
#include "app/datamodule/notes_slice.h"
#include "app/fulltext/index_pass.h"
#include "app/fulltext/word_store.h"
#include "app/settings/app_settings.h"
#include "app/settings/default_files.h"
#include "app/settings/list_files.h"
#include "app/users/permissions.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "engine/base/constants.h"
#include "foundation/appstate/app_state.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/controls/pngimagelist/png_loading.h"
#include "foundation/forms/main_host.h"
#include "foundation/forms/section/load_progress.h"
#include "data/front/velm_db_query.h"
#include "foundation/settings/fast_ini_file.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/desktop/autostart.h"
#include "foundation/folders/folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QMenu>
#include <QTimer>
#include <QWidget>


// Set by the Tdm constructor and cleared by the destructor, so it is null before the data module
// is made and after it is gone.
Tdm* dm = nullptr;

namespace {

// The owner is the list's QObject parent and deletes it. The dimensions are set before
// LoadImageLists puts any picture in.
TVelmPngImageList* newImageList(QObject* owner, int size)
{
    auto* list = new TVelmPngImageList(owner);
    list->Width = size;
    list->Height = size;
    return list;
}

// The interval is in milliseconds. The timer is returned stopped; whoever needs it must start it.
QTimer* newTimer(QObject* owner, int interval)
{
    auto* timer = new QTimer(owner);
    timer->setInterval(interval);
    return timer;
}

// A first start has no report settings of its own: the program folder's
// default reports (Reports/ReportSettings.ztr) become the user's file, so
// "Run Report..." and the reports window have reports to offer. Written
// whole under a temporary name; a copy that fails leaves no file, and the
// reports then start empty as they would without the shipped file.
void copyShippedReportSettings(const QString& Target)
{
    QFile shipped(ProgramFile(QStringLiteral("Reports/ReportSettings.ztr")));
    // The order of the tests matters: an existing user file is never replaced, and the target
    // folder is created only once the shipped file is known to open.
    if (QFileInfo::exists(Target) || !shipped.open(QIODevice::ReadOnly) ||
        !QDir().mkpath(QFileInfo(Target).path()))
        return;
    const QByteArray bytes = shipped.readAll();
    QSaveFile copy(Target);
    // write returns -1 on failure and may return fewer bytes than asked, so comparing with the
    // full size catches both cases before commit puts the file in place.
    if (copy.open(QIODevice::WriteOnly) && copy.write(bytes) == bytes.size())
        copy.commit();
    else
        copy.cancelWriting();
}

}  // namespace

// The timers and image lists are children of this object, so QObject frees them after the
// destructor body has run. The reminder timer is set to 10 seconds; the mail timer's 1800000 ms,
// 30 minutes, holds until LoadSettings replaces it.
Tdm::Tdm(QObject* Owner)
    : QObject(Owner),
      ReminderTimer(newTimer(this, 10000)),
      MailCheckerTimer(newTimer(this, 1800000)),
      ImageListSectionsSmall(newImageList(this, 16)),
      ImageListSectionsMedium(newImageList(this, 24)),
      ImageListSectionsLarge(newImageList(this, 32)),
      ImageListUsers(newImageList(this, 16)),
      ImageListSmall(newImageList(this, 16)),
      ImageListBrowser(newImageList(this, 16)),
      ImageListMain32(newImageList(this, 32)),
      ImageListMain24(newImageList(this, 24)),
      ImageListMain16(newImageList(this, 16)),
      ImageListFolders(newImageList(this, 16)),
      ImageListFlagMarkers(newImageList(this, 16))
{
    // Every page manager copies the cache size when it is made, so the
    // program's larger cache must be in place before any database opens.
    ruv::SetProgramPageCacheSize();
    // From here on dm points to an object whose tables, actions and options do not exist yet. Code
    // called by the steps below that goes through dm can rely only on what earlier steps have
    // made.
    dm = this;
    SetNavigatorHandlers(this);
    SetSectionHost(this);
    // Every row a query reads counts for the section window's running load.
    SetRowStepHook([] { TLoadProgress::Step(); });
    makeDatabaseObjects();
    makeThemeActions();
    makeActions();
    makeFlagMenu();
    makeDatabaseSlice();
    makeHelpActions();
    // Must run before LoadSettings, which returns early when the settings file has no "App"
    // section and then leaves these defaults in force.
    SetDefaultOptions(Options);
    CustomFolderIcons.assign(kCustomFolderIconSize, 0);
    CustomFolderIcons[0] = -1;
    LoadImageLists();
    makeSectionActions();
    makeUserActions();
    makeFullTextActions();
    makeMaintenanceActions();
    makeSearchActions();
    makeContentCommands();
    makeLinkSlice();
    makeItemCommands();
    makeToolsMenus();
    loadStampFormats();
    makeCacheTables();
    // Filled before LoadSettings because the arguments are passed on to LoadAppSection. A list
    // that is already set is kept, and without an application object there is nothing to ask.
    if (Arguments.isEmpty() && QCoreApplication::instance())
        Arguments = QCoreApplication::arguments();
    InitColorTables();
    LoadSettings();
    // Nothing opens at start from a file that has gone.
    if (!QFileInfo::exists(Options.CurrentReportsFileName)) {
        // An empty name counts as missing too, so a first start comes through here. The option
        // keeps this path even if the copy fails.
        Options.CurrentReportsFileName = DataFilesFolder() + QStringLiteral("/Reports/ReportSettings.ztr");
        copyShippedReportSettings(Options.CurrentReportsFileName);
    }
    // Clearing the name, rather than keeping a dead path, leaves the rest of the program with a
    // plain "no database" state.
    if (!Options.CurrentDatabaseFileName.isEmpty() && !QFileInfo::exists(Options.CurrentDatabaseFileName))
        Options.CurrentDatabaseFileName.clear();
    // A theme kept per database is applied when that database opens.
    if (!Options.SaveThemeColorPerDatabase)
        ApplyThemeToAllWindows();
}

// Each database object is made before its tables, since a table is given a raw pointer to it. A
// new table of Zentv has to be added in three places: the list here, ZentvTables and
// destroyDatabaseObjects. The string is the table's own name and can differ from the member, as
// "EMailRules" does for EmailRules.
void Tdm::makeDatabaseObjects()
{
    Zentv = std::make_unique<TVelmDB>("Zentv");
    const struct {
        std::unique_ptr<TVelmDBTable>* table;
        const char* name;
    } tables[] = {
        {&Contacts, "Contacts"},
        {&FlagMarkers, "FlagMarkers"},
        {&PlannerRecs, "PlannerRecs"},
        {&Folders, "Folders"},
        {&PlannerProperties, "PlannerProperties"},
        {&NoteProperties, "NoteProperties"},
        {&MindMapProperties, "MindMapProperties"},
        {&DiaryProperties, "DiaryProperties"},
        {&Links, "Links"},
        {&Resources, "Resources"},
        {&DayViewEvents, "DayViewEvents"},
        {&CellLinks, "CellLinks"},
        {&MindMapRecs, "MindMapRecs"},
        {&AppCategories, "AppCategories"},
        {&TaskCategories, "TaskCategories"},
        {&AppTypes, "AppTypes"},
        {&TaskTypes, "TaskTypes"},
        {&PlannerCategories, "PlannerCategories"},
        {&TaskEvents, "TaskEvents"},
        {&Vault, "Vault"},
        {&Bookmarks, "Bookmarks"},
        {&EmailList, "EmailList"},
        {&EmailBody, "EmailBody"},
        {&EmailAccounts, "EmailAccounts"},
        {&EmailRules, "EMailRules"},
        {&pop3UIDL, "pop3UIDL"},
        {&FileLinkProperties, "FileLinkProperties"},
        {&ResourceCategories, "ResourceCategories"},
        {&ResourceTypes, "ResourceTypes"},
        {&SpreadSheets, "SpreadSheets"},
        {&FinanceTrans, "FinanceTrans"},
        {&FinanceTransTypes, "FinanceTransTypes"},
        {&FinanceTransCategories, "FinanceTransCategories"},
    };
    // The rows hold the addresses of the unique_ptr members, so assigning through them fills the
    // members themselves, and the local array can go.
    for (const auto& t : tables)
        *t.table = std::make_unique<TVelmDBTable>(Zentv.get(), false, t.name);

    CommonStuff = std::make_unique<TVelmDB>("CommonStuff");
    PhraseFolders = std::make_unique<TVelmDBTable>(CommonStuff.get(), false, "PhraseFolders");
    PhraseProperties = std::make_unique<TVelmDBTable>(CommonStuff.get(), false, "PhraseProperties");

    // Tells destroyDatabaseObjects that there are index objects to release.
    IndexObjectsMade = true;
    VyrFT = std::make_unique<TVelmDB>("VyrFT");
    FTLexicon = std::make_unique<TVelmDBTable>(VyrFT.get(), false, "FTLexicon");
}

// Borrowed pointers in the order of makeDatabaseObjects; they are null once destroyDatabaseObjects
// has run. If kZentvTableCount grows without a new entry here, the code still compiles and the
// array ends in a null pointer.
std::array<TVelmDBTable*, kZentvTableCount> Tdm::ZentvTables() const
{
    return {Contacts.get(),           FlagMarkers.get(),        PlannerRecs.get(),       Folders.get(),
            PlannerProperties.get(),  NoteProperties.get(),     MindMapProperties.get(), DiaryProperties.get(),
            Links.get(),              Resources.get(),          DayViewEvents.get(),     CellLinks.get(),
            MindMapRecs.get(),        AppCategories.get(),      TaskCategories.get(),    AppTypes.get(),
            TaskTypes.get(),          PlannerCategories.get(),  TaskEvents.get(),        Vault.get(),
            Bookmarks.get(),          EmailList.get(),          EmailBody.get(),         EmailAccounts.get(),
            EmailRules.get(),         pop3UIDL.get(),           FileLinkProperties.get(), ResourceCategories.get(),
            ResourceTypes.get(),      SpreadSheets.get(),       FinanceTrans.get(),      FinanceTransTypes.get(),
            FinanceTransCategories.get()};
}

// Unlike the main tables, caches come and go with the open database, so entries may be null and a
// caller has to test each one. The pointers must not be kept across a close.
std::array<TVelmDBTable*, kCacheTableCount> Tdm::CacheTables() const
{
    return {CacheAppTypes.get(),         CacheAppCategories.get(),      CacheTaskTypes.get(),
            CacheTaskCategories.get(),   CacheResourceTypes.get(),      CacheResourceCategories.get(),
            CacheFlagMarkers.get(),      CacheFinanceTransTypes.get(),  CacheFinanceTransCategories.get()};
}

// The stamp formats of the Defaults folder; a missing list gets the built-in
// one, written back so the user can edit it.
void Tdm::loadStampFormats()
{
    const QString defaults = DataFilesFolder() + QStringLiteral("/Defaults");
    const struct {
        QStringList* list;
        const char* fileName;
        QStringList builtIn;
    } stamps[] = {
        {&DateStampFormats, "DateStampFormats.txt", DefaultsListToWrite(13)},
        {&TimeStampFormats, "TimeStampFormats.txt", DefaultsListToWrite(14)},
    };
    for (const auto& s : stamps) {
        const QString path = defaults + QLatin1Char('/') + QLatin1String(s.fileName);
        // A file that exists but cannot be read is treated like a missing one: whatever was read
        // into the list is replaced as a whole by the built-in formats.
        if (QFileInfo::exists(path) && ReadListFile(path, *s.list))
            continue;
        *s.list = s.builtIn;
        QString error;
        // When the folder cannot be made, WriteListFile is not called and error stays empty, so
        // the path is logged instead. Either way the formats in memory are usable for this run.
        if (!QDir().mkpath(defaults) || !WriteListFile(path, *s.list, error))
            qWarning("Stamp formats not written: %s", qPrintable(error.isEmpty() ? path : error));
    }
}

// Each list is loaded only while it is empty, so calling this again neither doubles the pictures
// nor shifts the indexes by which they are found.
void Tdm::LoadImageLists()
{
    struct Series {
        TVelmPngImageList* list;
        const char* prefix;
        int lastIndex;
    };
    const Series series[] = {
        {ImageListSectionsSmall, "SCS_", 15}, {ImageListSectionsMedium, "SCM_", 15},
        {ImageListSectionsLarge, "SCL_", 15}, {ImageListUsers, "USR_", 199},
        {ImageListSmall, "IL1_", 557},        {ImageListBrowser, "WebBrowser_", 13},
        {ImageListMain32, "MainToolbar_", 43},
    };
    for (const Series& s : series)
        if (s.list->Count() == 0)
            LoadPngIconResources(s.list, QString::fromLatin1(s.prefix), s.lastIndex);
    // The 24 and 16 pixel toolbar pictures are scaled from ImageListMain32, so these two steps
    // must follow the loop that loads it.
    if (ImageListMain24->Count() == 0)
        CopyPngImageListScaled(ImageListMain32, ImageListMain24);
    if (ImageListMain16->Count() == 0)
        CopyPngImageListScaled(ImageListMain32, ImageListMain16);
    if (ImageListFolders->Count() == 0)
        LoadSmallIconList(ImageListFolders, QStringLiteral("DEFL_"), 60);
    if (ImageListFlagMarkers->Count() == 0)
        LoadSmallIcon(ImageListFlagMarkers, QStringLiteral("FLAGMARK_0000"));
}

// Takes things down from users to used: mail threads first, then the windows and editors that
// still write settings or tables, then the tables and databases. Moving destroyDatabaseObjects up
// would leave those windows writing through freed tables.
Tdm::~Tdm()
{
    StopMailThreads();
    FMail.reset();
    // The browser windows go while the settings they save can be written.
    if (FBrowser)
        FBrowser->CloseBrowsers();
    FBrowser.reset();
    // The contact editors go before the tables they write.
    FContacts.reset();
    destroyLinkSlice();
    destroySectionWindows();
    // A tool window may have been deleted earlier by someone else; its QPointer is then null, and
    // deleting null does nothing.
    for (const QPointer<QWidget>& window : std::as_const(FToolWindows))
        delete window.data();
    FToolWindows.clear();
    destroyDatabaseObjects();
    // The global pointer and the two registrations below are cleared only if they still name this
    // object. If a second Tdm was made before this one went, its own registrations stay in place.
    if (dm == this)
        dm = nullptr;
    if (NavigatorHandlers() == this)
        SetNavigatorHandlers(nullptr);
    if (SectionHost() == this)
        SetSectionHost(nullptr);
}

// Tables go before the database they were made with, as they hold a raw pointer to it. The list of
// tables must match makeDatabaseObjects.
void Tdm::destroyDatabaseObjects()
{
    DateStampFormats.clear();
    TimeStampFormats.clear();
    CacheFlagMarkers.reset();
    for (auto* table : {&Contacts, &FlagMarkers, &PlannerRecs, &Folders, &PlannerProperties, &NoteProperties,
                        &MindMapProperties, &DiaryProperties, &Links, &Resources, &DayViewEvents, &CellLinks,
                        &MindMapRecs, &AppCategories, &TaskCategories, &AppTypes, &TaskTypes, &PlannerCategories,
                        &TaskEvents, &Vault, &Bookmarks, &EmailList, &EmailBody, &EmailAccounts, &EmailRules,
                        &pop3UIDL, &FileLinkProperties, &ResourceCategories, &ResourceTypes, &SpreadSheets,
                        &FinanceTrans, &FinanceTransTypes, &FinanceTransCategories})
        table->reset();
    Zentv.reset();
    PhraseFolders.reset();
    PhraseProperties.reset();
    CommonStuff.reset();
    // releaseFullText runs while FTLexicon and VyrFT still exist, and only then are the table and
    // its database freed.
    if (IndexObjectsMade) {
        releaseFullText();
        FTLexicon.reset();
        VyrFT.reset();
    }
    // The other caches are freed at every close; whatever is left goes now.
    for (auto* cache : {&CacheAppTypes, &CacheAppCategories, &CacheTaskTypes, &CacheTaskCategories,
                        &CacheResourceTypes, &CacheResourceCategories, &CacheFinanceTransTypes,
                        &CacheFinanceTransCategories})
        cache->reset();
}

// Also answers false when the database object itself is gone, so it can be asked during shutdown.
bool Tdm::Connected() const
{
    return Zentv && Zentv->GetConnected();
}

// With nobody signed in the answer is false for every permission, and CurrentUser is not looked
// at.
bool Tdm::HasPermission(int p) const
{
    return SignedIn() && users::PermissionGranted(CurrentUser.Permissions, p);
}

// Translates the right's name to a permission number: "Export" becomes HasPermission(14). The
// comparison is case-sensitive, so "export" finds no row, and an unknown name is refused, not
// granted.
bool Tdm::HasRight(const QString& Right) const
{
    const struct {
        const char* name;
        int permission;
    } rights[] = {{"Print", 19}, {"Import", 13}, {"Export", 14}};
    for (const auto& right : rights)
        if (Right == QLatin1String(right.name))
            return HasPermission(right.permission);
    return false;
}

// The lists are matched by position and share one type, so two swapped entries would compile and
// show the wrong pictures. The pointers are borrowed; this object keeps the ownership.
TSectionImageLists Tdm::ImageLists() const
{
    return {ImageListSmall, ImageListSectionsSmall, ImageListSectionsMedium, ImageListSectionsLarge,
            ImageListMain16, ImageListMain24, ImageListMain32, ImageListUsers};
}

void Tdm::LoadSettings()
{
    // Declared outside the try block because the notes are handed on only after the file has been
    // read and closed.
    std::vector<TOpenZtNote> notes;
    try {
        TvelmRegistry registry(MainSettingsFile());
        // Without the "App" section everything below is skipped as well: the options, the mail
        // interval and the theme stay as they were.
        if (!registry.OpenKey(QStringLiteral("App"), false))
            return;
        LoadAppSection(registry, Options, Arguments, notes);
        registry.CloseKey();
    } catch (const EFileStreamError& e) {
        // The start-up has shown the user this failure when it read the file.
        qWarning("Data module settings not read: %s", e.what());
        return;
    }
    // From here the timer holds the interval in use, and SaveSettings reads it back from there.
    MailCheckerTimer->setInterval(Options.AutoCheckMailDurationMS);
    ApplyThemeSettings();
    // With a handler set, the notes open at once, in the order read. Otherwise the whole list
    // waits in ZtNotesToReopen for whoever opens them later.
    if (OnOpenZtNote)
        for (const TOpenZtNote& note : notes)
            OnOpenZtNote(note);
    else
        ZtNotesToReopen = std::move(notes);
}

void Tdm::SaveSettings()
{
    // Starting with the desktop is a convenience: a failure does not stop
    // the settings from being saved.
    QString error;
    // Called on every save with the current flag, so switching the option off is passed on as well
    // as switching it on.
    if (!SetAutostart(Options.RunAtStartup, QCoreApplication::applicationFilePath(), error))
        qWarning("Autostart entry not changed: %s", qPrintable(error));

    // Taken from the timer, not from the option, so an interval changed while the program ran is
    // what gets saved.
    Options.AutoCheckMailDurationMS = MailCheckerTimer->interval();
    TvelmRegistry registry(MainSettingsFile());
    if (!registry.OpenKey(QStringLiteral("App"), true))
        return;
    // With no OpenZtNotes callback an empty list is passed, meaning no open notes are recorded.
    SaveAppSection(registry, Options, OpenZtNotes ? OpenZtNotes() : std::vector<TOpenZtNote>{});
    registry.CloseKey();
    registry.UpdateFile();
}
