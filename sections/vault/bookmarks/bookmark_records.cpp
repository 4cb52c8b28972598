// The bookmark record's rules (see bookmark_records.h).
#include "sections/vault/bookmarks/bookmark_records.h"

#include "app/datamodule/dm.h"
#include "crypto/engine/secure_buffer.h"
#include "data/front/velm_db_table.h"
#include "base/datetime/datetime.h"
#include "foundation/utils/text_utils.h"
#include "foundation/utils/web_texts.h"
#include "base/dataset/streams.h"
#include "platform/secrets/protector.h"

#include <stdexcept>

QString BookmarkStatusText(int Status) { return HttpStatusText(Status) + QStringLiteral(" (%1)").arg(Status); }

QString EncipherBookmarkPassword(const QString& Plain)
{
    if (Plain.isEmpty())
        return {};
    const QByteArray bytes = Plain.toUtf8();
    ruv::TSecretText secret(std::string_view(bytes.constData(), size_t(bytes.size())));
    return QString::fromStdString(secrets::ProtectSecret(secret, kBookmarkPasswordPurpose));
}

QString DecipherBookmarkPassword(const QString& Stored, bool* Unreadable)
{
    if (Unreadable)
        *Unreadable = false;
    const std::string stored = Stored.toStdString();
    if (!secrets::IsProtectedSecret(stored))
        return Stored;
    try {
        const ruv::TSecretText plain = secrets::UnprotectSecret(stored, kBookmarkPasswordPurpose);
        return QString::fromUtf8(plain.view().data(), qsizetype(plain.size()));
    } catch (const secrets::TSecretUnreadable&) {
        if (Unreadable)
            *Unreadable = true;
        return {};
    }
}

TNewBookmark NewBookmarkDefaults(TBookmarkCreator Creator, int FolderId)
{
    TNewBookmark bookmark;
    bookmark.Creator = Creator;
    bookmark.FolderId = FolderId;
    if (Creator == TBookmarkCreator::Paste || Creator == TBookmarkCreator::BrowserImport) {
        bookmark.Rating = 1;
        bookmark.SubmitDate = Now();
    } else if (Creator == TBookmarkCreator::CsvImport) {
        bookmark.Rating = 0;
    }
    return bookmark;
}

int AddBookmarkRow(Tdm& Module, const TNewBookmark& Bookmark)
{
    TVelmDBTable* table = Module.Bookmarks.get();
    if (!table || !table->GetActive())
        throw std::runtime_error("The bookmarks table is not open.");
    const bool tidelo = Bookmark.Creator == TBookmarkCreator::TideloImport;
    // Enciphered before the row is begun: without a keyring nothing is written.
    const QString password = EncipherBookmarkPassword(Bookmark.Password);
    const TDateTime now = Now();
    int id = 0;
    Module.StartTransaction();
    try {
        table->Append();
        table->SetAsInteger("FolderId", Bookmark.FolderId);
        if (Bookmark.Creator != TBookmarkCreator::CsvImport)
            table->SetAsWideString("EntryID", NewGuidString());
        table->SetAsWideString("Title", Bookmark.Title);
        table->SetAsWideString("URL", Bookmark.URL);
        table->SetAsWideString("Email", Bookmark.Email);
        table->SetAsWideString("ContactName", Bookmark.Keywords);
        table->SetAsWideString("Username", Bookmark.Username);
        table->SetAsWideString("Username2", Bookmark.Reference);
        table->SetAsWideString("Password", password);
        table->SetAsWideString("Otherref1", Bookmark.Otherref1);
        table->SetAsWideString("Otherref2", Bookmark.Otherref2);
        table->SetAsDateTime("SubmitDate", Bookmark.SubmitDate);
        table->SetAsDateTime("LastVisit", Bookmark.LastVisit);
        table->SetAsDateTime("LastCheck", Bookmark.LastCheck);
        table->SetAsDateTime("ExpiryDate", Bookmark.ExpiryDate);
        table->SetAsInteger("flag1", Bookmark.Flag1);
        table->SetAsInteger("flag2", Bookmark.Rating);
        table->SetAsInteger("flag3", Bookmark.Visits);
        table->SetAsInteger("flag4", tidelo ? Bookmark.Flag4 : 0);
        table->SetAsInteger("flag5", tidelo ? Bookmark.Flag5 : 0);
        table->SetAsInteger("Status", Bookmark.Status);
        table->SetAsInteger("Imageformat", 0);
        table->SetAsDateTime("CreationDate", now);
        table->SetAsDateTime("LastModificationTime", now);
        table->SetAsDateTime("LastIndexTime", 0);
        if (!Bookmark.Comments.isEmpty())
            table->SetWideMemo("Comments", Bookmark.Comments);
        if (!Bookmark.Thumbnail.isEmpty()) {
            std::unique_ptr<TStream> stream = table->CreateBlobStream("ThumbImage", TBlobStreamMode::bmWrite);
            stream->Seek(0, TSeekOrigin::soBeginning);
            if (stream->Write(Bookmark.Thumbnail.constData(), Bookmark.Thumbnail.size()) != Bookmark.Thumbnail.size())
                throw std::runtime_error("The thumbnail could not be written.");
            table->StoreBlobStream("ThumbImage", stream.get());
        }
        if (!table->Post())
            throw std::runtime_error("The bookmark could not be written.");
        id = int(table->GetLastAutoIncValue("id"));
        if (!Module.CommitTransaction())
            throw std::runtime_error("The bookmark could not be written.");
    } catch (...) {
        table->Cancel();
        Module.RollbackTransaction();
        throw;
    }
    Module.MarkFullTextChange(QStringLiteral("Bookmarks"), now);
    if (Module.Options.IndexBuildMode == 1)
        Module.UpdateFullTextIndex(QStringLiteral("Bookmarks"), id, false);
    return id;
}

int CheckBookmarkStatus(Tdm& Module, int Id, QString URL, const std::function<int(const QString&)>& CheckURL)
{
    TVelmDBTable* table = Module.Bookmarks.get();
    if (!table || !table->GetActive() || !CheckURL)
        return -2;
    if (!URL.contains(QStringLiteral("://")))
        URL.prepend(QStringLiteral("http://"));
    const int status = CheckURL(URL);
    Module.StartTransaction();
    try {
        if (!table->Locate("id", TVariant::FromInteger(Id))) {
            Module.RollbackTransaction();
            return -2;
        }
        table->Edit();
        table->SetAsInteger("Status", status);
        table->SetAsDateTime("LastCheck", Now());
        if (!table->Post())
            throw std::runtime_error("The status could not be written.");
        Module.CommitTransaction();
    } catch (...) {
        table->Cancel();
        Module.RollbackTransaction();
        throw;
    }
    return status;
}
