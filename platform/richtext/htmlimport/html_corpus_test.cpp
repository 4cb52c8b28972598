// The importer against independent readers, over a corpus made here: HTML
// mails written by Python's email module, the pages our own plain and CSS
// writers make of the samples, and LibreOffice's HTML export of an RTF
// fixture. Python's html.parser (testdata/html_reference.py) reads each page:
// the imported text, the table shapes and the bold, italic and link runs
// must agree with it; our own pages must also give back the samples' text,
// run styles, lists and table shapes.
#include "platform/richtext/htmlimport/html_import.h"

#include "testing/support/python_reference.h"
#include "platform/mime/mime_message.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/html/rich_html.h"
#include "platform/richtext/probe/libreoffice_support.h"
#include "platform/richtext/probe/samples.h"
#include "platform/richtext/rtf/rich_rtf.h"
#include "testing/support/outside_reference.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each page is read twice, by this script and by the importer, and both readings take the form of
// a PageReading so that they can be compared field by field. The script is called in two ways:
// "read" prints its reading of one page as JSON, and "mails" fills a folder with .eml files. Pages
// of our own writers go through a second comparison, in which the imported document is held
// against the sample it was written from.
const std::string kReference = ZT_TEST_DATA_DIR "/html_reference.py";

// Blanks normalised; control characters and non-characters, which no HTML
// reader keeps as they are, left out.
QString normalised(QString text)
{
    text.replace(QChar(0x00A0), QLatin1Char(' '));
    QString kept;
    kept.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        // Pairs are copied whole before the filter below, which drops every surrogate it meets and
        // would otherwise lose characters outside the basic plane.
        if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            kept += ch;
            kept += text[++i];
            continue;
        }
        const bool control = ch.category() == QChar::Other_Control && !ch.isSpace();
        // U+FFFD goes too, because our writers put it where a character cannot stand in HTML. A
        // sample text of a, U+0001, b and its page text of a, U+FFFD, b both come out as "ab" and
        // compare equal.
        if (!control && !ch.isSurrogate() && ch.unicode() != 0xFFFE && ch.unicode() != 0xFFFF && ch.unicode() != 0xFFFD)
            kept += ch;
    }
    return kept.simplified();
}

std::string shown(const QStringList& list)
{
    return list.join(QStringLiteral(" | ")).toStdString();
}

// What the reference and our import say about one page.
struct PageReading {
    QString text;
    // Tables are [rows, columns] pairs in document order. Bold and italic hold one string for each
    // stretch, links hold [text, target] pairs. Both readers must use exactly these shapes, since
    // the arrays are compared as JSON.
    QJsonArray tables, bold, italic, links;
};

PageReading referenceReading(const QString& path)
{
    const ProgramResult result = RunProgram({"/usr/bin/python3", kReference, "read", path.toStdString()});
    // A function that returns a value cannot use a fatal assertion, so a failed script is only
    // recorded here. Output that is not JSON gives an empty object and so an empty text, at which
    // expectSameReading stops.
    EXPECT_EQ(result.exitCode, 0) << path.toStdString();
    const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(result.output)).object();
    // Only the text is normalised on this side. The stretches are taken as the script prints them,
    // while Stretches normalises its own before adding them.
    return {normalised(object.value("text").toString()), object.value("tables").toArray(), object.value("bold").toArray(),
            object.value("italic").toArray(), object.value("links").toArray()};
}

void collectTables(const RichItems& items, QJsonArray& tables)
{
    for (const RichItem& item : items.items())
        if (item.kind == ItemKind::Table) {
            // A table is added before its cells are searched, so an outer table stands ahead of
            // the tables nested in it.
            tables.append(QJsonArray{item.table->rows(), item.table->cols()});
            for (int r = 0; r < item.table->rows(); ++r)
                for (int c = 0; c < item.table->cols(); ++c)
                    collectTables(item.table->cell(r, c).items, tables);
        }
}

// The stretches of text whose style has the flag, as the reference cuts
// them: any other text or a paragraph start ends a stretch.
class Stretches {
public:
    // The constructor does all the work, so result is complete as soon as the object exists and
    // can be taken from a temporary. The document is held by reference and must outlive the
    // object. The last close() is needed because a stretch that runs to the end of the document
    // has nothing after it to end it.
    Stretches(const RichDocument& document, std::function<bool(const TextStyle&)> flag, bool withTarget)
        : document_(document), flag_(std::move(flag)), withTarget_(withTarget)
    {
        walk(document.items);
        close();
    }
    QJsonArray result;

private:
    void walk(const RichItems& items)
    {
        for (const RichItem& item : items.items()) {
            if (item.newParagraph || item.newLine || item.kind != ItemKind::Text)
                close();
            if (item.kind == ItemKind::Table) {
                for (int r = 0; r < item.table->rows(); ++r)
                    for (int c = 0; c < item.table->cols(); ++c) {
                        walk(item.table->cell(r, c).items);
                        // Closing after each cell keeps a bold end of one cell and a bold start of
                        // the next from becoming one stretch.
                        close();
                    }
                continue;
            }
            if (item.kind != ItemKind::Text)
                continue;
            const bool on = flag_(document_.style.textStyle(item.styleNo));
            if (!on) {
                // Blank text without the flag neither ends a stretch nor joins it. Bold "one", a
                // plain blank and bold "two" therefore give the single stretch "onetwo", while any
                // visible plain text between them gives two.
                if (!normalised(item.text).isEmpty())
                    close();
                continue;
            }
            // Two links side by side have the same flag, so only a change of target can separate
            // them. This must run before target_ is overwritten below, or the first link would be
            // stored with the second one's target.
            if (open_ && withTarget_ && item.tag != target_)
                close();
            open_ = true;
            text_ += item.text;
            target_ = item.tag;
        }
    }
    void close()
    {
        // Stretches of blanks alone are dropped. Calling this with nothing open changes nothing,
        // so walk() can close freely at every border. target_ may keep its old value, as it is
        // read only while open_ is set.
        if (open_ && !normalised(text_).isEmpty())
            result.append(withTarget_ ? QJsonValue(QJsonArray{normalised(text_), target_}) : QJsonValue(normalised(text_)));
        open_ = false;
        text_.clear();
    }
    const RichDocument& document_;
    std::function<bool(const TextStyle&)> flag_;
    bool withTarget_;
    bool open_ = false;
    QString text_, target_;
};

PageReading ourReading(const RichDocument& document)
{
    PageReading reading;
    reading.text = normalised(plainText(document));
    collectTables(document.items, reading.tables);
    reading.bold = Stretches(document, [](const TextStyle& s) { return s.bold; }, false).result;
    reading.italic = Stretches(document, [](const TextStyle& s) { return s.italic; }, false).result;
    reading.links = Stretches(document, [](const TextStyle& s) { return s.hyperlink; }, true).result;
    return reading;
}

RichDocument imported(const QString& html)
{
    HtmlViewer viewer;
    EXPECT_TRUE(viewer.LoadFromString(html));
    TvyrImportHTMLViewer importer;
    // The handler leaves the picture and its sizes as they were passed in, so the readings do not
    // depend on any image being found.
    importer.OnImageRequest = [](const QString&, Picture&, int&, int&) {};
    RichDocument document;
    importer.Import(viewer, document);
    return document;
}

void expectSameReading(const QString& page, const QString& name, QTemporaryDir& folder, bool runs = true)
{
    SCOPED_TRACE(name.toStdString());
    const QString path = folder.filePath(name + QStringLiteral(".html"));
    {
        // The inner block closes the file before the script is started; otherwise Python could
        // read a page whose end is still in the buffer.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(page.toUtf8());
    }
    const PageReading reference = referenceReading(path);
    const PageReading ours = ourReading(imported(page));
    // Two empty texts would be equal, so an empty reference stops the check here. Text and tables
    // are always compared; runs set to false leaves out bold, italic and links.
    ASSERT_FALSE(reference.text.isEmpty());
    EXPECT_EQ(ours.text.toStdString(), reference.text.toStdString());
    EXPECT_EQ(ours.tables, reference.tables);
    if (!runs)
        return;
    EXPECT_EQ(ours.bold, reference.bold) << QJsonDocument(ours.bold).toJson().toStdString();
    EXPECT_EQ(ours.italic, reference.italic) << QJsonDocument(ours.italic).toJson().toStdString();
    EXPECT_EQ(ours.links, reference.links) << QJsonDocument(ours.links).toJson().toStdString();
}

TEST(HtmlCorpus, MailsWrittenByPythonsEmailModule)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_EQ(RunProgram({"/usr/bin/python3", kReference, "mails", folder.path().toStdString()}).exitCode, 0);
    const QStringList mails = QDir(folder.path()).entryList({QStringLiteral("*.eml")}, QDir::Files);
    // The fixed number makes sure that the loop below runs over the full set and does not pass on
    // an empty folder.
    ASSERT_EQ(mails.size(), 4);
    for (const QString& name : mails) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const MimeMessage message = MimeMessage::parse(file.readAll(), MimeMode::Decoded);
        QString html, plain;
        // If a message has several parts of one type, the last one is used. The HTML part is what
        // gets compared; the plain part only has to be there and hold text.
        for (const MimePart& part : message.parts()) {
            if (part.contentType == QLatin1String("text/html"))
                html = part.text();
            if (part.contentType == QLatin1String("text/plain"))
                plain = part.text();
        }
        ASSERT_FALSE(html.isEmpty()) << name.toStdString();
        EXPECT_FALSE(plain.trimmed().isEmpty()) << name.toStdString();
        expectSameReading(html, QFileInfo(name).completeBaseName(), folder);
    }
}

// Text items of the document as (text, bold, italic, underline, strike,
// link) runs, equal neighbours merged, blank-only items dropped.
QStringList styledRuns(const RichItems& items, const StyleSheet& sheet)
{
    QStringList runs;
    QString signature, text;
    // A run is written as five digits and its text, so a bold link reads "10001:text". The lambda
    // uses the signature of the run that is ending.
    const auto flush = [&] {
        if (!normalised(text).isEmpty())
            runs << signature + QLatin1Char(':') + normalised(text);
        text.clear();
    };
    for (const RichItem& item : items.items()) {
        if (item.newParagraph || item.newLine || item.kind != ItemKind::Text)
            flush();
        if (item.kind == ItemKind::Table) {
            for (int r = 0; r < item.table->rows(); ++r)
                for (int c = 0; c < item.table->cols(); ++c)
                    runs << styledRuns(item.table->cell(r, c).items, sheet);
            continue;
        }
        if (item.kind != ItemKind::Text || normalised(item.text).isEmpty())
            continue;
        const TextStyle& s = sheet.textStyle(item.styleNo);
        const QString now = QStringLiteral("%1%2%3%4%5").arg(s.bold).arg(s.italic).arg(s.underline).arg(s.strikeOut).arg(s.hyperlink);
        // The flush must come before the signature changes, or the collected text would be
        // labelled with the style of the item after it. On the first item the signature differs as
        // well, but the text is still empty and nothing is written.
        if (now != signature)
            flush();
        signature = now;
        text += item.text;
    }
    flush();
    return runs;
}

QList<int> listKinds(const RichDocument& document)
{
    QList<int> kinds;
    // Only markers outside tables are looked at. Those without a valid list style, or whose style
    // has no levels, are skipped, which also keeps levels.size() - 1 below from wrapping around.
    for (const RichItem& item : document.items.items())
        if (item.kind == ItemKind::ListMarker && item.listNo >= 0 && item.listNo < int(document.style.listStyles.size())
            && !document.style.listStyles[item.listNo].levels.empty()) {
            const auto& levels = document.style.listStyles[item.listNo].levels;
            // The level is brought into range before use: with three levels, level 5 reads the
            // last one (index 2) and a negative level reads the first.
            kinds << int(levels[std::clamp<size_t>(size_t(std::max(0, item.level)), 0, levels.size() - 1)].kind);
        }
    return kinds;
}

TEST(HtmlCorpus, PagesOfOurOwnWritersGiveTheSamplesBack)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const char* name : {"all", "big"}) {
        const std::optional<RichDocument> sample = makeSample(QString::fromLatin1(name));
        ASSERT_TRUE(sample);
        for (const bool css : {false, true}) {
            SCOPED_TRACE(std::string(name) + (css ? " css" : " plain"));
            HtmlOptions options;
            options.css = css;
            options.title = QStringLiteral("Sample");
            HtmlHooks hooks;
            // An empty location leaves the picture out of the page, so no folder is needed and no
            // file is written.
            hooks.picture = [](const HtmlPicture&) { return QString(); };
            const HtmlResult written = writeHtml(*sample, options, hooks);
            ASSERT_TRUE(written.ok);
            const QString page = QString::fromUtf8(written.html);
            // Runs are left out here because styledRuns compares them below against the sample
            // itself, with underline and strikeout as well. The style flag in the name gives each
            // writer its own page file.
            expectSameReading(page, QStringLiteral("%1-%2").arg(QLatin1String(name)).arg(css), folder, false);

            const RichDocument back = imported(page);
            EXPECT_EQ(normalised(plainText(back)).toStdString(), normalised(plainText(*sample)).toStdString());
            EXPECT_EQ(shown(styledRuns(back.items, back.style)), shown(styledRuns(sample->items, sample->style)));
            EXPECT_EQ(listKinds(back), listKinds(*sample));
            QJsonArray ourTables, sampleTables;
            collectTables(back.items, ourTables);
            collectTables(sample->items, sampleTables);
            EXPECT_EQ(ourTables, sampleTables);
        }
    }
}

TEST(HtmlCorpus, LibreOfficesExportOfAnRtfFixture)
{
    if (!libreOfficeAvailable())
        return MissingReference(kNoLibreOffice);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString rtf = folder.filePath(QStringLiteral("fixture.rtf"));
    {
        QFile file(rtf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Two row definitions with three cells each are the source of the 2 by 3 table expected at
        // the end. The bold and italic words and the centred line give the comparison of runs and
        // text something to find.
        file.write("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\n"
                   "\\pard Plain text with \\b bold\\b0 , \\i italic\\i0  and more.\\par\n"
                   "\\pard\\qc A centred line.\\par\n"
                   "\\trowd\\cellx2000\\cellx4000\\cellx6000 \\intbl one\\cell two\\cell three\\cell\\row\n"
                   "\\trowd\\cellx2000\\cellx4000\\cellx6000 \\intbl four\\cell five\\cell six\\cell\\row\n"
                   "\\pard Closing paragraph.\\par}\n");
    }
    const QByteArray html = convertedByLibreOffice(rtf, QStringLiteral("html"), folder.path());
    ASSERT_FALSE(html.isEmpty());
    // The export may name its own charset in the page, so that decoder is tried first; UTF-8 is
    // used when none can be made from it.
    QStringDecoder decoder = QStringDecoder::decoderForHtml(html);
    const QString page = decoder.isValid() ? decoder.decode(html) : QString::fromUtf8(html);
    expectSameReading(page, QStringLiteral("libreoffice"), folder);
    const RichDocument document = imported(page);
    QJsonArray tables;
    collectTables(document.items, tables);
    // The shape is also checked against the fixture itself, so the test does not rest only on the
    // agreement of two readers.
    EXPECT_EQ(tables, (QJsonArray{QJsonArray{2, 3}}));
}

}  // namespace
