// Which Resources row a user signs in by, and rewriting a row's stored
// password, as plain functions over a connected TVelmDB (local engine or
// MySQL server). The data module's Tdm::SignIn sits on top of them.
//
// The rows whose Username equals the typed name are selected with the name
// as a bound parameter; the stored password of each row with a sign-in
// status (1 administrator, 2 manager, 3 user) is checked in code by the
// caller's check, never compared in SQL. Of the rows that pass, the last one
// in the result wins. Rows of status 0 or any other value are passed over
// without a check.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <string>

class TVelmDB;

namespace users {

// The columns of the row that signs a user in.
struct TSignInRow {
    int Id = 0;
    int Status = 0;
    int EmailGroup = 0;
    int ImageIndex = -1;
    QString Caption;
    QString Email;
    QString ResourceID;
    QString TimeBlockLinks;
    QByteArray ItemSettings;
    QByteArray FolderSettings;
    std::string StoredPassword;  // the Password column as stored
};

// Answers whether the typed password matches a row's stored form.
using TStoredPasswordCheck = std::function<bool(const std::string& stored)>;

// The row userName signs in by, or nothing. Nothing when db is not
// connected. The engine's errors on a local database reach the caller.
std::optional<TSignInRow> FindSignInRow(TVelmDB& db, const QString& userName, const TStoredPasswordCheck& check);

// Writes stored as the Password of row id (both bound parameters); True
// when the row was found.
bool RewriteStoredPassword(TVelmDB& db, int id, const std::string& stored);

}  // namespace users
