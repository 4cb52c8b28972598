// The viewer's document rules without a window: the form a loaded text is
// read in, the line count and size texts, the links, wrapping, the written
// file (read back by Python) and the "NoWrapping" setting.
#include "app/plaintext/plain_text_rules.h"

#include "foundation/settings/velm_registry.h"
#include "testing/support/python_reference.h"
#include "testing/support/temp_dir.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/native/rich_native.h"
#include "app/links/editor_link_rules.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// The texts of the items whose style is bold / a link.
QStringList itemsWhere(const RichDocument& Document, bool TextStyle::*Flag)
{
    QStringList texts;
    // Flag is a pointer to a member, so one helper serves both the bold and the hyperlink checks.
    // Items that aren't text are skipped, and the texts come in document order.
    for (const RichItem& item : Document.items.items())
        if (item.kind == ItemKind::Text && Document.style.textStyle(item.styleNo).*Flag)
            texts << item.text;
    return texts;
}

TEST(PlainTextRules, EachFormIsReadAsWhatItIs)
{
    RichDocument bolded;
    // A copy of style 0 with only bold changed, so the result can differ from plain text in
    // nothing else.
    TextStyle bold = bolded.style.textStyles[0];
    bold.bold = true;
    const int boldStyle = bolded.style.addTextStyle(bold);
    appendPlainText(bolded.items, QStringLiteral("Native strong"), boldStyle);
    // Made by the program's own writer rather than spelled out, so the sample follows the native
    // form if that changes.
    const QByteArray native = saveRichNative(bolded);

    struct Case {
        const char* name;
        QByteArray bytes;
        TViewerForm form;
        QString text;
        QStringList bold;
    };
    // What each row pins down: the RTF's last \par adds no line end to the text; the byte E9
    // followed by a space is not valid UTF-8, so the whole text falls back to Windows-1252, where
    // 80 is the euro sign; the UTF-16 bytes need their length, 6, given because they contain
    // zeros; and an opening brace alone doesn't make RTF.
    const Case cases[] = {
        {"rtf", QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Hello {\\b bold} world\\par Second\\par}"),
         TViewerForm::Rtf, QStringLiteral("Hello bold world\r\nSecond"), {QStringLiteral("bold")}},
        {"native", native, TViewerForm::Rich, QStringLiteral("Native strong"), {QStringLiteral("Native strong")}},
        {"utf-8", QByteArray("caf\xC3\xA9\r\nline two\n"), TViewerForm::Text, QStringLiteral("caf\u00E9\r\nline two\n"), {}},
        {"windows-1252", QByteArray("caf\xE9 \x80"), TViewerForm::Text, QStringLiteral("caf\u00E9 \u20AC"), {}},
        {"utf-16 with mark", QByteArray("\xFF\xFEh\0i\0", 6), TViewerForm::Text, QStringLiteral("hi"), {}},
        {"rtf-looking text", QByteArray("{not rtf}"), TViewerForm::Text, QStringLiteral("{not rtf}"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RichDocument document;
        QString shown;
        EXPECT_EQ(LoadViewerDocument(c.bytes, document, &shown), c.form);
        EXPECT_EQ(shown, c.text);
        // The text forms expect an empty list: whatever the bytes look like, no formatting may
        // come out of them.
        EXPECT_EQ(itemsWhere(document, &TextStyle::bold), c.bold);
    }
}

TEST(PlainTextRules, EmptyBytesLeaveTheDocument)
{
    RichDocument document;
    appendPlainText(document.items, QStringLiteral("kept"));
    // Also runs without the optional text pointer, which may be null.
    EXPECT_EQ(LoadViewerDocument(QByteArray(), document), TViewerForm::Empty);
    EXPECT_EQ(plainText(document), QStringLiteral("kept"));
}

TEST(PlainTextRules, ThreeLinesOf2500BytesShow3LinesAnd24Kb)
{
    const QByteArray line(832, 'x');
    // 3 * 832 + 2 * 2 = 2500 bytes, or 2.44 kb.
    const QByteArray source = line + "\r\n" + line + "\r\n" + line.left(832);
    ASSERT_EQ(source.size(), 2500);
    RichDocument document;
    LoadViewerDocument(source, document);
    EXPECT_EQ(ViewerLinesText(ViewerLineCount(document)), QStringLiteral("3 Lines"));
    EXPECT_EQ(ViewerSizeText(source.size()), QStringLiteral("2.4 kb"));
    // The last size still given in bytes, one below 1024. The next check is 1572864 bytes, exactly
    // one and a half times 1024 * 1024.
    EXPECT_EQ(ViewerSizeText(1023), QStringLiteral("1023 bytes"));
    EXPECT_EQ(ViewerSizeText(3 * 1024 * 1024 / 2), QStringLiteral("1.5 MB"));
    EXPECT_EQ(ViewerLineCount(RichDocument()), 0);
    const struct {
        const char* text;
        int lines;
    } counts[] = {{"a\r\nb\r\nc\r\n", 3}, {"a\nb\nc", 3}, {"a\r\n\r\n", 2}, {"\r\n", 1}, {"one", 1}};
    // A final line end leaves an empty last paragraph that isn't counted: "a\r\nb\r\nc\r\n" makes
    // four paragraphs and three lines, and "\r\n" makes two empty ones and one line. In
    // "a\r\n\r\n" only the last of the two empty paragraphs is dropped, which gives 2.
    for (const auto& c : counts) {
        RichDocument counted;
        SetViewerPlainText(counted, QString::fromLatin1(c.text));
        EXPECT_EQ(ViewerLineCount(counted), c.lines) << c.text;
    }
}

TEST(PlainTextRules, AddressesBecomeLinksAndOldMarksGo)
{
    RichDocument document;
    SetViewerPlainText(document, QStringLiteral("See www.example.com today\r\nWrite to ann@example.org please"));
    TLinkLook look;
    ASSERT_TRUE(MarkViewerLinks(document, false, look));
    EXPECT_EQ(itemsWhere(document, &TextStyle::hyperlink),
              (QStringList{QStringLiteral("www.example.com"), QStringLiteral("ann@example.org")}));
    // Marking splits items and changes their styles but must leave the text as it was.
    EXPECT_EQ(plainText(document), QStringLiteral("See www.example.com today\r\nWrite to ann@example.org please"));

    // The text changed under an old mark: the mark goes, the new address is found.
    for (int i = 0; i < document.items.count(); ++i)
        if (document.items[i].text == QLatin1String("www.example.com"))
            document.items[i].text = QStringLiteral("nothing");
    // The old marks are cleared before the new scan, so "nothing" falls back to plain text while
    // the mail address is found again.
    MarkViewerLinks(document, false, look);
    EXPECT_EQ(itemsWhere(document, &TextStyle::hyperlink), QStringList{QStringLiteral("ann@example.org")});
}

TEST(PlainTextRules, WrappingIsTheFirstParagraphStylesFlag)
{
    RichDocument document;
    // A fresh document wraps; the viewer's own default of no wrapping comes from its settings, not
    // from here.
    EXPECT_TRUE(ViewerWrapping(document));
    SetViewerWrapping(document, false);
    EXPECT_FALSE(ViewerWrapping(document));
    EXPECT_TRUE(document.style.paraStyles[0].noWrap);
    // With no paragraph style there is nothing to carry the flag, so SetViewerWrapping has to
    // reset the style sheet first; ViewerWrapping would otherwise answer false.
    document.style.paraStyles.clear();
    SetViewerWrapping(document, true);
    EXPECT_TRUE(ViewerWrapping(document));
}

TEST(PlainTextRules, WrittenFileHoldsTheTextExactlyAndReplacesTheOld)
{
    TestTempDir dir;
    const QString file = QString::fromStdString(dir.file("out.txt"));
    {
        // Longer than the new text, so any remainder of the old file would show in the length. The
        // block closes it before the write.
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(5000, 'z'));
    }
    const QString text = QStringLiteral("Subject: Gr\u00FC\u00DFe\r\n\r\nline\nlast \u20AC");
    ASSERT_TRUE(WriteViewerText(file, text));
    const std::string script = R"(
import sys
data = open(sys.argv[1] + "/out.txt", "rb").read()
print(len(data), data.decode("utf-8").encode("unicode_escape").decode("ascii"))
)";
    // 33 bytes: 16 for the subject, where two letters take two bytes each, 4 for the two CR LF, 5
    // for "line" with its LF, and 8 for the last line, whose euro sign takes three.
    EXPECT_EQ(RunPython(dir, script), "33 Subject: Gr\\xfc\\xdfe\\r\\n\\r\\nline\\nlast \\u20ac\n");

    QString error;
    // The folder doesn't exist and isn't created, so opening fails and the message must be filled
    // in.
    EXPECT_FALSE(WriteViewerText(QString::fromStdString(dir.file("missing/out.txt")), text, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(PlainTextRules, NoWrappingIsTrueUntilWritten)
{
    TestTempDir dir;
    const QString settings = QString::fromStdString(dir.file("ZentavoSettings.ini"));
    {
        TvelmRegistry registry(settings);
        ASSERT_TRUE(registry.OpenKey(QString::fromLatin1(kPlainTextSection), true));
        EXPECT_TRUE(ReadViewerNoWrapping(registry));
        // Writes false because true is also the answer for a missing value and would prove nothing
        // when read back.
        WriteViewerNoWrapping(registry, false);
        // Puts the value on disk, where the second registry object below has to find it.
        registry.UpdateFile();
    }
    TvelmRegistry registry(settings);
    // Opened without creating, so this succeeds only if the section was really written.
    ASSERT_TRUE(registry.OpenKey(QString::fromLatin1(kPlainTextSection), false));
    EXPECT_FALSE(ReadViewerNoWrapping(registry));
}

}  // namespace
