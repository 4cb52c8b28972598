// The JSON lines of an opened table.
#include "legacy/table/table_dump.h"

#include "engine/base/byte_order.h"
#include "base/codepage/codepage.h"
#include "legacy/table/data_manager.h"

#include <openssl/sha.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

namespace ruv::legacy {

namespace {

// Renders an opened table as JSON text, one string per line of output. TableJsonLines goes through
// the header, the field headers, the records and the index arrays in that order. Each record field
// is tested for null first, then goes to BlobJson for a BLOB type or to ValueJson for the rest.
// ValueJson picks a little-endian reader by field type and hands dates and times to the Iso
// functions, whose empty result OrNull turns into null. JsonText copies bytes from 0x20 up
// unchanged, so 8-bit text has to pass through ansiToUtf8 before it gets here.
std::string JsonText(std::string_view utf8)
{
    std::string out = "\"";
    for (const char c : utf8) {
        // Plain char may be signed; without the cast, UTF-8 bytes from 0x80 up could be negative,
        // pass the test for control characters and be escaped.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string JsonNumber(double value)
{
    // JSON has no literal for NaN or the infinities, so they are written as strings.
    if (std::isnan(value))
        return "\"NaN\"";
    if (std::isinf(value))
        return value > 0 ? "\"Infinity\"" : "\"-Infinity\"";
    // The shortest text that reads back as the value, with a decimal point
    // when it would look like an integer.
    char text[40];
    const auto result = std::to_chars(text, text + sizeof text, value);
    // to_chars writes no terminator, so the text is bounded by result.ptr. The value 3 comes out
    // as "3" and gains ".0"; 1e+22 already has an "e" and stays.
    std::string out(text, result.ptr);
    if (out.find_first_of(".e") == std::string::npos)
        out += ".0";
    return out;
}

// Declared ahead because BlobValueJson and StoredValueJson, which lie outside the unnamed
// namespace, use them before their definitions below.
std::string Hex(const uint8_t* p, int32_t size);

std::string ValueJson(const TFieldHeader& field, const uint8_t* p);

// {"size": n, "sha256": "..."} of a BLOB field's value.
std::string BlobJson(TvelmDataManager& table, int32_t field, int32_t recNo)
{
    // A BLOB is read through the table by field and record number, not from the record's own
    // bytes.
    std::vector<uint8_t> value;
    table.otReadBLOBValue(&value, field, recNo);
    return BlobValueJson(value);
}

}  // namespace

// The size counts bytes and the digest covers the whole value; an empty value gives size 0 and the
// digest of no bytes.
std::string BlobValueJson(const std::vector<uint8_t>& value)
{
    uint8_t digest[SHA256_DIGEST_LENGTH];
    SHA256(value.data(), value.size(), digest);
    return "{\"size\": " + std::to_string(value.size()) + ", \"sha256\": " + Hex(digest, SHA256_DIGEST_LENGTH) + "}";
}

std::string StoredValueJson(const TFieldHeader& field, const uint8_t* stored) { return ValueJson(field, stored); }

std::string JsonTextOf(std::string_view utf8) { return JsonText(utf8); }

namespace {

// Quotes are included. The high half of each byte comes first, so 0x3F gives 3f; size 0 gives an
// empty JSON string.
std::string Hex(const uint8_t* p, int32_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string out = "\"";
    for (int32_t i = 0; i < size; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out + "\"";
}

// A date or time that cannot be shown therefore looks the same in the output as a NULL field.
std::string OrNull(const std::string& text) { return text.empty() ? "null" : JsonText(text); }

// The caller must have ruled out null already. Numbers, dates and times read their own fixed width
// whatever field.Size says; only text, BCD and byte fields are bounded by it. A type with no case
// here gives null.
std::string ValueJson(const TFieldHeader& field, const uint8_t* p)
{
    switch (field.Type) {
    case kFtString: {
        size_t length = 0;
        // The size test must come first: a value that fills the field has no zero byte, and
        // p[length] would then read past it.
        while (length < static_cast<size_t>(field.Size) && p[length] != 0)
            ++length;
        return JsonText(ansiToUtf8(std::string_view(reinterpret_cast<const char*>(p), length)));
    }
    case kFtSmallint: return std::to_string(LoadInt16LE(p));
    case kFtInteger: return std::to_string(LoadInt32LE(p));
    case kFtWord: return std::to_string(LoadUInt16LE(p));
    case kFtBoolean: return p[0] != 0 ? "true" : "false";
    case kFtFloat: case kFtCurrency: return JsonNumber(LoadDoubleLE(p));
    case kFtBCD: case kFtBytes: return Hex(p, field.Size);
    case kFtDate: return OrNull(IsoDateOfDay(LoadInt32LE(p)));
    case kFtTime: return OrNull(IsoTimeOfMilliseconds(LoadInt32LE(p)));
    case kFtDateTime: return OrNull(IsoDateTimeOfMilliseconds(LoadDoubleLE(p)));
    case kFtWideString: {
        std::u16string text;
        // Size counts bytes here. The test on i + 1 keeps the two-byte load inside the field: with
        // Size 5, units are read at 0 and 2 and the odd last byte is ignored.
        for (int32_t i = 0; i + 1 < field.Size; i += 2) {
            const auto unit = static_cast<char16_t>(LoadUInt16LE(p + i));
            if (unit == 0)
                break;
            text.push_back(unit);
        }
        return JsonText(utf16ToUtf8(text));
    }
    case kFtLargeint: return std::to_string(LoadInt64LE(p));
    default: return "null";
    }
}

// Flags are packed lowest bit first: flag 10 is bit 2 of byte 1. The vector must hold at least
// count bits, rounded up to whole bytes.
std::string Bits(const std::vector<uint8_t>& bits, int32_t count)
{
    std::string out = "[";
    for (int32_t i = 0; i < count; ++i)
        out += std::string(i > 0 ? ", " : "") + (((bits[static_cast<size_t>(i / 8)] >> (i % 8)) & 1) ? "true" : "false");
    return out + "]";
}

}  // namespace

std::string IsoDateOfDay(int64_t day)
{
    // Days from 0001-01-01 to the civil date (proleptic Gregorian).
    if (day < -100000000 || day > 100000000)
        return {};
    const int64_t z = day - 1 + 306;  // days from 0000-03-01
    // 146097 days make 400 years. The adjustment rounds down for negative z, so z = -1 falls in
    // era -1 with doe 146096 and doe is never negative.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes the leap days out so that dividing by 365 gives a year from 0 to 399; doe 146096
    // becomes 145999 and gives 399.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March (0) to February (11), which puts the leap day last; five months from
    // March have 153 days. For day 1, doy is 306, mp 10, d 1 and m 1.
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the next civil year, so day 1 gets year 0 + 1.
    const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    char text[48];
    // The wider format leaves room for the minus sign: year -5 prints as -0005.
    std::snprintf(text, sizeof text, y < 0 ? "%05lld-%02lld-%02lld" : "%04lld-%02lld-%02lld",
                  static_cast<long long>(y), static_cast<long long>(m), static_cast<long long>(d));
    return text;
}

std::string IsoTimeOfMilliseconds(int64_t milliseconds)
{
    // The end of the day is excluded, so 24:00:00.000 is not produced. 3723004 gives 01:02:03.004.
    if (milliseconds < 0 || milliseconds >= 86400000)
        return {};
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", static_cast<long long>(milliseconds / 3600000),
                  static_cast<long long>(milliseconds / 60000 % 60), static_cast<long long>(milliseconds / 1000 % 60),
                  static_cast<long long>(milliseconds % 1000));
    return text;
}

std::string IsoDateTimeOfMilliseconds(double milliseconds)
{
    // This must precede the cast, which is undefined for a double outside the range of int64_t.
    // The limit equals 100000000 days, the same bound as in IsoDateOfDay.
    if (!std::isfinite(milliseconds) || std::fabs(milliseconds) > 8.64e15)
        return {};
    const auto rounded = static_cast<int64_t>(std::nearbyint(milliseconds));
    int64_t day = rounded / 86400000;
    int64_t rest = rounded % 86400000;
    // Division truncates towards zero, so -1 ms gives day 0 and rest -1; this makes it day -1 and
    // rest 86399999.
    if (rest < 0) {
        rest += 86400000;
        --day;
    }
    const std::string date = IsoDateOfDay(day);
    // The rest now lies within one day, so only the date can come back empty.
    return date.empty() ? std::string() : date + "T" + IsoTimeOfMilliseconds(rest);
}

// The table must be open already. Every line repeats the table's name, and records follow their
// record numbers from 0.
std::vector<std::string> TableJsonLines(TvelmDataManager& table)
{
    std::vector<std::string> lines;
    const TTableHeader& header = table.Header();
    const std::string name = JsonText(table.TableName());
    // The version goes through JsonNumber, so a whole number such as 4 shows as 4.0, unlike the
    // counts after it.
    lines.push_back("{\"kind\": \"table\", \"table\": " + name + ", \"version\": " + JsonNumber(header.Version) +
                    ", \"field_count\": " + std::to_string(header.FieldCount) +
                    ", \"record_count\": " + std::to_string(header.RecordCount) +
                    ", \"last_id\": " + std::to_string(header.LastID) +
                    ", \"id_field\": " + JsonText(ansiToUtf8(header.IdFieldName)) +
                    ", \"id_kind\": " + std::to_string(header.IdKind) +
                    ", \"encrypted\": " + (header.Encrypted != 0 ? "true" : "false") +
                    ", \"change_counter\": " + std::to_string(header.ChangeCounter) + "}");
    const std::vector<TFieldHeader>& fields = table.FieldHeaders();
    for (const TFieldHeader& field : fields)
        lines.push_back("{\"kind\": \"field\", \"table\": " + name + ", \"name\": " + JsonText(ansiToUtf8(field.Name)) +
                        ", \"type\": " + std::to_string(field.Type) + ", \"size\": " + std::to_string(field.Size) +
                        ", \"required\": " + (field.Required != 0 ? "true" : "false") + "}");
    for (int32_t recNo = 0; recNo < header.RecordCount; ++recNo) {
        const uint8_t* record = table.GetRecord(recNo);
        std::string values;
        for (size_t i = 0; i < fields.size(); ++i) {
            const auto field = static_cast<int32_t>(i);
            std::string shown = "null";
            // The null test comes before any decoding, so the bytes of a null field are never
            // interpreted.
            if (table.IsNull(record, field))
                shown = "null";
            else if (IsBlobFieldType(fields[i].Type))
                shown = BlobJson(table, field, recNo);
            else
                shown = ValueJson(fields[i], record + table.FieldOffset(field));
            values += (i > 0 ? ", " : "") + JsonText(ansiToUtf8(fields[i].Name)) + ": " + shown;
        }
        lines.push_back("{\"kind\": \"record\", \"table\": " + name + ", \"id\": " +
                        std::to_string(table.RecordId(record)) + ", \"values\": {" + values + "}}");
    }
    for (int32_t i = 0; i < table.IndexCount(); ++i) {
        const std::vector<int32_t>& records = table.IndexArray(i);
        const IndexHeaderType& index = table.Index(i);
        std::string numbers;
        for (size_t k = 0; k < index.FieldNumbers.size(); ++k)
            numbers += (k > 0 ? ", " : "") + std::to_string(index.FieldNumbers[k]);
        std::string entries;
        // Entries keep the order of the index array; an empty one gives [].
        for (size_t k = 0; k < records.size(); ++k)
            entries += (k > 0 ? ", " : "") + std::to_string(records[k]);
        lines.push_back("{\"kind\": \"index\", \"table\": " + name + ", \"name\": " + JsonText(ansiToUtf8(index.Name)) +
                        ", \"fields\": [" + numbers + "], \"ascending\": " + Bits(index.AscendingBits, index.FieldCount) +
                        ", \"case\": " + Bits(index.CaseBits, index.FieldCount) +
                        ", \"case_insensitive\": " + std::to_string(index.CaseInsensitive) +
                        ", \"descending\": " + std::to_string(index.Descending) +
                        ", \"options\": " + std::to_string(index.Options) + ", \"records\": [" + entries + "]}");
    }
    return lines;
}

}  // namespace ruv::legacy
