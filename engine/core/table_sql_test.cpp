// Tests of the table script's pieces: which names go into backquotes and
// how, value literals that do not depend on the locale, and GetTableSQL's
// options on a memory table (the whole script running back through the SQL
// shell is tested in engine/shell).
#include "engine/core/local_cursor.h"

#include "engine/base/data_types.h"
#include "engine/base/metadata_defs.h"
#include "engine/base/variant.h"
#include "engine/core/memory_stream_damage.h"
#include "base/datetime/datetime.h"
#include "base/datetime/datetime_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace ruv {
namespace {

// The table pairs each name with its expected unquoted form. ASCII letters, digits and underscores
// pass bare unless a digit comes first; reserved words are quoted in upper and lower case alike,
// and so is an empty name.
TEST(TableScript, NamesAreQuotedWhenTheLexerWouldReadThemOtherwise)
{
    struct Case {
        const char* name;
        const char* unquoted;  // QuoteSQLName(name, false)
    };
    // A backquote inside a name is doubled before the outer pair goes on, so the name of two
    // backquotes becomes 2 * 2 + 2 = 6 of them. Line breaks and bytes above 7F stay as they are
    // inside the quotes.
    const Case cases[] = {
        {"Plain_1", "Plain_1"},
        {"_x", "_x"},
        {"1abc", "`1abc`"},
        {"SELECT", "`SELECT`"},
        {"select", "`select`"},
        {"memory", "`memory`"},
        {"a b", "`a b`"},
        {"a`b", "`a``b`"},
        {"``", "``````"},
        {"x; DROP TABLE t; --", "`x; DROP TABLE t; --`"},
        {"line\r\nbreak", "`line\r\nbreak`"},
        {"caf\xC3\xA9", "`caf\xC3\xA9`"},
        {"a.b", "`a.b`"},
        {"", "``"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QuoteSQLName(c.name, false), c.unquoted);
        // With true even a plain name is quoted. The loop checks just the two ends, and the full
        // text is compared once below for "Plain".
        const std::string quoted = QuoteSQLName(c.name, true);
        EXPECT_EQ(quoted.front(), '`');
        EXPECT_EQ(quoted.back(), '`');
    }
    EXPECT_EQ(QuoteSQLName("Plain", true), "`Plain`");
    // Inside a text literal the single quote alone needs doubling; the comment mark and the
    // semicolon lose their meaning there.
    EXPECT_EQ(QuoteSQLText("it's -- ;"), "'it''s -- ;'");
}

TEST(TableScript, ValueLiteralsDoNotDependOnTheLocale)
{
    TFormatSettings settings = DefaultFormatSettings();
    // The default settings are shared by the whole process, so the old ones are kept and put back
    // at the end. EXPECT_EQ goes on after a mismatch, so a failed comparison does not skip the
    // restore.
    const TFormatSettings saved = settings;
    settings.decimalSeparator = ',';
    settings.dateSeparator = '.';
    settings.shortDateFormat = "dd.mm.yyyy";
    SetDefaultFormatSettings(settings);
    auto literal = [](TRUVBaseFieldType type, auto set) {
        TRUVVariant value(type);
        set(value);
        return SQLValueLiteral(value);
    };
    EXPECT_EQ(literal(BaseType::Double, [](TRUVVariant& v) { v.SetAsDouble(0.1); }), "0.1");
    // This is the double next to -1 and takes 17 significant digits; with fewer the script would
    // read back as -1.
    EXPECT_EQ(literal(BaseType::Double, [](TRUVVariant& v) { v.SetAsDouble(-1.0000000000000002); }),
              "-1.0000000000000002");
    EXPECT_EQ(literal(BaseType::Double, [](TRUVVariant& v) { v.SetAsDouble(1e300); }), "1e+300");
    // 0.1f widened to double would print as 0.10000000149011612, so a Single has to be written at
    // its own precision.
    EXPECT_EQ(literal(BaseType::Single, [](TRUVVariant& v) { v.SetAsSingle(0.1f); }), "0.1");
    // The smallest Int64 has no positive counterpart, so code that negates first and then prints
    // the digits would overflow here.
    EXPECT_EQ(literal(BaseType::Int64, [](TRUVVariant& v) { v.SetAsLargeInt(INT64_MIN); }),
              "-9223372036854775808");
    EXPECT_EQ(literal(BaseType::Boolean, [](TRUVVariant& v) { v.SetAsBoolean(true); }), "TRUE");
    // Text leaves as UTF-8: the single byte E9 becomes C3 A9, and the wide omega in the next check
    // becomes CE A9.
    EXPECT_EQ(literal(BaseType::VarAnsi, [](TRUVVariant& v) { v.SetAsString("a'b\xE9"); }), "'a''b\xC3\xA9'");
    EXPECT_EQ(literal(BaseType::VarWide, [](TRUVVariant& v) { v.SetAsWideString(u"\u03A9'"); }), "'\xCE\xA9'''");
    TRUVStoredDateTime stamp;
    stamp.Date = DateTimeToStoredDate(EncodeDate(2024, 2, 29));
    // The time part counts milliseconds since midnight: 23:59:59 is 86399 seconds, so the value is
    // 86399007.
    stamp.Time = ((23 * 60 + 59) * 60 + 59) * 1000 + 7;
    EXPECT_EQ(literal(BaseType::DateTime, [&](TRUVVariant& v) { v.SetAsStoredDateTime(stamp); }),
              "TODATE('2024-02-29 23:59:59.007', 'YYYY-MM-DD HH24:NN:SS.ZZZ')");
    // A whole second drops the milliseconds from the value and from the format text together, as
    // the two must match.
    stamp.Time = 1000;
    EXPECT_EQ(literal(BaseType::DateTime, [&](TRUVVariant& v) { v.SetAsStoredDateTime(stamp); }),
              "TODATE('2024-02-29 00:00:01', 'YYYY-MM-DD HH24:NN:SS')");
    EXPECT_EQ(literal(BaseType::Date, [&](TRUVVariant& v) { v.SetAsStoredDate(stamp.Date); }),
              "TODATE('2024-02-29', 'YYYY-MM-DD')");
    // Midnight as a bare time is written as the number 0, not as a TODATE call.
    EXPECT_EQ(literal(BaseType::Time, [](TRUVVariant& v) { v.SetAsStoredTime(0); }), "0");
    // 3723004 is 3600000 + 120000 + 3000 + 4, one hour, two minutes, three seconds and four
    // milliseconds.
    EXPECT_EQ(literal(BaseType::Time, [](TRUVVariant& v) { v.SetAsStoredTime(3723004); }),
              "TODATE('01:02:03.004', 'HH24:NN:SS.ZZZ')");
    // The zero byte shows that the length decides, not a terminator, and 27 is the code of a
    // single quote, which needs no doubling in hex.
    const uint8_t bytes[] = {0x00, 0xAB, 0x27};
    EXPECT_EQ(SQLBlobLiteral(bytes, 3), "TOBLOB('00AB27', HEX)");
    EXPECT_EQ(SQLBlobLiteral(bytes, 0), "NULL");
    // The variant has a type but was given no value, which must come out as NULL and not as 0.
    EXPECT_EQ(SQLValueLiteral(TRUVVariant(BaseType::Int32)), "NULL");
    SetDefaultFormatSettings(saved);
}

TEST(TableScript, OptionsOnAMemoryTable)
{
    testsupport::MemoryTables tables;
    TRUVFieldDefs fields;
    TRUVFieldDef* id = fields.AddFieldDef();
    id->Name = "ID";
    id->SetDataType(AdvancedType::Integer, 0);
    TRUVFieldDef* text = fields.AddFieldDef();
    text->Name = "TEXT";
    text->SetDataType(AdvancedType::Memo, 0);
    TRUVIndexDefs indexes;
    TRUVIndexDef* index = indexes.AddIndexDef();
    index->Name = "BY_ID";
    index->SetColumnCount(1);
    index->GetColumn(0).FieldName = "ID";
    index->GetColumn(0).Descending = true;
    TRUVConstraintDefs constraints;
    testsupport::MemoryTables::Open open;
    tables.OpenTable(open, "Words", &fields, &indexes, &constraints);
    TRUVLocalCursor& c = open.cursor;

    // The drop option adds nothing by itself; the DROP line appears below, where the create option
    // is set too.
    EXPECT_EQ(c.GetTableSQL(TableSQLWithDropTable, nullptr), "");
    EXPECT_EQ(c.GetTableSQL(TableSQLWithData, nullptr), "");  // no records, no INSERT
    const std::string script = c.GetTableSQL(TableSQLWithCreateTable | TableSQLWithDropTable | TableSQLQuoted, nullptr);
    // rfind with start position 0 can match at the very beginning only, so this is a "starts with"
    // check and leaves the rest of the script open.
    EXPECT_EQ(script.rfind("DROP TABLE MEMORY `Words` CASCADE;\r\nCREATE TABLE MEMORY `Words` (\r\n\t`ID` SIGNEDINT32,\r\n"
                           "\t`TEXT` MEMO BLOBBLOCKSIZE 102400 BLOBCOMPRESSIONALGORITHM NONE BLOBCOMPRESSIONMODE 0\r\n);\r\n",
                           0),
              0u)
        << script;
    EXPECT_EQ(c.GetTableSQL(TableSQLWithIndexes | TableSQLWithDropIndexes, nullptr),
              "DROP INDEX IF EXISTS MEMORY Words.BY_ID;\r\nCREATE INDEX BY_ID ON MEMORY Words (\r\n\tID DESC\r\n);\r\n");

    // Record 5 gets a BLOB value and record 6 none, so the INSERT lines below must show both a
    // TOBLOB literal and a NULL.
    for (int32_t value : {5, 6}) {
        c.InitRecord(c.RecordBuffer, false);
        c.SetFieldData(0, &value, c.RecordBuffer);
        if (value == 5) {
            TRUVStream* blob = c.OpenBlob(true, 1, BlobModeWrite);
            blob->Write("x'", 2);
            blob->Modified = 1;
            c.CloseBlob(1);
        }
        c.PostRecord(true);
    }
    // The cursor keeps its place and buffer.
    c.CurrentRecordID = TRUVRecordID{1, 0};
    c.Bof = c.Eof = false;
    ASSERT_EQ(c.GetRecord(grmCurrent), nrRecordRead);
    uint8_t* const buffer = c.RecordBuffer;
    // The export has to read the records itself, so the pointer and a copy of the bytes are kept
    // to show that it neither swaps nor overwrites the cursor's buffer.
    const std::vector<uint8_t> before(buffer, buffer + c.RecordBufferSize);
    // The BLOB holds x and a single quote, bytes 78 and 27, hence '7827'.
    const std::string inserts = "INSERT INTO MEMORY Words (ID, TEXT) VALUES (\r\n\t5,\r\n\tTOBLOB('7827', HEX)\r\n);\r\n"
                                "INSERT INTO MEMORY Words (ID, TEXT) VALUES (\r\n\t6,\r\n\tNULL\r\n);\r\n";
    EXPECT_EQ(c.GetTableSQL(TableSQLWithData, nullptr), inserts);
    TRUVMemoryStream stream;
    // Given a stream, the script goes there and the returned string stays empty.
    EXPECT_EQ(c.GetTableSQL(TableSQLWithData, &stream), "");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.GetSize())), inserts);
    EXPECT_EQ(c.RecordBuffer, buffer);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + c.RecordBufferSize), before);
    EXPECT_EQ(c.CurrentRecordID.PageNo, 1);
    EXPECT_TRUE(c.OpenBlobs.empty());
    c.Close();
}

}  // namespace
}  // namespace ruv
