// The icon library database (see icon_library.h).
#include "tools/sidedb/iconlib/icon_library.h"

#include "engine/components/database.h"
#include "engine/components/session.h"
#include "engine/components/table.h"
#include "base/codepage/codepage.h"
#include "base/dataset/fields.h"
#include "base/dataset/variant.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <set>

namespace {

// Limits the walks up the parent chain, so that damaged rows cannot keep them going.
constexpr int kDeepestFolder = 100;

// Author is 8-bit text in the table.
std::string toAnsi(const QString& Text)
{
    // A QString already holds UTF-16, so its units are viewed in place; the length counts units,
    // not characters.
    return utf16ToAnsi(std::u16string_view(reinterpret_cast<const char16_t*>(Text.utf16()), size_t(Text.size())));
}

QString fromAnsi(const std::string& Text)
{
    const std::u16string wide = ansiToUtf16(Text);
    return QString::fromUtf16(wide.data(), qsizetype(wide.size()));
}

std::u16string toWide(const QString& Text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(Text.utf16()), size_t(Text.size()));
}

QString fromWide(const std::u16string& Text) { return QString::fromUtf16(Text.data(), qsizetype(Text.size())); }

QByteArray bytesOf(const TField* Field)
{
    const std::vector<uint8_t> bytes = Field->AsBytes();
    // Copies the bytes, as the vector they come from ends with this function.
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

std::vector<uint8_t> vectorOf(const QByteArray& Bytes)
{
    return std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(Bytes.constData()),
                                reinterpret_cast<const uint8_t*>(Bytes.constData()) + Bytes.size());
}

// Only describes the table; CreateTable does the work. Earlier definitions are cleared first so
// that none is there twice. The field names are the format of the file and are repeated as plain
// strings wherever a row is read or written, so a name changed here must be changed there too.
void defineFolderTable(ruv::TRUVTable& Table)
{
    Table.FieldDefs().Clear();
    Table.IndexDefs().Clear();
    auto& defs = Table.FieldDefs();
    defs.Add("id", ftAutoInc);
    defs.Add("order", ftInteger);
    defs.Add("ParentId", ftInteger);
    defs.Add("FolderType", ftInteger);
    defs.Add("Expanded", ftBoolean);
    defs.Add("Level", ftInteger);
    defs.Add("Name", ftWideString, 160);
    defs.Add("Author", ftWideString, 160);
    defs.Add("Notes", ftBlob);
    defs.Add("CreationDate", ftDateTime);
    defs.Add("ModifiedDate", ftDateTime);
    defs.Add("ImageIndex", ftInteger);
    defs.Add("FlagImageIndex", ftInteger);
    defs.Add("NumOfItems", ftInteger);
    for (const char* flag : {"flag1", "flag2", "flag3", "flag4", "flag5"})
        defs.Add(flag, ftInteger);
    defs.Add("fldrUseCustomColor", ftBoolean);
    defs.Add("fldrusecustomfont", ftBoolean);
    defs.Add("fldrfontname", ftWideString, 128);
    defs.Add("fldrfontcolor", ftInteger);
    defs.Add("fldrfontsize", ftInteger);
    for (const char* style : {"fldrfontbold", "fldrfontitalic", "fldrfontunderline", "fldrfontstrikeout"})
        defs.Add(style, ftBoolean);
    defs.Add("fldrfontCharSet", ftInteger);
    defs.Add("customfoldericon", ftBlob);
    Table.IndexDefs().Add("PrimaryKey", "id", ixPrimary);
    Table.IndexDefs().Add("ByParentId", "ParentId");
    Table.IndexDefs().Add("Byflag1", "flag1");
    Table.IndexDefs().Add("ByCreationDate", "CreationDate");
}

// Works like defineFolderTable, for the icons. A row belongs to its folder through FolderId alone,
// so moving an icon means writing that one field.
void defineIconTable(ruv::TRUVTable& Table)
{
    Table.FieldDefs().Clear();
    Table.IndexDefs().Clear();
    auto& defs = Table.FieldDefs();
    defs.Add("id", ftAutoInc);
    defs.Add("FolderId", ftInteger);
    defs.Add("IconLibId", ftInteger);
    defs.Add("Position", ftInteger);
    // The writers cut a caption to the same 80 before storing it; the two limits must change
    // together.
    defs.Add("Author", ftString, 80);
    defs.Add("DocumentType", ftInteger);
    defs.Add("DocumentSize", ftInteger);
    defs.Add("DocumentBody", ftBlob);
    defs.Add("CreationDate", ftDateTime);
    defs.Add("ModifiedDate", ftDateTime);
    Table.IndexDefs().Add("PrimaryKey", "id", ixPrimary);
    Table.IndexDefs().Add("ByIconLibId", "IconLibId");
    Table.IndexDefs().Add("ByFolderId", "FolderId");
    Table.IndexDefs().Add("ByPosition", "Position");
}

// Reads the record the table stands on, so the caller must have moved to a row first.
TIconFolderRow folderRowOf(const ruv::TRUVTable& Table)
{
    TIconFolderRow row;
    row.id = Table.FieldByName("id")->AsInteger();
    row.order = Table.FieldByName("order")->AsInteger();
    row.parentId = Table.FieldByName("ParentId")->AsInteger();
    row.folderType = Table.FieldByName("FolderType")->AsInteger();
    row.name = fromWide(Table.FieldByName("Name")->AsWideString());
    row.numOfItems = Table.FieldByName("NumOfItems")->AsInteger();
    row.imageIndex = Table.FieldByName("ImageIndex")->AsInteger();
    return row;
}

}  // namespace

// The engine is started before the first database object is made. The tables get their names here,
// but are tied to a database only in OpenIconLibrary.
TIconLibrary::TIconLibrary()
{
    ruv::StartDatabaseEngine();
    ICODatabase = std::make_unique<ruv::TRUVDatabase>();
    gxIconFolders = std::make_unique<ruv::TRUVTable>();
    gxIconProperties = std::make_unique<ruv::TRUVTable>();
    gxIconFolders->SetTableName("IconFolders");
    gxIconProperties->SetTableName("IconProperties");
}

TIconLibrary::~TIconLibrary()
{
    // An exception leaving a destructor would end the program, so a failing close is swallowed
    // here. The tables are then freed before the database they work on.
    try {
        Close();
    } catch (...) {
    }
    gxIconProperties.reset();
    gxIconFolders.reset();
    ICODatabase.reset();
}

// The tables go first, as they belong to the database. OpenIconLibrary calls this too, so it also
// has to work when nothing has been opened yet.
void TIconLibrary::Close()
{
    gxIconProperties->Close();
    gxIconFolders->Close();
    ICODatabase->Close();
}

bool TIconLibrary::IsOpen() const { return gxIconFolders->Active(); }

// Opens the file, creating whatever is missing on the way: the folder on disk, the database, each
// of the two tables and, with a new folder table, its first two rows. A library open before is
// closed first. Engine errors come out as exceptions, not as False.
bool TIconLibrary::OpenIconLibrary(const QString& FileName)
{
    Close();
    fileName_ = FileName;
    // Has to be set before Open; while the library is open, no second one should use the file.
    ICODatabase->Exclusive = true;
    ICODatabase->SetDatabaseFileName(QFile::encodeName(FileName).toStdString());
    if (!ICODatabase->DatabaseExists()) {
        QDir().mkpath(QFileInfo(FileName).absolutePath());
        ICODatabase->CreateDatabase();
    }
    ICODatabase->Open();
    // The tables find their database by its name, which has to be set before Exists, CreateTable
    // or Open can reach the right file.
    gxIconFolders->SetDatabaseName(ICODatabase->DatabaseName());
    gxIconProperties->SetDatabaseName(ICODatabase->DatabaseName());
    if (!gxIconFolders->Exists()) {
        defineFolderTable(*gxIconFolders);
        gxIconFolders->CreateTable();
        // CreateFolder returns -1 while the table is closed, so it is opened here ahead of
        // openTables.
        gxIconFolders->Open();
        // Parent 0 marks the top of the tree. The id returned is the parent of the second folder,
        // so the order of the two calls matters.
        const int top = CreateFolder(0, kIconTopFolderType, QStringLiteral("Icon Library"), 0, kIconFolderImage);
        CreateFolder(top, kIconFolderType, QStringLiteral("New Folder"), 0, kIconFolderImage);
    }
    // Checked apart from the folder table, so a file that has only the folders gets its icon table
    // without new folder rows.
    if (!gxIconProperties->Exists()) {
        defineIconTable(*gxIconProperties);
        gxIconProperties->CreateTable();
    }
    openTables();
    return gxIconFolders->Active();
}

void TIconLibrary::openTables()
{
    gxIconFolders->Open();
    gxIconProperties->Open();
}

// On success the table stands on the folder's row, and the callers read or edit that current
// record. Nothing that moves the table may come between the two.
bool TIconLibrary::locateFolder(int Id)
{
    return IsOpen() && gxIconFolders->Locate("id", TVariant::FromInteger(Id), 0);
}

bool TIconLibrary::locateIcon(int Id)
{
    return gxIconProperties->Active() && gxIconProperties->Locate("id", TVariant::FromInteger(Id), 0);
}

// Reads the whole table and leaves it at its end, so a row located before this call has to be
// located again.
std::vector<TIconFolderRow> TIconLibrary::Folders()
{
    std::vector<TIconFolderRow> rows;
    if (!IsOpen())
        return rows;
    for (gxIconFolders->First(); !gxIconFolders->Eof(); gxIconFolders->Next())
        rows.push_back(folderRowOf(*gxIconFolders));
    return rows;
}

std::vector<TIconFolderRow> TIconLibrary::ChildFolders(int ParentId)
{
    std::vector<TIconFolderRow> rows;
    for (TIconFolderRow& row : Folders())
        if (row.parentId == ParentId && row.id != ParentId)
            rows.push_back(std::move(row));
    // By order, then by id, so that folders with equal order stay in the sequence they were made.
    // With (order 0, id 5), (1, 3) and (0, 2) the result is ids 2, 5, 3.
    std::stable_sort(rows.begin(), rows.end(), [](const TIconFolderRow& A, const TIconFolderRow& B) {
        return A.order != B.order ? A.order < B.order : A.id < B.id;
    });
    return rows;
}

// Adds the row and returns its id, or -1 when the library is closed. Neither the parent nor the
// name is checked here.
int TIconLibrary::CreateFolder(int ParentId, int FolderType, const QString& Name, int Order, int ImageIndex)
{
    if (!IsOpen())
        return -1;
    ruv::TRUVTable& table = *gxIconFolders;
    table.Append();
    table.FieldByName("order")->SetAsInteger(Order);
    table.FieldByName("ParentId")->SetAsInteger(ParentId);
    table.FieldByName("FolderType")->SetAsInteger(FolderType);
    table.FieldByName("Name")->SetAsWideString(toWide(Name));
    table.FieldByName("CreationDate")->SetAsDateTime(Now());
    // Zero until RenameFolder puts a real date here.
    table.FieldByName("ModifiedDate")->SetAsDateTime(0);
    table.FieldByName("ImageIndex")->SetAsInteger(ImageIndex);
    table.FieldByName("NumOfItems")->SetAsInteger(0);
    table.Post();
    // The id is an auto-increment field, so it is read only after Post, with the table still on
    // the new row.
    return table.FieldByName("id")->AsInteger();
}

// A missing folder gives 0, the same as the top folder's parent, so walks up the chain end in both
// cases.
int TIconLibrary::GetFolderParent(int Id) { return locateFolder(Id) ? gxIconFolders->FieldByName("ParentId")->AsInteger() : 0; }

// Counts the rows from the folder up to the top: the top folder has depth 1, a folder in it 2, a
// missing one 0.
int TIconLibrary::GetFolderDepth(int Id)
{
    int depth = 0;
    std::set<int> seen;
    // Remembering the ids ends the walk when parents form a ring: with 5 below 7 and 7 below 5 it
    // counts two rows and stops.
    while (Id > 0 && depth < kDeepestFolder && seen.insert(Id).second && locateFolder(Id)) {
        ++depth;
        Id = gxIconFolders->FieldByName("ParentId")->AsInteger();
    }
    return depth;
}

// Shared by the setters of parent and order. It leaves ModifiedDate alone, and does not check the
// value, so the caller must rule out a parent that lies below the folder.
bool TIconLibrary::setFolderInteger(int Id, const char* Field, int Value)
{
    if (!locateFolder(Id))
        return false;
    gxIconFolders->Edit();
    gxIconFolders->FieldByName(Field)->SetAsInteger(Value);
    gxIconFolders->Post();
    return true;
}

bool TIconLibrary::SetFolderParent(int Id, int ParentId) { return setFolderInteger(Id, "ParentId", ParentId); }

bool TIconLibrary::SetFolderOrder(int Id, int Order) { return setFolderInteger(Id, "order", Order); }

void TIconLibrary::SetFolderItemCount(int Id, int Count)
{
    // An unchanged count is not written again, which spares the file a write each time a folder is
    // merely shown.
    if (!locateFolder(Id) || gxIconFolders->FieldByName("NumOfItems")->AsInteger() == Count)
        return;
    gxIconFolders->Edit();
    gxIconFolders->FieldByName("NumOfItems")->SetAsInteger(Count);
    gxIconFolders->Post();
}

bool TIconLibrary::FolderHasChildren(int Id) { return !ChildFolders(Id).empty(); }

// The first row of that type in table order; 0 when there is none, which no lookup by id should
// then be given as a folder.
int TIconLibrary::GetFolderIdByType(int FolderType)
{
    for (const TIconFolderRow& row : Folders())
        if (row.folderType == FolderType)
            return row.id;
    return 0;
}

bool TIconLibrary::RenameFolder(int Id, const QString& Name)
{
    // Blanks are trimmed for the test only; an accepted name is stored as it was typed.
    if (Name.trimmed().isEmpty() || !locateFolder(Id))
        return false;
    gxIconFolders->Edit();
    gxIconFolders->FieldByName("Name")->SetAsWideString(toWide(Name));
    gxIconFolders->FieldByName("ModifiedDate")->SetAsDateTime(Now());
    gxIconFolders->Post();
    return true;
}

// Removes this one row. Sub-folders and icons that refer to it are not touched, so the caller has
// to deal with them first.
bool TIconLibrary::DeleteFolder(int Id)
{
    if (!locateFolder(Id))
        return false;
    gxIconFolders->Delete();
    return true;
}

// Walks up from Id and compares at each step, starting with Id itself. With folder 3 in 2 and 2 in
// 1, (3, 2) meets 2 after one step and is True, while (2, 3) passes 2, 1 and 0 and is False.
// Repeated ids and the step limit end a broken chain.
bool TIconLibrary::IsSelfOrDescendant(int Id, int Ancestor)
{
    std::set<int> seen;
    for (int step = 0; Id > 0 && step <= kDeepestFolder && seen.insert(Id).second; ++step) {
        if (Id == Ancestor)
            return true;
        Id = GetFolderParent(Id);
    }
    return false;
}

// Goes through the whole icon table and keeps the rows of the folder, in table order, each with
// its full body in memory. The table is at its end afterwards.
std::vector<TIconRow> TIconLibrary::FolderIconRows(int FolderId)
{
    std::vector<TIconRow> rows;
    if (!gxIconProperties->Active())
        return rows;
    ruv::TRUVTable& table = *gxIconProperties;
    for (table.First(); !table.Eof(); table.Next()) {
        if (table.FieldByName("FolderId")->AsInteger() != FolderId)
            continue;
        TIconRow row;
        row.id = table.FieldByName("id")->AsInteger();
        row.folderId = FolderId;
        row.author = fromAnsi(table.FieldByName("Author")->AsString());
        row.documentType = table.FieldByName("DocumentType")->AsInteger();
        row.body = bytesOf(table.FieldByName("DocumentBody"));
        // A row without a date gives 0 here, so that an empty field is never read as a date.
        row.creationDate = table.FieldByName("CreationDate")->IsNull() ? 0 : table.FieldByName("CreationDate")->AsDateTime();
        rows.push_back(std::move(row));
    }
    return rows;
}

// Returns the new id, or -1 when the table is closed. The body is stored unchecked; one that does
// not load is merely left out by ListFolderIcons.
int TIconLibrary::AddIcon(int FolderId, const QString& Author, const QByteArray& Body)
{
    if (!gxIconProperties->Active())
        return -1;
    ruv::TRUVTable& table = *gxIconProperties;
    table.Append();
    table.FieldByName("IconLibId")->SetAsInteger(0);
    table.FieldByName("Position")->SetAsInteger(0);
    writeIconContent(FolderId, Author, Body);
    table.Post();
    return table.FieldByName("id")->AsInteger();
}

// Needs a record already in Append or Edit and leaves the Post to the caller. As it is used for
// both, a replaced icon also gets a new CreationDate.
void TIconLibrary::writeIconContent(int FolderId, const QString& Author, const QByteArray& Body)
{
    ruv::TRUVTable& table = *gxIconProperties;
    table.FieldByName("FolderId")->SetAsInteger(FolderId);
    table.FieldByName("Author")->SetAsString(toAnsi(Author.left(80)));
    table.FieldByName("DocumentType")->SetAsInteger(kIconTypeIco);
    table.FieldByName("DocumentSize")->SetAsInteger(int(Body.size()));
    table.FieldByName("DocumentBody")->SetAsBytes(vectorOf(Body));
    table.FieldByName("CreationDate")->SetAsDateTime(Now());
}

// The row keeps its id, but everything else that writeIconContent sets is new, the folder and the
// caption included.
bool TIconLibrary::ReplaceIcon(int Id, int FolderId, const QString& Author, const QByteArray& Body)
{
    if (!locateIcon(Id))
        return false;
    gxIconProperties->Edit();
    writeIconContent(FolderId, Author, Body);
    gxIconProperties->Post();
    return true;
}

// A blank caption is refused, as an empty Author would make the listing show a number instead. The
// dates stay as they are.
bool TIconLibrary::RenameIcon(int Id, const QString& Author)
{
    if (Author.trimmed().isEmpty() || !locateIcon(Id))
        return false;
    gxIconProperties->Edit();
    gxIconProperties->FieldByName("Author")->SetAsString(toAnsi(Author.left(80)));
    gxIconProperties->Post();
    return true;
}

// Each id is located afresh, because the deletion before it has moved the table. Unknown ids are
// skipped, and an id given twice counts once, being gone the second time.
int TIconLibrary::DeleteIcons(const std::vector<int>& Ids)
{
    int deleted = 0;
    for (int id : Ids)
        if (locateIcon(id)) {
            gxIconProperties->Delete();
            ++deleted;
        }
    return deleted;
}

// Returns the number of rows written; unknown ids are skipped. The target folder is not looked up,
// so the caller must pass one that exists.
int TIconLibrary::MoveIcons(const std::vector<int>& Ids, int FolderId)
{
    int moved = 0;
    for (int id : Ids)
        if (locateIcon(id)) {
            gxIconProperties->Edit();
            gxIconProperties->FieldByName("FolderId")->SetAsInteger(FolderId);
            gxIconProperties->Post();
            ++moved;
        }
    return moved;
}

QByteArray TIconLibrary::IconBody(int Id)
{
    return locateIcon(Id) ? bytesOf(gxIconProperties->FieldByName("DocumentBody")) : QByteArray();
}

// Turns the rows into what the window shows, at most kMostListedIcons of them. Rows with no body,
// another type or a body that does not load are left out without a message and do not count
// towards the limit.
std::vector<TListedIcon> TIconLibrary::ListFolderIcons(int FolderId)
{
    std::vector<TListedIcon> listed;
    for (TIconRow& row : FolderIconRows(FolderId)) {
        if (int(listed.size()) >= kMostListedIcons)
            break;
        if (row.body.isEmpty() || row.documentType != kIconTypeIco)
            continue;
        QImage image = LoadIcon(row.body);
        if (image.isNull())
            continue;
        TListedIcon icon;
        icon.id = row.id;
        // The number is the place in this listing and is not stored: after two listed icons an
        // unnamed one is "Icon 3", and it may change when an icon before it goes.
        icon.caption = row.author.isEmpty() ? QStringLiteral("Icon %1").arg(listed.size() + 1) : row.author;
        // Taken from the body itself, not from the DocumentSize field.
        icon.size = int(row.body.size());
        icon.creationDate = row.creationDate;
        icon.documentType = row.documentType;
        icon.image = std::move(image);
        listed.push_back(std::move(icon));
    }
    return listed;
}

// Closes everything, compacts the file and opens it again. An error in compacting reaches the
// caller, but only after the attempt to reopen, so the caller can check IsOpen to see whether the
// library can still be used.
void TIconLibrary::Compact(const std::function<void(int Percent)>& Progress)
{
    gxIconProperties->Close();
    gxIconFolders->Close();
    ICODatabase->Close();
    // Holds a reference to the caller's Progress, so it must not outlive this call; the struct
    // below removes it.
    ICODatabase->OnProgress = [&Progress](ruv::TRUVDatabase&, int32_t percent, ruv::TRUVDatabaseOperation, bool&) {
        if (Progress)
            Progress(std::clamp(int(percent), 0, 100));
    };
    // Reopens from its destructor, so that it happens whether CompactDatabase returns or throws.
    // An exception from Open is swallowed, as a second one during the unwinding would end the
    // program.
    struct TReopen {
        TIconLibrary& library;
        ~TReopen()
        {
            library.ICODatabase->OnProgress = nullptr;
            try {
                library.ICODatabase->Open();
                library.openTables();
            } catch (...) {
            }
        }
    } reopen{*this};
    ICODatabase->CompactDatabase();
}

// Checks the structure only, not the pictures. Each check makes the reads after it possible, so
// their order has to stay: the six header bytes first, then the whole directory, then its entries.
bool TIconLibrary::IsIconFile(const QByteArray& Body)
{
    // The directory: reserved 0, type 1, the count, then 16 bytes for each
    // image, whose size and offset must lie inside the file.
    const auto byte = [&Body](qsizetype At) { return uint32_t(uint8_t(Body[At])); };
    // The numbers are stored low byte first: the bytes 20 01 give 0x0120 = 288.
    const auto word = [&byte](qsizetype At) { return byte(At) | byte(At + 1) << 8; };
    const auto dword = [&word](qsizetype At) { return word(At) | word(At + 2) << 16; };
    if (Body.size() < 6 || word(0) != 0 || word(2) != 1)
        return false;
    const qsizetype count = word(4);
    // Two images need 6 + 32 = 38 bytes before any picture data.
    if (count == 0 || Body.size() < 6 + 16 * count)
        return false;
    for (qsizetype entry = 0; entry < count; ++entry) {
        const qsizetype at = 6 + 16 * entry;
        // Kept in 64 bits so that the sum below cannot wrap: in 32 bits, offset 0xFFFFFFF0 plus
        // size 0x20 would come out as 0x10 and pass.
        const uint64_t size = dword(at + 8), offset = dword(at + 12);
        if (size == 0 || offset < uint64_t(6 + 16 * count) || offset + size > uint64_t(Body.size()))
            return false;
    }
    return true;
}

// Picks one image out of the file for the 48-pixel display: the largest with sides up to 48, or
// failing that the smallest above. From 16, 32, 48 and 256 it takes 48, from 64 and 256 it takes
// 64. The result is null when the file is refused or no image can be read.
QImage TIconLibrary::LoadIcon(const QByteArray& Body)
{
    if (!IsIconFile(Body))
        return {};
    // QBuffer wants an array it may change, so it gets its own.
    QByteArray bytes = Body;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    QImage best;
    // A reader that cannot tell the count reports 0; the first image is tried all the same.
    const int frames = std::max(1, reader.imageCount());
    for (int frame = 0; frame < frames; ++frame) {
        if (frame > 0 && !reader.jumpToImage(frame))
            break;
        const QImage image = reader.read();
        // One unreadable image does not spoil the rest.
        if (image.isNull())
            continue;
        const int side = std::max(image.width(), image.height());
        const int bestSide = best.isNull() ? 0 : std::max(best.width(), best.height());
        const bool fits = side <= 48, bestFits = !best.isNull() && bestSide <= 48;
        // For 256, 32, 48, 64 in file order: 256 is taken as the first, 32 replaces it because it
        // fits, 48 replaces 32 as the larger, and 64 is passed over because one that fits is
        // already held. Of two equal sizes the earlier stays.
        if (best.isNull() || (fits && (!bestFits || side > bestSide)) || (!fits && !bestFits && side < bestSide))
            best = image;
    }
    return best;
}
