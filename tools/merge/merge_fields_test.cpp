// The template language: fields, conditions and their skips, values of
// several lines, tables and items that are not text.
#include "tools/merge/merge_fields.h"

#include "platform/richtext/document/document_text.h"

#include <QMap>

#include <gtest/gtest.h>

namespace {

// Paragraphs of one text item each (a "|" inside a paragraph starts a new
// text item of style 1 continuing the line).
RichDocument documentOf(const QStringList& Paragraphs)
{
    RichDocument document;
    // Two text styles, because the runs below use style numbers 0 and 1.
    document.style.textStyles.resize(2);
    for (const QString& paragraph : Paragraphs) {
        const QStringList runs = paragraph.split(QLatin1Char('|'));
        // The first run opens the paragraph with style 0, and the runs after it continue the same
        // line. "a|b" thus gives two items and one paragraph.
        document.items.addParagraph(runs.first(), 0);
        for (int i = 1; i < runs.size(); ++i)
            document.items.addText(runs[i], 1);
    }
    return document;
}

TMergeFieldValue valuesOf(const QMap<QString, QString>& Values)
{
    // The map is captured by value, so the function stays usable after the argument has gone.
    // QMap::value gives an empty string for a missing key, which is the answer expected for
    // unknown fields.
    return [Values](const QString& Field) { return Values.value(Field); };
}

// Takes the whole road: build the document, merge it with MergeDocument and read it back as plain
// text, in which paragraphs are separated by CR LF.
QString merged(const QStringList& Paragraphs, const QMap<QString, QString>& Values)
{
    RichDocument document = documentOf(Paragraphs);
    MergeDocument(document, valuesOf(Values));
    return plainText(document);
}

// The two contacts differ in Country so that one template tests both outcomes: against
// {value:France}, "if equal" holds for Ann and fails for Ben.
const QMap<QString, QString> kAnn{{"FirstName", "Ann"}, {"LastName", "Smith"}, {"Country", "France"}};
const QMap<QString, QString> kBen{{"FirstName", "Ben"}, {"LastName", "Brook"}, {"Country", "Spain"}};

struct TMergeCase {
    // Also the source of the generated test name, so two cases must still differ once their spaces
    // have become underscores.
    const char* Name;
    // One string for each paragraph, with "|" between runs as in documentOf.
    QStringList Template;
    QMap<QString, QString> Values;
    QString Expected;
};

class MergeFieldsCases : public ::testing::TestWithParam<TMergeCase> {};

TEST_P(MergeFieldsCases, GiveTheTextAUserExpects)
{
    const TMergeCase& test = GetParam();
    EXPECT_EQ(merged(test.Template, test.Values), test.Expected) << test.Name;
}

// Some results need tracing. In "no constant abandons", {begin} arrives where a constant is due,
// so the condition is dropped, "x" stays and {end} vanishes. In "skip without end" the first
// paragraph is cut to "A " and the second is removed as an item. In "tokens need one formatting"
// the braces lie in two items, so neither item holds a complete token and both texts stay. In
// "condition across paragraphs" the item of "B" goes, while the last item keeps "Rest" and its
// paragraph start.
INSTANTIATE_TEST_SUITE_P(
    Templates, MergeFieldsCases,
    ::testing::Values(
        TMergeCase{"fields", {"Dear {FirstName} {LastName},"}, kAnn, "Dear Ann Smith,"},
        TMergeCase{"equal holds", {"{if equal}{Country}{value:France}{begin}Bonjour{end}Hello"}, kAnn, "BonjourHello"},
        TMergeCase{"equal fails", {"{if equal}{Country}{value:France}{begin}Bonjour{end}Hello"}, kBen, "Hello"},
        TMergeCase{"not equal fails", {"{if not equal}{Country}{value:France}{begin}Hi {end}Hello"}, kAnn, "Hello"},
        TMergeCase{"not equal holds", {"{if not equal}{Country}{value:France}{begin}Hi {end}Hello"}, kBen, "Hi Hello"},
        TMergeCase{"no constant abandons", {"{if equal}{Country}{begin}x{end}"}, kBen, "x"},
        TMergeCase{"empty block keeps what follows",
                   {"{if equal}{Country}{value:France}{begin}{end}Xy {FirstName}"}, kBen, "Xy Ben"},
        TMergeCase{"skip without end", {"A {if equal}{Country}{value:France}{begin}gone", "gone too"}, kBen, "A "},
        TMergeCase{"constant alone", {"a{value:abc}b"}, kAnn, "ab"},
        TMergeCase{"unknown field", {"a{Nonsense}b"}, kAnn, "ab"},
        TMergeCase{"stray closing brace", {"a}b {FirstName}"}, kAnn, "a}b Ann"},
        TMergeCase{"second opening brace", {"a{b{FirstName}"}, kAnn, "a{bAnn"},
        TMergeCase{"kinds are case sensitive", {"{If Equal}{FirstName}{Begin}"}, kAnn, "Ann"},
        TMergeCase{"value not scanned again", {"{FirstName}!"}, {{"FirstName", "{LastName}"}, {"LastName", "x"}},
                   "{LastName}!"},
        TMergeCase{"condition across paragraphs",
                   {"Top{if equal}{Country}{value:France}{begin}A", "B", "C{end}Rest"}, kBen, "Top\r\nRest"},
        TMergeCase{"condition across paragraphs holds",
                   {"Top{if equal}{Country}{value:France}{begin}A", "B", "C{end}Rest"}, kAnn, "TopA\r\nB\r\nCRest"},
        TMergeCase{"tokens need one formatting", {"{First|Name}"}, kAnn, "{FirstName}"},
        TMergeCase{"two lines inside a line", {"To {Street} in {City}"},
                   {{"Street", "1 High St\r\nFlat 2"}, {"City", "Köln"}}, "To 1 High St\r\nFlat 2 in Köln"},
        TMergeCase{"lone line feeds and carriage returns", {"{Street}."}, {{"Street", "a\nb\rc"}}, "a\r\nb\r\nc."}),
    [](const ::testing::TestParamInfo<TMergeCase>& Info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so every other
        // character is replaced: "equal holds" becomes "equal_holds". The cast is needed because
        // std::isalnum is undefined for negative char values.
        std::string name;
        for (const char* c = Info.param.Name; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

TEST(MergeFields, AValueOfTwoLinesStartsAParagraphInTheSameStyles)
{
    // Two runs in one paragraph, with a second field after the address, so the test also shows
    // where the text to the right of a field of several lines ends up.
    RichDocument document = documentOf({"Dear {Street} and {FirstName}|tail"});
    document.items[0].paraNo = 0;
    MergeDocument(document, valuesOf({{"Street", "Line one\r\nLine two"}, {"FirstName", "Ann"}}));
    // Two items went in and the second line of the value adds one. An ASSERT, because the checks
    // below index up to 2.
    ASSERT_EQ(document.items.count(), 3);
    EXPECT_EQ(document.items[0].text, "Dear Line one");
    EXPECT_TRUE(document.items[0].newParagraph);
    // The text after the field moves to the new item together with the last line, and the scan
    // goes on there, which is why {FirstName} is still replaced.
    EXPECT_EQ(document.items[1].text, "Line two and Ann");
    EXPECT_TRUE(document.items[1].newParagraph);
    EXPECT_EQ(document.items[1].styleNo, 0);
    // The run after it keeps its own style and continues the new paragraph.
    EXPECT_EQ(document.items[2].text, "tail");
    EXPECT_FALSE(document.items[2].newParagraph);
    EXPECT_EQ(document.items[2].styleNo, 1);
}

TEST(MergeFields, ASkippedBlockTakesPicturesAndTablesButKeepsTheParagraphAfter)
{
    RichDocument document;
    // The text is cut to "Hi" and the walk leaves this item in the skipping state, which then
    // removes the picture and the table.
    document.items.addParagraph("Hi{if equal}{Country}{value:France}{begin}", 0);
    document.items.append(RichItem::makePicture(Picture{}), false);
    document.items.append(RichItem::makeTable(1, 1), true);
    // The {end} closes the skip in this item, so the emptied text is not removed by MergeTextItem,
    // which drops items only while a skip is still open.
    document.items.addParagraph("x{end}", 0);
    document.items.append(RichItem::makeLine(clNone, 1, LineStyle::Plain), false);
    document.items.addParagraph("Bye", 0);
    MergeDocument(document, valuesOf(kBen));
    EXPECT_EQ(plainText(document), "Hi\r\n\r\nBye");
    // Three items remain, "Hi", the line and "Bye". The empty text item left by "x{end}" is gone
    // once MergeDocument has normalised the items, and the line, appended without a paragraph
    // start, now has one.
    ASSERT_EQ(document.items.count(), 3);
    EXPECT_EQ(document.items[1].kind, ItemKind::Line);
    EXPECT_TRUE(document.items[1].newParagraph);
    EXPECT_TRUE(document.items[2].newParagraph);
}

TEST(MergeFields, EachTableCellIsMergedWithAStateOfItsOwn)
{
    RichDocument document;
    RichItem table = RichItem::makeTable(1, 2);
    // Cleared first, so that the template is the only content of the cell.
    table.table->cell(0, 0).items.clear();
    // The skip starts here and finds no {end}. As the cell's only item, the emptied text is kept
    // and not removed, so the cell still has an item.
    table.table->cell(0, 0).items.addParagraph("{if equal}{Country}{value:France}{begin}{FirstName}", 0);
    table.table->cell(0, 1).items.clear();
    // If the skip leaked over from the first cell, {LastName} would be swallowed and the cell
    // would come out empty.
    table.table->cell(0, 1).items.addParagraph("{LastName}{end}", 0);
    document.items.append(std::move(table), true);
    document.items.addParagraph("after {FirstName}", 0);
    MergeDocument(document, valuesOf(kBen));
    // The skip of the first cell ends with it; the second cell's {end} is
    // an ordinary token there.
    EXPECT_EQ(plainText(document.items[0].table->cell(0, 0).items), "");
    EXPECT_EQ(plainText(document.items[0].table->cell(0, 1).items), "Brook");
    // The text after the table is merged with the outer level's state, which the cells do not
    // touch.
    EXPECT_EQ(document.items[1].text, "after Ben");
}

TEST(MergeFields, AnEmptiedItemAfterAListMarkerStays)
{
    RichDocument document;
    // With the marker before it the level has two items, so the rule that spares a level's only
    // item does not apply, and just the list marker check can keep the text item.
    document.items.append(RichItem::makeListMarker(0, 0, 1), true);
    document.items.append(RichItem::makeText("{if equal}{Country}{value:France}{begin}gone", 0), false);
    // Calls MergeFields directly, so the result is that of the walk alone, without the normalising
    // step of MergeDocument.
    MergeFields(document.items, valuesOf(kBen));
    ASSERT_EQ(document.items.count(), 2);
    EXPECT_EQ(document.items[1].kind, ItemKind::Text);
    EXPECT_EQ(document.items[1].text, "");
}

TEST(MergeFields, TokenKinds)
{
    EXPECT_EQ(MergeTokenKind("begin"), TMergeTokenKind::Begin);
    EXPECT_EQ(MergeTokenKind("end"), TMergeTokenKind::End);
    EXPECT_EQ(MergeTokenKind("if equal"), TMergeTokenKind::IfEqual);
    EXPECT_EQ(MergeTokenKind("if not equal"), TMergeTokenKind::IfNotEqual);
    // The colon decides: "value:" is a constant with empty text, while "value" without it is an
    // ordinary field name.
    EXPECT_EQ(MergeTokenKind("value:"), TMergeTokenKind::Constant);
    EXPECT_EQ(MergeTokenKind("Begin"), TMergeTokenKind::Field);
    EXPECT_EQ(MergeTokenKind("value"), TMergeTokenKind::Field);
}

}  // namespace
