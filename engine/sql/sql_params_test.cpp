// The parameter list's stream form: decoded by Python's struct module into
// the documented layout, and every value form read back equal.
#include "engine/sql/sql_params.h"

#include "base/errors/errors.h"
#include "engine/base/memory.h"
#include "engine/base/streams.h"
#include "engine/base/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace ruv {
namespace {

using testsupport::NativeErrorOf;
using testsupport::PythonRun;
using testsupport::ScratchFolder;
using testsupport::WriteFileBytes;

// One sample value: name becomes the parameter's name and labels it in the expected text, set
// gives a fresh variant its type and value.
struct ValueForm {
    const char* name;
    std::function<void(TRUVVariant&)> set;
};

// The samples shared by both stream tests. Most entries fix the type with Clear and then call the
// matching setter; Blob and Bytes hand their type to SetData instead. NullInt32 stops after Clear,
// which leaves a null that still has a type, while Untyped has type 0.
const std::vector<ValueForm>& ValueForms()
{
    static const std::vector<ValueForm> forms = {
        {"Int8", [](TRUVVariant& v) { v.Clear(BaseType::Int8); v.SetAsShortInt(-5); }},
        {"Int16", [](TRUVVariant& v) { v.Clear(BaseType::Int16); v.SetAsSmallInt(-300); }},
        {"Int32", [](TRUVVariant& v) { v.Clear(BaseType::Int32); v.SetAsInteger(123456789); }},
        {"Int64", [](TRUVVariant& v) { v.Clear(BaseType::Int64); v.SetAsLargeInt(-9000000000LL); }},
        {"UInt8", [](TRUVVariant& v) { v.Clear(BaseType::UInt8); v.SetAsByte(200); }},
        {"UInt16", [](TRUVVariant& v) { v.Clear(BaseType::UInt16); v.SetAsWord(65000); }},
        {"UInt32", [](TRUVVariant& v) { v.Clear(BaseType::UInt32); v.SetAsCardinal(4000000000U); }},
        {"Single", [](TRUVVariant& v) { v.Clear(BaseType::Single); v.SetAsSingle(1.5f); }},
        {"Double", [](TRUVVariant& v) { v.Clear(BaseType::Double); v.SetAsDouble(-2.25); }},
        {"Extended", [](TRUVVariant& v) { v.Clear(BaseType::Extended); v.SetAsExtended(3.125); }},
        {"Currency", [](TRUVVariant& v) { v.Clear(BaseType::Currency); v.SetAsCurrency(12.3456); }},
        {"Boolean", [](TRUVVariant& v) { v.Clear(BaseType::Boolean); v.SetAsBoolean(true); }},
        {"Date", [](TRUVVariant& v) { v.Clear(BaseType::Date); v.SetAsDate(45351); }},
        {"Time", [](TRUVVariant& v) { v.Clear(BaseType::Time); v.SetAsTime(0.5); }},
        {"DateTime", [](TRUVVariant& v) { v.Clear(BaseType::DateTime); v.SetAsDateTime(45351.25); }},
        {"Varchar", [](TRUVVariant& v) { v.Clear(BaseType::VarAnsi); v.SetAsString("caf\xe9"); }},
        {"Char", [](TRUVVariant& v) { v.Clear(BaseType::FixedAnsi); v.SetAsString("ab"); }},
        {"WideVarchar", [](TRUVVariant& v) { v.Clear(BaseType::VarWide); v.SetAsWideString(u"Ωμέγα"); }},
        {"Memo", [](TRUVVariant& v) { v.Clear(BaseType::Memo); v.SetAsString("memo text"); }},
        {"WideMemo", [](TRUVVariant& v) { v.Clear(BaseType::WideMemo); v.SetAsWideString(u"Привет"); }},
        {"Blob", [](TRUVVariant& v) { const uint8_t b[] = {0, 1, 255}; v.SetData(b, 3, true, BaseType::Blob); }},
        {"Bytes", [](TRUVVariant& v) { const uint8_t b[] = {9, 8}; v.SetData(b, 2, true, BaseType::Bytes); }},
        {"NullInt32", [](TRUVVariant& v) { v.Clear(BaseType::Int32); }},
        {"Untyped", [](TRUVVariant& v) { v.Clear(0); }},
    };
    return forms;
}

// Two lower-case digits per byte, high half first, to match what Python's bytes.hex() prints: 200
// becomes "c8".
std::string Hex(const uint8_t* data, int32_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (int32_t i = 0; i < size; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

// The explicit size keeps zero bytes, at which a string built from the pointer alone would end.
std::string StreamBytes(TRUVMemoryStream& stream)
{
    return std::string(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.GetSize()));
}

// Checks the written bytes with a decoder that shares no code with the C++ reader, so an error
// made alike in saving and loading can't hide. The expected text is built from the parameters in
// memory, one line each, and must equal the script's output.
TEST(TRUVSQLParams, StreamDecodesWithPythonStructIntoTheDocumentedLayout)
{
    TRUVSQLParams params;
    std::string expected = std::to_string(ValueForms().size()) + "\n";
    for (const ValueForm& form : ValueForms()) {
        TRUVSQLParam* param = params.AddParam();
        param->Name = form.name;
        form.set(*param);
        // The null flag in the stream is 255 for a null and 0 for a value.
        expected += std::string(form.name) + " " + std::to_string(param->DataType) + " " +
                    std::to_string(param->IsNull() ? 255 : 0);
        // A null has neither size nor data in the stream, so its line ends after the flag, just as
        // the script reads a size only when the flag is 0.
        if (!param->IsNull())
            expected += " " + std::to_string(param->DataSize) + " " + Hex(param->Data, param->DataSize);
        expected += "\n";
    }
    TRUVMemoryStream stream;
    params.SaveToStream(stream);

    ScratchFolder folder;
    const std::string file = folder.File("params.bin");
    WriteFileBytes(file, StreamBytes(stream));
    // The "<" formats read little-endian integers without padding. The closing assert demands that
    // the last value ends exactly at the end of the file, so surplus bytes are noticed too.
    const std::string decoded = PythonRun(
        "import struct, sys\n"
        "data = open(sys.argv[1], 'rb').read()\n"
        "(count,) = struct.unpack_from('<i', data, 0)\n"
        "pos = 4\n"
        "print(count)\n"
        "for _ in range(count):\n"
        "    (n,) = struct.unpack_from('<i', data, pos); pos += 4\n"
        "    name = data[pos:pos + n].decode('cp1252'); pos += n\n"
        "    vtype, null = struct.unpack_from('<BB', data, pos); pos += 2\n"
        "    line = [name, str(vtype), str(null)]\n"
        "    if null == 0:\n"
        "        (size,) = struct.unpack_from('<i', data, pos); pos += 4\n"
        "        line += [str(size), data[pos:pos + size].hex()]; pos += size\n"
        "    print(' '.join(line))\n"
        "assert pos == len(data), (pos, len(data))\n",
        {file});
    EXPECT_EQ(decoded, expected);
}

// Saves the samples and loads them back one by one, comparing name, type, null state and raw data.
TEST(TRUVSQLParams, EveryValueFormReadsBackEqual)
{
    TRUVSQLParams params;
    for (const ValueForm& form : ValueForms()) {
        TRUVSQLParam* param = params.AddParam();
        param->Name = std::string("p_") + form.name;
        form.set(*param);
    }
    // Seven bytes in UTF-8 but five in the stream, so a length taken before the conversion would
    // put the reader out of step. The value stays an untyped null.
    params.AddParam()->Name = "Größe";  // a Windows-1252 name
    TRUVMemoryStream stream;
    params.SaveToStream(stream);
    // Saving leaves the position at the end, so the stream must be rewound before reading.
    stream.SetPosition(0);
    // The count belongs to the list and LoadFromStream reads one parameter, so it has to be
    // consumed first.
    ASSERT_EQ(ReadInt32FromStream(stream, 1), params.Count());
    for (int32_t i = 0; i < params.Count(); ++i) {
        const TRUVSQLParam& original = *params.Items(i);
        SCOPED_TRACE(original.Name);
        // A new object for each pass, so nothing left from the previous parameter can make a
        // comparison succeed.
        TRUVSQLParam loaded;
        loaded.LoadFromStream(stream);
        EXPECT_EQ(loaded.Name, original.Name);
        EXPECT_EQ(loaded.DataType, original.DataType);
        EXPECT_EQ(loaded.IsNull(), original.IsNull());
        if (!original.IsNull()) {
            // Stops the test on unequal sizes, since memcmp would otherwise read past the shorter
            // buffer.
            ASSERT_EQ(loaded.DataSize, original.DataSize);
            EXPECT_EQ(std::memcmp(loaded.Data, original.Data, size_t(original.DataSize)), 0);
        }
    }
    // Each load must consume exactly the bytes its save wrote, with none left at the end.
    EXPECT_EQ(stream.GetPosition(), stream.GetSize());
}

// Feeds hand-made streams to LoadFromStream and checks the error number and the memory manager's
// balance after each failure.
TEST(TRUVSQLParams, NameLengthsThatTheStreamCannotHoldFailBeforeAllocating)
{
    struct Case {
        std::vector<uint8_t> bytes;
        int32_t code;
    };
    // The last case passes the length check, since 1 is not more than the 1 byte left. Its name is
    // read, and the error comes from the value's own loading.
    const Case cases[] = {
        {{0x01, 0x00}, 11190},                          // short length
        {{0xFF, 0xFF, 0xFF, 0xFF}, 11190},              // negative length
        {{0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b'}, 11191},    // 2 GB promised, 2 bytes there
        {{0x03, 0x00, 0x00, 0x00, 'a', 'b'}, 11191},    // one byte short
        {{0x01, 0x00, 0x00, 0x00, 'a'}, 10183},         // the value is missing
    };
    for (const Case& c : cases) {
        TRUVMemoryStream stream;
        stream.Write(c.bytes.data(), int32_t(c.bytes.size()));
        stream.SetPosition(0);
        TRUVSQLParam param;
        // Taken after the stream and the parameter exist, so their own memory doesn't count and
        // only what the failed load leaves behind would show.
        const int32_t allocatedBefore = MemoryManager.Allocated();
        EXPECT_EQ(NativeErrorOf([&] { param.LoadFromStream(stream); }), c.code);
        EXPECT_EQ(MemoryManager.Allocated(), allocatedBefore);
    }
}

// Covers lookup by name, the state of a new parameter, how Assign treats the name, and Clear.
TEST(TRUVSQLParams, FindParamMatchesNamesByAsciiUpperCasing)
{
    TRUVSQLParams params;
    TRUVSQLParam* first = params.AddParam();
    first->Name = "Name";
    TRUVSQLParam* second = params.AddParam();
    second->Name = "NAME";
    TRUVSQLParam* accented = params.AddParam();
    accented->Name = "café";
    EXPECT_EQ(params.Count(), 3);
    // Both "Name" and "NAME" match here, and the one added first is returned.
    EXPECT_EQ(params.FindParam("nAmE"), first);
    EXPECT_EQ(params.FindParam("café"), accented);
    // The two spellings differ in the last byte of the accented letter, which lies outside a-z and
    // isn't folded.
    EXPECT_EQ(params.FindParam("CAFÉ"), nullptr);
    EXPECT_EQ(params.FindParam("other"), nullptr);
    EXPECT_TRUE(first->IsNull());
    EXPECT_EQ(first->DataType, 0);

    TRUVSQLParam copy;
    copy.Assign(*first, true);
    EXPECT_EQ(copy.Name, "Name");
    TRUVVariant plain;
    plain.SetAsInteger(3);
    // The value is replaced by 3 while the name taken from the earlier parameter stays.
    copy.Assign(plain, true);
    EXPECT_EQ(copy.Name, "Name");
    EXPECT_EQ(copy.GetAsInteger(), 3);

    // Clear destroys the parameters, so first, second and accented must not be used from here on.
    params.Clear();
    EXPECT_EQ(params.Count(), 0);
    EXPECT_EQ(params.FindParam("name"), nullptr);
}

}  // namespace
}  // namespace ruv
