// The full search's plain rules over an index the indexer builds from a
// small main database: the word split, the lexicon look-ups, the statement,
// the reading caps, the status texts, the extract, the underline spans, the
// history and the typing delay.
#include "tools/search/full_search.h"

#include "app/fulltext/fulltext_test_support.h"

#include <QMap>

#include <algorithm>

namespace {

// Checks the full search against an index that the indexer itself fills, so that writing and
// reading are held to the same idea of a word. The fixture tests add contacts to the main
// database, run UpdateFullTextIndex and then search the index alone through SplitSearchWords,
// LookUpSearchWords and FindPairs; the update has to come between adding and searching. Two tests
// put rows straight into the index instead. The plain TEST cases need no database and compare
// split words, texts, extracts, underline spans, history and typing delay by value.
class FullSearch : public FullTextTest {
protected:
    int AddContact(const std::string& FileAs, const std::string& Body)
    {
        ExecMain("INSERT INTO Contacts (FileAs, Body) VALUES ('" + FileAs + "', '" + Body + "')");
        // The highest id is read back as the new row's, which holds as long as ids rise with each
        // insert.
        return IntOf(*main_, "SELECT MAX(id) AS N FROM Contacts");
    }
    QList<TFoundPair> Find(const QString& Box)
    {
        // One missing word empties the whole answer, so FindPairs is only handed a lookup in which
        // each word has a lexicon row.
        const TWordLookup lookup = LookUpSearchWords(*index_, SplitSearchWords(Box));
        return lookup.AllFound() ? FindPairs(*index_, lookup) : QList<TFoundPair>{};
    }
    // The kind is dropped but the order kept, so comparing two id lists also compares the ranking.
    static QList<int> IdsOf(const QList<TFoundPair>& Pairs)
    {
        QList<int> ids;
        for (const TFoundPair& pair : Pairs)
            ids << pair.Id;
        return ids;
    }
};

TEST(FullSearchWords, AreSplitAtRunsOfWhiteSpaceAfterTheTrim)
{
    const struct {
        const char* Box;
        QStringList Words;
    } cases[] = {
        {"alpha beta", {"alpha", "beta"}},
        {"alpha  beta", {"alpha", "beta"}},
        {"\t alpha \t beta\r\n", {"alpha", "beta"}},
        {"   ", {}},
        {"one", {"one"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitSearchWords(QString::fromUtf8(c.Box)), c.Words) << c.Box;
}

TEST_F(FullSearch, FindsOnlyTheRecordsHoldingEveryWordFirstWordEarliestFirst)
{
    // The ids rise in the order late, early, middle, so the expected order cannot come from the
    // ids. It comes from where "alpha" stands: first word in Early, fourth in Late, seventh in
    // Middle, although Middle has "beta" before it.
    const int late = AddContact("Late", "zulu zulu zulu alpha words beta");
    const int early = AddContact("Early", "alpha beta gamma");
    AddContact("OnlyAlpha", "alpha gamma");
    AddContact("OnlyBeta", "beta gamma");
    const int middle = AddContact("Middle", "one two three four five beta alpha");
    // With -1 the whole table is indexed; a record id in its place indexes that record.
    UpdateFullTextIndex(host_, "Contacts", -1, true);

    EXPECT_EQ(IdsOf(Find("alpha beta")), (QList<int>{early, late, middle}));
    EXPECT_EQ(IdsOf(Find("ALPHA  Beta")), IdsOf(Find("alpha beta")));
    EXPECT_EQ(Find("alpha beta").value(0).Kind, 602);
    // Words the index never holds: 2 characters, 33 characters.
    AddContact("Short", "ab " + std::string(33, 'q'));
    UpdateFullTextIndex(host_, "Contacts", -1, true);
    EXPECT_EQ(LookUpSearchWords(*index_, {"ab"}).FoundCount(), 0);
    EXPECT_EQ(LookUpSearchWords(*index_, {QString(33, 'q')}).FoundCount(), 0);

    // The lookup keeps the words it did find, and the suggestion is built from them: "nowhere"
    // fails, so "alpha" is offered alone.
    const TWordLookup partial = LookUpSearchWords(*index_, SplitSearchWords("alpha nowhere"));
    EXPECT_FALSE(partial.AllFound());
    EXPECT_EQ(NoItemsFoundStatus("alpha nowhere", partial.Suggestion),
              "No items found for [alpha nowhere]. Consider trying [alpha]");
}

TEST_F(FullSearch, TheStatementHoldsOnlyIdsAndTableNamesAndAQuoteIsOnlyAWord)
{
    AddContact("Quote", "alpha");
    UpdateFullTextIndex(host_, "Contacts", -1, true);
    const TWordLookup lookup = LookUpSearchWords(*index_, {"alpha", "x' OR '1'='1"});
    EXPECT_EQ(lookup.FoundCount(), 1);
    // The second word is made by hand with lexicon id 7, so the expected text needs no such row.
    // Both words have five letters, hence FTBase_5 twice; b1 is tied to b0 by owner table and
    // record, while b0, the first typed word, gives the order.
    QList<TSearchWord> words = {lookup.Words[0], {"delta", "delta", 7, {}}};
    const QString sql = FullSearchStatement(words);
    EXPECT_EQ(sql, QString("SELECT DISTINCT b0.OwnerTableid, b0.OwnerRecId, b0.WrdPosition, b0.WordId FROM FTBase_5 "
                           "b0, FTBase_5 b1 WHERE b0.WordId = %1 AND b1.WordId = 7 AND b1.OwnerTableid = "
                           "b0.OwnerTableid AND b1.OwnerRecId = b0.OwnerRecId ORDER BY b0.WrdPosition, b0.WordId")
                       .arg(lookup.Words[0].LexiconId));
}

TEST_F(FullSearch, ReadingSkipsIdsBelowOneKeepsEachPairOnceAndStopsAfter2001Rows)
{
    // Rows written straight into the index: 2100 items of one word, one of
    // them twice, and one of record id 0.
    words_->HoldTablesOpen(true);
    // The position equals the record id, so the rows have a known order: the two rows written
    // below at position 0 come first, then record 1, 2 and so on. Together that makes 2102 rows,
    // enough to run past the cap.
    for (int id = 1; id <= 2100; ++id)
        words_->AddWordOccurrence(602, id, id, "omega");
    words_->AddWordOccurrence(602, 0, 0, "omega");
    words_->AddWordOccurrence(302, 5, 0, "omega");
    words_->HoldTablesOpen(false);
    const QList<TFoundPair> pairs = Find("omega");
    // Both position 0 rows sort to the front, but the one with record id 0 is dropped, so 302/5
    // leads and 602/1 follows.
    ASSERT_EQ(pairs.size(), kMostIndexRows);
    EXPECT_EQ(pairs[0], (TFoundPair{302, 5}));
    EXPECT_EQ(pairs[1], (TFoundPair{602, 1}));
    for (const TFoundPair& pair : pairs)
        EXPECT_GT(pair.Id, 0);
}

TEST_F(FullSearch, AWordIsFoundInAnyCasingInAnIndexBuiltNow)
{
    // The literal is broken after \x89 because a hex escape takes in every hex digit that follows,
    // and the "c" of "cole" is one.
    const int jorg = AddContact("Jorg", "J\xC3\xB6rg M\xC3\xBCller, \xC3\x89" "cole Normale");
    const int other = AddContact("Other", "Zoe Muller");
    UpdateFullTextIndex(host_, "Contacts", -1, true);
    for (const char* typed : {"M\xC3\x9CLLER", "m\xC3\xBCller", "M\xC3\xBCller", "J\xC3\x96RG m\xC3\x9Cller",
                              "\xC3\x89" "COLE", "\xC3\xA9" "cole"})
        EXPECT_EQ(IdsOf(Find(QString::fromUtf8(typed))), QList<int>{jorg}) << typed;
    // Casing is levelled but accents are not: "Muller" and "Müller" stay two words, each finding
    // its own contact.
    EXPECT_EQ(IdsOf(Find("MULLER")), QList<int>{other});
}

TEST_F(FullSearch, AWordIsFoundInAnyCasingInAnIndexBuiltBefore)
{
    // The rows an index file written before holds: A to Z lowered, the
    // other letters as the items had them ("ÉCOLE" and "École" stored once
    // as "École", "MÜNCHEN" as "mÜnchen", "école" as "école").
    const auto oldRow = [this](const char* Stored, int Id) {
        lexicon_->Append();
        lexicon_->SetAsWideString("WordText", QString::fromUtf8(Stored));
        lexicon_->Post();
        const int word = int(lexicon_->GetLastAutoIncValue("id"));
        // The length counts UTF-16 units and not UTF-8 bytes: "École" is 5 and goes to FTBase_5,
        // though its bytes number 6.
        const QString length = QString::number(QString::fromUtf8(Stored).size());
        TVelmDBQuery insert(index_.get());
        insert.GetSQL()->SetText(("INSERT INTO FTBase_" + length +
                                  " (OwnerTableid, OwnerRecId, WordId, WrdPosition) VALUES (602, " +
                                  QString::number(Id) + ", " + QString::number(word) + ", 1)")
                                     .toStdString());
        insert.ExecSQL();
    };
    // No contact has these ids. That does not matter here, because Find reads only the index.
    oldRow("\xC3\x89" "cole", 1011);
    oldRow("\xC3\xA9" "cole", 1012);
    oldRow("m\xC3\x9Cnchen", 1013);
    oldRow("m\xC3\xBCnchen", 1014);
    // Both rows stand at position 1, so the word id breaks the tie, and the row appended first,
    // 1011, comes first.
    for (const char* typed : {"\xC3\x89" "COLE", "\xC3\x89" "cole", "\xC3\xA9" "cole", "\xC3\xA9" "COLE"})
        EXPECT_EQ(IdsOf(Find(QString::fromUtf8(typed))), (QList<int>{1011, 1012})) << typed;
    for (const char* typed : {"M\xC3\x9CNCHEN", "m\xC3\xBCnchen", "M\xC3\xBCnchen"})
        EXPECT_EQ(IdsOf(Find(QString::fromUtf8(typed))), (QList<int>{1013, 1014})) << typed;

    // The same file indexed on from now: a new item's word joins the older
    // rows, and one search finds both.
    const int added = AddContact("Added", "\xC3\x89" "COLE");
    UpdateFullTextIndex(host_, "Contacts", added, true);
    // Sorting leaves only membership to compare. The expected list puts the new contact first, so
    // its id must be below 1011.
    QList<int> ecole = IdsOf(Find(QString::fromUtf8("\xC3\xA9" "cole")));
    std::sort(ecole.begin(), ecole.end());
    EXPECT_EQ(ecole, (QList<int>{added, 1011, 1012}));
    const TWordLookup two = LookUpSearchWords(*index_, {QString::fromUtf8("\xC3\x89" "cole"), "m\xC3\xBCnchen"});
    ASSERT_TRUE(two.AllFound());
    // The new item's "ÉCOLE" is stored in the file's own "École" row.
    EXPECT_EQ(two.Words[0].LexiconIds.size(), 2);
    // A word with several lexicon rows is matched with IN, where a word with a single row gets a
    // plain equals sign.
    EXPECT_TRUE(FullSearchStatement(two.Words).contains(" b0.WordId IN ("));
}

TEST(FullSearchTexts, StatusesAndTheNoteQuery)
{
    EXPECT_EQ(FoundResultsStatus(1, 2.5), "Found 1 matching result.  (2.50 mseconds)");
    EXPECT_EQ(FoundResultsStatus(0, 0), "Found no matching results.  (0.00 mseconds)");
    EXPECT_EQ(FoundResultsStatus(100, 12), "Found 100 matching results.  (12.00 mseconds)");
    EXPECT_EQ(NoWordsFoundStatus("qq zz"), "Found no matching words for qq zz");
    // A single word is passed as it is; several become one regex alternation, so a hit on either
    // counts.
    EXPECT_EQ(NoteQuerySuffix({"alpha"}), "&q=alpha");
    EXPECT_EQ(NoteQuerySuffix({"alpha", "beta"}), "&q=regex:(alpha|beta)");
}

TEST(FullSearchExtract, TheWindowAroundTheFirstWord)
{
    QString text;
    // Each letter is seven further on than the last, so "q" is always followed by "x" and "qwert"
    // cannot occur by chance in any casing.
    for (int i = 0; i < 1000; ++i)
        text += QChar('a' + (i * 7) % 26);
    // Index 99 is position 100, and the window opens 20 characters before it, at 80. For position
    // 30 the text is shown from its start instead, without leading dots, just as when the word is
    // absent.
    QString at100 = text;
    at100.replace(99, 5, "QWERT");
    QString at30 = text;
    at30.replace(29, 5, "QWERT");
    // Positions count from 1: characters 80 to 276, and 1 to 200.
    EXPECT_EQ(TextExtract(at100, "own", "QWERT"), "..." + at100.mid(79, 197) + "...");
    EXPECT_EQ(TextExtract(at30, "own", "QWERT"), at30.left(200) + "...");
    EXPECT_EQ(TextExtract(text, "own", "QWERT"), text.left(200) + "...");
    EXPECT_EQ(TextExtract("short note", "own", "note"), "short note...");
    // The second argument is used only when the first is empty. It is cut at 200 characters, gets
    // dots only when cut, and loses its markup.
    EXPECT_EQ(TextExtract("", "own text", "x"), "own text");
    EXPECT_EQ(TextExtract("", QString(250, 'z'), "x"), QString(200, 'z') + "...");
    EXPECT_EQ(TextExtract("", "<?xml version=\"1.0\"?><p>Hello</p>", "x").trimmed(), "Hello");
    EXPECT_EQ(TextExtract("", "", "x"), "");
}

TEST(FullSearchUnderline, TheFirstOccurrenceFollowedByASeparatorOrTheEnd)
{
    const QStringList words = {"alpha", "beta"};
    // A span holds the word's index in the list, its start and its length, so "BETA" at index 10
    // is {1, 10, 4}.
    EXPECT_EQ(UnderlineSpans("Alpha and BETA.", words), (QList<TUnderlineSpan>{{0, 0, 5}, {1, 10, 4}}));
    // The first occurrence is followed by a letter: not marked at all.
    EXPECT_EQ(UnderlineSpans("alphabet alpha beta", words), (QList<TUnderlineSpan>{{1, 15, 4}}));
    // The "x" after each separator keeps the end of the text from being what lets the word match.
    for (const char* end : {" ", "/", ";", ",", ".", "\r", "\t", "\n"})
        EXPECT_EQ(UnderlineSpans(QString("beta") + end + "x", words).size(), 1) << end;
    EXPECT_TRUE(UnderlineSpans("betas", words).isEmpty());
}

TEST(FullSearchHistory, KeepsTenMovesAnEqualEntryUpAndSurvivesARestart)
{
    TSearchHistory history;
    // Twelve entries go in and ten stay: word0 and word1 fall off the end, leaving word11 first
    // and word2 last.
    for (int i = 0; i < 12; ++i)
        history.Add(QString("word%1").arg(i));
    ASSERT_EQ(history.Entries().size(), 10);
    EXPECT_EQ(history.Entries().first(), "word11");
    EXPECT_EQ(history.Entries().last(), "word2");
    history.Add("WORD5");
    EXPECT_EQ(history.Entries().size(), 10);
    EXPECT_EQ(history.Entries().first(), "WORD5");
    // This count is case-sensitive, so 0 shows that the new spelling replaced the old one and does
    // not stand beside it.
    EXPECT_EQ(history.Entries().count("word5"), 0);

    QMap<QString, QString> stored;
    history.Save([&](const QString& Key, const QString& Value) { stored[Key] = Value; });
    EXPECT_EQ(stored.value("MRUFullSearch.Count"), "10");
    EXPECT_EQ(stored.value("MRUFullSearch0"), "WORD5");
    TSearchHistory again;
    again.Load([&](const QString& Key) { return stored.value(Key); });
    EXPECT_EQ(again.Entries(), history.Entries());
}

TEST(FullSearchTyping, ABurstSearchesOnceOneSecondAfterItsFirstKey)
{
    TTypingDelay delay;
    int searches = 0;
    qint64 searchedAt = -1;
    for (qint64 now = 0; now <= 3000; now += 10) {
        // Later keys must not restart the wait: if they did, the search would come at 1600, not
        // 1000. Running on to 3000 would also expose a second search set off by the keys at 300 or
        // 600.
        if (now == 0 || now == 300 || now == 600)
            delay.KeyTyped(now);
        if (delay.Due(now)) {
            ++searches;
            searchedAt = now;
        }
    }
    EXPECT_EQ(searches, 1);
    EXPECT_EQ(searchedAt, 1000);
}

}  // namespace
