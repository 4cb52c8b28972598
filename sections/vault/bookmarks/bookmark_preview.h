// The bookmark's preview card: the template "System/PreviewCards/Zire/
// Details.html" of the program folder with its placeholders "|~Field=Name|"
// filled from the bookmark's row, and the picture "|~img=BookmarkImage~|"
// (the thumbnail) or a placeholder picture. Every value is written as text:
// "&", "<", ">" and both quotes become references and a carriage return a
// line break, so markup in a title or in imported comments shows as it is.
// The password column shows stars; the password itself is shown only in
// the editor.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTextDocument>

#include <functional>

class TVelmDBTable;

// What the preview shows for the password column.
inline constexpr char kPreviewPasswordStars[] = "********";
// The picture source the thumbnail stands behind.
inline constexpr char kBookmarkImageSource[] = "|~img=BookmarkImage~|";

// Value as HTML text.
QString EscapePreviewText(const QString& Value);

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

// The page shown when the template file is missing.
QString MissingPreviewTemplatePage(const QString& TemplatePath);

// A white picture of Size with a focus rectangle along its edge (white its
// transparent colour).
QImage PreviewPlaceholderPicture(QSize Size);

// The document of the record card's details view. It reads nothing the
// page names: a picture whose source holds kBookmarkImageSource is the
// thumbnail (when it decodes as JPEG), any other the placeholder picture at
// the size its img tag asks for (100 x 100 when it asks none).
class TBookmarkPreviewDocument : public QTextDocument {
public:
    explicit TBookmarkPreviewDocument(QObject* Parent = nullptr) : QTextDocument(Parent) {}

    // The current bookmark's thumbnail bytes.
    QByteArray Thumbnail;
    // Notes the picture sizes of Html's img tags, then shows it.
    void SetCardHtml(const QString& Html);
    QImage PictureFor(const QString& Source) const;

protected:
    QVariant loadResource(int Type, const QUrl& Name) override;

private:
    QHash<QString, QSize> FSizes;
};
