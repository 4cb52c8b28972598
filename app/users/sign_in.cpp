// The sign-in lookup over the data front (see sign_in.h).
#include "app/users/sign_in.h"

#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"

#include <memory>

namespace users {
namespace {

// Finds the Resources row a user signs in by and rewrites the password stored in such a row.
// FindSignInRow selects by name, filters by status, lets the caller's check judge the stored
// password and copies the columns of a passing row; its Id is the key RewriteStoredPassword
// updates by. Both take the identifier quotes from the database object, because these differ
// between engines, and both give up before building a query when there is no connection.
std::string Quoted(const TVelmDB& db, const char* name)
{
    return db.OpenQuote() + name + db.CloseQuote();
}

QByteArray ReadBlob(const TVelmDBQuery& query, const std::string& name)
{
    // The caller owns the stream, so it is freed on each return. A null stream gives the same
    // empty array as an empty blob.
    const std::unique_ptr<TStream> stream = query.CreateBlobStream(name, TBlobStreamMode::bmRead);
    if (!stream)
        return {};
    const std::vector<uint8_t> bytes = stream->ReadAll();
    // The constructor copies the bytes, so the result outlives the vector.
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

std::optional<TSignInRow> FindSignInRow(TVelmDB& db, const QString& userName, const TStoredPasswordCheck& check)
{
    if (!db.GetConnected())
        return std::nullopt;
    TVelmDBQuery query(&db);
    query.GetSQL()->SetText("SELECT * FROM " + Quoted(db, "Resources") + " WHERE " + Quoted(db, "Username")
                            + " = :Username;");
    query.ParamByName("Username").SetAsWideString(userName.toStdU16String());
    query.Open();
    std::optional<TSignInRow> found;
    // There is no early exit: a later passing row overwrites found, which is how the last one
    // wins.
    for (query.First(); !query.GetEof(); query.Next()) {
        const int status = query.GetAsInteger("Status");
        if (status < 1 || status > 3)
            continue;
        const std::string stored = query.GetAsWideString("Password").toStdString();
        if (!check(stored))
            continue;
        TSignInRow row;
        row.Id = query.GetAsInteger("id");
        row.Status = status;
        row.EmailGroup = query.GetAsInteger("eMailGroupNumber");
        row.ImageIndex = query.GetAsInteger("ImageIndex");
        row.Caption = query.GetAsWideString("Caption");
        row.Email = query.GetAsWideString("Email");
        row.ResourceID = query.GetAsWideString("ResourceID");
        row.TimeBlockLinks = query.GetWideMemo("TimeBlockLinks");
        row.ItemSettings = ReadBlob(query, "ItemSettings");
        row.FolderSettings = ReadBlob(query, "FolderSettings");
        row.StoredPassword = stored;
        found = std::move(row);
    }
    query.Close();
    return found;
}

bool RewriteStoredPassword(TVelmDB& db, int id, const std::string& stored)
{
    if (!db.GetConnected())
        return false;
    TVelmDBQuery query(&db);
    query.GetSQL()->SetText("UPDATE " + Quoted(db, "Resources") + " SET " + Quoted(db, "Password")
                            + " = :Password WHERE " + Quoted(db, "id") + " = :id;");
    query.ParamByName("Password").SetAsWideString(QString::fromStdString(stored).toStdU16String());
    query.ParamByName("id").SetAsInteger(id);
    query.ExecSQL();
    // No affected row, as with an id that is not in the table, gives false.
    return query.GetRowsAffected() > 0;
}

}  // namespace users
