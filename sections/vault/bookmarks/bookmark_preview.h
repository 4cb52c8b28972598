// The bookmark's preview card: the template "System/PreviewCards/Zire/
// Details.html" of the program folder with its placeholders "|~Field=Name|"
// filled from the bookmark's row, and the picture "|~img=BookmarkImage~|"
// (the thumbnail) or a placeholder picture. Every value is written as text:
// "&", "<", ">" and both quotes become references and a carriage return a
// line break, so markup in a title or in imported comments shows as it is.
// The password column shows stars; the password itself is shown only in
// the editor.
#pragma once

#include "sections/finance/frame/preview_card.h"

#include <QString>
#include <QStringList>

#include <functional>

class TVelmDBTable;

// What the preview shows for the password column.
inline constexpr char kPreviewPasswordStars[] = "********";
// The picture source the thumbnail stands behind.
inline constexpr char kBookmarkImageSource[] = "|~img=BookmarkImage~|";

// The template's lines with each placeholder replaced by the escaped text
// FieldText gives for its column name (letters, digits and - . / : \ _
// after "Field=", leading blanks skipped); a line with an unterminated
// placeholder keeps the rest as it is.
QString FillPreviewTemplate(const QStringList& Lines, const std::function<QString(const QString& Column)>& FieldText);

// The text of Column of Table's current row by the column's type: "Unknown
// Field:" and the name for a column the table lacks; floating point with two
// decimals; dates through DateTimeToDisplayText (empty up to 1); comments
// kept as a document as their plain text; the password as stars.
QString BookmarkPreviewFieldText(const TVelmDBTable& Table, const QString& Column);

// The document of the record card's details view (preview_card.h): the
// picture whose source holds kBookmarkImageSource is the thumbnail.
class TBookmarkPreviewDocument : public TPreviewCardDocument {
public:
    explicit TBookmarkPreviewDocument(QObject* Parent = nullptr)
        : TPreviewCardDocument(QString::fromLatin1(kBookmarkImageSource), Parent) {}
};
