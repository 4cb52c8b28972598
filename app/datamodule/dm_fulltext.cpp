// The data module's full-text index members and its two index commands (see
// dm.h). The word store, the passes and the index window are app/fulltext's;
// this file gives them the module's databases, its dbBoss values and its
// fixed-type folders, and runs the section loops in the index window.
#include "app/datamodule/dm.h"
#include "app/folders/folder_types.h"

#include "app/fulltext/db_ft_progress_form.h"
#include "app/fulltext/index_estimate.h"
#include "app/fulltext/index_pass.h"
#include "app/fulltext/index_tables.h"
#include "app/fulltext/word_store.h"
#include "app/users/permissions.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/dialogs/dyna_mess.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMenu>

namespace {

// The host the passes see: this module's databases and values, and the
// index window while it is open.
class TdmFullTextHost : public TFullTextHost {
public:
    // Holds the module by reference. The module owns this host through FFullTextHost, so the
    // reference stays good as long as the host exists.
    explicit TdmFullTextHost(Tdm& Module) : FModule(Module) {}
    TVelmDB* MainDatabase() override { return FModule.Zentv.get(); }
    // Asked anew at each call, so a pass gets null as soon as the index is closed and never holds
    // on to an old store through the host.
    TFullTextWordStore* WordStore() override { return FModule.FullTextWords(); }
    QString ReadValue(const QString& Key) override
    {
        // Starts empty, so a key for which ReadDBValue sets nothing reads as an empty string.
        QString value;
        FModule.ReadDBValue(1, Key, value);
        return value;
    }
    void WriteValue(const QString& Key, const QString& Value) override { FModule.WriteDBValue(Key, Value); }
    int FolderIdOfType(int FolderType) override
    {
        // The module's own special folder comes first. Only a positive id counts as known; zero or
        // a negative one falls through to the lookup by type.
        const int known = FModule.SpecialFolderId(TFolderType(FolderType));
        return known > 0 ? known : FModule.GetFolderIdByType(FolderType);
    }
    void ShowStatus(const QString& Text, int Position, int Max) override
    {
        // A pass's first and last record and its other lines are shown;
        // the records between them a few times a second: the window
        // repainted for every record cost the pass more than some of its
        // items did.
        if (Position > 1 && Position < Max && FShown.isValid() && FShown.elapsed() < 50)
            return;
        // Restarted only for a line that is shown, so the 50 ms run from the last repaint. With
        // Max 200, record 1 is shown, records 2 to 199 are dropped while the clock is under 50,
        // and record 200 is shown however soon it comes.
        FShown.start();
        SetIndexProgress(-1, Text, -1, Position, -1, Max);
    }
    void PassStarted() override
    {
        if (DBFTProgressForm && DBFTProgressForm->isVisible()) {
            DBFTProgressForm->StartBusyBar();
            // Lets a click on Stop that is already waiting be handled before the pass begins.
            // Handling events can also close the window, which is why the pointer is tested again
            // before StopRequested is read.
            QApplication::processEvents();
            if (DBFTProgressForm && DBFTProgressForm->StopRequested)
                CloseIndexProgress();
        }
    }
    void PassEnded() override
    {
        // A Stop may have closed the window during the pass, so there may be no bar left to stop.
        if (DBFTProgressForm)
            DBFTProgressForm->StopBusyBar();
    }

private:
    Tdm& FModule;
    // Invalid until its first start, so the first status line of this host is shown whatever its
    // position.
    QElapsedTimer FShown;
};

// One row of the section loop: the line and icon shown in the index window, and the table that the
// pass then indexes.
struct TIndexSection {
    const char* Line;
    int Icon;
    const char* Table;
};

// The order here is the order of indexing, and a row's place gives its section number. The total
// of 11 is also written in each line and in sectionPass's call of ShowIndexProgress, so a new row
// means changing those too.
const TIndexSection kIndexSections[] = {
    {"Section 1 of 11: Zire Bookmarks", 10, "Bookmarks"},
    {"Section 2 of 11: Resources", 13, "Resources"},
    {"Section 3 of 11: Contacts", 1, "Contacts"},
    {"Section 4 of 11: Calendar", 0, "DayViewEvents"},
    {"Section 5 of 11: Vuzezu", 5, "NoteProperties"},
    {"Section 6 of 11: Mailer", 9, "EmailList"},
    {"Section 7 of 11: Finance", 14, "FinanceTrans"},
    {"Section 8 of 11: Tasks", 7, "TaskEvents"},
    {"Section 9 of 11: MindScape", 4, "MindMapRecs"},
    {"Section 10 of 11: Planner", 6, "PlannerRecs"},
    {"Section 11 of 11: Journals", 3, "DiaryProperties"},
};

// Closes the index window however the section loop leaves.
struct TCloseIndexWindow {
    // Also runs when a Stop has already closed the window or when it never opened, so
    // CloseIndexProgress is called with no window as well.
    ~TCloseIndexWindow() { CloseIndexProgress(); }
};

}  // namespace

// Gives the word store, or null while the index cannot be used. The members below take that null
// as their sign to do nothing or to answer -1.
TFullTextWordStore* Tdm::FullTextWords()
{
    // Tested at every call, even when a store is already made, so a store left from an earlier
    // connection is not handed out after the index closes.
    if (!Connected() || !VyrFT || !VyrFT->GetConnected() || !FTLexicon || !FTLexicon->GetActive())
        return nullptr;
    // Made at first need and then kept, bound to this index database and lexicon table until
    // forgetFullTextWords drops it.
    if (!FFullTextWords)
        FFullTextWords = std::make_unique<TFullTextWordStore>(*VyrFT, *FTLexicon);
    return FFullTextWords.get();
}

// OpenFullTextIndex calls this before it points VyrFT at a file, so the next FullTextWords builds
// a store for that file and carries nothing over from the last one.
void Tdm::forgetFullTextWords() { FFullTextWords.reset(); }

void Tdm::releaseFullText()
{
    forgetFullTextWords();
    // Takes back the image lists that makeFullTextActions handed to the index window.
    SetIndexProgressImages(nullptr, nullptr);
}

int Tdm::GetLexiconWordId(const QString& Word)
{
    TFullTextWordStore* words = FullTextWords();
    return words ? words->GetLexiconWordId(Word) : -1;
}

// Answers -1 without an index, as GetLexiconWordId does, so a caller can tell that nothing was
// stored.
int Tdm::AddWordOccurrence(int OwnerCode, int RecordId, int Position, const QString& Word)
{
    TFullTextWordStore* words = FullTextWords();
    return words ? words->AddWordOccurrence(OwnerCode, RecordId, Position, Word) : -1;
}

void Tdm::DeleteIndexEntries(int OwnerCode, int RecordId)
{
    if (TFullTextWordStore* words = FullTextWords())
        words->DeleteIndexEntries(OwnerCode, RecordId);
}

void Tdm::MarkFullTextChange(const QString& TableName, double When)
{
    // The leading :: reaches the free function; without it the name would find this member. With
    // no usable index no mark is made.
    if (FullTextWords())
        ::MarkFullTextChange(*FFullTextHost, TableName, When);
}

void Tdm::MarkFullTextIndexed(const QString& TableName, double When)
{
    if (FullTextWords())
        ::MarkFullTextIndexed(*FFullTextHost, TableName, When);
}

void Tdm::SetItemIndexTime(const QString& TableName, int RecordId, double When)
{
    if (FullTextWords())
        ::SetItemIndexTime(*FFullTextHost, TableName, RecordId, When);
}

// Tests nothing itself: the pass learns from the host's WordStore() whether there is an index.
void Tdm::UpdateFullTextIndex(const QString& TableName, int Id, bool Forced)
{
    ::UpdateFullTextIndex(*FFullTextHost, TableName, Id, Forced);
}

void Tdm::IndexTableWithProgress(const QString& TableName, int RecordId, bool Force)
{
    // Once a Stop has closed the window this returns at once, which is how the remaining sections
    // of an incremental run are passed over. A table without a section word is left out too.
    if (!FullTextWords() || !DBFTProgressForm || FullTextSectionWord(TableName).isEmpty())
        return;
    UpdateFullTextIndex(TableName, RecordId, Force);
}

void Tdm::sectionPass(bool Force)
{
    if (!FullTextWords())
        return;
    // Declared before the window is shown, so an early return or an exception from here on still
    // closes it.
    TCloseIndexWindow closeAtEnd;
    ShowIndexProgress(-1, QStringLiteral("All Tables"), 11, 0, 0, 0, true);
    if (!DBFTProgressForm)
        return;
    if (Force) {
        // The sections of a full rebuild are one pass over the index.
        QStringList tables;
        for (const TIndexSection& section : kIndexSections)
            tables << QString::fromLatin1(section.Table);
        ::RebuildFullTextIndex(*FFullTextHost, tables, [](int Section) {
            // Answering false ends the rebuild. The window is the stop signal: it is gone once a
            // Stop has been taken.
            if (!DBFTProgressForm)
                return false;
            // Section counts from 0: for 2 the window shows "Section 3 of 11: Contacts" and its
            // section position is 3.
            const TIndexSection& section = kIndexSections[Section];
            SetIndexProgress(section.Icon, QString::fromLatin1(section.Line), Section + 1, -1, -1, 0);
            return DBFTProgressForm != nullptr;
        });
        return;
    }
    // The loop has no break. After a Stop it still walks the rows, but IndexTableWithProgress does
    // no work without the window.
    int k = 0;
    for (const TIndexSection& section : kIndexSections) {
        SetIndexProgress(section.Icon, QString::fromLatin1(section.Line), ++k, -1, -1, 0);
        IndexTableWithProgress(QString::fromLatin1(section.Table), -1, Force);
    }
}

void Tdm::RebuildFullTextIndex() { sectionPass(true); }

void Tdm::UpdateFullTextIndexIncremental() { sectionPass(false); }

void Tdm::actBuildIndexTasksExecute()
{
    // Asked again here although the update handler disables the action, because the method can be
    // called without the action.
    if (!HasPermission(users::kPermissionBuildIndex))
        return;
    // The time told is this database's, not a fixed hour.
    const QString duration = IndexDurationText(QFileInfo(DatabaseFileName()).size());
    // 6 is the answer that starts the rebuild; any other answer leaves the index as it is.
    if (DynaMessCustom2(mkWarning,
                        QStringLiteral("This will build the Full Search Index.\n\nIts time depends on the size of "
                                       "your database: for this one, allow %1. It isn't advisable to use your PC "
                                       "while building the index.")
                            .arg(duration),
                        QString(), QStringLiteral("&Start Indexing..."), QStringLiteral("&Cancel")) == 6)
        RebuildFullTextIndex();
}

void Tdm::actIncrementalIndexExecute()
{
    if (!HasPermission(users::kPermissionBuildIndex))
        return;
    if (DynaMessCustom2(mkWarning,
                        QStringLiteral("This will update the Full Search Index, based on the last records indexed.\n\n"
                                       "It could be faster than building the full index, but would still take time, "
                                       "depending on the size of your database. You would need to allocate at least 15 "
                                       "minutes. It isn't advisable to use your PC while updating the index."),
                        QString(), QStringLiteral("&Start Indexing..."), QStringLiteral("&Cancel")) == 6)
        UpdateFullTextIndexIncremental();
}

void Tdm::actBuildIndexTasksUpdate()
{
    actBuildIndexTasks->setEnabled(SignedIn() && HasPermission(users::kPermissionBuildIndex));
}

void Tdm::actIncrementalIndexUpdate()
{
    // Asks more than the full build does: the folder table must be open as well.
    actIncrementalIndex->setEnabled(Folders && Folders->GetActive() && SignedIn() &&
                                    HasPermission(users::kPermissionBuildIndex));
}

void Tdm::makeFullTextActions()
{
    // Made before the actions are connected, since their commands hand this host to the passes.
    FFullTextHost = std::make_unique<TdmFullTextHost>(*this);
    SetIndexProgressImages(ImageListSectionsMedium, ImageListSmall);
    const auto make = [this](const char* name, const char* caption, const char* hint, int image) {
        auto* action = new QAction(QString::fromLatin1(caption), this);
        action->setObjectName(QString::fromLatin1(name));
        action->setProperty("category", QStringLiteral("FullTextIndex"));
        action->setProperty("imageIndex", image);
        action->setToolTip(QString::fromLatin1(hint));
        action->setStatusTip(QString::fromLatin1(hint));
        // An image number past the end of the list leaves the action without an icon, while its
        // imageIndex property still keeps the number.
        if (image < ImageListSmall->Count())
            action->setIcon(ImageListSmall->Icon(image));
        FFullTextActions << action;
        return action;
    };
    actBuildIndexTasks = make("actBuildIndexTasks", "Build Complete Full Text Index (slow)",
                              "Build Complete Full Text Index (can be a slow process)", 42);
    actIncrementalIndex = make("actIncrementalIndex", "Incremental Quick Index", "Incremental Quick Index", 38);
    connect(actBuildIndexTasks, &QAction::triggered, this, [this] { actBuildIndexTasksExecute(); });
    connect(actIncrementalIndex, &QAction::triggered, this, [this] { actIncrementalIndexExecute(); });
    ActionUpdates.push_back([this] {
        actBuildIndexTasksUpdate();
        actIncrementalIndexUpdate();
    });
    actBuildIndexTasksUpdate();
    actIncrementalIndexUpdate();

    // The Tools menu's "Admin" item becomes the submenu of the two commands
    // (the maintenance slice adds the orphan clean-up after them).
    FAdminMenu = std::make_unique<QMenu>(QStringLiteral("Admin"));
    // FAdminMenu owns the menu; this is a plain pointer to it, and adding the menu to the Tools
    // menu does not take ownership.
    AdminSubmenuItem = FAdminMenu.get();
    AdminSubmenuItem->setObjectName(QStringLiteral("SpTBXSubmenuItem1"));
    AdminSubmenuItem->addAction(actBuildIndexTasks);
    AdminSubmenuItem->addAction(actIncrementalIndex);
    connect(AdminSubmenuItem, &QMenu::aboutToShow, this, [this] { UpdateActions(); });
    if (ToolsSubmenuItem) {
        for (QAction* item : ToolsSubmenuItem->actions())
            if (!item->menu() && item->text() == QLatin1String("Admin")) {
                // The old item marks the place, so the submenu goes in before that item is taken
                // out: A, Admin, B becomes A, submenu, Admin, B and then A, submenu, B. Leaving
                // the loop right after the delete keeps it off the deleted item.
                ToolsSubmenuItem->insertMenu(item, AdminSubmenuItem);
                ToolsSubmenuItem->removeAction(item);
                delete item;
                break;
            }
        // The submenu's visibility has to be settled before the Tools menu is laid out, so it is
        // worked out again each time that menu is about to show.
        connect(ToolsSubmenuItem, &QMenu::aboutToShow, this, [this] { updateAdminSubmenu(); });
    }
    ActionUpdates.push_back([this] { updateAdminSubmenu(); });
    updateAdminSubmenu();
}

void Tdm::updateAdminSubmenu()
{
    // The submenu shows exactly for a user holding "Build Search Index".
    const bool granted = SignedIn() && HasPermission(users::kPermissionBuildIndex);
    // menuAction is the submenu's entry in its parent menu, so hiding it removes the whole submenu
    // from the Tools menu.
    AdminSubmenuItem->menuAction()->setEnabled(granted);
    AdminSubmenuItem->menuAction()->setVisible(granted);
}
