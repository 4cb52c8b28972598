// The table script of the local cursor: GetTableSQL and its Build...SQL
// pieces (see local_cursor.h). The script is UTF-8 text in the engine's own
// SQL dialect and runs back through the SQL processor into an equal table.
//
// Names and values never change what the script does: a name is written in
// backquotes (inner backquotes doubled) when Quoted is asked for or when the
// lexer would not read it back as the same single name; text values are in
// single quotes with inner quotes doubled; BLOB values are TOBLOB('<hex>',
// HEX); dates and times are TODATE with an explicit format, milliseconds
// included when not zero; floating-point numbers are written in the shortest
// form that reads back to the same value, with "." whatever the locale.
#include "engine/core/local_cursor.h"

#include "engine/base/ansi_case.h"
#include "engine/base/byte_order.h"
#include "engine/base/constants.h"
#include "engine/base/data_types.h"
#include "base/errors/errors.h"
#include "engine/base/metadata_defs.h"
#include "engine/base/streams.h"
#include "engine/base/variant.h"
#include "engine/core/table_data.h"
#include "engine/storage/compression.h"
#include "base/codepage/codepage.h"
#include "base/datetime/datetime.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

namespace ruv {

namespace {

constexpr const char* CRLF = "\r\n";

// Handles plain ASCII only, so the result does not depend on the locale and the bytes of a
// multi-byte UTF-8 character pass through unchanged.
char AsciiUpperOf(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Compares in upper case, so a reserved word is caught however the name is spelled: "Select" and
// "SELECT" are both tested as "SELECT".
bool IsReservedName(const std::string& name)
{
    std::string upper;
    for (char c : name)
        upper += AsciiUpperOf(c);
    if (upper == "MEMORY")  // read as the memory-table word before a table name
        return true;
    // The word table may hold null entries, and comparing a string with a null pointer is
    // undefined, so they are skipped.
    for (const char* word : ReservedWords)
        if (word != nullptr && upper == word)
            return true;
    return false;
}

std::string Decimal(int64_t value) { return std::to_string(value); }

// The shortest text that reads back as the same number, "." as separator.
template <typename T>
std::string ShortestNumber(T value)
{
    // This test has to come before to_chars, which would write "nan" or "inf" into the script as
    // if they were numbers.
    if (std::isnan(value) || std::isinf(value))
        return "NULL";  // the dialect has no literal for them
    char text[64];
    // Without a format or precision, to_chars picks the shortest text that round-trips for the
    // type it is given, so T matters: the float 0.1 gives "0.1", while the same value widened to
    // double first would give "0.10000000149011612". The text has no terminating zero, so its end
    // comes from result.ptr.
    const auto result = std::to_chars(text, text + sizeof text, value);
    std::string out(text, result.ptr);
    // A bare integer text would read back as an integer constant; that is
    // fine for the column it goes into.
    return out;
}

// Writes two digits for each byte, high half first: 0xAF gives digits[10] and digits[15], "AF".
std::string Hex(const uint8_t* bytes, size_t size)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// The width is a minimum: 7 at width 3 becomes "007", while a longer number is written whole
// rather than cut.
std::string Padded(int value, int width)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*d", width, value);
    return text;
}

// TODATE('<text>', '<format>') for the date part, the time part or both;
// milliseconds only when there are some.
std::string DateTimeLiteral(bool withDate, int32_t storedDate, bool withTime, int32_t milliseconds)
{
    // Text and format grow side by side, and each piece added to one needs its counterpart in the
    // other, or TODATE would read the text by the wrong pattern. Callers ask for at least one of
    // the two parts; storedDate is ignored without withDate.
    std::string text, format;
    if (withDate) {
        const DateParts date = DecodeDate(StoredDateToDateTime(storedDate));
        text = Padded(date.year, 4) + "-" + Padded(date.month, 2) + "-" + Padded(date.day, 2);
        format = "YYYY-MM-DD";
    }
    if (withTime) {
        // For 45296007 milliseconds, seconds is 45296: 45296 / 3600 = 12, 45296 / 60 % 60 = 34 and
        // 45296 % 60 = 56. The remainder 7 is padded to three digits, giving "12:34:56.007" with
        // the format "HH24:NN:SS.ZZZ".
        const int32_t seconds = milliseconds / 1000;
        if (!text.empty()) {
            text += " ";
            format += " ";
        }
        text += Padded(seconds / 3600, 2) + ":" + Padded(seconds / 60 % 60, 2) + ":" + Padded(seconds % 60, 2);
        format += "HH24:NN:SS";
        if (milliseconds % 1000 != 0) {
            text += "." + Padded(milliseconds % 1000, 3);
            format += ".ZZZ";
        }
    }
    return "TODATE('" + text + "', '" + format + "')";
}

}  // namespace

// ----- names and values -----

bool IsPlainSQLName(const std::string& name)
{
    // The length is counted in bytes, not characters. A name that is empty or longer than 255
    // bytes is not plain, so QuoteSQLName puts it in quotes.
    if (name.empty() || name.size() > 255)
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        const bool digit = c >= '0' && c <= '9';
        // A digit may stand anywhere but first: "T1" is plain, "1T" is not. Bytes outside ASCII
        // are neither letter nor digit here, so a name with accented letters is quoted too.
        if (!letter && !(digit && i > 0))
            return false;
    }
    return !IsReservedName(name);
}

// Passing false for quoted does not rule quotes out; it omits them only where IsPlainSQLName
// accepts the name. The builders below pass every table, column, index and key name through here,
// which keeps the quoting the same across a script.
std::string QuoteSQLName(const std::string& name, bool quoted)
{
    if (!quoted && IsPlainSQLName(name))
        return name;
    std::string out = "`";
    for (char c : name) {
        out += c;
        if (c == '`')
            out += '`';
    }
    return out + "`";
}

// Doubling byte by byte is correct for UTF-8, since no byte of a multi-byte character equals the
// ASCII quote. The text it's becomes 'it''s', and an empty string becomes two quotes, which is
// distinct from NULL.
std::string QuoteSQLText(const std::string& utf8)
{
    std::string out = "'";
    for (char c : utf8) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out + "'";
}

std::string SQLValueLiteral(const TRUVVariant& value)
{
    // Null is dealt with before the switch, so the cases below convert only values that are
    // present.
    if (value.IsNull())
        return "NULL";
    switch (value.DataType) {
    case BaseType::FixedAnsi:
    case BaseType::VarAnsi:
    case BaseType::Memo:
        // The script is UTF-8, so 8-bit text is converted before it is quoted.
        return QuoteSQLText(ansiToUtf8(value.GetAsString()));
    case BaseType::FixedWide:
    case BaseType::VarWide:
    case BaseType::WideMemo:
        return QuoteSQLText(utf16ToUtf8(value.GetAsWideString()));
    case BaseType::Single:
        // Converted as a single, not through double, so that ShortestNumber looks for the shortest
        // text at the column's own precision.
        return ShortestNumber(value.GetAsSingle());
    case BaseType::Double:
    case BaseType::Extended:
    case BaseType::Currency:
        return ShortestNumber(value.GetAsDouble());
    case BaseType::Boolean:
        return value.GetAsBoolean() ? "TRUE" : "FALSE";
    case BaseType::Date: {
        const int32_t day = value.GetAsStoredDate();
        // The stored marker for an empty date is not a day that could be decoded, so it becomes
        // NULL before DateTimeLiteral sees it.
        return day == EmptyStoredDate ? "NULL" : DateTimeLiteral(true, day, false, 0);
    }
    case BaseType::Time: {
        // TODATE of midnight is the day 0, which a TIME column would read as
        // a day count; a number is read as milliseconds since midnight.
        const int32_t time = value.GetAsStoredTime();
        if (time == NoStoredTime)
            return "NULL";
        return time == 0 ? "0" : DateTimeLiteral(false, 0, true, time);
    }
    case BaseType::DateTime: {
        const TRUVStoredDateTime stamp = value.GetAsStoredDateTime();
        // The date decides: without one the whole value is NULL, even if a time is stored.
        if (stamp.Date == EmptyStoredDate)
            return "NULL";
        // Midnight is written as the date alone (TODATE reads it as a date).
        const bool withTime = stamp.Time != NoStoredTime && stamp.Time != 0;
        return DateTimeLiteral(true, stamp.Date, withTime, withTime ? stamp.Time : 0);
    }
    case BaseType::VarBytes: {
        // A 2-byte length, then the bytes.
        if (value.DataSize < 2)
            return "NULL";
        // The stored length is capped by the bytes that are there: with DataSize 6 and a length of
        // 10, min(10, 4) gives 4. The check above for fewer than 2 bytes keeps the subtraction
        // from going negative and turning into a huge size_t.
        const size_t length = std::min<size_t>(LoadUInt16LE(value.Data), size_t(value.DataSize - 2));
        return SQLBlobLiteral(value.Data + 2, length);
    }
    case BaseType::Blob:
    case BaseType::Bytes:
        // A negative DataSize counts as 0, since the cast to size_t would otherwise make it an
        // enormous length; SQLBlobLiteral then writes NULL.
        return SQLBlobLiteral(value.Data, static_cast<size_t>(std::max(value.DataSize, 0)));
    case BaseType::UInt32:
    case BaseType::UInt16:
    case BaseType::UInt8:
    case BaseType::Int8:
    case BaseType::Int16:
    case BaseType::Int32:
    case BaseType::Int64:
        // The 64-bit signed form holds the full range of the integer types listed here, UInt32
        // included.
        return Decimal(value.GetAsLargeInt());
    default:
        return QuoteSQLText(ansiToUtf8(value.GetAsString()));
    }
}

// Zero bytes give NULL, so an empty value and a null one look alike in the script. The pointer is
// not read in that case, which lets callers pass the data() of an empty vector.
std::string SQLBlobLiteral(const uint8_t* bytes, size_t size)
{
    if (size == 0)
        return "NULL";
    return "TOBLOB('" + Hex(bytes, size) + "', HEX)";
}

// ----- the pieces -----

std::string TRUVLocalCursor::ScriptTableName(bool quoted) const
{
    // The word MEMORY stays outside the quotes, since inside them it would become part of the
    // name.
    const std::string name = QuoteSQLName(TableName, quoted);
    return InMemory ? "MEMORY " + name : name;
}

std::string TRUVLocalCursor::BuildDropTableSQL(bool quoted) const
{
    return "DROP TABLE " + ScriptTableName(quoted) + " CASCADE;" + CRLF;
}

// Shared by the primary key clause and CREATE INDEX, which differ only in the separator they pass.
// Columns keep the order of the index definition, and the options follow the name, as in "Name
// DESC NOCASE".
std::string TRUVLocalCursor::BuildIndexColumnsSQL(const TRUVIndexDef& index, const char* separator, bool quoted) const
{
    std::string out;
    for (int32_t i = 0; i < index.GetColumnCount(); ++i) {
        const TRUVIndexColumn& column = index.GetColumn(i);
        if (i > 0)
            out += separator;
        out += QuoteSQLName(column.FieldName, quoted);
        if (column.Descending)
            out += " DESC";
        if (column.CaseInsensitive)
            out += " NOCASE";
    }
    return out;
}

// Columns come first, then the primary key, then the foreign keys. Each later clause brings its
// own leading comma, so none is left hanging before the closing bracket. NOT NULL, MINVALUE and
// MAXVALUE are written with their column by BuildFieldSQL, and the other indexes get statements of
// their own in GetTableSQL.
std::string TRUVLocalCursor::BuildCreateTableSQL(bool quoted)
{
    std::string out = "CREATE TABLE " + ScriptTableName(quoted) + " (" + CRLF;
    for (int32_t i = 0; i < TableFieldDefs.GetCount(); ++i) {
        if (i > 0)
            out += std::string(",") + CRLF;
        out += "\t" + BuildFieldSQL(*TableFieldDefs.GetFieldDef(i), quoted);
    }
    TRUVIndexDefs& indexes = GetIndexDefs();
    for (int32_t i = 0; i < indexes.GetCount(); ++i) {
        const TRUVIndexDef& index = *indexes.GetIndexDef(i);
        if (!index.Primary)
            continue;
        out += std::string(",") + CRLF + "PRIMARY KEY " + QuoteSQLName(index.Name, quoted) + " (" +
               BuildIndexColumnsSQL(index, ", ", quoted) + ")";
    }
    for (int32_t i = 0; i < ConstraintDefs.GetCount(); ++i) {
        const TRUVConstraintDef* constraint = ConstraintDefs.GetConstraintDef(i);
        if (constraint->Kind != ckForeignKey)
            continue;
        // The downcast is valid only because the Kind test above has let nothing but foreign keys
        // through.
        const auto& key = static_cast<const TRUVConstraintDefForeignKey&>(*constraint);
        std::string columns;
        for (size_t c = 0; c < key.Columns.size(); ++c)
            columns += (c > 0 ? ", " : "") + QuoteSQLName(key.Columns[c].FieldName, quoted);
        out += std::string(",") + CRLF + "FOREIGN KEY " + QuoteSQLName(key.Name, quoted) + " (" + columns +
               ") REFERENCES " + QuoteSQLName(key.References[0].Name, quoted) + " ";
        // Any other match type adds no words, so the clause is simply absent.
        if (key.MatchType == fmFull)
            out += "MATCH FULL ";
        else if (key.MatchType == fmPartial)
            out += "MATCH PARTIAL ";
        // Codes other than 1-4 have no words: the clause is left out.
        static const char* const actions[] = {nullptr, "CASCADE", "SET NULL", "SET DEFAULT", "NO ACTION"};
        // The range check also guards the array: the action code is used directly as the index,
        // with slot 0 as a filler. Code 2, for instance, gives "ON DELETE SET NULL".
        if (key.DeleteAction >= 1 && key.DeleteAction <= 4)
            out += std::string("ON DELETE ") + actions[key.DeleteAction] + " ";
        if (key.UpdateAction >= 1 && key.UpdateAction <= 4)
            out += std::string("ON UPDATE ") + actions[key.UpdateAction] + " ";
    }
    return out + CRLF + ");" + CRLF;
}

// Builds one column definition in a fixed order: name, type, BLOB options, default, then the
// column's own constraints. It serves BuildCreateTableSQL, which adds the indent and the commas.
std::string TRUVLocalCursor::BuildFieldSQL(const TRUVFieldDef& field, bool quoted)
{
    std::string sqlType = AdvancedTypeToSQLName(field.AdvancedType);
    // "Unknown" is what the lookup answers for a type without an SQL name; it must not reach the
    // script as if it were a type.
    if (sqlType == "Unknown")
        sqlType.clear();
    std::string out = QuoteSQLName(field.Name, quoted);
    if (IsAutoIncAdvancedType(field.AdvancedType)) {
        out += " " + BuildAutoincSQL(field);
    } else {
        out += " " + sqlType;
        // Only string and byte types carry a length; for other types Size is left out.
        if (IsStringAdvancedType(field.AdvancedType) || IsBytesAdvancedType(field.AdvancedType))
            out += " (" + Decimal(field.Size) + ")";
    }
    if (IsBLOBAdvancedType(field.AdvancedType))
        out += " " + BuildBlobOptionsSQL(field);
    if (!field.DefaultValue.IsNull())
        out += " DEFAULT " + SQLValueLiteral(field.DefaultValue);
    for (int32_t i = 0; i < ConstraintDefs.GetCount(); ++i) {
        const TRUVConstraintDef* constraint = ConstraintDefs.GetConstraintDef(i);
        // Constraints are held for the whole table, so each column searches the full list for
        // those that name it in References[2].
        if (!AnsiSameText(constraint->References[2].Name, field.Name))
            continue;
        if (constraint->Kind == ckNotNull) {
            out += " NOT NULL";
        } else if (constraint->Kind == ckCheck) {
            const auto& check = static_cast<const TRUVConstraintDefCheck&>(*constraint);
            // The two bounds are independent: a check with only a minimum writes MINVALUE alone.
            if (!check.MinValue.IsNull())
                out += " MINVALUE " + SQLValueLiteral(check.MinValue);
            if (!check.MaxValue.IsNull())
                out += " MAXVALUE " + SQLValueLiteral(check.MaxValue);
        }
    }
    return out;
}

// A minimum of 0 and a maximum of INT64_MAX stand for "no limit" and are written as words. With
// initial value 0, increment 1, those two limits and no cycling, the text after the type is
// "INITIALVALUE 0 INCREMENT 1 NOMINVALUE NOMAXVALUE NOCYCLED".
std::string TRUVLocalCursor::BuildAutoincSQL(const TRUVFieldDef& field)
{
    std::string sqlType = AdvancedTypeToSQLName(field.AdvancedType);
    if (sqlType == "Unknown")
        sqlType.clear();
    return " AUTOINC (" + sqlType + " INITIALVALUE " + Decimal(field.AutoincInitialValue) + " INCREMENT " +
           Decimal(field.AutoincIncrement) + " " +
           (field.AutoincMinValue == 0 ? std::string("NOMINVALUE") : "MINVALUE " + Decimal(field.AutoincMinValue)) +
           " " +
           (field.AutoincMaxValue == INT64_MAX ? std::string("NOMAXVALUE")
                                               : "MAXVALUE " + Decimal(field.AutoincMaxValue)) +
           " " + (field.AutoincCycled ? "CYCLED" : "NOCYCLED") + ")";
}

std::string TRUVLocalCursor::BuildBlobOptionsSQL(const TRUVFieldDef& field)
{
    // All three options are spelled out whatever their values, so the script does not lean on the
    // defaults in force where it is run.
    return "BLOBBLOCKSIZE " + Decimal(field.BlobBlockSize) + " BLOBCOMPRESSIONALGORITHM " +
           CompressionAlgorithmToName(field.BlobCompressionAlgorithm) + " BLOBCOMPRESSIONMODE " +
           Decimal(field.BlobCompressionMode);
}

std::string TRUVLocalCursor::BuildCreateIndexSQL(const TRUVIndexDef& index, bool quoted)
{
    std::string out = std::string("CREATE ") + (index.Unique ? "UNIQUE " : "") + "INDEX " +
                      QuoteSQLName(index.Name, quoted) + " ON " + ScriptTableName(quoted) + " (" + CRLF + "\t";
    // This separator puts each column on a line of its own, lined up with the tab written before
    // the first.
    out += BuildIndexColumnsSQL(index, ",\r\n\t", quoted);
    return out + CRLF + ");" + CRLF;
}

std::string TRUVLocalCursor::BuildDropIndexSQL(const TRUVIndexDef& index, bool quoted)
{
    return "DROP INDEX IF EXISTS " + ScriptTableName(quoted) + "." + QuoteSQLName(index.Name, quoted) + ";" + CRLF;
}

// Writes the record the cursor currently stands on, so GetTableSQL calls it after each successful
// GetRecord. Names and values are built in one loop, which keeps the two lists in the same order.
std::string TRUVLocalCursor::BuildInsertSQL(bool quoted)
{
    std::string names, values;
    bool readBlobs = false;
    for (int32_t i = 0; i < TableFieldDefs.GetCount(); ++i) {
        const TRUVFieldDef& field = *TableFieldDefs.GetFieldDef(i);
        if (i > 0) {
            names += ", ";
            values += std::string(",") + CRLF;
        }
        names += QuoteSQLName(field.Name, quoted);
        values += "\t" + BuildValueLiteral(i, readBlobs);
    }
    // BuildValueLiteral has closed each BLOB it read; the list of open ones is emptied here so
    // that the next record starts without entries from this one.
    if (readBlobs)
        OpenBlobs.clear();
    return "INSERT INTO " + ScriptTableName(quoted) + " (" + names + ") VALUES (" + CRLF + values + CRLF + ");" +
           CRLF;
}

// Sets readBlobs to true for a BLOB field and otherwise leaves it alone, so one flag can gather
// the answer over all fields of a record.
std::string TRUVLocalCursor::BuildValueLiteral(int32_t tableFieldNo, bool& readBlobs)
{
    const TRUVFieldDef& field = *TableFieldDefs.GetFieldDef(tableFieldNo);
    if (IsBLOBAdvancedType(field.AdvancedType)) {
        readBlobs = true;
        // BLOBs are opened by their position in FieldDefs, while the loop counts in
        // TableFieldDefs, hence the translation. GetFieldValue below takes the table's own number.
        return BuildBlobLiteral(VisibleFieldNo(tableFieldNo), field.AdvancedType == AdvancedType::WideMemo);
    }
    TRUVVariant value;
    GetFieldValue(value, tableFieldNo, true, true);
    return SQLValueLiteral(value);
}

std::string TRUVLocalCursor::BuildBlobLiteral(int32_t fieldNo, bool wideText)
{
    TRUVStream* stream = OpenBlob(false, fieldNo, BlobModeRead);
    std::vector<uint8_t> bytes;
    try {
        const int64_t size = stream->GetSize();
        // The size must fit the 32-bit count that the read below takes, so a larger BLOB is
        // refused before any memory is reserved for it.
        if (size > INT32_MAX)
            throw ERUVException::Fmt(30004, "Memory limit exceeded (Limit = %d bytes)", INT32_MAX);
        bytes.resize(static_cast<size_t>(size));
        stream->SetPosition(0);
        if (size > 0)
            ReadBufferFromStream(bytes.data(), static_cast<int32_t>(size), *stream, 10201);
    } catch (...) {
        // The BLOB is closed on the failing path as well, before the error goes on to the caller.
        CloseBlob(fieldNo);
        throw;
    }
    CloseBlob(fieldNo);
    if (!wideText)
        return SQLBlobLiteral(bytes.data(), bytes.size());
    // Wide text (UTF-16, little-endian) goes in as text: bytes would be
    // read back as 8-bit characters.
    std::u16string text(bytes.size() / 2, u'\0');
    // The low byte comes first: the bytes AC 20 give 0x20AC, the euro sign. Halving the size above
    // drops an odd last byte, so 2 * i + 1 stays within the buffer.
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    // Zero characters at the end are not text and would otherwise land inside the quoted literal.
    // If nothing remains, the value is written as NULL.
    while (!text.empty() && text.back() == u'\0')
        text.pop_back();
    return text.empty() ? "NULL" : QuoteSQLText(utf16ToUtf8(text));
}

// Searches FieldDefs for the entry that points at the given table field. When none does, the
// number is returned unchanged.
int32_t TRUVLocalCursor::VisibleFieldNo(int32_t tableFieldNo) const
{
    for (int32_t i = 0; i < FieldDefs.GetCount(); ++i)
        if (FieldDefs.GetFieldDef(i)->TableFieldNo == tableFieldNo)
            return i;
    return tableFieldNo;
}

// ----- the script -----

std::string TRUVLocalCursor::GetTableSQL(uint32_t options, TRUVStream* stream)
{
    const bool quoted = (options & TableSQLQuoted) != 0;
    std::string script;
    if (options & TableSQLWithCreateTable) {
        // The drop option counts only together with the create option, so a script cannot remove a
        // table without defining it again.
        if (options & TableSQLWithDropTable)
            script += BuildDropTableSQL(quoted);
        script += BuildCreateTableSQL(quoted);
    }
    if (options & TableSQLWithIndexes) {
        TRUVIndexDefs& indexes = GetIndexDefs();
        for (int32_t i = 0; i < indexes.GetCount(); ++i) {
            const TRUVIndexDef& index = *indexes.GetIndexDef(i);
            // The primary key is already part of CREATE TABLE; a second definition here would
            // clash with it.
            if (index.Primary)
                continue;
            if (options & TableSQLWithDropIndexes)
                script += BuildDropIndexSQL(index, quoted);
            script += BuildCreateIndexSQL(index, quoted);
        }
    }
    if (!(options & TableSQLWithData))
        return script;
    // The scan moves the cursor and fills RecordBuffer, so the position is saved and a separate
    // buffer put in place first. The caller's current record is thereby left as it was.
    TRUVSavedPosition* position = SavePosition();
    uint8_t* const ownBuffer = RecordBuffer;
    uint8_t* buffer = AllocRecordBuffer();
    RecordBuffer = buffer;
    struct Restore {
        TRUVLocalCursor& cursor;
        TRUVSavedPosition*& position;
        uint8_t* own;
        uint8_t*& buffer;
        // Runs on a normal return and on an exception alike. The cursor gets its own buffer back
        // before the temporary one is freed, so RecordBuffer does not point at released memory,
        // and the saved position is released only after it has been used.
        ~Restore()
        {
            cursor.FreeBlobs(false);
            cursor.RecordBuffer = own;
            cursor.FreeRecordBuffer(buffer);
            cursor.RestorePosition(position);
            cursor.FreePosition(position);
        }
    } restore{*this, position, ownBuffer, buffer};
    FreeBlobs(false);
    SetToBOF();
    while (GetRecord(grmNext) == nrRecordRead) {
        const std::string statement = BuildInsertSQL(quoted);
        // With a stream, the INSERT statements go out one by one instead of piling up in memory,
        // and the returned text holds just the table and index statements.
        if (stream != nullptr)
            WriteBufferToStream(statement.data(), static_cast<int32_t>(statement.size()), *stream, 10197);
        else
            script += statement;
    }
    return script;
}

}  // namespace ruv
