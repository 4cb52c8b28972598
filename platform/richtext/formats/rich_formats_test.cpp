// Tests of the generic loader: the form each input is read as, the text
// decodings under each mode, insert, and richdoc_probe's automatic form.
#include "platform/richtext/formats/rich_formats.h"

#include "platform/richtext/document/document_dump.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/native/rich_native.h"
#include "platform/richtext/probe/samples.h"
#include "testing/support/python_reference.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Low byte first, so U+0416 becomes 16 04. The mark is optional, to test detection both with and
// without it.
QByteArray utf16le(const QString& text, bool mark)
{
    QByteArray out = mark ? QByteArray("\xFF\xFE") : QByteArray();
    for (QChar ch : text) {
        out += static_cast<char>(ch.unicode() & 0xFF);
        out += static_cast<char>(ch.unicode() >> 8);
    }
    return out;
}

// High byte first, and always with a mark: U+0416 becomes 04 16.
QByteArray utf16be(const QString& text)
{
    QByteArray out("\xFE\xFF");
    for (QChar ch : text) {
        out += static_cast<char>(ch.unicode() >> 8);
        out += static_cast<char>(ch.unicode() & 0xFF);
    }
    return out;
}

TEST(RichFormats, GenericLoaderOnATableOfInputs)
{
    RichDocument native;
    native.items.addParagraph(QStringLiteral("from native"), 0);
    const QByteArray nativeBytes = saveRichNative(native);
    // Mixes a character below U+0100, one above it, and both kinds of line end. Without a mark it
    // makes 21 pairs, 20 of them with a zero high byte, well over the half that detectUtf16 asks
    // for. The lone line feed comes back as a full line end in the plain text.
    const QString multi = QStringLiteral("Line \u00E9\u0416\r\nsecond\nthird");
    // form is what genericFormOf answers and text what the load gives. The two are checked apart
    // because they can disagree, as for damaged native data.
    struct Case {
        const char* name;
        QByteArray data;
        TextLoadMode mode;
        GenericForm form;
        QString text;  // plain text of the result
    };
    // Byte 0x80 becoming the euro sign tells Windows-1252 from Latin-1. In the last case the data
    // carries the native mark but cannot be loaded, so the form is Native while the result is the
    // text "-8xxx".
    const Case cases[] = {
        {"native bytes", nativeBytes, TextLoadMode::EightBit, GenericForm::Native, QStringLiteral("from native")},
        {"rtf", "{\\rtf1\\ansi caf\\'e9\\par next}", TextLoadMode::EightBit, GenericForm::Rtf,
         QStringLiteral("caf\u00E9\r\nnext")},
        {"rtf after spaces is text", "  {\\rtf1 x}", TextLoadMode::EightBit, GenericForm::Text,
         QStringLiteral("  {\\rtf1 x}")},
        {"utf-16le with a mark, detected", utf16le(multi, true), TextLoadMode::Detect, GenericForm::Text,
         QStringLiteral("Line \u00E9\u0416\r\nsecond\r\nthird")},
        {"utf-16le without a mark, detected", utf16le(multi, false), TextLoadMode::Detect, GenericForm::Text,
         QStringLiteral("Line \u00E9\u0416\r\nsecond\r\nthird")},
        {"utf-16le without a mark, as UTF-16", utf16le(multi, false), TextLoadMode::Utf16, GenericForm::Text,
         QStringLiteral("Line \u00E9\u0416\r\nsecond\r\nthird")},
        {"utf-16be with a mark", utf16be(QStringLiteral("big")), TextLoadMode::Detect, GenericForm::Text,
         QStringLiteral("big")},
        {"utf-16 taken as 8-bit keeps every byte", utf16le(QStringLiteral("ab"), false), TextLoadMode::EightBit,
         GenericForm::Text, QStringLiteral("a\u0000b\u0000")},
        {"8-bit text", "caf\xE9 cr\xE8me\r\n\x80", TextLoadMode::EightBit, GenericForm::Text,
         QStringLiteral("caf\u00E9 cr\u00E8me\r\n\u20AC")},
        {"8-bit text, detected", "caf\xE9", TextLoadMode::Detect, GenericForm::Text, QStringLiteral("caf\u00E9")},
        {"utf-8 with a mark, detected", "\xEF\xBB\xBF\xC3\xA9t\xC3\xA9", TextLoadMode::Detect, GenericForm::Text,
         QStringLiteral("\u00E9t\u00E9")},
        {"only zero bytes", QByteArray(7, '\0'), TextLoadMode::Detect, GenericForm::Empty, QString()},
        {"nothing", QByteArray(), TextLoadMode::Utf16, GenericForm::Empty, QString()},
        {"damaged native is read as text", QByteArray("-8") + QByteArray(3, 'x'), TextLoadMode::EightBit,
         GenericForm::Native, QStringLiteral("-8xxx")},
    };
    for (const Case& c : cases) {
        // Adds the case's name to a failure message, since all cases share the same lines.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(genericFormOf(c.data), c.form);
        RichDocument doc;
        // Old content is put in first, so a load that added to the document instead of replacing
        // it would fail the text check.
        doc.items.addParagraph(QStringLiteral("old content"), 0);
        QString error;
        ASSERT_TRUE(loadRichGeneric(c.data, doc, c.mode, &error)) << error.toStdString();
        EXPECT_EQ(plainText(doc), c.text) << dumpDocument(doc).toStdString();
        // An empty paragraph could also give empty plain text, so the items themselves must be
        // gone.
        if (c.text.isEmpty()) {
            EXPECT_TRUE(doc.items.isEmpty());
        }
    }
}

TEST(RichFormats, DamagedRtfFailsAndInsertMerges)
{
    RichDocument doc;
    doc.items.addParagraph(QStringLiteral("kept"), 0);
    QString error;
    // \bin99 announces 99 bytes of binary data, but only a few follow. Damaged RTF must fail and
    // must not be read as text instead.
    EXPECT_FALSE(loadRichGeneric("{\\rtf1\\bin99 x}", doc, TextLoadMode::Detect, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(plainText(doc), QStringLiteral("kept"));

    // An index of -1 inserts before the first item, giving first, second, kept.
    ASSERT_TRUE(insertRichGeneric("first\r\nsecond", doc, -1, TextLoadMode::EightBit, &error));
    // The last index is now 2, so the RTF goes after "kept".
    ASSERT_TRUE(insertRichGeneric("{\\rtf1 rtf}", doc, doc.items.count() - 1, TextLoadMode::EightBit, &error));
    // Four zero bytes report success and insert nothing, so the order below is unchanged.
    ASSERT_TRUE(insertRichGeneric(QByteArray(4, '\0'), doc, 0, TextLoadMode::EightBit, &error));
    EXPECT_EQ(plainText(doc), QStringLiteral("first\r\nsecond\r\nkept\r\nrtf"));
}

// richdoc_probe reads RTF itself and through the generic loader.
TEST(RichFormats, ProbeReadsRtfAndPicksTheFormByItself)
{
    QTemporaryDir dir;
    const QString rtf = dir.filePath(QStringLiteral("in.rtf"));
    QFile file(rtf);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\\rtf1 {\\b Bold} words\\par second}");
    // The probe is a separate process, so the file must be fully written before it starts.
    file.close();
    // Both forms must give the same text: "auto" has to find the RTF by itself, "rtf" is told.
    for (const char* form : {"auto", "rtf"}) {
        const ProgramResult result =
            RunProgram({ZT_BINARY_DIR "/tests/richdoc_probe", "text", rtf.toStdString(), "--from", form});
        EXPECT_EQ(result.exitCode, 0) << form;
        // The text ends without a line end of its own; the last line feed is added by the probe.
        EXPECT_EQ(result.output, "Bold words\r\nsecond\n") << form;
    }
    const ProgramResult text = RunProgram({ZT_BINARY_DIR "/tests/richdoc_probe", "text", rtf.toStdString(), "--from", "text"});
    // Forced to text, the same file comes out with its markup unread.
    EXPECT_EQ(text.output, "{\\rtf1 {\\b Bold} words\\par second}\n");
}

}  // namespace
