// The statistics' counts and figures: hand-computed texts, the edge cases of
// the scan, an independent counter in Python (testdata/text_statistics.py)
// on the same texts, non-ASCII words, empty documents and documents of
// objects alone, and the word list's filters, order and texts.
#include "sections/notes/editor/document_statistics.h"

#include "engine/components/table.h"
#include "testing/support/python_reference.h"
#include "testing/support/temp_dir.h"
#include "platform/richtext/document/document_text.h"
#include "platform/spelling/spell_checker.h"
#include "testing/support/outside_reference.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks the counting behind the window without any window. Most tests pass a string to
// AnalyseText, the document tests build a RichDocument for Analyse, and both then read the totals
// from Figures() and the distinct words from Entries(), which come in order of first appearance.
// Several tests run one TDocumentAnalysis repeatedly, so a run has to start from zero and not add
// to the one before. The word list test needs no analysis: it feeds hand-made entries to the
// filter, sort and text functions.
TDocumentFigures figuresOf(const QString& Text)
{
    TDocumentAnalysis analysis;
    analysis.AnalyseText(Text);
    return analysis.Figures();
}

TEST(CountSyllables, GivesTheCountsOfTheLetterRules)
{
    // The count follows the letters, not English speech: "tree" gives 2 because its two e's are
    // taken apart. In "canción" below, the weak i joins the ó, so the word has 2 syllables and not
    // 3.
    const std::pair<const char*, int> cases[] = {
        {"casa", 2},  {"water", 2}, {"the", 1},      {"a", 1},        {"programming", 3},
        {"banana", 3}, {"instrumento", 4}, {"hablar", 2}, {"leer", 2}, {"tree", 2},
    };
    for (const auto& [word, expected] : cases)
        EXPECT_EQ(CountSyllables(QString::fromUtf8(word)), expected) << word;
    // Two strong vowels side by side part: "tree" and "leer" have two.
    // Accented vowels are vowels: "canción" is can-ción.
    EXPECT_EQ(CountSyllables(QStringLiteral("canci\u00F3n")), 2);
    EXPECT_EQ(CountSyllables(QStringLiteral("Espa\u00F1a")), 3);
}

TEST(TextScan, FollowsTheRulesForSentencesWordsAndLinks)
{
    struct Case {
        const char* text;
        // Characters leave out tabs and line breaks: "tab\there" is 3 + 4 = 7, and the
        // three-paragraph case is 4 + 4 + 6 = 14. Its blank line is no paragraph. A skipped link
        // still counts here: 3 + 1 + 18 + 1 + 3 = 26, or 24 without the two spaces.
        int words, sentences, paragraphs, characters, nonSpace;
    } const cases[] = {
        {"a.b", 1, 0, 1, 3, 3},                 // one word, no sentence
        {"end. Next", 2, 1, 1, 9, 8},
        {"well-known", 2, 0, 1, 10, 10},          // a hyphenated pair is two words
        {"see http://example.org now", 2, 0, 1, 26, 24},
        {"see HTTP://example.org now", 3, 0, 1, 26, 24},
        {"One.\r\n\r\nTwo!\r\nThree?", 3, 3, 3, 14, 14},
        {"tab\there", 2, 0, 1, 7, 7},
        {"Ends here.", 2, 1, 1, 10, 9},           // the last full stop counts
        {"Wait... what", 2, 1, 1, 12, 11},
    };
    for (const Case& c : cases) {
        const TDocumentFigures f = figuresOf(QString::fromUtf8(c.text));
        EXPECT_EQ(f.Words, c.words) << c.text;
        EXPECT_EQ(f.Sentences, c.sentences) << c.text;
        EXPECT_EQ(f.Paragraphs, c.paragraphs) << c.text;
        EXPECT_EQ(f.Characters, c.characters) << c.text;
        EXPECT_EQ(f.NonSpaceCharacters, c.nonSpace) << c.text;
    }
}

TEST(TextScan, HandComputedFiguresOfTwoSentences)
{
    // "The cat sat. Casa water banana." : words the, cat, sat, casa, water,
    // banana (syllables 1, 1, 1, 2, 2, 3 = 10), one complex word, 2 sentences.
    const TDocumentFigures f = figuresOf(QStringLiteral("The cat sat. Casa water banana."));
    EXPECT_EQ(f.Words, 6);
    EXPECT_EQ(f.UniqueWords, 6);
    EXPECT_EQ(f.Sentences, 2);
    EXPECT_EQ(f.TotalSyllables, 10);
    EXPECT_EQ(f.ComplexWords, 1);
    EXPECT_DOUBLE_EQ(f.WordsPerSentence, 3.0);
    EXPECT_DOUBLE_EQ(f.LexicalDensity, 100.0);
    // Three words per sentence plus 100 * 1 / 6 = 16.67 % complex words, times 0.4, is about 7.87.
    // The complex word is "banana" with its three syllables; "casa" and "water" with two are not
    // complex.
    EXPECT_NEAR(f.FogIndex, 0.4 * (3.0 + 100.0 / 6.0), 1e-9);
    // 1.17 + 19.67 - 15.59 = 5.2467, which the label below shows as 5.25.
    EXPECT_NEAR(f.KincaidGrade, 0.39 * 3 + 11.8 * 10.0 / 6.0 - 15.59, 1e-9);
    EXPECT_NEAR(f.ReadingEase, 206.835 - 1.015 * 3 - 84.6 * 10.0 / 6.0, 1e-9);
    EXPECT_EQ(RealLabelText(f.KincaidGrade), "5.25 ");
    EXPECT_EQ(PercentLabelText(f.LexicalDensity), "100.00 % ");
    EXPECT_EQ(CountLabelText(f.Words), "6 ");
}

TEST(TextScan, TheSameWordInAnyCaseIsOneLowerCaseEntry)
{
    TDocumentAnalysis analysis;
    analysis.AnalyseText(QStringLiteral("Water water WATER casa"));
    EXPECT_EQ(analysis.Figures().Words, 4);
    EXPECT_EQ(analysis.Figures().UniqueWords, 2);
    // Syllables are summed over all occurrences, not over distinct words: four words of two
    // syllables make 8.
    EXPECT_EQ(analysis.Figures().TotalSyllables, 8);
    // The engine's word table holds what the list shows.
    EXPECT_EQ(analysis.WordTable().RecordCount(), 2);
    const std::vector<TWordEntry> entries = analysis.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Word, "water");
    EXPECT_EQ(entries[0].Count, 3);
    EXPECT_EQ(entries[0].Length, 5);
    EXPECT_EQ(entries[0].Syllables, 2);
    // The last argument is the total word count the share is taken from: 3 of 4 is 75 %.
    EXPECT_EQ(WordCellText(entries[0], TWordColumn::Count, 4), "3 (75.00 %)");
}

TEST(TextScan, AWordTooLongForTheListIsCountedAndReported)
{
    // One letter over the limit of 40. Such a word still raises Words, but it gets no entry and
    // adds no syllables, so the 1 below comes from "short" alone.
    const QString longWord(41, QLatin1Char('x'));
    TDocumentAnalysis analysis;
    analysis.AnalyseText(QStringLiteral("short ") + longWord);
    EXPECT_EQ(analysis.Figures().Words, 2);
    EXPECT_EQ(analysis.Figures().UniqueWords, 1);
    EXPECT_EQ(analysis.Figures().UnlistedLongWords, 1);
    EXPECT_EQ(analysis.Figures().TotalSyllables, 1);
    // Forty characters still fit.
    analysis.AnalyseText(QString(40, QLatin1Char('y')));
    // The same object is used again, so this also shows that the unlisted count of the first run
    // is cleared.
    EXPECT_EQ(analysis.Figures().UniqueWords, 1);
    EXPECT_EQ(analysis.Figures().UnlistedLongWords, 0);
}

TEST(TextScan, KeepsLettersOutsideWindows1252)
{
    // Greek, Cyrillic and an emoji: one character each, letters kept whole,
    // the curly quotes and the dash left out of words.
    TDocumentAnalysis analysis;
    analysis.AnalyseText(QStringLiteral("\u201CΚαλημέρα\u201D \u2014 Привет мир \U0001F600."));
    const TDocumentFigures& f = analysis.Figures();
    EXPECT_EQ(f.Words, 3);
    EXPECT_EQ(f.Sentences, 1);
    // The quoted Greek word is 10, the dash 1, the Russian words 6 and 3, the emoji 1, the full
    // stop 1 and the spaces 4, together 26. The emoji takes two QChars, so counting code units
    // would give 27.
    EXPECT_EQ(f.Characters, 26);
    const std::vector<TWordEntry> entries = analysis.Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].Word, QStringLiteral("καλημέρα"));
    EXPECT_EQ(entries[0].Length, 8);
    EXPECT_EQ(entries[1].Word, QStringLiteral("привет"));
}

TEST(TextScan, AnEmptyDocumentFollowsTheZeroRules)
{
    TDocumentAnalysis analysis;
    RichDocument empty;
    analysis.Analyse(empty);
    const TDocumentFigures& f = analysis.Figures();
    EXPECT_EQ(f.Words, 0);
    EXPECT_EQ(f.Characters, 0);
    EXPECT_EQ(f.Paragraphs, 0);
    // A plain 0 / 0 in floating point yields NaN without any error, and the labels would then show
    // it.
    for (double value : {f.WordsPerSentence, f.LexicalDensity, f.FogIndex, f.KincaidGrade, f.ReadingEase})
        EXPECT_TRUE(std::isfinite(value));
    EXPECT_DOUBLE_EQ(f.WordsPerSentence, 0.0);
    EXPECT_DOUBLE_EQ(f.LexicalDensity, 0.0);
    EXPECT_DOUBLE_EQ(f.FogIndex, 0.0);
    // With both averages at 0 only the constant of each formula is left.
    EXPECT_DOUBLE_EQ(f.KincaidGrade, -15.59);
    EXPECT_DOUBLE_EQ(f.ReadingEase, 206.835);
    EXPECT_TRUE(analysis.Entries().empty());
    // Words without a sentence end: no division by zero either.
    const TDocumentFigures words = figuresOf(QStringLiteral("no full stop"));
    // Three words over no sentences must give 0, not infinity; the fog index is built on this
    // value.
    EXPECT_DOUBLE_EQ(words.WordsPerSentence, 0.0);
    EXPECT_TRUE(std::isfinite(words.FogIndex));
}

TEST(DocumentAnalysis, CountsObjectsTableCellsAndStyles)
{
    RichDocument document;
    TextStyle link = document.style.textStyles[0];
    link.hyperlink = true;
    document.style.textStyles.push_back(link);
    document.items.addParagraph(QStringLiteral("Look here"), 0);
    // Style 1 is the link style pushed above, so the styles must be in place before this index is
    // used. The text continues the paragraph of "Look here".
    document.items.addText(QStringLiteral(" site"), 1);
    document.items.append(RichItem::makePicture(Picture{}), true);
    document.items.append(RichItem::makeLine(clNone, 1, LineStyle::Plain), true);
    document.items.append(RichItem::makeHotspot(QStringLiteral("list"), 0, 1), true);
    RichItem table = RichItem::makeTable(1, 2);
    // Cleared first, so that the cell holds the one paragraph added next and nothing a new cell
    // may bring along.
    table.table->cell(0, 0).items.clear();
    table.table->cell(0, 0).items.addParagraph(QStringLiteral("cell words"), 0);
    table.table->cell(0, 1).items.append(RichItem::makeBullet(QStringLiteral("list"), 2), true);
    document.items.append(std::move(table), true);

    TDocumentAnalysis analysis;
    analysis.Analyse(document);
    const TDocumentFigures& f = analysis.Figures();
    EXPECT_EQ(f.Hyperlinks, 1);
    EXPECT_EQ(f.Images, 2);  // the picture and the bullet in the cell
    EXPECT_EQ(f.HorizontalLines, 1);
    EXPECT_EQ(f.OtherObjects, 1);
    EXPECT_EQ(f.Annotations, 0);
    // The scan goes into table cells: three words come from the body and two from the first cell.
    EXPECT_EQ(f.Words, 5);   // look, here, site, cell, words
    EXPECT_EQ(analysis.StylesCaption(), "Contains: 2 Unicode styles out of 2 total styles");

    RichDocument picture;
    picture.items.append(RichItem::makePicture(Picture{}), true);
    // Run on the object that has just counted two images: the result of 1 shows that object counts
    // start over as well.
    analysis.Analyse(picture);
    EXPECT_EQ(analysis.Figures().Images, 1);
    EXPECT_EQ(analysis.Figures().Words, 0);
    EXPECT_DOUBLE_EQ(analysis.Figures().KincaidGrade, -15.59);
    EXPECT_DOUBLE_EQ(analysis.Figures().ReadingEase, 206.835);
}

TEST(DocumentAnalysis, AgreesWithAnIndependentCounter)
{
    // The samples gather what two counters could easily treat differently: "C++" and "e.g.",
    // accented letters and an inverted question mark, links in both cases, runs of spaces, an
    // underscore, digits and typographic quotes. The empty text checks the zero rules, and the
    // last one opens with a word of 56 letters, past the list's limit.
    const QString texts[] = {
        QStringLiteral("The quick brown fox jumps over the lazy dog. It was a sunny day!\r\n\r\n"
                       "Programming languages: C++, Python and Rust. Well-known tools, e.g. make, are used."),
        QStringLiteral("El ni\u00F1o come una manzana. La canci\u00F3n es hermosa, \u00BFverdad?\r\n"
                       "Informaci\u00F3n y educaci\u00F3n para todos."),
        QStringLiteral("Mixed CASE words, mixed case Words. see http://example.org/path and HTTPS://x.y too.\r\n"
                       "Tabs\tand  double  spaces... an under_score word, digits 2026 and 3rd.\r\n"
                       "\u00ABGuillemets\u00BB, \u201Cquotes\u201D \u2014 and caf\u00E9 cr\u00E8me br\u00FBl\u00E9e."),
        QString(),
        QStringLiteral("supercalifragilisticexpialidociousandevenlongerthanforty letters."),
    };
    TestTempDir dir;
    TDocumentAnalysis analysis;
    int n = 0;
    for (const QString& text : texts) {
        const std::string file = dir.file("text" + std::to_string(n++) + ".txt");
        {
            // The inner block ends the life of this QFile, which writes out and closes the file
            // before Python opens it.
            QFile out(QString::fromStdString(file));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(text.toUtf8());
        }
        const ProgramResult python =
            RunProgram({"/usr/bin/python3", ZT_SOURCE_DIR "/sections/notes/editor/testdata/text_statistics.py", file});
        // Must stop the test here: without valid output the JSON object would be empty, and a
        // missing key reads as 0, which could even match the empty text.
        ASSERT_EQ(python.exitCode, 0);
        const QJsonObject expected = QJsonDocument::fromJson(QByteArray::fromStdString(python.output)).object();
        analysis.AnalyseText(text);
        const TDocumentFigures& f = analysis.Figures();
        const std::string label = text.left(30).toStdString();
        EXPECT_EQ(f.Characters, expected["characters"].toInt()) << label;
        EXPECT_EQ(f.NonSpaceCharacters, expected["nonspace"].toInt()) << label;
        EXPECT_EQ(f.Words, expected["words"].toInt()) << label;
        EXPECT_EQ(f.UniqueWords, expected["unique"].toInt()) << label;
        EXPECT_EQ(f.Sentences, expected["sentences"].toInt()) << label;
        EXPECT_EQ(f.Paragraphs, expected["paragraphs"].toInt()) << label;
        EXPECT_EQ(f.ComplexWords, expected["complex"].toInt()) << label;
        EXPECT_EQ(f.TotalSyllables, expected["syllables"].toInt()) << label;
        EXPECT_EQ(f.UnlistedLongWords, expected["unlisted"].toInt()) << label;
        EXPECT_NEAR(f.WordsPerSentence, expected["wps"].toDouble(), 1e-9) << label;
        EXPECT_NEAR(f.LexicalDensity, expected["density"].toDouble(), 1e-9) << label;
        EXPECT_NEAR(f.FogIndex, expected["fog"].toDouble(), 1e-9) << label;
        EXPECT_NEAR(f.KincaidGrade, expected["grade"].toDouble(), 1e-9) << label;
        EXPECT_NEAR(f.ReadingEase, expected["ease"].toDouble(), 1e-9) << label;
        const QJsonArray list = expected["list"].toArray();
        const std::vector<TWordEntry> entries = analysis.Entries();
        // An assertion that ends the test, since the loop below indexes both lists by the same
        // position. The order of the words has to agree too, not just the set.
        ASSERT_EQ(entries.size(), size_t(list.size())) << label;
        for (size_t i = 0; i < entries.size(); ++i) {
            const QJsonArray row = list[qsizetype(i)].toArray();
            EXPECT_EQ(entries[i].Word, row[0].toString()) << label;
            EXPECT_EQ(entries[i].Count, row[1].toInt()) << label;
            EXPECT_EQ(entries[i].Length, row[2].toInt()) << label;
            EXPECT_EQ(entries[i].Syllables, row[3].toInt()) << entries[i].Word.toStdString();
        }
    }
}

TEST(DocumentAnalysis, MarksTheWordsTheDictionaryRejects)
{
    if (!AvailableDictionaries().contains(QStringLiteral("en_US")))
        return MissingReference("no en_US dictionary (Debian hunspell-en-us)");
    TestTempDir dir;
    // Set before the checker is constructed, so that its constructor already sees the temporary
    // folder.
    qputenv("ZENTAVO_HOME", QByteArray::fromStdString(dir.path()));
    SpellChecker spelling(QStringLiteral("en_US"));
    TDocumentAnalysis analysis;
    // The analysis holds a plain pointer to the checker. The checker is declared first and so
    // outlives it.
    analysis.Spelling = &spelling;
    analysis.AnalyseText(QStringLiteral("The house is wrnog"));
    const std::vector<TWordEntry> entries = analysis.Entries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_FALSE(entries[0].Misspelled);
    EXPECT_FALSE(entries[1].Misspelled);
    // Entries follow the text, so index 3 is the fourth word, "wrnog".
    EXPECT_TRUE(entries[3].Misspelled);
}

TEST(WordList, FiltersSortsAndJoins)
{
    TestTempDir dir;
    const std::string listFile = dir.file("CommonWords.txt");
    // Mixed line ends, a blank line and a capital on purpose: a carriage return left on "the"
    // would make the first lookup fail, and "Is" must be found as "is".
    WriteTestFile(listFile, "the\r\nIs\n\nit\n");
    TCommonWords common;
    ASSERT_TRUE(common.Load(QString::fromStdString(listFile)));
    EXPECT_TRUE(common.Contains(QStringLiteral("THE")));
    EXPECT_TRUE(common.Contains(QStringLiteral("is")));
    EXPECT_FALSE(common.Contains(QStringLiteral("cat")));

    // The fields are word, count, length, syllables and the misspelled mark, in that order.
    const std::vector<TWordEntry> entries = {
        {QStringLiteral("the"), 5, 3, 1, false},
        {QStringLiteral("banana"), 2, 6, 3, false},
        {QStringLiteral("wrnog"), 1, 5, 1, true},
        {QStringLiteral("Apple"), 2, 5, 2, false},
    };
    auto words = [](const std::vector<TWordEntry>& Rows) {
        QStringList out;
        for (const TWordEntry& row : Rows)
            out << row.Word;
        return out.join(QLatin1Char(','));
    };
    const TWordFilter none;
    // "banana" and "Apple" both count 2 and keep the order of the entries. Descending does not
    // turn ties round: by length, "wrnog" and "Apple" with 5 letters each also stay as they were.
    EXPECT_EQ(words(WordListRows(entries, none, common, TWordColumn::Count, true)), "the,banana,Apple,wrnog");
    EXPECT_EQ(words(WordListRows(entries, none, common, TWordColumn::Word, false)), "Apple,banana,the,wrnog");
    EXPECT_EQ(words(WordListRows(entries, none, common, TWordColumn::Length, true)), "banana,wrnog,Apple,the");
    EXPECT_EQ(words(WordListRows(entries, none, common, TWordColumn::Syllables, false)), "the,wrnog,Apple,banana");
    TWordFilter filter;
    filter.HideCommon = true;
    EXPECT_EQ(words(WordListRows(entries, filter, common, TWordColumn::Word, false)), "Apple,banana,wrnog");
    // HideCommon is still set, so the filters add up: "the" goes as common and "wrnog" as
    // misspelled.
    filter.HideMisspelled = true;
    EXPECT_EQ(words(WordListRows(entries, filter, common, TWordColumn::Word, false)), "Apple,banana");
    // Back to no filter, so the result rests on syllables alone: "the" and "wrnog" have one each.
    filter = TWordFilter();
    filter.HideSingleSyllables = true;
    EXPECT_EQ(words(WordListRows(entries, filter, common, TWordColumn::Word, false)), "Apple,banana");

    EXPECT_EQ(JoinWords(WordListRows(entries, filter, common, TWordColumn::Word, false), false), "Apple banana");
    EXPECT_EQ(JoinWords(WordListRows(entries, filter, common, TWordColumn::Word, false), true), "Apple\r\nbanana");
    // A total of 0 gives a share of 0.00 % instead of a division by zero. The length and syllable
    // cells show the bare number and no share.
    EXPECT_EQ(WordCellText(entries[1], TWordColumn::Count, 0), "2 (0.00 %)");
    EXPECT_EQ(WordCellText(entries[1], TWordColumn::Length, 10), "6");
    EXPECT_EQ(WordCellText(entries[1], TWordColumn::Syllables, 10), "3");

    TCommonWords missing;
    // A file that cannot be read is reported by the return value and leaves the list empty.
    EXPECT_FALSE(missing.Load(QString::fromStdString(dir.file("none.txt"))));
    EXPECT_TRUE(missing.IsEmpty());
}

}  // namespace
