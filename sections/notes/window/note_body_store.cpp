// Note bodies in and out of the database (see note_body_store.h).
#include "sections/notes/window/note_body_store.h"

#include "data/front/velm_db_table.h"
#include "base/errors/errors.h"
#include "base/datetime/datetime.h"
#include "base/dataset/streams.h"
#include "sections/notes/editor/rich_document_store.h"

#include <cmath>
#include <stdexcept>

namespace {

// A write the back end refused without raising (a MySQL server answers
// False and keeps its text on the handle).
class ENoteWriteFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Moves note bodies between the editor's document and the DocumentBody field. Load tries two
// readers on the same bytes and reports the outcome as a value. Save wraps writeBody in the
// caller's transaction hooks, and writeBody stamps the Folders row before it fills the properties
// row. A refused Post becomes an exception here, so that Save's one catch block handles it
// together with raised errors.
void post(TVelmDBTable& Table)
{
    if (!Table.Post())
        throw ENoteWriteFailed("The server did not store the change to " + Table.GetTableName() + ".");
}

}  // namespace

TNoteBodyStore::TNoteBodyStore(TVelmDBTable* Folders, TVelmDBTable* Properties, std::string KeyName,
                               QString TableName)
    : FFolders(Folders), FProperties(Properties), FKeyName(std::move(KeyName)), FTableName(std::move(TableName))
{
}

TNoteLoadResult TNoteBodyStore::Load(int Id, TRichDocumentStore& Editor)
{
    // Reset comes before the checks, so a note without a row, or a closed table, leaves an empty
    // editor and not the previous note's text.
    Editor.Reset();
    if (!FProperties || !FProperties->GetActive())
        return TNoteLoadResult::NoRow;
    try {
        if (!FProperties->Locate(FKeyName, TVariant::FromInteger(Id)))
            return TNoteLoadResult::NoRow;
        std::unique_ptr<TStream> stream = FProperties->CreateBlobStream("DocumentBody", TBlobStreamMode::bmRead);
        if (!stream || stream->Size() <= 0)
            return TNoteLoadResult::Loaded;
        if (Editor.LoadFromXMLStream(stream.get()))
            return TNoteLoadResult::Loaded;
        // The XML reader may have moved the position, so the second reader starts again at the
        // first byte.
        stream->Seek(0, TSeekOrigin::soBeginning);
        return Editor.LoadFromStream(stream.get()) ? TNoteLoadResult::Loaded : TNoteLoadResult::Damaged;
    } catch (...) {
        return TNoteLoadResult::Damaged;
    }
}

void TNoteBodyStore::writeBody(int Id, TRichDocumentStore& Editor)
{
    const TDateTime now = Now();
    int parentId = 0;
    TDateTime created = 0;
    if (FFolders->Locate("id", TVariant::FromInteger(Id))) {
        // Read before the properties row is touched, because a row made again below needs the
        // parent and the creation date; without a Folders row both stay 0.
        parentId = FFolders->GetAsInteger("ParentId");
        created = FFolders->GetAsDateTime("CreationDate");
        FFolders->Edit();
        FFolders->SetAsDateTime("ModifiedDate", now);
        FFolders->SetAsDateTime("LastIndexTime", 0);
        post(*FFolders);
    }
    if (FProperties->Locate(FKeyName, TVariant::FromInteger(Id))) {
        FProperties->Edit();
    } else {
        // The row went missing: made again, so the typed text is kept.
        FProperties->Append();
        FProperties->SetAsInteger(FKeyName, Id);
        FProperties->SetAsInteger("FolderId", parentId);
        // For a journal page DiaryDate follows: a folder created at 5.75 gives day 5, while a date
        // below 1, such as the 0 left when there is no Folders row, falls back to today.
        FProperties->SetAsDateTime("CreationDate", now);
        // A journal page's row carries the day that marks it: its folder's.
        if (FKeyName == "DiaryId")
            FProperties->SetAsDateTime("DiaryDate", std::floor(created >= 1.0 ? created : now));
    }
    {
        std::unique_ptr<TStream> stream = FProperties->CreateBlobStream("DocumentBody", TBlobStreamMode::bmWrite);
        // Not SaveToXMLStream: that clears the window's flag at once, and the
        // flag may only go once the transaction committed.
        const QByteArray xml = Editor.SaveToXMLBytes();
        stream->Seek(0, TSeekOrigin::soBeginning);
        // A short write counts as a failure, so that a cut text is not committed.
        if (stream->Write(xml.constData(), xml.size()) != xml.size())
            throw ENoteWriteFailed("The note's text could not be written.");
        FProperties->SetAsLargeInt("DocumentSize", stream->Size());
        FProperties->StoreBlobStream("DocumentBody", stream.get());
    }
    FProperties->SetAsDateTime("ModifiedDate", now);
    FProperties->SetAsDateTime("LastIndexTime", 0);
    post(*FProperties);
}

bool TNoteBodyStore::ItemExists(int Id)
{
    return FFolders && FFolders->GetActive() && FFolders->Locate("id", TVariant::FromInteger(Id));
}

bool TNoteBodyStore::Save(int Id, TRichDocumentStore& Editor, bool& Modified)
{
    FLastError.clear();
    if (!FFolders || !FProperties || !FFolders->GetActive() || !FProperties->GetActive()) {
        FLastError = QStringLiteral("The note's table is not open.");
        return false;
    }
    try {
        if (Calls.StartTransaction)
            Calls.StartTransaction();
        writeBody(Id, Editor);
        // An empty Commit counts as success; one that answers false joins the path of raised
        // errors.
        if (Calls.Commit && !Calls.Commit())
            throw ENoteWriteFailed("The change could not be committed.");
    } catch (const std::exception& error) {
        // Both tables are cancelled whichever one failed, so that neither keeps a pending edit
        // when the rollback runs.
        FFolders->Cancel();
        FProperties->Cancel();
        if (Calls.Rollback)
            Calls.Rollback();
        FLastError = QString::fromLocal8Bit(error.what());
        // Set even if the flag was clear on entry, so that the caller still treats the text as
        // unsaved.
        Modified = true;
        return false;
    }
    Modified = false;
    // Called after the commit and outside the try block, so nothing done here leads to the
    // rollback above.
    if (Calls.BodyWritten)
        Calls.BodyWritten(FTableName, Id);
    return true;
}
