// The vault's record card, tab 0: the template of the item's type in
// "System/PreviewCards/Vault/" of the program folder ("Details" with the
// type's suffix, "Details.html" for a type outside the table) filled from
// the item's row through the frame's preview templates (preview_card.h).
// The secret columns are read through VaultDecipher; while "Show Passwords
// as Stars" is checked the user name and both passwords show fifteen stars.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class TVelmDB;
class TVelmDBTable;

// The column name of a placeholder's text after "|~Field=": leading blanks
// skipped, then up to the first "~"; a name that begins with a double or
// single quote runs up to the next such quote.
QString VaultPlaceholderName(const QString& Token);
// The template's lines with their placeholders filled (preview_card.h) by
// the vault's name rule.
QString FillVaultTemplate(const QStringList& Lines, const std::function<QString(const QString& Column)>& FieldText);

// The template file of ItemType.
QString VaultTemplatePath(int ItemType);

// The text of one placeholder for Table's current row: "Unknown Field:" and
// the name for a column the table lacks; fifteen stars for "UserName",
// "Password" and "Password2" while Stars; dates as long date text above 1,
// else empty; floating point as currency with two decimals; secret columns
// deciphered under Db's vault key (a value that does not open reads empty).
QString VaultPreviewFieldText(TVelmDB& Db, const TVelmDBTable& Table, const QString& Column, bool Stars);

// The filled card of Table's current row from the template at Path; the
// missing-template page naming Path when it cannot be read.
QString VaultPreviewHtml(TVelmDB& Db, const TVelmDBTable& Table, const QString& Path, bool Stars);
