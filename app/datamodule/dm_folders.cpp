// The data module's folder services: the code table's members, new-folder
// names, the folder rows, item counts and their hold while mail is
// received, moving and deleting items and folders, and the main database's
// transaction wrappers (see dm.h). The work itself is app/folders'; this
// slice hands it the module's tables and options.
#include "app/datamodule/dm.h"
#include "app/folders/folder_types.h"
#include "app/folders/nav_node_data.h"
#include "app/settings/app_options.h"

#include "app/datamodule/phrase_text.h"
#include "app/datamodule/tool_windows.h"
#include "app/folders/folder_rows.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "engine/components/table.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "base/datetime/datetime.h"

#include <QMetaObject>
#include <QRandomGenerator>
#include <QWidget>

namespace {

// The five finance folder types share one name template.
TFolderType templateKeyOf(TFolderType type)
{
    switch (type) {
    case 1765:
    case 1775:
    case 1785:
    case 1790:
        // The fifth of the group, 1730 itself, reaches the default branch and comes back
        // unchanged, so a template stored for 1790 is the one read for 1730.
        return 1730;
    default:
        return type;
    }
}

// The option that holds the template of a type the settings file keeps.
QString* keptTemplate(TAppOptions& options, TFolderType type)
{
    // The pointer leads into the options object, so the same lookup serves reading and writing.
    // Null means the template is held in FNewFolderNameTemplates or comes from the built-in
    // defaults.
    switch (type) {
    case 102:
        return &options.DefNavName_Journals_DOC;
    case 201:
        return &options.DefNavName_NOTES_FOLDER;
    case 202:
        return &options.DefNavName_NOTES_DOC;
    case 301:
        return &options.DefNavName_TASKS_FOLDER;
    case 402:
        return &options.DefNavName_Mindscape_DOC;
    case 502:
        return &options.DefNavName_PLANNER_DOC;
    case 601:
        return &options.DefNavName_CONTACTS_FOLDER;
    case 1101:
        return &options.DefNavName_BOOKMARKS_FOLDER;
    case 1201:
        return &options.DefNavName_VAULT_FOLDER;
    case 1301:
        return &options.DefNavName_MAILER_FOLDER;
    default:
        return nullptr;
    }
}

}  // namespace

int Tdm::GetFolderIdByType(int FolderType)
{
    // Before the Folders table object exists the answer is 0, the same as for a type that has no
    // row.
    return Folders ? FolderIdByType(*Folders, FolderType) : 0;
}

bool Tdm::FoldersWritable() const
{
    if (!Folders || !Folders->GetActive())
        return false;
    // With no engine table behind Folders nothing can report read-only, so the folders count as
    // writable.
    const ruv::TRUVTable* local = Folders->EngineTable();
    return !local || !local->ReadOnly();
}

const TFolderStyle& Tdm::GetTypeStyle(TFolderType FolderType) const
{
    const int slot = GetFolderStyleSlot(FolderType);
    // An out-of-range slot falls back to slot 0, so the reference stays valid for an unknown type
    // such as 99999. It refers into Options, and later changes to the options show through it.
    return Options.FolderStyles[size_t(slot >= 0 && slot < kFolderStyleSlotCount ? slot : 0)];
}

// Looks in three places in order: the kept option, then the template set during this run, then the
// built-in default.
QString Tdm::NewFolderNameTemplate(TFolderType FolderType) const
{
    // The cast lets this const method share keptTemplate with the setter; the option is read here
    // and not changed. A kept option is returned even when it is empty.
    if (QString* kept = keptTemplate(const_cast<TAppOptions&>(Options), FolderType))
        return *kept;
    const TFolderType key = templateKeyOf(FolderType);
    const auto it = FNewFolderNameTemplates.constFind(key);
    return it != FNewFolderNameTemplates.constEnd() ? *it : DefaultFolderNameTemplate(key);
}

void Tdm::SetNewFolderNameTemplate(TFolderType FolderType, const QString& Template)
{
    // A kept type is written straight into Options and gets no entry in FNewFolderNameTemplates,
    // which the reader would not reach for such a type.
    if (QString* kept = keptTemplate(Options, FolderType)) {
        *kept = Template;
        return;
    }
    // 901 is fixed, and a type without a template keeps none.
    if (FolderType == 901 || DefaultFolderNameTemplate(FolderType).isEmpty())
        return;
    // Stored under the shared key, since the reader looks up by that key: setting 1790 inserts at
    // 1730.
    FNewFolderNameTemplates.insert(templateKeyOf(FolderType), Template);
}

void Tdm::MakeNewFolderName(TFolderType FolderType, int Number, QString& Name) const
{
    Name = MakeFolderName(NewFolderNameTemplate(FolderType), Number, Now());
}

void Tdm::MakeFreeFolderName(TFolderType FolderType, const QStringList& Taken, QString& Name) const
{
    Name = FirstFreeFolderName(NewFolderNameTemplate(FolderType), Taken, Now());
}

int Tdm::GetFolderParentId(int FolderId)
{
    // The Folders object has to exist here and in the row helpers below, which dereference it
    // unchecked. It may be closed.
    return FolderParentId(*Folders, FolderId);
}

int Tdm::GetFolderDepth(int FolderId)
{
    return FolderDepth(*Folders, FolderId);
}

void Tdm::GetFolderName(int FolderId, QString& Name)
{
    Name = FolderName(*Folders, FolderId);
}

bool Tdm::SetFolderParent(int FolderId, int ParentId)
{
    return SetFolderParentRow(*Folders, FolderId, ParentId);
}

bool Tdm::FolderHasChildren(int FolderId)
{
    return FolderHasChildRows(*Folders, FolderId);
}

// Fills Data from the folder's row, then settles its picture: a built-in one as stored, an icon
// registered earlier, one loaded from the row, or the type's default. False means that the row
// could not be read.
bool Tdm::LoadFolderNodeData(int FolderId, TNavNodeData& Data)
{
    if (!ReadFolderNodeData(*Folders, FolderId, Data))
        return false;
    // Indexes 0 to 60 are the built-in pictures. A stored 61 or more says that the folder has its
    // own icon, and the number itself is replaced below.
    if (Data.ImageIndex <= 60)
        return true;
    // An icon already in the image list is reused, so loading the same node again adds no second
    // picture.
    Data.ImageIndex = FindCustomFolderIcon(Data.Id);
    if (Data.ImageIndex > 0)
        return true;
    // The row is still the table's current one.
    QByteArray bytes;
    {
        std::unique_ptr<TStream> stream = Folders->CreateBlobStream("customfoldericon", TBlobStreamMode::bmRead);
        const std::vector<uint8_t> data = stream ? stream->ReadAll() : std::vector<uint8_t>();
        bytes = QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
    }
    QImage icon;
    if (!bytes.isEmpty() && icon.loadFromData(bytes)) {
        // Growth of the list is what shows that the icon was accepted. It must be registered right
        // after the add, because registration ties the folder to the last picture.
        const int before = ImageListFolders->Count();
        ImageListFolders->AddIcon(&icon, true, true);
        if (ImageListFolders->Count() > before) {
            Data.ImageIndex = RegisterCustomFolderIcon(Data.Id);
            return true;
        }
    }
    // A missing or unreadable icon is no failure: the row was read, so the node takes its type's
    // picture.
    Data.ImageIndex = GetFolderTypeImageIndex(Data.FolderType);
    return true;
}

int Tdm::SpecialFolderId(TFolderType FolderType) const
{
    for (const auto& [type, id] : SpecialFolderIds)
        if (type == FolderType)
            return id;
    return 0;
}

void Tdm::SetSpecialFolderId(TFolderType FolderType, int FolderId)
{
    // An existing entry is overwritten in place, which keeps one entry for the type; the getter
    // stops at the first match.
    for (auto& entry : SpecialFolderIds)
        if (entry.first == FolderType) {
            entry.second = FolderId;
            return;
        }
    SpecialFolderIds.emplace_back(FolderType, FolderId);
}

void Tdm::ResetFolderState()
{
    // Held writes carry bare folder ids, which would hit unrelated rows if they outlived the
    // database they were made for.
    FHeldCountWrites.clear();
    SpecialFolderIds.clear();
    for (int type : SpecialFolderTypes)
        SpecialFolderIds.emplace_back(type, 0);
}

Tdm::TdvResData* Tdm::FindResourceData(const QString& ResourceId)
{
    // Searching from the back lets the latest of several equal ids win. The pointer leads into
    // CalendarResources, so use it before that list changes. The comparison is case-sensitive.
    for (auto it = CalendarResources.rbegin(); it != CalendarResources.rend(); ++it)
        if (it->ResourceID == ResourceId)
            return &*it;
    return nullptr;
}

// The pointers are borrowed from the module, and UseTransactions is copied as it stands now. Build
// a fresh set for each operation and do not keep one across a close.
TFolderTables Tdm::FolderTables() const
{
    TFolderTables tables;
    tables.Database = Zentv.get();
    tables.Folders = Folders.get();
    tables.NoteProperties = NoteProperties.get();
    tables.DiaryProperties = DiaryProperties.get();
    tables.PlannerProperties = PlannerProperties.get();
    tables.MindMapProperties = MindMapProperties.get();
    tables.SpreadSheets = SpreadSheets.get();
    tables.UseTransactions = UseTransactions;
    return tables;
}

int Tdm::AddFolder(int ParentId, TFolderType FolderType, const QString& Body, int Level, double CreationDate,
                   int ImageIndex, const QString& Name)
{
    const TNewFolder folder{ParentId, FolderType, Body, Level, CreationDate, ImageIndex, Name, std::nullopt};
    // Only a year planner reads the planner defaults.
    const TPlannerDefaults planner = FolderType == 502 ? PlannerDefaultsOf(Options) : TPlannerDefaults();
    return AddFolderRow(FolderTables(), folder, GetTypeStyle(FolderType), planner, Now());
}

void Tdm::writeItemCount(int FolderId, bool Add, int Value)
{
    if (!Folders || !Folders->GetActive())
        return;
    // The closure copies its arguments and checks the table again, because it runs later, when the
    // table may have closed. It goes back through this method, so it is held once more if
    // receiving has resumed by then.
    if (MailReceiving()) {
        HoldCountWrite([this, FolderId, Add, Value] {
            if (Folders && Folders->GetActive())
                writeItemCount(FolderId, Add, Value);
        });
        return;
    }
    if (Add)
        AddToFolderItemCountRow(FolderTables(), FolderId, Value);
    else
        WriteFolderItemCount(FolderTables(), FolderId, Value);
}

void Tdm::SetFolderItemCount(int FolderId, int Count)
{
    writeItemCount(FolderId, false, Count);
}

void Tdm::AddToFolderItemCount(int FolderId, int Delta)
{
    writeItemCount(FolderId, true, Delta);
}

void Tdm::AddToFolderItemCountNow(int FolderId, int Delta)
{
    // Skips the hold, so the row changes even while mail is received.
    if (Folders && Folders->GetActive())
        AddToFolderItemCountRow(FolderTables(), FolderId, Delta);
}

void Tdm::SetMailReceiving(bool Receiving)
{
    // The flag must change before the held writes are tried, since WriteHeldItemCounts returns at
    // once while it is set. Turning receiving on therefore writes nothing.
    FMailReceiving.store(Receiving, std::memory_order_relaxed);
    try {
        WriteHeldItemCounts();
    } catch (const std::exception&) {
        // Kept for the next write.
    }
}

void Tdm::HoldCountWrite(std::function<void()> Write)
{
    // Arrival order matters: adding 7 and then setting 1 must end at 1, not 8.
    FHeldCountWrites.push_back(std::move(Write));
}

void Tdm::WriteHeldItemCounts()
{
    if (MailReceiving() || FHeldCountWrites.empty())
        return;
    // The list is taken out first, so a write that is held during the replay goes into a fresh
    // list and does not disturb the one being walked.
    std::vector<std::function<void()>> held = std::exchange(FHeldCountWrites, {});
    for (size_t n = 0; n < held.size(); ++n) {
        // If the second of three writes throws, n is 1: the finished first one is dropped, and the
        // second and third go back in front of newer ones. Nothing already written is repeated.
        try {
            held[n]();
        } catch (...) {
            // This write and those after it wait for the next time, before
            // any held while they ran.
            held.erase(held.begin(), held.begin() + std::ptrdiff_t(n));
            held.insert(held.end(), std::make_move_iterator(FHeldCountWrites.begin()),
                        std::make_move_iterator(FHeldCountWrites.end()));
            FHeldCountWrites = std::move(held);
            throw;
        }
    }
}

TVelmDBTable* Tdm::itemTable(const QString& TableName) const
{
    const std::string name = TableName.toStdString();
    // Names outside the item tables are refused before the search, so a move cannot be pointed at
    // Folders itself.
    if (!IsItemTableName(name))
        return nullptr;
    for (TVelmDBTable* table : ZentvTables())
        if (table && table->GetTableName() == name)
            return table;
    return nullptr;
}

int Tdm::CountFolderItems(const QString& TableName, int FolderId)
{
    return CountFolderItemRows(*Zentv, TableName.toStdString(), FolderId);
}

bool Tdm::DeleteFolderItems(const QString& TableName, int FolderId)
{
    return DeleteFolderItemRows(*Zentv, TableName.toStdString(), FolderId);
}

bool Tdm::MoveItemToFolder(const QString& TableName, int ItemId, int FolderId, int* OldFolderId)
{
    TVelmDBTable* items = itemTable(TableName);
    if (!items || !Folders->GetActive())
        return false;
    int oldFolder = 0;
    // The item's row moves at once, while the count changes go through AddToFolderItemCount and
    // may be held. OldFolderId is optional, and the early return above leaves it untouched.
    const bool moved = MoveItemRow(FolderTables(), *items, ItemId, FolderId, oldFolder,
                                   [this](int folder, int delta) { AddToFolderItemCount(folder, delta); });
    if (OldFolderId)
        *OldFolderId = oldFolder;
    return moved;
}

bool Tdm::DeleteFolderAndItems(int FolderId, const QString& TableName)
{
    return DeleteFolderWithItems(FolderTables(), FolderId, TableName.toStdString());
}

void Tdm::RemoveDeletedReminders()
{
    // The cast gives null both when the window does not exist and when it is of another class; in
    // either case nothing is done.
    if (auto* window = dynamic_cast<TReminderWindow*>(ToolWindow(QStringLiteral("TReminderForm"))))
        window->DropDeletedItems();
}

void Tdm::GetRandomQuotation(bool AsHtml, QString& Text)
{
    // Set first so that each early return below leaves this placeholder as the answer.
    Text = QStringLiteral("??");
    if (!PhraseProperties->GetActive() && !OpenPhrasesDatabase())
        return;
    if (!PhraseProperties->GetActive())
        return;
    TVelmDBQuery query(CommonStuff.get());
    query.GetSQL()->SetText("SELECT DocumentBody, Author FROM PhraseProperties WHERE FolderId = :FolderId");
    query.ParamByName("FolderId").SetAsInteger(Options.HomePageQuoteFolderId);
    query.Open();
    const int64_t count = query.GetRecordCount();
    if (count <= 0)
        return;
    // The upper bound is exclusive: three rows give 0, 1 or 2 steps from the first row, so the
    // last row can be reached and not passed.
    const qint64 chosen = QRandomGenerator::global()->bounded(qint64(count));
    query.First();
    for (int64_t n = 0; n < chosen && !query.GetEof(); ++n)
        query.Next();
    if (query.GetEof())
        return;
    // The temporary blob stream lives until the end of this statement, long enough for
    // PhraseBodyText to read it.
    const QString quote = QLatin1Char('"')
                          + PhraseBodyText(query.CreateBlobStream("DocumentBody", TBlobStreamMode::bmRead).get())
                          + QLatin1Char('"');
    const QString author = query.GetAsWideString("Author");
    Text = AsHtml ? quote + QStringLiteral("<br><br><b>") + author + QStringLiteral("</b>")
                  : quote + QLatin1Char(' ') + author;
}

void Tdm::StartTransaction()
{
    if (UseTransactions && Connected())
        Zentv->StartTransaction();
}

bool Tdm::CommitTransaction()
{
    if (UseTransactions && Zentv)
        return Zentv->Commit();
    // With transactions off there is nothing to commit, and callers see success.
    return true;
}

void Tdm::RollbackTransaction()
{
    if (UseTransactions && Zentv)
        Zentv->Rollback();
}
