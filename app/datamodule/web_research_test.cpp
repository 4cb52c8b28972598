// The research list and the query encoding, checked against Python's
// urllib.parse.quote_plus with the same kept characters.
#include "app/datamodule/web_research.h"

#include <gtest/gtest.h>

#include <QProcess>

// Covers each branch of the encoder: the blank, kept characters and escaped bytes. "+" must itself
// be escaped, since a plain plus stands for a blank, and "%" because it starts an escape.
TEST(URLEncodeText, EncodesEachCharacterByItsUtf8Bytes)
{
    const struct {
        const char* text;
        const char* encoded;
    } cases[] = {
        {" ", "+"},       {"*", "*"},         {"-", "-"},        {".", "."},     {"=", "="},
        {"@", "@"},       {"_", "_"},         {"09AZaz", "09AZaz"}, {"/", "%2F"}, {"+", "%2B"},
        {"%", "%25"},     {"~", "%7E"},       {"\n", "%0A"},     {"&?", "%26%3F"},
        {"\xC3\xA9", "%C3%A9"},               // e acute: two bytes
        {"\xE2\x82\xAC", "%E2%82%AC"},        // euro sign: three bytes
        {"\xF0\x9F\x98\x80", "%F0%9F%98%80"}, // outside the basic plane: four bytes
    };
    // The input text is streamed into the message so that a failure shows which case it was.
    for (const auto& c : cases)
        EXPECT_EQ(URLEncodeText(QString::fromUtf8(c.text)), QString::fromLatin1(c.encoded)) << c.text;
}

// Needs an interpreter at /usr/bin/python3. The text goes to it as a program argument with no
// shell in between, so its blanks, "&" and "*" need no quoting.
TEST(URLEncodeText, AgreesWithPythonQuotePlus)
{
    // The literal is split before the "e" because a hexadecimal escape takes every hex digit that
    // follows; unsplit, "\xA9e" would be read as one escape.
    const QString text = QString::fromUtf8("caf\xC3\xA9 & cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e (100%) a*b-c.d=e@f_g ~/?");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys,urllib.parse;sys.stdout.write(urllib.parse.quote_plus("
                                 "sys.argv[1],safe='*@=',encoding='utf-8'))"),
                  text});
    // waitForFinished also returns false when the process could not start, so a missing
    // interpreter fails here and not in the comparison.
    ASSERT_TRUE(python.waitForFinished(10000));
    // quote_plus also keeps "~"; everything else follows the same rule.
    QString expected = QString::fromLatin1(python.readAllStandardOutput());
    expected.replace(QStringLiteral("~"), QStringLiteral("%7E"));
    EXPECT_EQ(URLEncodeText(text), expected);
}

// The CRLF line ends check the trimming: a "\r" left over would stay at the end of each address
// and make the blank line an entry.
TEST(WebResearch, ListFileGivesItsEntriesSortedWithoutCase)
{
    const QByteArray bytes = "zeta search https://z.example/?q={TEXT}\r\n"
                             "Alpha https://a.example/{TEXT}\r\n"
                             "\r\n"
                             "beta https://b.example/s?x={TEXT}\r\n"
                             "no-address-line\r\n";
    const std::vector<TWebResearchEntry> entries = ParseWebResearchList(bytes);
    // An assertion, not an expectation, so that a short list stops the test before the indexing
    // below reads past its end.
    ASSERT_EQ(entries.size(), 4u);
    // A line without a blank: no name, the whole line as the address.
    EXPECT_EQ(entries[0].Name, "");
    // It stands last in the file but first in the result, because its empty name sorts before the
    // others.
    EXPECT_EQ(entries[0].Address, "no-address-line");
    EXPECT_EQ(entries[1].Name, "Alpha");
    EXPECT_EQ(entries[2].Name, "beta");
    EXPECT_EQ(entries[3].Name, "zeta search");  // the last space divides name and address
    EXPECT_EQ(entries[3].Address, "https://z.example/?q={TEXT}");
}

// Feeds the same line in four encodings and expects the same name from each. The accented letter
// is what tells them apart, as plain ASCII would read the same in UTF-8 and Latin-1.
TEST(WebResearch, ListFileEncodings)
{
    const QString name = QString::fromUtf8("Caf\xC3\xA9");
    const QString line = name + QStringLiteral(" https://c.example/{TEXT}\n");
    QByteArray utf16 = "\xFF\xFE";
    for (const QChar c : line) {
        // Low byte first, to match the FF FE mark put in front; the order of these two appends
        // must not change.
        utf16.append(char(c.unicode() & 0xFF));
        utf16.append(char(c.unicode() >> 8));
    }
    // In the Latin-1 input the letter is the single byte E9 followed by a blank, which is not
    // valid UTF-8, so this case reaches the fallback.
    const QByteArray inputs[] = {line.toUtf8(), "\xEF\xBB\xBF" + line.toUtf8(), utf16, line.toLatin1()};
    for (const QByteArray& bytes : inputs) {
        const auto entries = ParseWebResearchList(bytes);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].Name, name);
    }
}

TEST(WebResearch, MissingFileGivesTheFourServices)
{
    // The folder does not exist either, so the result does not depend on the user's own list.
    const auto entries = ReadWebResearchList(QStringLiteral("/nonexistent/WebResearch.txt"));
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].Name, "Answers");
    EXPECT_EQ(entries[3].Name, "Yahoo");
    EXPECT_TRUE(entries[1].Address.endsWith("/search?q={TEXT}"));
    EXPECT_TRUE(entries[2].Address.endsWith("/wiki/{TEXT}"));
}

TEST(WebResearch, CaptionCutsAtFortyAndAddressTakesTheWholeText)
{
    const QString text = QStringLiteral("abcdefghij").repeated(4) + QStringLiteral("KLMNO");  // 45 characters
    // The 45 characters lose "KLMNO" in the caption, while the address further down keeps them
    // all; being letters, they pass the encoding unchanged.
    EXPECT_EQ(WebResearchCaption(text),
              QStringLiteral("Research \"%1...\" on the Web").arg(QStringLiteral("abcdefghij").repeated(4)));
    EXPECT_EQ(WebResearchCaption(QStringLiteral("  short  ")), QStringLiteral("Research \"short\" on the Web"));
    const TWebResearchEntry entry{QStringLiteral("G"), QStringLiteral("https://g.example/search?q={TEXT}")};
    EXPECT_EQ(WebResearchAddress(entry, text), QStringLiteral("https://g.example/search?q=") + text);
    // Only the first place takes the text.
    const TWebResearchEntry twice{QStringLiteral("T"), QStringLiteral("https://t.example/{TEXT}/{TEXT}")};
    // "&" and "#" have to be escaped, since in an address they would begin a new parameter and the
    // fragment; the second placeholder stays as it is.
    EXPECT_EQ(WebResearchAddress(twice, QStringLiteral("Q&A #1")), QStringLiteral("https://t.example/Q%26A+%231/{TEXT}"));
}
