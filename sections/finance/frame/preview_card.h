// The record card's preview shared by the item-section windows: the HTML
// template of the program folder with its field tokens filled by the
// window, the escaping every field text gets (so markup in a name or in
// imported text shows as text), the page shown when the template is
// missing, the white framed placeholder picture, and the document behind
// the details view, which reads no file or address the page names: the
// picture whose source holds the window's image token is the item's JPEG
// thumbnail, any other the placeholder at the size its img tag asks for.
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

// Value as HTML text: "&", "<", ">" and both quotes become references and a
// carriage return a line break.
QString EscapePreviewText(const QString& Value);

// The template's lines with each field token ("|~Field=" up to the next
// "|") replaced by the escaped text FieldText gives for the name NameOf
// finds in the token's text after "|~Field=". A token without its closing
// "|" stays as it is with the rest of its line. The search goes on after
// each value, so a value is never read as a token itself. TokenCase says
// whether "Field" must be written so; the text of a name IsMarkup answers
// True for is HTML the caller escaped piece by piece and goes in as it is.
QString FillPreviewTokens(const QStringList& Lines, const std::function<QString(const QString& Token)>& NameOf,
                          const std::function<QString(const QString& Name)>& FieldText,
                          Qt::CaseSensitivity TokenCase = Qt::CaseSensitive,
                          const std::function<bool(const QString& Name)>& IsMarkup = {});
// The same with FieldHtml's answer inserted as it is: the caller escapes
// what it takes from the item (a card whose fields build rows of markup);
// the token found as TokenCase says.
QString FillPreviewTokensHtml(const QStringList& Lines, const std::function<QString(const QString& Token)>& NameOf,
                              const std::function<QString(const QString& Name)>& FieldHtml,
                              Qt::CaseSensitivity TokenCase = Qt::CaseSensitive);

// The text of Column of Table's current row by the column's type: "Unknown
// Field:" and the name for a column the table lacks; text as it is;
// floating point with two decimals; dates through DateTimeToDisplayText
// (empty up to 1); memos as MemoText makes them of the stored text.
QString PreviewFieldText(const TVelmDBTable& Table, const QString& Column,
                         const std::function<QString(const QString& Memo)>& MemoText);

// The lines of a template file: a byte-order mark read in its encoding,
// otherwise UTF-8 with Windows-1252 for bytes that are not. Empty when the
// file cannot be read.
QStringList ReadPreviewTemplateLines(const QString& Path);

// The page shown when the template file is missing: its full path in bold.
QString MissingPreviewTemplatePage(const QString& TemplatePath);

// A white picture of Size with a dotted focus rectangle along its edge.
QImage PreviewPlaceholderPicture(QSize Size);

class TPreviewCardDocument : public QTextDocument {
public:
    // ImageSource: the token a picture's source holds to show the thumbnail.
    TPreviewCardDocument(const QString& ImageSource, QObject* Parent = nullptr)
        : QTextDocument(Parent), FImageSource(ImageSource) {}

    // The current item's thumbnail bytes.
    QByteArray Thumbnail;
    // Notes the picture sizes of Html's img tags, then shows it.
    void SetCardHtml(const QString& Html);
    QImage PictureFor(const QString& Source) const;

protected:
    QVariant loadResource(int Type, const QUrl& Name) override;

private:
    QString FImageSource;
    QHash<QString, QSize> FSizes;
};
