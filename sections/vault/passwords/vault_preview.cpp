// The vault's record card (see vault_preview.h).
#include "sections/vault/passwords/vault_preview.h"

#include "data/front/velm_db_table.h"
#include "foundation/utils/date_texts.h"
#include "base/dataset/field_type.h"
#include "foundation/folders/folders.h"
#include "sections/finance/frame/preview_card.h"
#include "sections/vault/passwords/vault_entries.h"
#include "sections/vault/passwords/vault_item_pages.h"
#include "sections/vault/passwords/vault_item_types.h"
#include "sections/vault/passwords/vault_secrets.h"

#include <QFileInfo>
#include <QLocale>

// Turns the current row of a vault table into the HTML of its card. VaultPreviewHtml reads the
// template lines and hands them to FillVaultTemplate, which supplies VaultPlaceholderName to cut
// out the column names and a callback into VaultPreviewFieldText for the texts. The row must stay
// current in Table until the page is built.
QString VaultPlaceholderName(const QString& Token)
{
    qsizetype from = 0;
    while (from < Token.size() && Token[from] == QLatin1Char(' '))
        ++from;
    if (from < Token.size() && (Token[from] == QLatin1Char('"') || Token[from] == QLatin1Char('\''))) {
        const QChar quote = Token[from];
        const qsizetype end = Token.indexOf(quote, from + 1);
        // For 'My~Col' the quotes are at 0 and 7, so mid(1, 6) gives My~Col with its tilde.
        // Without a closing quote the length -1 takes the rest.
        return Token.mid(from + 1, end < 0 ? -1 : end - from - 1);
    }
    const qsizetype end = Token.indexOf(QLatin1Char('~'), from);
    return Token.mid(from, end < 0 ? -1 : end - from);
}

QString FillVaultTemplate(const QStringList& Lines, const std::function<QString(const QString& Column)>& FieldText)
{
    return FillPreviewTokens(Lines, VaultPlaceholderName, FieldText);
}

QString VaultTemplatePath(int ItemType)
{
    return ProgramFolder() + QStringLiteral("/System/PreviewCards/Vault/Details") +
           VaultItemTypeTemplateSuffix(ItemType) + QStringLiteral(".html");
}

QString VaultPreviewFieldText(TVelmDB& Db, const TVelmDBTable& Table, const QString& Column, bool Stars)
{
    // Comes before the lookup and the deciphering, so a starred column needs no key and shows
    // stars even when its value is empty.
    if (Stars && (Column == QLatin1String("UserName") || Column == QLatin1String("Password") ||
                  Column == QLatin1String("Password2")))
        return QString::fromLatin1(kVaultStars);
    const std::string name = Column.toStdString();
    if (!Table.FieldExists(name))
        return QStringLiteral("Unknown Field:") + Column;
    // Has to leave ahead of the switch, whose default would show the stored form.
    if (vault::IsVaultSecretColumn(Column))
        return vault::VaultDecipher(Db, ReadVaultColumn(Table, name), Column);
    switch (TFieldType(Table.GetFieldType(name))) {
    case ftDate:
    case ftDateTime: {
        const double value = Table.GetAsDateTime(name);
        return value > 1 ? DateTimeToLongText(value) : QString();
    }
    case ftFloat:
    // The null symbol makes Qt use the locale's own currency sign.
    case ftCurrency: return QLocale().toCurrencyString(Table.GetAsFloat(name), QString(), 2);
    default: return ReadVaultColumn(Table, name);
    }
}

QString VaultPreviewHtml(TVelmDB& Db, const TVelmDBTable& Table, const QString& Path, bool Stars)
{
    const QStringList lines = ReadPreviewTemplateLines(Path);
    if (lines.isEmpty())
        return MissingPreviewTemplatePage(Path);
    return FillVaultTemplate(lines,
                             [&](const QString& Column) { return VaultPreviewFieldText(Db, Table, Column, Stars); });
}
