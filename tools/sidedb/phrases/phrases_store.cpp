// The rows of the Quotes and Phrases window; see phrases_store.h.
#include "tools/sidedb/phrases/phrases_store.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/phrase_text.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "base/datetime/datetime.h"

#include <algorithm>
#include <memory>

namespace {

// Turns rows of the phrase folders and phrases into plain structs and writes changes back. Lists
// come from a separate query on the side database and are sorted in memory. Single rows and
// changes go through the data module's shared tables: Locate makes a row current, and the reads or
// the Edit and Post that follow act on that row, so nothing may move the table in between. Notes
// and phrase bodies are written as UTF-8 bytes through blob streams and read back through
// PhraseBodyText.
template <class TSource>
QString blobText(const TSource& Source, const std::string& Field)
{
    return PhraseBodyText(Source.CreateBlobStream(Field, TBlobStreamMode::bmRead).get());
}

// Writes 1, 2, 3... into Column of the rows of Ids, in that order; ids no
// longer there keep their number free.
void renumber(TVelmDBTable& Table, const char* Column, const std::vector<int>& Ids)
{
    int number = 0;
    for (int id : Ids) {
        // Counted before the lookup, so a missing id still uses up its number: for ids 7, 8, 9
        // with 8 gone, 7 gets 1 and 9 gets 3.
        ++number;
        if (!Table.Locate("id", TVariant::FromInteger(id)))
            continue;
        Table.Edit();
        Table.SetAsInteger(Column, number);
        Table.Post();
    }
}

// Reads the current row of either a query or an open table, which is why the source is a template
// parameter. The caller must have placed the source on a row first.
template <class TSource>
TPhraseFolder readFolder(const TSource& Source)
{
    TPhraseFolder folder;
    folder.id = Source.GetAsInteger("id");
    folder.order = Source.GetAsInteger("order");
    folder.parentId = Source.GetAsInteger("ParentId");
    folder.type = Source.GetAsInteger("FolderType");
    folder.name = Source.GetAsWideString("Name");
    folder.author = Source.GetAsWideString("Author");
    folder.notes = blobText(Source, "Notes");
    folder.numOfItems = Source.GetAsInteger("NumOfItems");
    folder.imageIndex = Source.GetAsInteger("ImageIndex");
    folder.useCustomColor = Source.GetAsBoolean("fldrUseCustomColor");
    folder.useCustomFont = Source.GetAsBoolean("fldrusecustomfont");
    folder.fontName = Source.GetAsWideString("fldrfontname");
    folder.fontColor = Source.GetAsInteger("fldrfontcolor");
    folder.fontSize = Source.GetAsInteger("fldrfontsize");
    folder.bold = Source.GetAsBoolean("fldrfontbold");
    folder.italic = Source.GetAsBoolean("fldrfontitalic");
    folder.underline = Source.GetAsBoolean("fldrfontunderline");
    folder.strikeOut = Source.GetAsBoolean("fldrfontstrikeout");
    folder.created = Source.GetAsDateTime("CreationDate");
    return folder;
}

// Like readFolder, this reads the row the source stands on. PhraseId, DocumentType and
// DocumentSize are not carried in TPhraseRow; code that needs them reads the table itself.
template <class TSource>
TPhraseRow readPhrase(const TSource& Source)
{
    TPhraseRow row;
    row.id = Source.GetAsInteger("id");
    row.folderId = Source.GetAsInteger("FolderId");
    row.position = Source.GetAsInteger("Position");
    row.author = Source.GetAsWideString("Author");
    row.text = blobText(Source, "DocumentBody");
    return row;
}

// The row must already be in Append or Edit, because the bytes become part of the change that the
// caller's Post completes.
void writeBlob(TVelmDBTable& Table, const std::string& Field, const QByteArray& Bytes)
{
    std::unique_ptr<TStream> stream = Table.CreateBlobStream(Field, TBlobStreamMode::bmWrite);
    if (!stream)
        return;
    // Emptied first, so a shorter text does not keep the tail of the longer one it replaces. For
    // empty Bytes nothing more is written and the field ends up empty.
    stream->SetSize(0);
    if (!Bytes.isEmpty())
        stream->Write(Bytes.constData(), Bytes.size());
    Table.StoreBlobStream(Field, stream.get());
}

}  // namespace

bool PhraseMatches(const QString& Text, const QString& Term, TPhraseSearchOperator Operator)
{
    if (Term.isEmpty())
        return false;
    // For "abab" and "ab" this gives 0, while EndsWith needs 4 - 2 = 2, so that case fails; for
    // "xxab" it gives 2 and matches.
    const qsizetype at = Text.indexOf(Term, 0, Qt::CaseInsensitive);
    switch (Operator) {
    case TPhraseSearchOperator::StartsWith: return at == 0;
    case TPhraseSearchOperator::Contains: return at >= 0;
    // The test for at >= 0 is needed when Term is one character longer than Text: for "ab" and
    // "xyz" the size difference is -1, the same value indexOf returns for not found.
    case TPhraseSearchOperator::EndsWith: return at >= 0 && at == Text.size() - Term.size();
    }
    return false;
}

void SortPhraseRows(std::vector<TPhraseRow>& Rows, int Column, bool Descending)
{
    auto less = [Column](const TPhraseRow& a, const TPhraseRow& b) {
        if (Column == 0)
            return a.text.compare(b.text, Qt::CaseInsensitive) < 0;
        if (Column == 1)
            return a.author.compare(b.author, Qt::CaseInsensitive) < 0;
        return a.position < b.position;
    };
    // Descending swaps the arguments instead of reversing the sorted list, so equal rows keep
    // their read order in both directions.
    if (Descending)
        std::stable_sort(Rows.begin(), Rows.end(), [&less](const TPhraseRow& a, const TPhraseRow& b) { return less(b, a); });
    else
        std::stable_sort(Rows.begin(), Rows.end(), less);
}

// Both tables have to be active, since the callers go on to use either one without a further
// check.
bool TPhrasesStore::IsOpen() const
{
    return dm_.PhraseFolders && dm_.PhraseFolders->GetActive() && dm_.PhraseProperties->GetActive();
}

// Moves the shared PhraseFolders table to this row. Code that depends on another current row must
// locate it again afterwards.
TPhraseFolder TPhrasesStore::Folder(int Id) const
{
    if (!IsOpen() || !dm_.PhraseFolders->Locate("id", TVariant::FromInteger(Id)))
        return {};
    return readFolder(*dm_.PhraseFolders);
}

std::vector<TPhraseFolder> TPhrasesStore::ChildFolders(int ParentId) const
{
    std::vector<TPhraseFolder> folders;
    if (!IsOpen())
        return folders;
    // A query of its own leaves the current row of the shared PhraseFolders table where it was.
    TVelmDBQuery query(dm_.CommonStuff.get());
    query.GetSQL()->SetText("SELECT * FROM PhraseFolders WHERE ParentId = :ParentId");
    query.ParamByName("ParentId").SetAsInteger(ParentId);
    query.Open();
    for (query.First(); !query.GetEof(); query.Next())
        folders.push_back(readFolder(query));
    // Order numbers can repeat: with folders 1, 2, 3 and the second one deleted, AddFolder gives 2
    // + 1 = 3 again, and the id then decides.
    std::stable_sort(folders.begin(), folders.end(), [](const TPhraseFolder& a, const TPhraseFolder& b) {
        return a.order != b.order ? a.order < b.order : a.id < b.id;
    });
    return folders;
}

int TPhrasesStore::AddFolder(int ParentId, const QString& Name)
{
    if (!IsOpen())
        return -1;
    const int order = int(ChildFolders(ParentId).size()) + 1;
    return dm_.CreatePhraseFolder(ParentId, kPhrasesFolderType, Name, order,
                                  dm_.GetFolderTypeImageIndex(kPhrasesFolderType));
}

bool TPhrasesStore::RenameFolder(int Id, const QString& Name)
{
    // Trimming serves only this check; the name is stored with its outer spaces as given.
    if (Name.trimmed().isEmpty() || !IsOpen() || !dm_.PhraseFolders->Locate("id", TVariant::FromInteger(Id)))
        return false;
    dm_.PhraseFolders->Edit();
    dm_.PhraseFolders->SetAsWideString("Name", Name);
    dm_.PhraseFolders->SetAsDateTime("ModifiedDate", Now());
    return dm_.PhraseFolders->Post();
}

void TPhrasesStore::RenumberFolders(const std::vector<int>& Ids)
{
    if (IsOpen())
        renumber(*dm_.PhraseFolders, "order", Ids);
}

bool TPhrasesStore::DeleteFolder(int Id)
{
    return IsOpen() && dm_.PhraseFolders->LocateAndDelete("id", TVariant::FromInteger(Id));
}

// The row is found by Folder.id. The order, parent, type, item count and creation date in the
// struct are ignored, so changing them there has no effect on the table.
bool TPhrasesStore::WriteFolder(const TPhraseFolder& Folder)
{
    if (!IsOpen() || !dm_.PhraseFolders->Locate("id", TVariant::FromInteger(Folder.id)))
        return false;
    TVelmDBTable& table = *dm_.PhraseFolders;
    table.Edit();
    table.SetAsWideString("Name", Folder.name);
    table.SetAsWideString("Author", Folder.author);
    writeBlob(table, "Notes", Folder.notes.toUtf8());
    table.SetAsBoolean("fldrUseCustomColor", Folder.useCustomColor);
    table.SetAsBoolean("fldrusecustomfont", Folder.useCustomFont);
    table.SetAsWideString("fldrfontname", Folder.fontName);
    table.SetAsInteger("fldrfontcolor", Folder.fontColor);
    // A size outside 1 to 1000 leaves the stored one alone. The struct's default of 0 therefore
    // does not overwrite it, though the other font fields are still written.
    if (Folder.fontSize >= 1 && Folder.fontSize <= 1000)
        table.SetAsInteger("fldrfontsize", Folder.fontSize);
    table.SetAsBoolean("fldrfontbold", Folder.bold);
    table.SetAsBoolean("fldrfontitalic", Folder.italic);
    table.SetAsBoolean("fldrfontunderline", Folder.underline);
    table.SetAsBoolean("fldrfontstrikeout", Folder.strikeOut);
    table.SetAsInteger("ImageIndex", Folder.imageIndex);
    table.SetAsDateTime("ModifiedDate", Now());
    return table.Post();
}

std::vector<TPhraseRow> TPhrasesStore::FolderPhrases(int FolderId) const
{
    std::vector<TPhraseRow> rows;
    if (!IsOpen())
        return rows;
    TVelmDBQuery query(dm_.CommonStuff.get());
    query.GetSQL()->SetText(
        "SELECT * FROM PhraseProperties WHERE FolderId = :FolderId");
    query.ParamByName("FolderId").SetAsInteger(FolderId);
    query.Open();
    for (query.First(); !query.GetEof(); query.Next())
        rows.push_back(readPhrase(query));
    // Lower ids come first whatever Position says. SortPhraseRows with column -1 gives the
    // position order, with its ties left in this one.
    std::stable_sort(rows.begin(), rows.end(), [](const TPhraseRow& a, const TPhraseRow& b) { return a.id < b.id; });
    return rows;
}

// A missing id gives a row with id 0. A found one becomes the current row of the shared
// PhraseProperties table.
TPhraseRow TPhrasesStore::Phrase(int Id) const
{
    if (!IsOpen() || !dm_.PhraseProperties->Locate("id", TVariant::FromInteger(Id)))
        return {};
    return readPhrase(*dm_.PhraseProperties);
}

// Works on the row PhraseProperties is adding or editing, so it belongs between Append or Edit and
// Post.
void TPhrasesStore::writeBody(const QString& Text)
{
    writeBlob(*dm_.PhraseProperties, "DocumentBody", Text.toUtf8());
}

int TPhrasesStore::AddPhrase(int FolderId, const QString& Text, const QString& Author)
{
    // A folder that was not found has id 0, so this check keeps a failed lookup from storing a
    // phrase that belongs to no folder.
    if (!IsOpen() || FolderId <= 0)
        return 0;
    TVelmDBTable& table = *dm_.PhraseProperties;
    table.Append();
    table.SetAsInteger("FolderId", FolderId);
    table.SetAsInteger("PhraseId", 0);
    // In ascending position order a new phrase stands before those numbered from 1, until
    // RenumberPhrases gives it a number.
    table.SetAsInteger("Position", 0);
    table.SetAsInteger("DocumentType", 2);
    table.SetAsWideString("Author", Author);
    table.SetAsDateTime("CreationDate", Now());
    writeBody(Text);
    if (!table.Post())
        return 0;
    // Read after Post, and relies on the table still standing on the new row.
    return table.GetAsInteger("id");
}

int TPhrasesStore::AddImportedPhrase(int FolderId, int PhraseId, int Size, const QString& Text)
{
    if (!IsOpen() || FolderId <= 0)
        return 0;
    TVelmDBTable& table = *dm_.PhraseProperties;
    table.Append();
    table.SetAsInteger("FolderId", FolderId);
    table.SetAsInteger("PhraseId", PhraseId);
    table.SetAsInteger("DocumentType", 2);
    // Size is taken as given, not measured from Text: a 17-byte body whose text ends after 12
    // characters keeps 17 here.
    table.SetAsInteger("DocumentSize", Size);
    table.SetAsDateTime("CreationDate", Now());
    writeBody(Text);
    if (!table.Post())
        return 0;
    return table.GetAsInteger("id");
}

bool TPhrasesStore::EditPhrase(int Id, const QString& Text, const QString& Author)
{
    if (!IsOpen() || !dm_.PhraseProperties->Locate("id", TVariant::FromInteger(Id)))
        return false;
    TVelmDBTable& table = *dm_.PhraseProperties;
    table.Edit();
    table.SetAsWideString("Author", Author);
    table.SetAsDateTime("ModifiedDate", Now());
    writeBody(Text);
    return table.Post();
}

int TPhrasesStore::DeletePhrases(const std::vector<int>& Ids)
{
    if (!IsOpen())
        return 0;
    int deleted = 0;
    // Ids that are not positive or have no row are passed over and not counted, and the rest are
    // still deleted.
    for (int id : Ids)
        if (id > 0 && dm_.PhraseProperties->LocateAndDelete("id", TVariant::FromInteger(id)))
            ++deleted;
    return deleted;
}

// FolderId is only checked for being positive, so the caller must pass an existing folder. The
// phrase keeps the position it had in its old folder.
bool TPhrasesStore::MovePhrase(int Id, int FolderId)
{
    if (!IsOpen() || FolderId <= 0 || !dm_.PhraseProperties->Locate("id", TVariant::FromInteger(Id)))
        return false;
    dm_.PhraseProperties->Edit();
    dm_.PhraseProperties->SetAsInteger("FolderId", FolderId);
    return dm_.PhraseProperties->Post();
}

void TPhrasesStore::RenumberPhrases(const std::vector<int>& Ids)
{
    if (IsOpen())
        renumber(*dm_.PhraseProperties, "Position", Ids);
}
