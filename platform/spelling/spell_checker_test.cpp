// The spell checker against the hunspell program, the user's lists in the
// settings folder, and the thesaurus, all on the system's real dictionaries.
#include "platform/spelling/document_spelling.h"
#include "platform/spelling/spell_checker.h"
#include "platform/spelling/thesaurus.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "testing/support/file_size_limit.h"
#include "testing/support/scoped_environment.h"

namespace {

// ZT_BINARY_DIR has to be a string literal, since it is joined to the next one at compile time.
const QString kProbe = QStringLiteral(ZT_BINARY_DIR "/tests/richdoc_probe");

// A document with a table, a link, words with apostrophes (straight and
// typographic) and hyphens, numbers, and a few misspelled words.
const char kFixture[] =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\n"
    "Thiss is a sentance with don't and it\\rquote s and well-known and re-entrr words, 123 and 4th and 3.14 numbers.\\par\n"
    "{\\field{\\*\\fldinst HYPERLINK \"http://example.org\"}{\\fldrslt Linkk text here}}\\par\n"
    "\\trowd\\cellx2000\\cellx4000 Celll one\\cell good twwo\\cell\\row\n"
    "Final paragraf with colour and O\\rquote Brien's cat, x-rays and 10-15 items.\\par\n"
    "}\n";

// Gives each test an empty settings folder of its own, so no list carries over from one test to
// another. environment_ is declared after home_ and is therefore destroyed first, while the folder
// still exists.
class SpellingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs without
        // its own folder.
        ASSERT_TRUE(home_.isValid());
        // Set before the test body runs, because a SpellChecker reads the settings folder in its
        // constructor.
        environment_.Set("ZENTAVO_HOME", home_.path().toStdString());
    }
    QString path(const QString& name) const { return home_.path() + QLatin1Char('/') + name; }

    QTemporaryDir home_;
    ScopedEnvironment environment_;
};

// A set, so two listings compare equal whatever their order and repetitions.
QSet<QString> lines(const QByteArray& bytes)
{
    QSet<QString> set;
    for (const QString& line : QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        set.insert(line.trimmed());
    // A line of blanks only passes SkipEmptyParts and becomes empty when trimmed, so the empty
    // text is taken out here.
    set.remove(QString());
    return set;
}

QByteArray run(const QString& program, const QStringList& arguments, const QByteArray& input = QByteArray())
{
    QProcess process;
    process.start(program, arguments);
    // The text returned here ends up in the caller's comparison, so a program that is not
    // installed shows by name of the problem instead of as an empty list.
    if (!process.waitForStarted())
        return "not started";
    process.write(input);
    // Signals end of input. A program that reads its input to the end would otherwise not exit,
    // and the wait below has no time limit.
    process.closeWriteChannel();
    process.waitForFinished(-1);
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
    return process.readAllStandardOutput();
}

// The probe's word list is compared with that of the hunspell program, which gets the plain text
// the same probe extracts. Both then have to match a fixed list, so an error shared by the two
// would still show.
TEST_F(SpellingTest, ProbeListsTheWordsTheHunspellProgramRejects)
{
    const QString file = path(QStringLiteral("fixture.rtf"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(kFixture);
    // Closing flushes the buffer, so the probe process finds the whole document on disk.
    out.close();

    const QByteArray ours = run(kProbe, {QStringLiteral("spell"), file});
    // The hunspell program reads the document's plain text; it splits words
    // at hyphens and keeps apostrophes inside words, as the enumerator does.
    const QByteArray text = run(kProbe, {QStringLiteral("text"), file});
    // With -l hunspell prints just the misspelled words of its standard input.
    const QByteArray theirs = run(QStringLiteral("hunspell"), {QStringLiteral("-d"), QStringLiteral("en_US"), QStringLiteral("-l")}, text);
    // "re-entrr" adds only "entrr", as words are split at hyphens. "colour" is listed because
    // en_US knows "color".
    const QSet<QString> expected{QStringLiteral("Thiss"), QStringLiteral("sentance"), QStringLiteral("entrr"), QStringLiteral("Linkk"),
                                 QStringLiteral("Celll"), QStringLiteral("twwo"), QStringLiteral("paragraf"), QStringLiteral("colour")};
    EXPECT_EQ(lines(ours), lines(theirs));
    EXPECT_EQ(lines(ours), expected);
    // Document order, each occurrence.
    EXPECT_TRUE(ours.startsWith("Thiss\nsentance\nentrr\nLinkk\nCelll\ntwwo\nparagraf\ncolour\n")) << ours.constData();
}

TEST_F(SpellingTest, ChecksAndSuggests)
{
    // The folder holds no Spell.cfg yet, so the checker falls back to DefaultDictionary(), which
    // prefers en_US.
    SpellChecker checker;
    ASSERT_TRUE(checker.isOpen());
    EXPECT_EQ(checker.dictionary(), QStringLiteral("en_US"));
    struct Case {
        const char* word;
        // The cases cover capitals, both kinds of apostrophe, numbers, a British spelling and the
        // empty word, which check() accepts without asking the dictionary.
        bool accepted;
    } cases[] = {{"house", true}, {"House", true}, {"HOUSE", true}, {"houze", false}, {"don't", true}, {"don\u2019t", true},
                 {"123", true},   {"3.14", true},  {"color", true},  {"colour", false}, {"", true}};
    for (const Case& c : cases)
        EXPECT_EQ(checker.check(QString::fromUtf8(c.word)), c.accepted) << c.word;
    EXPECT_TRUE(checker.suggest(QStringLiteral("sentance")).contains(QStringLiteral("sentence")));
    EXPECT_TRUE(checker.suggest(QStringLiteral("house")).isEmpty() || checker.check(QStringLiteral("house")));
}

TEST_F(SpellingTest, AddedWordsAreReadBackByANewChecker)
{
    {
        // This checker is gone before the next one starts and save() is never called, so the word
        // can reach the second checker only through the write in addWord.
        SpellChecker checker;
        EXPECT_FALSE(checker.check(QStringLiteral("Zentavoish")));
        checker.addWord(QStringLiteral("Zentavoish"));
        EXPECT_TRUE(checker.check(QStringLiteral("Zentavoish")));
    }
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("Spell.dic"))));
    SpellChecker again;
    EXPECT_EQ(again.userWords(), QStringList{QStringLiteral("Zentavoish")});
    EXPECT_TRUE(again.check(QStringLiteral("Zentavoish")));
    // Takes the word out of the open dictionary as well as the list. Without that removal the next
    // check would still accept it.
    again.setUserWords({});
    EXPECT_FALSE(again.check(QStringLiteral("Zentavoish")));
}

TEST_F(SpellingTest, IgnoreAllAndTheHookAcceptForThisRunOnly)
{
    SpellChecker checker;
    checker.ignoreAll(QStringLiteral("qwzx"));
    EXPECT_TRUE(checker.check(QStringLiteral("qwzx")));
    checker.ignoreWordHook = [](const QString& word) { return word.startsWith(QLatin1String("zz")); };
    EXPECT_TRUE(checker.check(QStringLiteral("zzqk")));
    // Starts with "qq", so the hook returns false and the dictionary's rejection stands.
    EXPECT_FALSE(checker.check(QStringLiteral("qqzk")));
    // Uses the same settings folder, which shows that the ignore list is not stored on disk.
    SpellChecker other;
    EXPECT_FALSE(other.check(QStringLiteral("qwzx")));
    checker.clearIgnored();
    EXPECT_FALSE(checker.check(QStringLiteral("qwzx")));
}

TEST_F(SpellingTest, ConfigurationAndAutoCorrectListLiveInTheSettingsFolder)
{
    {
        SpellChecker checker;
        // The third pair has an empty right side and is dropped, so three pairs go in and two are
        // read back below.
        checker.setAutoCorrections({{QStringLiteral("teh"), QStringLiteral("the")}, {QStringLiteral("adn"), QStringLiteral("and")},
                                    {QStringLiteral("bad\tpair"), QString()}});
        ASSERT_TRUE(checker.save());
    }
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("Spell.cfg"))));
    SpellChecker checker;
    ASSERT_EQ(checker.autoCorrections().size(), 2u);
    EXPECT_EQ(checker.autoCorrection(QStringLiteral("teh")), QStringLiteral("the"));
    EXPECT_EQ(checker.autoCorrection(QStringLiteral("Teh")), QStringLiteral("The"));
    // The lookup goes from the wrong word to the right one only, so "the" finds nothing.
    EXPECT_EQ(checker.autoCorrection(QStringLiteral("the")), QString());
    // A failed change has to leave the open dictionary and its name as they were.
    EXPECT_FALSE(checker.setDictionary(QStringLiteral("xx_NOPE")));
    EXPECT_EQ(checker.dictionary(), QStringLiteral("en_US"));
    EXPECT_TRUE(AvailableDictionaries().contains(QStringLiteral("en_US")));
}

// A write the disk cuts short (here a file size limit) makes save() fail; the
// old word list stays byte for byte and no temporary file is left.
TEST_F(SpellingTest, ShortWriteKeepsTheOldWordList)
{
    SpellChecker checker;
    // Creates the three files up front, so the folder listing taken below can be compared with the
    // one after the failed save.
    ASSERT_TRUE(checker.save());
    const QByteArray old = "Zentavoish\n";
    {
        QFile file(path(QStringLiteral("Spell.dic")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    // Hidden files are listed too, so a leftover temporary file with a leading dot would be
    // noticed.
    const QStringList before = QDir(home_.path()).entryList(QDir::Files | QDir::Hidden);
    QStringList words;
    // Ten lines of 15 bytes and ninety of 16, newline included, make 1590 bytes, far above the
    // limit of 300 set below.
    for (int i = 0; i < 100; ++i)
        words << QStringLiteral("Wordlistentry%1").arg(i);
    checker.setUserWords(words);
    // Succeeds without the limit, which ties the later failure to the limit and not to the words.
    ASSERT_TRUE(checker.save());
    {
        // The successful save replaced the list, so the old content is put back before the save
        // that has to fail.
        QFile file(path(QStringLiteral("Spell.dic")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    bool saved = true;
    {
        // Confined to this block, so the limit is in force for the one save only.
        FileSizeLimit limit(300);
        saved = checker.save();
    }
    EXPECT_FALSE(saved);
    QFile file(path(QStringLiteral("Spell.dic")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), old);
    EXPECT_EQ(QDir(home_.path()).entryList(QDir::Files | QDir::Hidden), before);
}

TEST_F(SpellingTest, MisspelledWordsOfADocumentInOrder)
{
    RichItems items;
    items.addParagraph(QStringLiteral("one twwo three"), 0, 0);
    items.addParagraph(QStringLiteral("fourr"), 0, 0);
    SpellChecker checker;
    const std::vector<DocumentWord> words = misspelledWords(items, checker);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].text, QStringLiteral("twwo"));
    EXPECT_EQ(words[0].item, 0);
    // "one " takes the characters 0 to 3, so "twwo" starts at 4. Items count from 0, which makes
    // the second paragraph item 1.
    EXPECT_EQ(words[0].offset, 4);
    EXPECT_EQ(words[1].text, QStringLiteral("fourr"));
    EXPECT_EQ(words[1].item, 1);
}

TEST(ThesaurusTest, HappyHasGladAmongItsSynonyms)
{
    Thesaurus thesaurus(QStringLiteral("en_US"));
    ASSERT_TRUE(thesaurus.isOpen());
    // Collects the synonyms of all meanings, so it does not matter which of them lists "glad". The
    // capital in "Happy" also tests that lookup copes with case.
    QStringList synonyms;
    for (const ThesaurusMeaning& meaning : thesaurus.lookup(QStringLiteral("Happy")))
        synonyms += meaning.synonyms;
    EXPECT_TRUE(synonyms.contains(QStringLiteral("glad"))) << synonyms.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(thesaurus.lookup(QStringLiteral("qwzxkj")).empty());
    EXPECT_FALSE(Thesaurus(QStringLiteral("xx_NOPE")).isOpen());
}

}  // namespace
