// The index file's name and texts, and the naming rule of converted files.
#include "app/database/full_text_index.h"
#include "app/database/new_database_names.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

// Pins down the names and SQL texts of the index file and the names given to converted databases.
// The expected texts are written out in full and not built from the code's own constants, so a
// change of a single character in the SQL shows up here. File names are only worked out as text;
// the one rule that asks whether a file exists is answered from a set.
TEST(FullTextIndexFile, TakesTheMainFilesNameWithItsOwnExtension)
{
    // Only the last extension is replaced, whatever its case, and a dot in a folder's name does
    // not count as one: "my.files/Archive" gets the extension added. An empty name stays empty.
    const struct {
        const char* main;
        const char* index;
    } cases[] = {
        {"/data/Archive.zt3", "/data/Archive.zt3si"},
        {"/data/Archive.ZT3", "/data/Archive.zt3si"},
        {"/data/my.files/Archive", "/data/my.files/Archive.zt3si"},
        {"/data/Arch.ive.zt2", "/data/Arch.ive.zt3si"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FullTextIndexFileName(c.main), c.index) << c.main;
}

TEST(FullTextIndexFile, TableTextsAreTheLiteralOnes)
{
    EXPECT_EQ(FullTextTableName(17), "FTBase_17");
    EXPECT_EQ(FullTextTableCreateText(7),
              "CREATE TABLE FTBase_7 (OwnerTableid SIGNEDINT32,OwnerRecId SIGNEDINT32,WordId SIGNEDINT32,WrdPosition "
              "SIGNEDINT32 );CREATE INDEX ByRec7 ON FTBase_7 (OwnerRecId);CREATE INDEX ByTableRecWord7 ON FTBase_7 "
              "(OwnerTableid,OwnerRecId,WordId);CREATE INDEX ByWordId7 ON FTBase_7 (WordId);");
    // For the lexicon only the start of the text is compared, so its later columns and its indexes
    // are not covered.
    EXPECT_TRUE(LexiconCreateText().startsWith("CREATE TABLE FTLexicon (WordText WIDECHAR (40),id  AUTOINC"));
}

TEST(ConvertedDatabaseName, CountsUpPastTheNamesThatExist)
{
    // In the last row "Data (2)" exists but "Data" does not; the plain name is tried first and
    // wins.
    const struct {
        QSet<QString> existing;
        const char* expected;
    } cases[] = {
        {{}, "/d/Data.zt3"},
        {{"/d/Data.zt3"}, "/d/Data (2).zt3"},
        {{"/d/Data.zt3", "/d/Data (2).zt3"}, "/d/Data (3).zt3"},
        {{"/d/Data (2).zt3"}, "/d/Data.zt3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertedDatabaseFileName("/d/Data.ZT", [&](const QString& n) { return c.existing.contains(n); }),
                  c.expected);
}

} // namespace
