// The bookmark record's rules (see bookmark_records.h).
#include "sections/vault/bookmarks/bookmark_records.h"

#include "app/datamodule/dm.h"
#include "crypto/engine/secure_buffer.h"
#include "data/front/velm_db_table.h"
#include "base/datetime/datetime.h"
#include "foundation/utils/text_utils.h"
#include "foundation/utils/web_texts.h"
#include "base/dataset/streams.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/schema/open/schema_open.h"
#include "platform/secrets/keyring.h"
#include "platform/secrets/protector.h"
#include "sections/vault/passwords/vault_secrets.h"

#include <optional>
#include <vector>

#include <stdexcept>

// Turns a status number into list text, so 404 reads "Not Found (404)", and holds the write paths
// for bookmark rows and their stored passwords. A new row starts from NewBookmarkDefaults, is
// filled in by the caller and goes to AddBookmarkRow, which enciphers the password before it
// touches the table. Reading a password tries the database's key first and the user's own key
// second, and the migration uses that same second step to find what it must move. Row writes run
// inside the module's transaction calls, so the table must be open and the module connected.
QString BookmarkStatusText(int Status) { return HttpStatusText(Status) + QStringLiteral(" (%1)").arg(Status); }

QString EncipherBookmarkPassword(TVelmDB& Db, const QString& Plain)
{
    return vault::DatabaseKeyEncipher(Db, Plain, kBookmarkPasswordPurpose);
}

namespace {

// The plain text of a value in the older form under the user's own key; no
// value when it does not open here.
std::optional<QString> openedUnderUsersKey(const QString& Stored)
{
    // A value that does not open and a keyring that does not answer end alike, as no value. The
    // caller then reports the password unreadable instead of failing, and the migration leaves the
    // row as it is.
    try {
        const ruv::TSecretText plain = secrets::UnprotectSecret(Stored.toStdString(), kBookmarkPasswordPurpose);
        return QString::fromUtf8(plain.view().data(), qsizetype(plain.size()));
    } catch (const secrets::TSecretUnreadable&) {
        return std::nullopt;
    } catch (const secrets::TKeyringUnavailable&) {
        return std::nullopt;
    }
}

constexpr char kMigratedMarkKey[] = "vltbm";

}  // namespace

QString DecipherBookmarkPassword(TVelmDB& Db, const QString& Stored, bool* Unreadable)
{
    bool unreadable = false;
    QString plain = vault::DatabaseKeyDecipher(Db, Stored, kBookmarkPasswordPurpose, &unreadable);
    // The user's key is tried only after the database's key has failed. Success there clears the
    // flag, so the caller can't tell which key opened the value.
    if (unreadable) {
        if (std::optional<QString> older = openedUnderUsersKey(Stored)) {
            plain = *older;
            unreadable = false;
        }
    }
    if (Unreadable)
        *Unreadable = unreadable;
    return plain;
}

int MigrateBookmarkPasswords(Tdm& Module)
{
    TVelmDB* db = Module.Connected() ? Module.Zentv.get() : nullptr;
    if (!db)
        return 0;
    // The key is opened before the fingerprint is compared, because the early return below also
    // needs HasKey to hold. A mark left under another keyring differs from the fingerprint, so the
    // scan runs again.
    vault::TVaultKeyChain& keys = vault::VaultKeysFor(*db);
    const vault::TKeyOpen opened = keys.OpenWithKeyring();
    const QString fingerprint = vault::KeyringWrapFingerprint(*db);
    QString mark;
    schema::ReadDBValue(*db, 1, QString::fromLatin1(kMigratedMarkKey), mark);
    if (keys.HasKey() && !fingerprint.isEmpty() && mark == fingerprint)
        return 0;
    struct TMoved {
        int Id;
        QString Plain;
    };
    // The rows are gathered first and written later, so the query is closed before its table is
    // updated.
    std::vector<TMoved> moved;
    {
        TVelmDBQuery query(db);
        query.GetSQL()->SetText("SELECT id, `Password` FROM Bookmarks WHERE `Password` LIKE 'ztps1:%'");
        query.Open();
        for (query.First(); !query.GetEof(); query.Next()) {
            const QString stored = query.GetAsWideString("Password");
            // Starts true so that without a database key each value goes straight to the user's
            // key. With a key, a value that already opens under it is skipped, which makes a
            // repeated run harmless.
            bool unreadable = true;
            if (keys.HasKey())
                vault::DecipherWithKey(keys.Key(), stored, kBookmarkPasswordPurpose, &unreadable);
            if (!unreadable)
                continue;
            if (std::optional<QString> older = openedUnderUsersKey(stored))
                moved.push_back({query.GetAsInteger("id"), *older});
        }
        query.Close();
    }
    // Wipes the gathered plain passwords. It is called on the return without a key, on a failed
    // commit, on an exception inside the transaction and after success, so a new way out below
    // this point must call it too.
    const auto cleanUp = [&] {
        for (TMoved& each : moved)
            vault::WipeText(each.Plain);
    };
    // A key is made only when there is something to move and the database keeps none. A key that
    // exists but does not open here must not be replaced, or the values under it would be lost.
    if (!moved.empty() && opened == vault::TKeyOpen::NoKey)
        keys.CreateForKeyring();
    if (!keys.HasKey()) {
        cleanUp();
        return 0;  // nothing opens the database's key here: every value stays
    }
    // Runs even when nothing was gathered, because the mark still has to be written for the next
    // call to return early.
    Module.StartTransaction();
    try {
        TVelmDBQuery update(db);
        for (const TMoved& each : moved) {
            update.Close();
            update.GetSQL()->SetText("UPDATE Bookmarks SET `Password` = :Password WHERE id = :Id");
            update.ParamByName("Password")
                .SetAsWideString(vault::EncipherWithKey(keys.Key(), each.Plain, kBookmarkPasswordPurpose).toStdU16String());
            update.ParamByName("Id").SetAsInteger(each.Id);
            update.ExecSQL();
        }
        // Read again because CreateForKeyring may have run since the first reading. The mark is
        // written in the same transaction as the passwords, so it can't stand without them.
        const QString now = vault::KeyringWrapFingerprint(*db);
        if (!now.isEmpty() && !schema::WriteDBValue(*db, QString::fromLatin1(kMigratedMarkKey), now))
            throw std::runtime_error("The bookmark passwords could not be marked as moved.");
        if (!Module.CommitTransaction()) {
            cleanUp();
            return -1;
        }
    } catch (...) {
        Module.RollbackTransaction();
        cleanUp();
        throw;
    }
    cleanUp();
    return int(moved.size());
}

// The editor and the Tidelo import fall through both branches and keep the struct's Rating -1 and
// empty SubmitDate until the caller sets them.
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

// Uses the module's shared table, so its current record changes. Throws before any transaction
// starts when the table is closed or the password can't be enciphered.
int AddBookmarkRow(Tdm& Module, const TNewBookmark& Bookmark)
{
    TVelmDBTable* table = Module.Bookmarks.get();
    if (!table || !table->GetActive())
        throw std::runtime_error("The bookmarks table is not open.");
    const bool tidelo = Bookmark.Creator == TBookmarkCreator::TideloImport;
    // Enciphered before the row is begun: without a keyring nothing is written.
    const QString password = EncipherBookmarkPassword(*Module.Zentv, Bookmark.Password);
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
        // Some columns hold something other than their name says: Keywords go into ContactName and
        // Reference into Username2, while Rating and Visits go into flag2 and flag3 below. Readers
        // of the row must use the same mapping.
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
        // A caller's Flag4 and Flag5 are dropped for other creators: a CSV row given Flag5
        // 0x123456 is stored with 0, a Tidelo row keeps it.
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
            // A short write throws, so the whole row is rolled back and no bookmark is left with
            // half a picture.
            if (stream->Write(Bookmark.Thumbnail.constData(), Bookmark.Thumbnail.size()) != Bookmark.Thumbnail.size())
                throw std::runtime_error("The thumbnail could not be written.");
            table->StoreBlobStream("ThumbImage", stream.get());
        }
        if (!table->Post())
            throw std::runtime_error("The bookmark could not be written.");
        // Read after Post, since the engine assigns the id when the row is written.
        id = int(table->GetLastAutoIncValue("id"));
        if (!Module.CommitTransaction())
            throw std::runtime_error("The bookmark could not be written.");
    } catch (...) {
        // Drops the row still being edited before the transaction is undone.
        table->Cancel();
        Module.RollbackTransaction();
        throw;
    }
    // Reached only after the commit, so a row that failed leaves no full-text mark behind.
    Module.MarkFullTextChange(QStringLiteral("Bookmarks"), now);
    if (Module.Options.IndexBuildMode == 1)
        Module.UpdateFullTextIndex(QStringLiteral("Bookmarks"), id, false);
    return id;
}

// Also gives -2 when the table is closed or CheckURL is empty, and in those cases no address is
// asked.
int CheckBookmarkStatus(Tdm& Module, int Id, QString URL, const std::function<int(const QString&)>& CheckURL)
{
    TVelmDBTable* table = Module.Bookmarks.get();
    if (!table || !table->GetActive() || !CheckURL)
        return -2;
    if (!URL.contains(QStringLiteral("://")))
        URL.prepend(QStringLiteral("http://"));
    // Asked before the transaction starts, so a slow server does not hold it open.
    const int status = CheckURL(URL);
    Module.StartTransaction();
    try {
        // The row is looked up after the answer came, as it may have been deleted meanwhile. The
        // transaction is closed on this way out as well.
        if (!table->Locate("id", TVariant::FromInteger(Id))) {
            Module.RollbackTransaction();
            return -2;
        }
        // LastModificationTime is left alone, so a check does not count as an edit of the
        // bookmark.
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
