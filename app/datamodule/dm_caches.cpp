// The data module's lookup caches and flag and folder pictures (see dm.h).
//
// The sections look names of types, categories and flag markers up once per
// row while they sort, paint and hint their lists, so the names come from
// indexed in-memory tables of the engine instead of the database file, and
// each custom icon is decoded once per open database into its picture list,
// whose owner table then finds it again. Names stay UTF-16 with the source
// column's 100 characters.
#include "app/datamodule/dm.h"

#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "engine/components/table.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/controls/pngimagelist/png_loading.h"

#include <QByteArray>
#include <QImage>

namespace {

// Size of the Name column in each cache. The fill methods cut names to it, so a name of 130
// characters is stored as its first 100.
constexpr int kCacheNameLength = 100;
constexpr int kDefaultFolderImages = 60;

// Qt reads a single ampersand in a menu or label text as a shortcut mark. Doubling keeps it
// visible: "R&D" becomes "R&&D".
QString escaped(QString name, bool escapeAmpersands)
{
    if (escapeAmpersands)
        name.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return name;
}

// Makes the cache's engine table, Name, when it does not exist (a type
// cache when ForFlags is false), then empties and opens it.
void prepareCache(TVelmDBTable& cache, bool forFlags, const std::string& name)
{
    // Without an engine table the cache is left as it is, so callers test GetActive() before they
    // write rows.
    ruv::TRUVTable* table = cache.EngineTable();
    if (!table)
        return;
    // The table is closed before its name, structure or rows are changed, and opened again as the
    // last step.
    cache.SetActive(false);
    if (cache.GetTableName() != name)
        cache.SetTableName(name);
    // The structure is built only once. A table that already exists keeps its columns and is only
    // emptied below.
    if (!table->Exists()) {
        table->FieldDefs().Clear();
        table->IndexDefs().Clear();
        table->FieldDefs().Add("id", ftAutoInc, 0, false);
        if (forFlags) {
            table->FieldDefs().Add("FlagId", ftInteger);
            table->FieldDefs().Add("IconId", ftInteger);
            table->FieldDefs().Add("Name", ftWideString, kCacheNameLength);
        } else {
            table->FieldDefs().Add("RecId", ftInteger);
            table->FieldDefs().Add("Name", ftWideString, kCacheNameLength);
            table->FieldDefs().Add("Position", ftInteger);
            table->FieldDefs().Add("ImageIndex", ftInteger);
            table->FieldDefs().Add("Color", ftInteger);
        }
        table->IndexDefs().Add("PrimaryKey", "id", ixPrimary);
        // Lookups by name go through Locate on this column. It needs its own index because "id" is
        // the cache's own running number and not the id of the source row.
        table->IndexDefs().Add(forFlags ? "ByFlagId" : "ByRecId", forFlags ? "FlagId" : "RecId", 0);
        table->IndexDefs().Add("ByName", "Name", 0);
        table->CreateTable();
    }
    // Emptying also covers a table left from an earlier fill, so a refill cannot add the same rows
    // twice.
    table->EmptyTable();
    cache.SetActive(true);
}

// Gives an empty array when there is no stream. QByteArray copies the bytes, which it must, as the
// vector ends with the function.
QByteArray blobBytes(const TVelmDBTable& table, const std::string& field)
{
    std::unique_ptr<TStream> stream = table.CreateBlobStream(field, TBlobStreamMode::bmRead);
    if (!stream)
        return {};
    const std::vector<uint8_t> bytes = stream->ReadAll();
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// The order must match cacheSlots(), because makeCacheTables pairs the two by position: entry 6,
// counted from 0, is the flag cache in both.
const char* const kCacheNames[] = {"CacheAppTypes",         "CacheAppCategories",         "CacheTaskTypes",
                                   "CacheTaskCategories",   "CacheResourceTypes",         "CacheResourceCategories",
                                   "CacheFlagMarkers",      "CacheFinanceTransTypes",     "CacheFinanceTransCategories"};

}  // namespace

// Returns the address of the slot and not the cache itself, so a caller can tell a table that has
// no cache (null) from one whose cache was freed (a slot holding null).
std::unique_ptr<TVelmDBTable>* Tdm::cacheSlotOf(const TVelmDBTable* Source)
{
    const std::pair<const TVelmDBTable*, std::unique_ptr<TVelmDBTable>*> pairs[] = {
        {AppTypes.get(), &CacheAppTypes},
        {AppCategories.get(), &CacheAppCategories},
        {TaskTypes.get(), &CacheTaskTypes},
        {TaskCategories.get(), &CacheTaskCategories},
        {ResourceTypes.get(), &CacheResourceTypes},
        {ResourceCategories.get(), &CacheResourceCategories},
        {FinanceTransTypes.get(), &CacheFinanceTransTypes},
        {FinanceTransCategories.get(), &CacheFinanceTransCategories},
    };
    // The test of Source matters: a null argument would otherwise match a source table that is
    // null as well.
    for (const auto& [source, cache] : pairs)
        if (Source && source == Source)
            return cache;
    return nullptr;
}

// Makes the table objects only. The type caches get their rows on the first GetTypeName, the flag
// cache through FillFlagCache.
void Tdm::makeCacheTables()
{
    const auto caches = cacheSlots();
    for (size_t n = 0; n < caches.size(); ++n)
        *caches[n] = std::make_unique<TVelmDBTable>(nullptr, true, kCacheNames[n]);
}

std::array<std::unique_ptr<TVelmDBTable>*, kCacheTableCount> Tdm::cacheSlots()
{
    return {&CacheAppTypes,          &CacheAppCategories,     &CacheTaskTypes,
            &CacheTaskCategories,    &CacheResourceTypes,     &CacheResourceCategories,
            &CacheFlagMarkers,       &CacheFinanceTransTypes, &CacheFinanceTransCategories};
}

// Name comes back empty for an id of 0 or less, a closed table, a table without a cache or an id
// that is not found.
void Tdm::GetTypeName(TVelmDBTable* Table, int Id, QString& Name, bool EscapeAmpersands)
{
    Name.clear();
    if (Id <= 0 || !Table || !Table->GetActive())
        return;
    std::unique_ptr<TVelmDBTable>* cache = cacheSlotOf(Table);
    if (!cache)
        return;
    if (!*cache) {
        // The caches were freed: the source table answers.
        if (Table->Locate("id", TVariant::FromInteger(Id)))
            Name = Table->GetAsWideString("Name");
    } else {
        // Fills the cache on first use. Once it is open it is not compared with the source, so a
        // changed name shows only after another fill.
        if (!(*cache)->GetActive())
            FillTypeCache(cache->get(), QString::fromStdString(Table->GetTableName()));
        // Tested again because the fill can return without opening the cache.
        if ((*cache)->GetActive() && (*cache)->Locate("RecId", TVariant::FromInteger(Id)))
            Name = (*cache)->GetAsWideString("Name");
    }
    Name = escaped(Name, EscapeAmpersands);
}

// Reads the source table and not the cache, so a successful call moves that table's current record
// to Id. Whatever cannot be found gets the window colour.
int32_t Tdm::GetTypeColor(TVelmDBTable* Table, int Id)
{
    if (Id <= 0 || !Table || !Table->GetActive() || !Table->Locate("id", TVariant::FromInteger(Id)))
        return int32_t(clWindow);
    return Table->GetAsInteger("Color");
}

void Tdm::FillTypeCache(TVelmDBTable* CacheTable, const QString& SourceTableName)
{
    if (SourceTableName.isEmpty() || !CacheTable)
        return;
    // The name goes into SQL text, so only the eight source tables pass.
    bool known = false;
    for (const char* name : {"AppTypes", "AppCategories", "TaskTypes", "TaskCategories", "ResourceTypes",
                             "ResourceCategories", "FinanceTransTypes", "FinanceTransCategories"})
        known = known || SourceTableName == QLatin1String(name);
    if (!known)
        return;
    // The cache is emptied and opened before the connection is tested, so without a database it
    // ends up open with no rows.
    prepareCache(*CacheTable, false, "Cache" + SourceTableName.toStdString());
    if (!CacheTable->GetActive() || !Connected())
        return;
    TVelmDBQuery query(Zentv.get());
    query.GetSQL()->SetText("SELECT * FROM " + SourceTableName.toStdString());
    query.Open();
    for (query.First(); !query.GetEof(); query.Next()) {
        CacheTable->Append();
        // The source id goes to RecId, the column GetTypeName searches.
        CacheTable->SetAsInteger("RecId", query.GetAsInteger("id"));
        CacheTable->SetAsWideString("Name", query.GetAsWideString("Name").left(kCacheNameLength));
        CacheTable->SetAsInteger("Position", query.GetAsInteger("Position"));
        CacheTable->SetAsInteger("ImageIndex", query.GetAsInteger("ImageIndex"));
        CacheTable->SetAsInteger("Color", query.GetAsInteger("Color"));
        CacheTable->Post();
    }
    query.Close();
}

// Makes the flag cache again if FreeCacheTables dropped it. Besides the names it brings the flags'
// pictures into the image list, in the order of Position.
void Tdm::FillFlagCache()
{
    if (!CacheFlagMarkers)
        CacheFlagMarkers = std::make_unique<TVelmDBTable>(nullptr, true, "CacheFlagMarkers");
    prepareCache(*CacheFlagMarkers, true, "CacheFlagMarkers");
    if (!Connected())
        return;
    TVelmDBQuery query(Zentv.get());
    query.GetSQL()->SetText("SELECT id, Name FROM FlagMarkers ORDER BY Position");
    query.Open();
    for (query.First(); !query.GetEof(); query.Next()) {
        const int id = query.GetAsInteger("id");
        // Called before the test of the cache, so the pictures are loaded even when the cache
        // could not be opened.
        const int image = GetFlagImageIndex(id);
        if (!CacheFlagMarkers->GetActive())
            continue;
        CacheFlagMarkers->Append();
        CacheFlagMarkers->SetAsInteger("FlagId", id);
        CacheFlagMarkers->SetAsInteger("IconId", image);
        CacheFlagMarkers->SetAsWideString("Name", query.GetAsWideString("Name").left(kCacheNameLength));
        CacheFlagMarkers->Post();
    }
    query.Close();
}

int Tdm::GetFlagImageIndex(int FlagId)
{
    // The answer for "no picture": index 0 when the empty flag is to be shown, otherwise -1.
    const int empty = Options.ShowEmptyFlagMarkerInTree ? 0 : -1;
    if (FlagId <= 0)
        return empty;
    // FlagImageMap runs parallel to the image list: entry n holds the id of the flag whose picture
    // is number n. The search stops at the shorter of the two. A flag found here is not decoded
    // again.
    const int count = ImageListFlagMarkers->Count();
    for (int image = 0; image < count && image < int(FlagImageMap.size()); ++image)
        if (FlagImageMap[size_t(image)] == FlagId)
            return image;
    if (!FlagMarkers->GetActive())
        return empty;
    try {
        if (!FlagMarkers->Locate("id", TVariant::FromInteger(FlagId)))
            return empty;
        const QByteArray bytes = blobBytes(*FlagMarkers, "customicon");
        QImage icon;
        if (bytes.isEmpty() || !icon.loadFromData(bytes))
            return empty;
        ImageListFlagMarkers->AddIcon(&icon, true, true);
        // With 1 picture before and 2 after, last is 1 and becomes this flag's index. If nothing
        // was added, last is 0, below the old count of 1, and the flag shows as empty instead of
        // taking over another's picture.
        const int last = ImageListFlagMarkers->Count() - 1;
        if (last < count)
            return empty;
        // The owner table grows with the list, so flags past its first
        // 10001 pictures keep theirs too.
        if (size_t(last) >= FlagImageMap.size())
            FlagImageMap.resize(size_t(last) + 1 + 50, 0);
        FlagImageMap[size_t(last)] = FlagId;
        return last;
    } catch (const std::exception& error) {
        // An icon the program cannot read shows as the empty flag.
        qWarning("Flag marker %d: icon not loaded: %s", FlagId, error.what());
        return empty;
    }
}

// Unlike GetTypeName this does not fill a closed cache, so FillFlagCache must have run. The source
// table answers only when the cache object has been freed.
void Tdm::GetFlagName(int FlagId, bool EscapeAmpersands, QString& Name)
{
    Name.clear();
    if (FlagId <= 0)
        return;
    if (CacheFlagMarkers) {
        if (CacheFlagMarkers->GetActive() && CacheFlagMarkers->Locate("FlagId", TVariant::FromInteger(FlagId)))
            Name = CacheFlagMarkers->GetAsWideString("Name");
    } else if (FlagMarkers->GetActive() && FlagMarkers->Locate("id", TVariant::FromInteger(FlagId))) {
        Name = FlagMarkers->GetAsWideString("Name");
    }
    Name = escaped(Name, EscapeAmpersands);
}

// Assigns the last picture of the list to the folder, so the icon must be added just before the
// call. With 61 pictures the folder gets index 60.
int Tdm::RegisterCustomFolderIcon(int FolderId)
{
    if (FolderId <= 0)
        return -1;
    const int last = ImageListFolders->Count() - 1;
    if (last < 0)
        return -1;
    if (size_t(last) >= CustomFolderIcons.size())
        CustomFolderIcons.resize(size_t(ImageListFolders->Count()) + 50, 0);
    CustomFolderIcons[size_t(last)] = FolderId;
    ++CustomFolderIconCount;
    return last;
}

// Unused entries hold 0 and entry 0 starts as -1, so ids of 0 or less are turned away first, or
// they would match those marks.
int Tdm::FindCustomFolderIcon(int FolderId)
{
    if (FolderId <= 0)
        return -1;
    for (size_t image = 0; image < CustomFolderIcons.size(); ++image)
        if (CustomFolderIcons[image] == FolderId)
            return int(image);
    return -1;
}

// Lists and owner maps are reset together because the maps are indexed by picture number. An old
// map over a new list would give flags and folders the wrong pictures.
void Tdm::ResetFolderAndFlagImages()
{
    LoadSmallIcon(ImageListFlagMarkers, QStringLiteral("FLAGMARK_0000"));
    FlagImageMap.assign(kFlagImageMapSize, 0);
    LoadSmallIconList(ImageListFolders, QStringLiteral("DEFL_"), kDefaultFolderImages);
    CustomFolderIcons.assign(kCustomFolderIconSize, 0);
    // Marks the first entry with a value that no folder search can match.
    CustomFolderIcons[0] = -1;
    CustomFolderIconCount = 0;
}

// Lookups still work afterwards: GetTypeName and GetFlagName turn to the source tables when their
// cache is null.
void Tdm::FreeCacheTables()
{
    for (std::unique_ptr<TVelmDBTable>* cache : cacheSlots())
        cache->reset();
}

void Tdm::FreeTypeCaches()
{
    for (std::unique_ptr<TVelmDBTable>* cache : cacheSlots())
        if (cache != &CacheFlagMarkers)
            cache->reset();
}
