// The resource's preview card (see resource_preview.h).
#include "sections/finance/resources/resource_preview.h"

#include "data/front/velm_db_table.h"
#include "sections/finance/frame/preview_card.h"
#include "sections/finance/resources/resource_records.h"

// Supplies the resource's part of the preview card: the template for a kind, the reading of a
// token and the text for a field. FillResourcePreview hands ResourcePreviewFieldName to
// FillPreviewTokens as the token reader, together with the caller's FieldText, which can be built
// on ResourcePreviewFieldText and a table standing on the wanted row.
QString ResourceTemplateName(int ItemType)
{
    switch (ItemType) {
    case kResourcePerson: return QStringLiteral("Details.html");
    case kResourceProduct: return QStringLiteral("ProductDetails.html");
    case kResourceService: return QStringLiteral("ServiceDetails.html");
    default: return {};
    }
}

// Unquoted, City~| gives City; quoted, "A~B" gives A~B, because inside quotes the tilde no longer
// ends the name. A token without its closing mark is taken to the end.
QString ResourcePreviewFieldName(const QString& Token)
{
    qsizetype from = 0;
    while (from < Token.size() && Token.at(from) == QLatin1Char(' '))
        ++from;
    const bool quoted = from < Token.size() && (Token.at(from) == QLatin1Char('"') || Token.at(from) == QLatin1Char('\''));
    if (quoted)
        ++from;
    qsizetype to = from;
    while (to < Token.size()) {
        const QChar c = Token.at(to);
        if (quoted ? (c == QLatin1Char('"') || c == QLatin1Char('\'')) : c == QLatin1Char('~'))
            break;
        ++to;
    }
    return Token.mid(from, to - from);
}

QString FillResourcePreview(const QStringList& Lines, const std::function<QString(const QString& Name)>& FieldText)
{
    return FillPreviewTokens(Lines, ResourcePreviewFieldName, FieldText);
}

QString ResourcePreviewFieldText(const TVelmDBTable& Table, const QString& Name, const TResourceLookupName& LookupName)
{
    if (Name == QLatin1String("TypeName") || Name == QLatin1String("CategoryName")) {
        const bool category = Name == QLatin1String("CategoryName");
        const int id = Table.GetAsInteger(category ? "GenericCategory" : "GenericType");
        // An empty std::function throws when called, so LookupName is tested first; without one
        // the text is empty.
        return id > 0 && LookupName ? LookupName(category, id) : QString();
    }
    if (Name == QLatin1String("ProductStatus")) {
        switch (Table.GetAsInteger("ProductStatus")) {
        case 0: return QStringLiteral("For Sale");
        case 1: return QStringLiteral("Promotional");
        case 2: return QStringLiteral("Inactive");
        // A status outside 0 to 2 gives an empty text here and does not go on to PreviewFieldText.
        default: return {};
        }
    }
    return PreviewFieldText(Table, Name, {});
}
