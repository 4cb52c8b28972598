// The document and mail texts of the full-text index (see item_texts.h).
#include "app/fulltext/item_texts.h"

#include "base/codepage/codepage.h"
#include "foundation/utils/web_texts.h"
#include "platform/mime/mime_message.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/formats/rich_formats.h"
#include "platform/richtext/xml/rich_xml.h"

#include <exception>

namespace {

constexpr qsizetype kSmallestReadBody = 11;

bool containsNoCase(const QString& text, const QString& part) { return text.contains(part, Qt::CaseInsensitive); }

// A mail's parts are taken in order, text parts only. The later choice wins
// while looking, and looking stops once both a plain and an HTML text were
// found: so a plain part then an HTML part gives the HTML text, and the
// other way round the plain one.
QString chosenMailText(const MimeMessage& message)
{
    bool plainFound = false;
    bool htmlFound = false;
    QString chosen;
    for (const MimePart& part : message.parts()) {
        if (plainFound && htmlFound)
            break;
        if (part.kind != MimePartKind::Text)
            continue;
        QString text = part.text();
        const bool html =
            containsNoCase(part.contentType, QStringLiteral("text/html")) ||
            (!htmlFound && text.startsWith(QStringLiteral("content-type: text/html"), Qt::CaseInsensitive));
        if (html) {
            text.remove(QStringLiteral("Content-Type: text/html; charset=\"us-ascii"));
            text.remove(QStringLiteral("Content-Transfer-Encoding: 8bit"));
            chosen = text;
            htmlFound = true;
            continue;
        }
        if (!containsNoCase(part.contentType, QStringLiteral("text/plain")) &&
            (containsNoCase(text, QStringLiteral("type: text/html")) ||
             containsNoCase(text, QStringLiteral("<!DOCTYPE HTML")) ||
             (containsNoCase(text, QStringLiteral("<html>")) && containsNoCase(text, QStringLiteral("</html>"))) ||
             containsNoCase(message.contentType(), QStringLiteral("text/html")))) {
            if (text.isEmpty())
                continue;
            chosen = text;
            htmlFound = true;
            continue;
        }
        if (!text.isEmpty()) {
            chosen = text;
            plainFound = true;
        }
    }
    if (!plainFound && !htmlFound && !message.body().isEmpty())
        chosen = message.parts().front().text();
    return chosen;
}

}  // namespace

QString BlankAngleBrackets(const QString& Text)
{
    QString blanked = Text;
    blanked.replace(QLatin1Char('<'), QLatin1Char(' ')).replace(QLatin1Char('>'), QLatin1Char(' '));
    return blanked;
}

QString DocumentBodyText(const QByteArray& Body)
{
    if (Body.size() < kSmallestReadBody)
        return {};
    try {
        RichDocument document;
        if (Body.front() == '<') {
            // Our stored XML form keeps the text in attributes, which tag
            // stripping would drop with the tags: it is read as a document.
            if (loadRichXml(Body, document))
                return plainText(document);
            return HtmlToPlainText(
                QString::fromStdU16String(ansiToUtf16(std::string_view(Body.constData(), size_t(Body.size())))));
        }
        if (!loadRichGeneric(Body, document, TextLoadMode::Detect))
            return {};
        return plainText(document);
    } catch (const std::exception&) {
        return {};
    }
}

QString MailBodyText(const QByteArray& Body)
{
    if (Body.size() < kSmallestReadBody)
        return {};
    try {
        const MimeMessage message = MimeMessage::parse(Body, MimeMode::Decoded);
        const QString text = chosenMailText(message) + QLatin1Char(' ') + message.subject() + QLatin1Char(' ') +
                             BlankAngleBrackets(message.from().text()) + QLatin1Char(' ') +
                             BlankAngleBrackets(message.to().text()) + QLatin1Char(' ') +
                             BlankAngleBrackets(message.cc().text()) + QLatin1Char(' ') +
                             BlankAngleBrackets(message.bcc().text());
        return HtmlToPlainText(text);
    } catch (const std::exception&) {
        return {};
    }
}
