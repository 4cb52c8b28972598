// The rows of the phrases window and the import of the older quotations
// program's files, on a fresh quotes-and-phrases database.
#include "tools/sidedb/phrases/phrases_import.h"
#include "tools/sidedb/phrases/phrases_store.h"
#include "tools/sidedb/phrases/phrases_test_support.h"

#include "base/codepage/codepage.h"

#include <QDir>
#include <QFile>

namespace {

// Checks matching and sorting on plain values, then the store and the import against an open
// phrases database. The import tests build their files in memory: int32, categoryRecord and
// quoteRecord lay out the bytes, and the import functions turn them into folders and phrases.
// Categories have to be imported before quotes, because a quote is stored only when its category
// already has a folder. Results are read back through TPhrasesStore, or straight from the module's
// tables for columns its structs leave out.
TEST(PhraseSearch, MatchesByItsOperatorWithoutRegardToCase)
{
    struct Case {
        const char* text;
        const char* term;
        TPhraseSearchOperator op;
        bool match;
    };
    using O = TPhraseSearchOperator;
    const Case cases[] = {
        {"Hello World", "hello", O::StartsWith, true}, {"Hello World", "world", O::StartsWith, false},
        {"Hello World", "LO wo", O::Contains, true},   {"Hello World", "xyz", O::Contains, false},
        {"Hello World", "WORLD", O::EndsWith, true},   {"Hello World", "hello", O::EndsWith, false},
        // The first occurrence decides: "ab" first stands at the start.
        {"abab", "ab", O::EndsWith, false},            {"xxab", "ab", O::EndsWith, true},
        {"anything", "", O::Contains, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PhraseMatches(QString::fromUtf8(c.text), QString::fromUtf8(c.term), c.op), c.match)
            << c.text << " / " << c.term << " / " << int(c.op);
}

TEST(PhraseSort, ByPositionTextOrAuthor)
{
    // The values are id, folder, position, author and text. Positions 1, 2, 3 belong to ids 2, 3,
    // 1, and the texts Alpha, beta, zeta happen to give the same order.
    std::vector<TPhraseRow> rows{{1, 1, 3, "b", "zeta"}, {2, 1, 1, "C", "Alpha"}, {3, 1, 2, "a", "beta"}};
    auto ids = [&rows] {
        std::vector<int> out;
        for (const TPhraseRow& row : rows)
            out.push_back(row.id);
        return out;
    };
    SortPhraseRows(rows, -1, false);
    EXPECT_EQ(ids(), (std::vector<int>{2, 3, 1}));
    SortPhraseRows(rows, 0, false);
    EXPECT_EQ(ids(), (std::vector<int>{2, 3, 1}));
    // Ignoring case gives a, b, C, which is ids 3, 1, 2; a case-sensitive sort would put "C" first
    // and give 2, 3, 1.
    SortPhraseRows(rows, 1, false);
    EXPECT_EQ(ids(), (std::vector<int>{3, 1, 2}));
    SortPhraseRows(rows, 1, true);
    EXPECT_EQ(ids(), (std::vector<int>{2, 1, 3}));
}

class PhrasesStore : public TPhrasesTestBase {};

TEST_F(PhrasesStore, FoldersListInTheirOrderAndRenumber)
{
    TPhrasesStore store(*module);
    const int top = module->GetPhraseFolderIdByType(kTopPhrasesFolderType);
    std::vector<QString> names;
    for (const TPhraseFolder& folder : store.ChildFolders(top))
        names.push_back(folder.name);
    EXPECT_EQ(names, (std::vector<QString>{"Home Page Quotations", "Quotations", "Writing"}));
    const int added = store.AddFolder(top, "Proverbs");
    // The three folders listed above plus one give order 4.
    EXPECT_EQ(store.Folder(added).order, 4);
    EXPECT_EQ(store.Folder(added).type, kPhrasesFolderType);
    const int writing = FolderIdByName("Writing");
    // Passing the ids in reverse gives the new folder order 1 and "Home Page Quotations" order 4,
    // so the next listing comes out turned round.
    store.RenumberFolders({added, writing, FolderIdByName("Quotations"), FolderIdByName("Home Page Quotations")});
    names.clear();
    for (const TPhraseFolder& folder : store.ChildFolders(top))
        names.push_back(folder.name);
    EXPECT_EQ(names, (std::vector<QString>{"Proverbs", "Writing", "Quotations", "Home Page Quotations"}));
    // Two spaces trim to nothing, so they count as an empty name.
    EXPECT_FALSE(store.RenameFolder(added, "  "));
    EXPECT_TRUE(store.RenameFolder(added, "Sayings"));
    EXPECT_EQ(store.Folder(added).name, "Sayings");
    EXPECT_TRUE(store.DeleteFolder(added));
    EXPECT_EQ(store.Folder(added).id, 0);
}

TEST_F(PhrasesStore, PhrasesAreAddedEditedMovedAndDeleted)
{
    TPhrasesStore store(*module);
    const int writing = FolderIdByName("Writing");
    // The Greek and Chinese letters do not exist in Windows-1252, so they come back whole only
    // when the body is kept as Unicode.
    const QString wide = QString::fromUtf8("Ζωή — life, 生命");
    const int first = store.AddPhrase(writing, wide, QString::fromUtf8("Ἡράκλειτος"));
    const int second = store.AddPhrase(writing, "Second", "");
    ASSERT_GT(first, 0);
    ASSERT_GT(second, first);
    std::vector<TPhraseRow> rows = store.FolderPhrases(writing);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text, wide);
    EXPECT_EQ(rows[0].author, QString::fromUtf8("Ἡράκλειτος"));
    // The body is stored as UTF-8 bytes.
    ASSERT_TRUE(module->PhraseProperties->Locate("id", TVariant::FromInteger(first)));
    EXPECT_EQ(module->PhraseProperties->GetAsInteger("DocumentType"), 2);
    EXPECT_EQ(module->PhraseProperties->GetAsInteger("PhraseId"), 0);

    EXPECT_TRUE(store.EditPhrase(second, "Second, edited", "Me"));
    EXPECT_EQ(store.Phrase(second).text, "Second, edited");
    EXPECT_EQ(store.Phrase(second).author, "Me");
    // The second phrase is named first, so the positions run against the id order.
    store.RenumberPhrases({second, first});
    EXPECT_EQ(store.Phrase(second).position, 1);
    EXPECT_EQ(store.Phrase(first).position, 2);
    EXPECT_TRUE(store.MovePhrase(second, FolderIdByName("Quotations")));
    EXPECT_EQ(store.FolderPhrases(writing).size(), 1u);
    // Of the three ids only the first has a row: 0 is refused by the check for positive ids and
    // 9999 is not found.
    EXPECT_EQ(store.DeletePhrases({first, 0, 9999}), 1);
    EXPECT_TRUE(store.FolderPhrases(writing).empty());
}

TEST_F(PhrasesStore, AnOlderWindows1252BodyStillReads)
{
    TPhrasesStore store(*module);
    const int id = store.AddPhrase(FolderIdByName("Writing"), "x", "");
    ASSERT_TRUE(module->PhraseProperties->Locate("id", TVariant::FromInteger(id)));
    // Written straight into the blob, because the store itself writes bodies as UTF-8 only.
    module->PhraseProperties->Edit();
    // The byte E9 before a space and E8 before "m" are not valid UTF-8, since both would need
    // continuation bytes after them. The reader has to take the body as Windows-1252 instead.
    const std::string bytes = "caf\xE9 cr\xE8me";
    std::unique_ptr<TStream> stream = module->PhraseProperties->CreateBlobStream("DocumentBody", TBlobStreamMode::bmWrite);
    stream->SetSize(0);
    stream->Write(bytes.data(), int64_t(bytes.size()));
    stream.reset();
    module->PhraseProperties->Post();
    EXPECT_EQ(store.Phrase(id).text, QString::fromUtf8("café crème"));
}

// ---- The import.

QByteArray int32(int32_t Value)
{
    // Lowest byte first: 520 is 0x208 and becomes 08 02 00 00. The unsigned cast keeps a negative
    // value's sign out of the shift.
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((uint32_t(Value) >> (8 * i)) & 0xFF);
    return bytes;
}

// A record is 132 bytes, zero where nothing is set: the number at 4, the name's length in the
// single byte at 12, the name from 13 and the level at 96. Each replace puts in as many bytes as
// it takes out, so later offsets hold. A name has 96 - 13 = 83 bytes before it would run into the
// level.
QByteArray categoryRecord(int Number, const QByteArray& Name, int Level)
{
    QByteArray record(132, '\0');
    record.replace(4, 4, int32(Number));
    record[12] = char(Name.size());
    record.replace(13, Name.size(), Name);
    record.replace(96, 4, int32(Level));
    return record;
}

// The fixed part holds the category at 8 and the quotation's number at 48; the body's length and
// the body follow it. The tests use 520 fixed bytes for version 2.1 and 272 for 2.0, so "One"
// makes a record of 272 + 4 + 3 = 279 bytes in the older form. A Length of 0 or more is written in
// place of the body's real size.
QByteArray quoteRecord(int Category, int Number, const QByteArray& Body, int Fixed = 520, int Length = -1)
{
    QByteArray record(Fixed, '\0');
    record.replace(8, 4, int32(Category));
    record.replace(48, 4, int32(Number));
    record += int32(Length < 0 ? int(Body.size()) : Length);
    return record + Body;
}

class PhrasesImport : public TPhrasesTestBase {
protected:
    QByteArray categories()
    {
        // The levels run 1, 2, 2, 1: Love and Loss go below Life, and the last category returns to
        // the top.
        return QByteArray("Velm - Tarnelle v2.0 - Categories ") + categoryRecord(11, "Life", 1)
               + categoryRecord(12, "Love", 2) + categoryRecord(13, "Loss", 2) + categoryRecord(14, "Caf\xE9", 1);
    }
    QString path(int Id)
    {
        QString text;
        // Climbs from the folder to its topmost parent, putting each name in front: "Love", then
        // "Life/Love", then "Quotes and Phrases/Life/Love". A parent id that is not positive ends
        // the climb.
        for (int id = Id; id > 0; id = module->GetPhraseFolderParent(id)) {
            if (!module->PhraseFolders->Locate("id", TVariant::FromInteger(id)))
                return "missing";
            text = module->PhraseFolders->GetAsWideString("Name") + (text.isEmpty() ? "" : "/" + text);
        }
        return text;
    }
};

TEST_F(PhrasesImport, CategoryLevelsBecomeTheFolderTree)
{
    ASSERT_TRUE(ImportPhraseCategories(*module, categories()));
    EXPECT_EQ(path(FolderIdByName("Life")), "Quotes and Phrases/Life");
    EXPECT_EQ(path(FolderIdByName("Love")), "Quotes and Phrases/Life/Love");
    EXPECT_EQ(path(FolderIdByName("Loss")), "Quotes and Phrases/Life/Loss");
    EXPECT_EQ(path(FolderIdByName(QString::fromUtf8("Café"))), QString::fromUtf8("Quotes and Phrases/Café"));
    ASSERT_TRUE(module->PhraseFolders->Locate("id", TVariant::FromInteger(FolderIdByName("Loss"))));
    // The flag1 column keeps the category's number from the file, the same number a quote record
    // carries.
    EXPECT_EQ(module->PhraseFolders->GetAsInteger("flag1"), 13);
    EXPECT_EQ(module->PhraseFolders->GetAsInteger("ImageIndex"), 18);
    // A wrong header or a short file imports nothing.
    EXPECT_FALSE(ImportPhraseCategories(*module, QByteArray("Velm - Tarnelle v9.9 - Categories ") + categoryRecord(1, "X", 1)));
    // The header is right here, but no record follows it, which counts as too short.
    EXPECT_FALSE(ImportPhraseCategories(*module, QByteArray("Velm - Tarnelle v2.0 - Categories ")));
    EXPECT_EQ(FolderIdByName("X"), 0);
}

TEST_F(PhrasesImport, QuotesLandInTheirCategoryFolders)
{
    ASSERT_TRUE(ImportPhraseCategories(*module, categories()));
    // The explicit 17 covers 12 letters and spaces, the zero byte and "junk"; the stored text must
    // stop at the zero. Category 99 has no folder. The literal is split before its last "e"
    // because that letter would otherwise be read as one more hex digit.
    const QByteArray quotes = QByteArray("Velm - Tarnelle v2.1 - Quotes ") + quoteRecord(12, 501, QByteArray("All you need\0junk", 17))
                              + quoteRecord(99, 502, "No folder") + quoteRecord(14, 503, "Cr\xE8me br\xFBl\xE9" "e")
                              + quoteRecord(12, 504, QByteArray(8000, 'y'));
    ASSERT_TRUE(ImportPhraseQuotes(*module, quotes));
    TPhrasesStore store(*module);
    const std::vector<TPhraseRow> love = store.FolderPhrases(FolderIdByName("Love"));
    ASSERT_EQ(love.size(), 1u);  // the 8000-byte body is not read
    EXPECT_EQ(love[0].text, "All you need");
    ASSERT_TRUE(module->PhraseProperties->Locate("id", TVariant::FromInteger(love[0].id)));
    EXPECT_EQ(module->PhraseProperties->GetAsInteger("PhraseId"), 501);
    EXPECT_EQ(module->PhraseProperties->GetAsInteger("DocumentSize"), 17);
    const std::vector<TPhraseRow> cafe = store.FolderPhrases(FolderIdByName(QString::fromUtf8("Café")));
    ASSERT_EQ(cafe.size(), 1u);
    EXPECT_EQ(cafe[0].text, QString::fromUtf8("Crème brûlée"));
    // Four quotes went in; 502 has no folder and 504 is the 8000-byte one, which leaves 2.
    EXPECT_EQ(module->PhraseProperties->GetRecordCount(), 2);
}

TEST_F(PhrasesImport, VersionTwoRecordsAndACutRecord)
{
    ASSERT_TRUE(ImportPhraseCategories(*module, categories()));
    QByteArray quotes = QByteArray("Velm - Tarnelle v2.0 - Quotes ") + quoteRecord(11, 1, "One", 272)
                        + quoteRecord(11, 2, "Two", 272) + quoteRecord(11, 3, "Three", 272);
    // Three of the five bytes of "Three" remain, fewer than the record's length field promises.
    quotes.chop(2);  // the last record cut short
    EXPECT_FALSE(ImportPhraseQuotes(*module, quotes));
    TPhrasesStore store(*module);
    const std::vector<TPhraseRow> life = store.FolderPhrases(FolderIdByName("Life"));
    ASSERT_EQ(life.size(), 2u);  // the rows before it stay
    EXPECT_EQ(life[1].text, "Two");
}

TEST_F(PhrasesImport, TheFolderNeedsAllThreeFiles)
{
    QTemporaryDir folder;
    // ASSERT_TRUE needs a function that returns void, and a failure leaves only this lambda, not
    // the whole test.
    auto write = [&folder](const QString& Name, const QByteArray& Bytes) {
        QFile file(folder.filePath(Name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Bytes);
    };
    write("Categories.qtd", categories());
    write("Quotes.qtd", QByteArray("Velm - Tarnelle v2.1 - Quotes ") + quoteRecord(13, 7, "Gone"));
    QString error;
    EXPECT_FALSE(ImportTarnelleFolder(*module, folder.path(), error));
    EXPECT_TRUE(error.startsWith("Unable to import the Tarnelle data because some files are missing.")) << error.toStdString();
    // Both readable files were already in place, so this shows that the check for missing files
    // comes before any folder is written.
    EXPECT_EQ(FolderIdByName("Life"), 0);
    // The content does not matter, only that the file is there.
    write("Authors.qtd", "whatever");
    EXPECT_TRUE(ImportTarnelleFolder(*module, folder.path(), error)) << error.toStdString();
    // The single quote names category 13, which is Loss.
    EXPECT_EQ(TPhrasesStore(*module).FolderPhrases(FolderIdByName("Loss")).size(), 1u);
}

}  // namespace
