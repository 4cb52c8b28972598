// The resource's preview card: one of the three templates of the program
// folder ("System/PreviewCards/Resources/Details.html" for a person,
// "ProductDetails.html" for a product, "ServiceDetails.html" for a service)
// with its field tokens ("|~Field=Caption~|") filled from the resource's
// row, and the picture "|~img=ResourceImage~|" (the resource's JPEG
// picture) or the placeholder picture. Every value is written as text (see
// preview_card.h), so markup in a name or description shows as it is.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class TVelmDBTable;

// The picture source the resource's picture stands behind.
inline constexpr char kResourceImageSource[] = "|~img=ResourceImage~|";

// The template file name of a kind; empty for a kind without a card.
QString ResourceTemplateName(int ItemType);

// The field name of a token's text after "|~Field=": leading blanks
// skipped, then up to the next "~", or, when it begins with a double or
// single quote, up to the next double or single quote.
QString ResourcePreviewFieldName(const QString& Token);

// The template's lines with each field token replaced by the escaped text
// FieldText gives for its name; lines joined by line breaks.
QString FillResourcePreview(const QStringList& Lines, const std::function<QString(const QString& Name)>& FieldText);

// The names of the resource's type and category (GenericType and
// GenericCategory); empty for an id that is not above 0 or has no row.
using TResourceLookupName = std::function<QString(bool Category, int Id)>;
// The text of field Name of Table's current row: "TypeName" and
// "CategoryName" by LookupName, "ProductStatus" as "For Sale",
// "Promotional" or "Inactive", any column by its type (memos whole), and
// "Unknown Field:" with the name for anything else.
QString ResourcePreviewFieldText(const TVelmDBTable& Table, const QString& Name, const TResourceLookupName& LookupName);
