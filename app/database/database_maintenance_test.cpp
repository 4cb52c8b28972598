// The backup's proposed name, the cipher menu's algorithms and the
// characters a database password may hold.
#include "app/database/database_maintenance.h"
#include "app/database/new_database_names.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

// Checks three plain rules with tables of cases: the name proposed for a backup, the algorithm
// behind each cipher number and the password characters that are refused. No database or file is
// needed, since the backup name asks a set of names instead of the disk. Each failure prints the
// input of its case, which tells the rows of a table apart.
TEST(BackupDatabaseName, ReplacesTheCharactersAFileNameCannotHoldAndCountsUp)
{
    const struct {
        // The names taken as present. With "(x)" and "(x) 2" both taken, the count has to go on to
        // 3, while an empty set gives the name without a number.
        QSet<QString> existing;
        const char* folder;
        const char* database;
        // The date text is put into the name as it comes, so its slashes and colons have to turn
        // into dashes: "1/2/3" becomes "1-2-3".
        const char* when;
        const char* expected;
    } cases[] = {
        {{}, "/data", "/db/Office.zt3", "20/12/2026 10:15:30", "/data/Office (20-12-2026 10-15-30).zt3"},
        {{"/data/Office (1-2-3).zt3"}, "/data", "/db/Office.zt3", "1/2/3", "/data/Office (1-2-3) 2.zt3"},
        {{"/data/Office (x).zt3", "/data/Office (x) 2.zt3"}, "/data", "/db/Office.zt3", "x", "/data/Office (x) 3.zt3"},
        {{}, "/data", "/db/my.office.zt3", "a|b\\c<d>e?f*g\"h", "/data/my.office (a-b-c-d-e-f-g-h).zt3"},
    };
    for (const auto& c : cases) {
        const QSet<QString> existing = c.existing;
        EXPECT_EQ(BackupDatabaseFileName(c.folder, c.database, QString::fromUtf8(c.when),
                                         [&existing](const QString& name) { return existing.contains(name); }),
                  QString::fromUtf8(c.expected))
            << c.when;
    }
}

TEST(CipherMenu, EachNumberSelectsTheAlgorithmOfItsCaption)
{
    // The last three rows have no algorithm: 5 is the gap inside the menu's range, -1 and 13 lie
    // just outside it.
    const struct {
        int number;
        ruv::TRUVCryptoAlgorithm cipher;
    } cases[] = {
        {0, ruv::craRijndael_128}, {1, ruv::craRijndael_256},   {2, ruv::craBlowfish},       {3, ruv::craTwofish_128},
        {4, ruv::craTwofish_256},  {6, ruv::craSquare},         {7, ruv::craDES_Single_8},   {8, ruv::craDES_Double_8},
        {9, ruv::craDES_Double_16}, {10, ruv::craDES_Triple_8}, {11, ruv::craDES_Triple_16}, {12, ruv::craDES_Triple_24},
        {5, ruv::craNone},         {-1, ruv::craNone},          {13, ruv::craNone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CipherOfMenuNumber(c.number), c.cipher) << c.number;
}

TEST(DatabasePassword, NamesEachCharacterWithoutAWindows1252ByteOnce)
{
    // The first row guards the real question mark, which looks like the conversion's sign for a
    // missing byte. The last one mixes "a" and "z" with a doubled Cyrillic letter and a character
    // beyond 16 bits, and expects the letter once, then that character.
    const struct {
        const char* password;
        const char* refused;
    } cases[] = {
        {"plain?text", ""},
        {"caf\xc3\xa9 \xe2\x82\xac 5", ""},  // é and € have their bytes
        {"\xd0\xbf\xd0\xb0\xd1\x80\xd0\xbe\xd0\xbb\xd1\x8c", "\xd0\xbf\xd0\xb0\xd1\x80\xd0\xbe\xd0\xbb\xd1\x8c"},
        {"a\xd0\xb0\xd0\xb0z\xf0\x9f\x94\x91", "\xd0\xb0\xf0\x9f\x94\x91"},  // repeated, and outside the BMP
    };
    for (const auto& c : cases)
        EXPECT_EQ(CharactersWithoutAnsiByte(QString::fromUtf8(c.password)), QString::fromUtf8(c.refused)) << c.password;
}

}  // namespace
