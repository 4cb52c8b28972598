// The word store on a real index file: the lexicon, the occurrence tables
// by word length and the removal of rows.
#include "app/fulltext/fulltext_test_support.h"
#include "app/fulltext/full_text_words.h"
#include "testing/support/python_reference.h"

namespace {

// Checks the word store on an index file by sending text along the path a pass uses: TItemWordList
// splits it, and each word goes to AddWordOccurrence with its list index as position. The tests
// then read back row counts, positions and lexicon size. They cover the length limits, letter
// folding and non-Latin words, and which rows a deletion takes. The folding test also disconnects
// the index and reads the file through a separate program.
class WordStore : public FullTextTest {
protected:
    // Indexes Text as the pass does for one item.
    void indexText(int Owner, int Id, const QString& Text)
    {
        // The list index is the stored position, so a word the store refuses still uses up its
        // number.
        TItemWordList list;
        list.AddText(Text);
        for (int i = 0; i < list.Words().size(); ++i)
            words_->AddWordOccurrence(Owner, Id, i, list.Words()[i]);
    }
};

TEST_F(WordStore, OnlyWordsOfThreeToThirtyTwoCharactersReachTheIndex)
{
    // The words are re, foo, bar, 2008 and ok at positions 0 to 4. The first and last are too
    // short, which leaves three rows starting at position 1.
    indexText(202, 5, "Re: Foo.Bar-2008, ok!");
    EXPECT_EQ(Rows(), 3);
    EXPECT_EQ(PositionOf("foo", 202, 5), 1);
    EXPECT_EQ(PositionOf("bar", 202, 5), 2);
    EXPECT_EQ(PositionOf("2008", 202, 5), 3);
    EXPECT_EQ(PositionOf("Foo", 202, 5), -1);
    EXPECT_EQ(LexiconRows(), 3);

    // The three spellings fold to one word, which gets a single row at its first position.
    indexText(202, 6, "Hello hello HELLO");
    EXPECT_EQ(Rows(202, 6), 1);
    EXPECT_EQ(PositionOf("hello", 202, 6), 0);

    const struct {
        int length;
        int rows;  // in FTBase_<length>
    } lengths[] = {{2, 0}, {3, 1}, {32, 1}, {33, 0}};
    // Lengths 2 and 33 have no table to count in, so they are checked by the returned -1 alone.
    // Lengths 3 and 32 add one lexicon word each, the 2 in the sum below.
    for (const auto& c : lengths) {
        const QString word(c.length, QLatin1Char('q'));
        EXPECT_EQ(words_->AddWordOccurrence(602, 1, 0, word) >= 0, c.rows == 1) << c.length;
        if (c.length >= kFirstFullTextLength && c.length <= kLastFullTextLength) {
            EXPECT_EQ(IntOf(*index_, "SELECT COUNT(*) AS N FROM " + FullTextTableName(c.length).toStdString() +
                                         " WHERE OwnerTableid=602"),
                      c.rows);
        }
    }
    // Neither the two- nor the 33-letter word is in the lexicon; the
    // lexicon takes 40 characters when asked directly.
    EXPECT_EQ(LexiconRows(), 3 + 1 + 2);
    EXPECT_EQ(words_->GetLexiconWordId(QString(2, 'x')), -1);
    EXPECT_EQ(words_->GetLexiconWordId(QString(41, 'x')), -1);
    EXPECT_GE(words_->GetLexiconWordId(QString(40, 'x')), 0);
}

TEST_F(WordStore, OnlyAToZAreFoldedAndWordsOutsideTheCodePageStayApart)
{
    const int ab3 = words_->GetLexiconWordId("Ab3");
    EXPECT_EQ(words_->GetLexiconWordId("AB3"), ab3);
    const int upper = words_->GetLexiconWordId(QString::fromUtf8("Über"));
    EXPECT_NE(words_->GetLexiconWordId(QString::fromUtf8("über")), upper);
    // Both words have six letters and so share FTBase_6. Were their letters replaced by question
    // marks, they would become the same word and the last lookup would find a row.
    indexText(202, 1, QString::fromUtf8("Москва"));
    indexText(202, 2, QString::fromUtf8("Берлин"));
    EXPECT_EQ(PositionOf("Москва", 202, 1), 0);
    EXPECT_EQ(PositionOf("Берлин", 202, 2), 0);
    EXPECT_EQ(PositionOf("Берлин", 202, 1), -1);
    EXPECT_EQ(LexiconRows(), 5);
    // A new store reads the same ids back from the file.
    TFullTextWordStore again(*index_, *lexicon_);
    EXPECT_EQ(again.GetLexiconWordId("ab3"), ab3);

    // What another reader of the file sees: each word stored as written,
    // and neither matching the other.
    words_.reset();
    lexicon_.reset();
    index_->SetConnected(false);
    const auto count = [this](const char* word) {
        const ProgramResult result = RunProgram(
            {ZT_ZTSQL, "-c", std::string("SELECT COUNT(*) AS N FROM FTLexicon WHERE WordText = '") + word + "'",
             mainFile_ + "si"});
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return result.output;
    };
    EXPECT_EQ(count("Москва"), "N\n1\n");
    EXPECT_EQ(count("Берлин"), "N\n1\n");
    // Six question marks are what either Cyrillic word would turn into in a code page without
    // those letters.
    EXPECT_EQ(count("??????"), "N\n0\n");
    const ProgramResult words =
        RunProgram({ZT_ZTSQL, "-c", "SELECT WordText FROM FTLexicon ORDER BY id", mainFile_ + "si"});
    EXPECT_EQ(words.output, "WordText\nab3\nÜber\nüber\nМосква\nБерлин\n");
}

TEST_F(WordStore, DeletingTakesTheRowsOfTheGivenOwnerOrRecord)
{
    // Clearing first makes every case start from the same eight rows, two words for each of four
    // items.
    const auto fill = [this] {
        words_->DeleteIndexEntries(0, 0);
        indexText(602, 17, "contact seventeen");
        indexText(602, 18, "contact eighteen");
        indexText(202, 17, "note seventeen");
        indexText(1400, 3, "mail three");
    };
    // For example, (0, 17) takes two rows of owner 602 and two of owner 202 and leaves 4, while
    // (602, 17) takes only the first two and leaves 6.
    const struct {
        int owner, id;
        int left;  // rows of the eight
    } cases[] = {
        {0, 0, 0}, {602, 0, 4}, {0, 17, 4}, {602, 17, 6}, {-1, 0, 8}, {0, -1, 8}, {-1, -1, 8},
    };
    for (const auto& c : cases) {
        fill();
        ASSERT_EQ(Rows(), 8);
        const int lexicon = LexiconRows();
        words_->DeleteIndexEntries(c.owner, c.id);
        EXPECT_EQ(Rows(), c.left) << c.owner << " " << c.id;
        EXPECT_EQ(LexiconRows(), lexicon);
    }
    // A total of 4 does not tell which rows went, so these checks look at the owners and items
    // themselves.
    fill();
    words_->DeleteIndexEntries(602, 0);
    EXPECT_EQ(Rows(602), 0);
    EXPECT_EQ(Rows(202), 2);
    fill();
    words_->DeleteIndexEntries(0, 17);
    EXPECT_EQ(Rows(0, 17), 0);
    EXPECT_EQ(Rows(602, 18), 2);
}

}  // namespace
