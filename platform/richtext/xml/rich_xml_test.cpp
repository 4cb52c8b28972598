// Tests of the stored XML form: the bytes written, round trips, the memo
// path, insert mode, foreign texts, damage and the reader's limits. An
// independent Python reader (testdata/read_rvxml.py, written from the format
// note) and xmllint check what the writer produces.
#include "platform/richtext/xml/rich_xml.h"

#include "base/codepage/codepage.h"
#include "platform/richtext/document/document_dump.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/probe/samples.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

namespace {

RichDocument sample(const char* name)
{
    std::optional<RichDocument> doc = makeSample(QLatin1String(name));
    EXPECT_TRUE(doc.has_value());
    return doc ? std::move(*doc) : RichDocument();
}

QString readError(const QByteArray& xml)
{
    RichDocument doc;
    QString error;
    EXPECT_FALSE(loadRichXml(xml, doc, &error));
    return error;
}

struct ProcessResult {
    int status = -1;
    QByteArray out;
};

ProcessResult run(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    ProcessResult result;
    if (!process.waitForFinished(60000))
        return result;
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    return result;
}

const QString kProbe = QStringLiteral(ZT_BINARY_DIR "/tests/richdoc_probe");

}  // namespace

TEST(RichXmlWriter, BytesAreAsciiLinesEndInCrLfAndTheDeclarationIsExact)
{
    for (const QString& name : sampleNames()) {
        QByteArray xml = saveRichXml(sample(name.toLatin1().constData()));
        ASSERT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<rvxml ")) << name.toStdString();
        ASSERT_TRUE(xml.endsWith("</rvxml>\r\n"));
        for (qsizetype i = 0; i < xml.size(); ++i) {
            auto byte = static_cast<unsigned char>(xml[i]);
            ASSERT_LT(byte, 0x80) << "at " << i;
            ASSERT_NE(byte, '\t');
            if (byte == '\n') {
                ASSERT_EQ(xml[i - 1], '\r') << "at " << i;
            }
            if (byte == '\r') {
                ASSERT_EQ(xml[i + 1], '\n') << "at " << i;
            }
        }
    }
}

TEST(RichXmlWriter, XmllintAndPythonReadWhatIsWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("all.xml"));
    ASSERT_EQ(run(kProbe, {"sample", "all", file, "--to", "xml"}).status, 0);
    EXPECT_EQ(run(QStringLiteral("xmllint"), {"--noout", file}).status, 0);

    ProcessResult python = run(QStringLiteral("/usr/bin/python3"), {QStringLiteral(ZT_TEST_DATA_DIR "/read_rvxml.py"), file});
    ASSERT_EQ(python.status, 0);
    QJsonObject result = QJsonDocument::fromJson(python.out).object();
    ASSERT_FALSE(result.isEmpty());

    // The paragraph texts agree with the probe's plain text (both as UTF-8).
    ProcessResult text = run(kProbe, {"text", file});
    ASSERT_EQ(text.status, 0);
    EXPECT_EQ(QString::fromUtf8((result.value("text").toString() + QLatin1Char('\n')).toUtf8()), QString::fromUtf8(text.out));
    EXPECT_EQ(result.value("text").toString(), plainText(sample("all")));

    // The style names agree with the dump's sheet.
    ProcessResult dump = run(kProbe, {"dump", file});
    ASSERT_EQ(dump.status, 0);
    const QString dumpText = QString::fromUtf8(dump.out);
    auto namesOf = [&](const char* kind) {
        QStringList names;
        QRegularExpression line(QStringLiteral("^%1 \\d+ name=(\"(?:[^\"\\\\]|\\\\.)*\")").arg(QLatin1String(kind)),
                                QRegularExpression::MultilineOption);
        for (auto it = line.globalMatch(dumpText); it.hasNext();)
            names << it.next().captured(1);
        return names;
    };
    auto pythonNames = [&](const char* key) {
        QStringList names;
        for (const QJsonValue& v : result.value(QLatin1String(key)).toArray())
            names << dumpQuoted(v.toString());
        return names;
    };
    EXPECT_EQ(pythonNames("textstyles"), namesOf("text-style"));
    EXPECT_EQ(pythonNames("parastyles"), namesOf("para-style"));
    EXPECT_EQ(pythonNames("liststyles"), namesOf("list-style"));
    EXPECT_EQ(namesOf("text-style").size(), 5);
}

TEST(RichXmlRoundTrip, EverySampleIsByteIdenticalAndDumpsEqual)
{
    for (const QString& name : sampleNames()) {
        RichDocument original = sample(name.toLatin1().constData());
        QByteArray first = saveRichXml(original);
        RichDocument loaded;
        QString error;
        ASSERT_TRUE(loadRichXml(first, loaded, &error)) << error.toStdString();
        EXPECT_EQ(dumpDocument(loaded), dumpDocument(original)) << name.toStdString();
        EXPECT_EQ(saveRichXml(loaded), first) << name.toStdString();
    }
}

TEST(RichXmlRoundTrip, CharactersComeBackUnchangedAlsoThroughTheMemoPath)
{
    const QString characters[] = {
        QStringLiteral("caf\u00E9 \u00FC\u00DF"),          // Latin-1
        QStringLiteral("\u0141\u00F3d\u017A \u010D\u0159"),  // Windows-1250 letters
        QStringLiteral("\u4E2D\u6587\u6F22\u5B57"),          // CJK
        QStringLiteral("\U0001F600 \U0001D11E"),             // outside the BMP
        QStringLiteral("a\u0001b"),
        QStringLiteral("x\uFFFEy\uFFFF"),
        QString(QChar(0xD800)) + QStringLiteral("lone") + QChar(0xDC00),
        QStringLiteral("tab\there\r\nand\rcr\nlf"),
        QStringLiteral("<&>\"' %1 %0:s"),
        QStringLiteral("\u007F\u0080\u009F"),
    };
    for (const QString& text : characters) {
        RichDocument doc;
        doc.style.textStyles[0].name = text;
        int i = doc.items.addParagraph(text, 0, 0);
        doc.items[i].tag = text;
        doc.items[i].checkpoint = text;
        QByteArray xml = saveRichXml(doc);

        // The memo path: the 8-bit text widened and narrowed through a code page.
        std::u16string wide = ansiToUtf16(std::string_view(xml.constData(), static_cast<size_t>(xml.size())));
        QByteArray narrowed = QByteArray::fromStdString(utf16ToAnsi(wide));
        ASSERT_EQ(narrowed, xml);

        RichDocument loaded;
        QString error;
        ASSERT_TRUE(loadRichXml(narrowed, loaded, &error)) << error.toStdString();
        EXPECT_EQ(loaded.items[0].text, text) << dumpQuoted(text).toStdString();
        EXPECT_EQ(loaded.items[0].tag, text);
        EXPECT_EQ(*loaded.items[0].checkpoint, text);
        EXPECT_EQ(loaded.style.textStyles[0].name, text);
    }
}

TEST(RichXmlInsert, StylesMergeItemsRenumberAndTheBackgroundStays)
{
    RichDocument source;
    TextStyle bold;
    bold.name = QStringLiteral("Bold");
    bold.bold = true;
    TextStyle red;
    red.name = QStringLiteral("Red");
    red.color = RGBColor(255, 0, 0);
    int boldNo = source.style.addTextStyle(bold);
    int redNo = source.style.addTextStyle(red);
    ParaStyle centred;
    centred.alignment = ParaAlignment::Center;
    int centredNo = source.style.addParaStyle(centred);
    source.items.addParagraph(QStringLiteral("bold"), boldNo, centredNo);
    source.items.addText(QStringLiteral(" red"), redNo);
    source.items.addParagraph(QStringLiteral("plain"), 0, 0);
    source.fields.backColor = RGBColor(1, 2, 3);

    RichDocument target;
    TextStyle italic;
    italic.name = QStringLiteral("Italic");
    italic.italic = true;
    target.style.addTextStyle(italic);              // 1: not in the source
    TextStyle boldAgain = bold;
    boldAgain.name = QStringLiteral("Strong");      // equal but for the name
    int targetBold = target.style.addTextStyle(boldAgain);
    target.items.addParagraph(QStringLiteral("first"), 1, 0);
    target.items.addParagraph(QStringLiteral("last"), 0, 0);
    target.fields.backColor = RGBColor(9, 9, 9);

    QString error;
    ASSERT_TRUE(insertRichXml(saveRichXml(source), target, 0, &error)) << error.toStdString();
    ASSERT_EQ(target.style.textStyles.size(), 4u);      // Normal, Italic, Strong, Red
    EXPECT_EQ(target.style.textStyles[3].name, QStringLiteral("Red"));
    ASSERT_EQ(target.style.paraStyles.size(), 2u);
    ASSERT_EQ(target.items.count(), 5);
    EXPECT_EQ(target.items[0].text, QStringLiteral("first"));
    EXPECT_EQ(target.items[1].text, QStringLiteral("bold"));
    EXPECT_EQ(target.items[1].styleNo, targetBold);
    EXPECT_EQ(target.items[1].paraNo, 1);
    EXPECT_TRUE(target.items[1].newParagraph);
    EXPECT_EQ(target.items[2].styleNo, 3);
    EXPECT_FALSE(target.items[2].newParagraph);
    EXPECT_EQ(target.items[3].text, QStringLiteral("plain"));
    EXPECT_EQ(target.items[4].text, QStringLiteral("last"));
    EXPECT_EQ(target.fields.backColor, RGBColor(9, 9, 9));

    // Appending at the end, as the report run does with stored long texts.
    ASSERT_TRUE(insertRichXml(saveRichXml(source), target, target.items.count() - 1));
    EXPECT_EQ(target.items[target.items.count() - 1].text, QStringLiteral("plain"));
    EXPECT_EQ(target.style.textStyles.size(), 4u);
}

TEST(RichXmlRange, SavingASelectionWritesTheSameChoices)
{
    RichDocument doc = sample("all");
    QByteArray part = saveRichXml(doc, DocumentRange{1, 6, 2, 5});
    RichDocument loaded;
    ASSERT_TRUE(loadRichXml(part, loaded));
    ASSERT_EQ(loaded.items.count(), 2);
    EXPECT_EQ(loaded.items[0].text, QStringLiteral("text, "));
    EXPECT_EQ(loaded.items[1].text, QStringLiteral("fancy"));
    EXPECT_EQ(loaded.style, doc.style);
    EXPECT_EQ(loaded.fields, doc.fields);
}

TEST(RichXmlReader, ForeignTextsGiveNoRootElement)
{
    const QByteArray texts[] = {
        "just some plain text",
        "",
        "<?xml version=\"1.0\"?>\r\n<html><body>x</body></html>\r\n",
        "<?xml version=\"1.0\"?>\r\n<rvxml><document/></rvxml>\r\n",
        "<?xml version=\"1.0\"?>\r\n<rvxml format=\"other\"/>\r\n",
        "{\\rtf1 hello}",
    };
    for (const QByteArray& text : texts)
        EXPECT_EQ(readError(text), QLatin1String(kNoRootElement)) << text.constData();
}

TEST(RichXmlReader, OmittedValuesTakeDefaultsAndBadNumbersBecomeZero)
{
    QByteArray xml = "<?xml version=\"1.0\"?><rvxml format=\"zentavo-richtext\" version=\"1\"><document>"
                     "<p><text text=\"a\"/><line/><picture format=\"png\"><data>AAEC</data></picture>"
                     "<text style=\"99\" para=\"7\" text=\"b\"/><bullet index=\"-3\"/><listmarker list=\"5\"/></p>"
                     "<future-element x=\"1\"><nested/></future-element>"
                     "</document></rvxml>";
    RichDocument doc;
    QString error;
    ASSERT_TRUE(loadRichXml(xml, doc, &error)) << error.toStdString();
    ASSERT_EQ(doc.items.count(), 6);
    EXPECT_EQ(doc.style.textStyles.size(), 1u);
    EXPECT_EQ(doc.items[0].styleNo, 0);
    EXPECT_EQ(doc.items[1].lineColor, clNone);
    EXPECT_EQ(doc.items[1].lineWidth, 1);
    EXPECT_EQ(doc.items[2].verticalAlign, VerticalAlign::Baseline);
    EXPECT_EQ(doc.items[2].picture.data, QByteArray("\x00\x01\x02", 3));
    EXPECT_EQ(doc.items[3].styleNo, 0);
    EXPECT_EQ(doc.items[3].paraNo, 0);
    EXPECT_EQ(doc.items[4].imageIndex, 0);
    EXPECT_EQ(doc.items[5].listNo, 0);
}

TEST(RichXmlReader, HostileInputIsRefusedWithoutHarm)
{
    const QByteArray head = "<?xml version=\"1.0\"?>\n";
    QByteArray deep = head + "<rvxml format=\"zentavo-richtext\"><document>";
    for (int i = 0; i < 40; ++i)
        deep += "<p><table rows=\"1\" cols=\"1\"><cell row=\"0\" col=\"0\">";
    const QByteArray cases[] = {
        head + "<!DOCTYPE rvxml [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>"
               "<rvxml format=\"zentavo-richtext\"><document><p><text text=\"&b;\"/></p></document></rvxml>",
        head + "<!DOCTYPE rvxml SYSTEM \"file:///etc/passwd\"><rvxml format=\"zentavo-richtext\"/>",
        head + "<rvxml format=\"zentavo-richtext\"><document><p><text text=\"&ext;\"/></p></document></rvxml>",
        deep,
        head + "<rvxml format=\"zentavo-richtext\"><document><p><table rows=\"100000\" cols=\"10\">"
               "<cell row=\"0\" col=\"0\"/></table></p></document></rvxml>",
        head + "<rvxml format=\"zentavo-richtext\"><document><p><table rows=\"2\" cols=\"2\">"
               "<cell row=\"0\" col=\"0\" rowspan=\"3\"/></table></p></document></rvxml>",
        head + "<rvxml format=\"zentavo-richtext\"><document><p><table rows=\"2\" cols=\"2\">"
               "<cell row=\"5\" col=\"0\"/></table></p></document></rvxml>",
        head + "<rvxml format=\"zentavo-richtext\"><document><p><table rows=\"2\" cols=\"2\">"
               "<cell row=\"1\" col=\"0\" rowspan=\"2147483647\"/></table></p></document></rvxml>",
        head + "<rvxml format=\"zentavo-richtext\"><document><p><picture><data>!!notbase64</data></picture></p></document></rvxml>",
        head + "<rvxml format=\"zentavo-richtext\"><document><p><text text-x=\"00D\"/></p></document></rvxml>",
        head + "<rvxml format=\"zentavo-richtext\"><document><p><text style=\"x\"/></p></document></rvxml>",
        head + "<rvxml format=\"zentavo-richtext\"><document><p><text text=\"unfinished",
        head + "<rvxml format=\"zentavo-richtext\"><document/></rvxml><trailing/>",
    };
    for (const QByteArray& xml : cases) {
        RichDocument target = sample("all");
        const QString before = dumpDocument(target);
        QString error;
        EXPECT_FALSE(loadRichXml(xml, target, &error)) << xml.left(120).constData();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(dumpDocument(target), before);  // untouched
    }
}

TEST(RichXmlReader, RandomDamageGivesErrorsOnly)
{
    const QByteArray xml = saveRichXml(sample("all"));
    std::mt19937 random(12345);
    int failures = 0;
    for (int round = 0; round < 600; ++round) {
        QByteArray damaged = xml;
        switch (round % 4) {
        case 0:
            damaged.truncate(static_cast<qsizetype>(random() % xml.size()));
            break;
        case 1:
            for (int k = 0; k < 4; ++k)
                damaged[random() % damaged.size()] = static_cast<char>(random() & 0xFF);
            break;
        case 2: {
            qsizetype at = random() % damaged.size();
            damaged.remove(at, static_cast<qsizetype>(random() % 64));
            break;
        }
        case 3: {
            qsizetype from = random() % damaged.size();
            qsizetype at = random() % damaged.size();
            damaged.insert(at, damaged.mid(from, static_cast<qsizetype>(random() % 200)));
            break;
        }
        }
        RichDocument doc;
        QString error;
        if (!loadRichXml(damaged, doc, &error)) {
            ++failures;
            EXPECT_FALSE(error.isEmpty());
        } else {
            saveRichXml(doc);  // whatever was read can be written again
        }
    }
    EXPECT_GT(failures, 100);
}

TEST(RichXmlProbe, FormsAndFailures)
{
    QTemporaryDir dir;
    const QString xml = dir.filePath(QStringLiteral("all.xml"));
    const QString text8 = dir.filePath(QStringLiteral("all.txt"));
    const QString text16 = dir.filePath(QStringLiteral("all.utxt"));
    ASSERT_EQ(run(kProbe, {"sample", "all", xml, "--to", "xml"}).status, 0);
    ASSERT_EQ(run(kProbe, {"convert", xml, text8, "--to", "text", "--from", "xml"}).status, 0);
    ASSERT_EQ(run(kProbe, {"convert", xml, text16, "--to", "utext"}).status, 0);
    QFile file8(text8);
    ASSERT_TRUE(file8.open(QIODevice::ReadOnly));
    QByteArray bytes8 = file8.readAll();
    EXPECT_TRUE(bytes8.contains("caf\xE9"));
    EXPECT_TRUE(bytes8.contains("\xA3\xF3\x64\x9F") == false);  // not Windows-1250
    EXPECT_TRUE(bytes8.contains("?\xF3\x64?"));
    ProcessResult fromUtf16 = run(kProbe, {"text", text16, "--from", "utext"});
    ASSERT_EQ(fromUtf16.status, 0);
    EXPECT_TRUE(QString::fromUtf8(fromUtf16.out).contains(QStringLiteral("\u0141\u00F3d\u017A, \u4E2D\u6587, \U0001F600")));

    EXPECT_NE(run(kProbe, {"dump", text8, "--from", "xml"}).status, 0);
    EXPECT_NE(run(kProbe, {"dump", dir.filePath("missing")}).status, 0);
    EXPECT_NE(run(kProbe, {"convert", xml, text8, "--to", "nosuchform"}).status, 0);
    // auto reads plain text as text.
    ProcessResult autoText = run(kProbe, {"dump", text8});
    ASSERT_EQ(autoText.status, 0);
    EXPECT_TRUE(autoText.out.contains("text style=0 para=0 new-paragraph text=\"Every kind of item\""));
}
