// Tests of the cursor base: field access through record buffers and the
// projection, field number checks, BLOB reads, saved positions and the state
// tests. A small cursor below supplies the abstract operations.
#include "engine/core/cursor.h"

#include "engine/base/byte_order.h"
#include "base/errors/errors.h"
#include "engine/base/memory.h"
#include "engine/base/streams.h"
#include "engine/base/test_support.h"
#include "engine/base/variant.h"
#include "engine/core/stub_cursor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ruv {
namespace {

using testsupport::NativeErrorOf;

// Fields: 0 ID Integer, 1 Name Varchar(10), 2 Wide WideVarchar(4), 3 Notes Memo.
class TestCursor : public fakes::StubCursor {
public:
    // The order matters: InitFieldDefs lays out the fields added before it, and the record buffer
    // can only be allocated once that has set the sizes. Called from the constructor,
    // InitFieldDefs runs this class's version.
    TestCursor()
    {
        TableName = "People";
        AddField("ID", AdvancedType::Integer, 0);
        AddField("Name", AdvancedType::Varchar, 10);
        AddField("Wide", AdvancedType::WideVarchar, 4);
        AddField("Notes", AdvancedType::Memo, 0);
        InitFieldDefs();
        RecordBuffer = AllocRecordBuffer();
    }
    ~TestCursor() override { FreeRecordBuffer(RecordBuffer); }

    void AddField(const std::string& name, TRUVAdvancedFieldType type, int32_t size)
    {
        TRUVFieldDef* field = TableFieldDefs.AddFieldDef();
        field->Name = name;
        field->SetDataType(type, size);
    }

    // Visible fields = the table's, or the named ones in the given order.
    void Project(const std::vector<std::string>& names)
    {
        FieldDefs.Clear();
        for (const std::string& name : names) {
            TRUVFieldDef* copy = FieldDefs.AddFieldDef();
            // Each name must be in the table, since the lookup result is dereferenced untested.
            copy->Assign(*TableFieldDefs.FindFieldDef(name));
            // Set after Assign, so the link holds whatever Assign copies. With {"Name", "ID"},
            // visible field 0 gets table number 1 and visible field 1 gets table number 0.
            copy->TableFieldNo = TableFieldDefs.IndexOfName(name);
        }
    }

    void InitFieldDefs() override
    {
        // The record size and the null bitmap size read below come out of this calculation, so it
        // runs first.
        TableFieldDefs.CalcRecordLayout();
        std::vector<std::string> names;
        for (int32_t i = 0; i < TableFieldDefs.GetCount(); ++i)
            names.push_back(TableFieldDefs.GetFieldDef(i)->Name);
        Project(names);
        RecordDataSize = TableFieldDefs.GetRecordDataSize();
        FirstFieldOffset = TableFieldDefs.GetNullBitmapSize();
        RecordBufferSize = RecordDataSize + RecordBufferTailSize;
        KeyBufferSize = RecordDataSize + KeyBufferTailSize;
    }
    void InitRecord(uint8_t* buffer, bool) override
    {
        // A set bit means null. Only the bitmap is written; the field bytes behind it keep what
        // they held.
        std::memset(buffer, 0xFF, size_t(FirstFieldOffset));  // every field null
        ++initRecordCalls;
    }
    TRUVStream* OpenBlob(bool, int32_t fieldNo, uint8_t mode) override
    {
        EXPECT_EQ(mode, BlobModeRead);
        blob = std::make_unique<TRUVMemoryStream>();
        // Indexing the map adds an empty entry for a number no test has filled, so such a field
        // reads as an empty BLOB. The key is the number the caller opens with, which lets a test
        // see which numbering was used.
        const std::string& content = blobContent[fieldNo];
        if (!content.empty())
            blob->Write(content.data(), int32_t(content.size()));
        // The cursor keeps ownership; the stream lives until CloseBlob or the next OpenBlob.
        return blob.get();
    }
    void CloseBlob(int32_t) override
    {
        // Counted so that a test can check that an opened BLOB is closed again.
        ++closeBlobCalls;
        blob.reset();
    }

    std::map<int32_t, std::string> blobContent;
    std::unique_ptr<TRUVMemoryStream> blob;
    int closeBlobCalls = 0;
    int initRecordCalls = 0;
};

TEST(CursorBase, LayoutAndBuffers)
{
    TestCursor cursor;
    EXPECT_EQ(cursor.FirstFieldOffset, 1);
    // One bitmap byte covers four fields; then come 4 bytes for the integer, 11 for ten characters
    // and a terminator, 10 for four wide characters and a terminator at two bytes each, and the
    // BLOB's place.
    EXPECT_EQ(cursor.RecordDataSize, 1 + 4 + 11 + 10 + BlobBufferPlaceSize);
    EXPECT_EQ(cursor.RecordBufferSize, cursor.RecordDataSize + 7);
    EXPECT_EQ(cursor.KeyBufferSize, cursor.RecordDataSize + 6);
    EXPECT_EQ(MemoryManager.GetMemSize(cursor.RecordBuffer), cursor.RecordBufferSize);

    uint8_t* key = cursor.AllocKeyBuffer();
    // The filler makes the clearing visible: the last byte lies behind the record data, where
    // InitRecord does not write, so a zero there can only come from InitKeyBuffer itself.
    std::memset(key, 0x55, size_t(cursor.KeyBufferSize));
    cursor.InitKeyBuffer(key);
    EXPECT_EQ(key[0], 0xFF) << "every field null";
    EXPECT_EQ(key[cursor.KeyBufferSize - 1], 0) << "zero-filled first";
    EXPECT_EQ(cursor.initRecordCalls, 1);
    MemoryManager.FreeAndNillMem(key);
}

TEST(CursorBase, FieldDataThroughTheBuffer)
{
    TestCursor cursor;
    uint8_t* buffer = cursor.RecordBuffer;
    cursor.InitRecord(buffer, false);

    // A null field answers false and leaves dest alone.
    uint8_t dest[16];
    std::memset(dest, 0xAA, sizeof dest);
    EXPECT_FALSE(cursor.GetFieldData(0, dest, buffer));
    EXPECT_EQ(dest[0], 0xAA);

    uint8_t id[4];
    StoreInt32LE(id, 42);
    cursor.SetFieldData(0, id, buffer);
    EXPECT_TRUE(cursor.GetFieldData(0, dest, buffer));
    EXPECT_EQ(LoadInt32LE(dest), 42);
    EXPECT_TRUE(cursor.GetFieldData(0, nullptr, buffer)) << "no dest: only the null test";

    // A 15-character text in a VARCHAR(10) keeps its first 10 characters.
    cursor.SetFieldData(1, "abcdefghijklmno", buffer);
    char text[16] = {};
    EXPECT_TRUE(cursor.GetFieldData(1, text, buffer));
    EXPECT_STREQ(text, "abcdefghij");
    // The text ends at the slot's first zero byte; a slot without one (a
    // damaged record) gives its first 10 bytes.
    uint8_t* slot = buffer + cursor.TableFieldDefs.GetFieldDef(1)->BufferOffset;
    // All 11 bytes are filled, the terminator's place included, so the length limit alone can stop
    // the copy.
    std::memset(slot, 'z', 11);
    // Without zeros in text, the terminator has to come from GetFieldData, or the string built
    // below would run past ten characters.
    std::memset(text, 0x55, sizeof text);
    EXPECT_TRUE(cursor.GetFieldData(1, text, buffer));
    EXPECT_EQ(std::string(text), std::string(10, 'z'));
    slot[3] = 0;
    EXPECT_TRUE(cursor.GetFieldData(1, text, buffer));
    EXPECT_STREQ(text, "zzz");
    // A zero first byte leaves the null bit clear, so the field reads as present but empty.
    // Storing "" through SetFieldData instead sets the null bit, as the last check here shows.
    slot[0] = 0;
    EXPECT_TRUE(cursor.GetFieldData(1, text, buffer));
    EXPECT_STREQ(text, "");
    cursor.SetFieldData(1, "", buffer);
    EXPECT_FALSE(cursor.GetFieldData(1, text, buffer)) << "an empty text is stored as null";

    // Wide texts hand out the address inside the buffer.
    const char16_t wide[] = u"wxyz12";
    cursor.SetFieldData(2, wide, buffer);
    // For a wide field GetFieldData writes a pointer into dest, not the text, so dest is the
    // address of a pointer. What it points to changes with the buffer.
    const uint8_t* inside = nullptr;
    EXPECT_TRUE(cursor.GetFieldData(2, &inside, buffer));
    EXPECT_EQ(inside, buffer + cursor.TableFieldDefs.GetFieldDef(2)->BufferOffset);
    // At two bytes a character, offset 6 is the fourth character and offset 8 the terminator; the
    // '1' and '2' of the source are dropped.
    EXPECT_EQ(LoadUInt16LE(inside + 6), u'z');
    EXPECT_EQ(LoadUInt16LE(inside + 8), 0) << "cut to 4 characters with a terminator";

    cursor.SetFieldData(0, nullptr, buffer);
    EXPECT_FALSE(cursor.GetFieldData(0, dest, buffer));
}

TEST(CursorBase, FieldNumbersAreCheckedBeforeTheBufferIsTouched)
{
    TestCursor cursor;
    const int32_t count = cursor.TableFieldDefs.GetCount();
    uint8_t* buffer = cursor.RecordBuffer;
    cursor.InitRecord(buffer, false);
    // The copy covers the whole buffer, bitmap and tail included, so a stray write anywhere shows
    // up in the comparison below.
    const std::vector<uint8_t> before(buffer, buffer + cursor.RecordBufferSize);
    uint8_t source[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t dest[8];

    // The set side refuses the number equal to the count as well.
    EXPECT_EQ(NativeErrorOf([&] { SetFieldDataToBuffer(count, cursor.TableFieldDefs, source, buffer); }), 10004);
    EXPECT_EQ(NativeErrorOf([&] { SetFieldDataToBuffer(count, cursor.TableFieldDefs, nullptr, buffer); }), 10004);
    EXPECT_EQ(NativeErrorOf([&] { SetFieldDataToBuffer(-1, cursor.TableFieldDefs, source, buffer); }), 10004);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + cursor.RecordBufferSize), before) << "nothing written";

    // The get side checks the number before it reads a null bit: with a
    // null buffer the number error comes first.
    EXPECT_EQ(NativeErrorOf([&] { GetFieldDataFromBuffer(count, cursor.TableFieldDefs, dest, nullptr); }), 10000);
    // With four fields this is number 12, whose bit would fall in the second byte. The bitmap is
    // one byte long, so that byte already belongs to the ID field and must not be taken for null
    // bits.
    EXPECT_EQ(NativeErrorOf([&] { GetFieldDataFromBuffer(count + 8, cursor.TableFieldDefs, dest, buffer); }), 10000);
    // Here the number is valid, so the null buffer is what gets reported, under its own code.
    EXPECT_EQ(NativeErrorOf([&] { GetFieldDataFromBuffer(0, cursor.TableFieldDefs, dest, nullptr); }), 10003);

    // The cursor's own methods check against the visible fields and report 10005 for reading and
    // 10006 for writing, not the codes of the buffer functions above.
    EXPECT_EQ(NativeErrorOf([&] { cursor.GetFieldData(count, dest, buffer); }), 10005);
    EXPECT_EQ(NativeErrorOf([&] { cursor.SetFieldData(count, source, buffer); }), 10006);
    TRUVVariant value;
    // The last argument chooses the numbering: true for table fields, false for visible ones. Each
    // numbering has its own error code, for reading and for writing.
    EXPECT_EQ(NativeErrorOf([&] { cursor.GetFieldValue(value, count, true, true); }), 10317);
    EXPECT_EQ(NativeErrorOf([&] { cursor.GetFieldValue(value, count, true, false); }), 10737);
    EXPECT_EQ(NativeErrorOf([&] { cursor.SetFieldValue(value, count, nullptr, true); }), 10318);
    EXPECT_EQ(NativeErrorOf([&] { cursor.SetFieldValue(value, count, nullptr, false); }), 10738);
}

TEST(CursorBase, ProjectionMapsVisibleFieldsToTableFields)
{
    TestCursor cursor;
    uint8_t* buffer = cursor.RecordBuffer;
    cursor.InitRecord(buffer, false);
    cursor.SetFieldData(1, "Ann", buffer);
    uint8_t id[4];
    StoreInt32LE(id, 7);
    cursor.SetFieldData(0, id, buffer);

    // Only the numbering changes; the record stays as written. "Ann", stored as field 1, is now
    // read as field 0.
    cursor.Project({"Name", "ID"});
    char text[16] = {};
    EXPECT_TRUE(cursor.GetFieldData(0, text, buffer));
    EXPECT_STREQ(text, "Ann");
    TRUVVariant value;
    cursor.GetFieldValue(value, 1, true, false);
    EXPECT_EQ(value.GetAsInteger(), 7);
    // The same number 1 means ID among the visible fields above and Name among the table's fields
    // here.
    cursor.GetFieldValue(value, 1, false, true);
    EXPECT_EQ(value.DataType, BaseType::VarAnsi) << "table numbering ignores the projection";
    EXPECT_TRUE(value.IsReference);
    // With false as the third argument the variant points into the record buffer, so it is only
    // good while that buffer lives and stays unchanged.
    EXPECT_EQ(value.Data, buffer + cursor.TableFieldDefs.GetFieldDef(1)->BufferOffset);
    EXPECT_EQ(value.GetAsString(), "Ann");
    // Number 2 exists in the table, but the projection has just two fields, 0 and 1.
    EXPECT_EQ(NativeErrorOf([&] { cursor.GetFieldData(2, text, buffer); }), 10005);
}

TEST(CursorBase, FieldValues)
{
    TestCursor cursor;
    uint8_t* buffer = cursor.RecordBuffer;
    cursor.InitRecord(buffer, false);

    TRUVVariant value;
    cursor.GetFieldValue(value, 0, true, false);
    EXPECT_TRUE(value.IsNull());
    // A null value still carries the field's type, so a caller can tell what kind of null it got.
    EXPECT_EQ(value.DataType, BaseType::Int32);

    TRUVVariant text;
    text.SetAsString("123");
    cursor.SetFieldValue(text, 0, nullptr, false);  // converted to the field's type
    cursor.GetFieldValue(value, 0, true, false);
    EXPECT_EQ(value.GetAsInteger(), 123);

    TRUVVariant longText;
    longText.SetAsString("a text far longer than ten");
    cursor.SetFieldValue(longText, 1, nullptr, false);
    cursor.GetFieldValue(value, 1, true, false);
    EXPECT_EQ(value.GetAsString(), "a text far") << "cut to the field, terminator kept";

    // Taken after the good writes, to show that the refused ones below leave both field bytes and
    // null bits alone.
    const std::vector<uint8_t> before(buffer, buffer + cursor.RecordBufferSize);
    TRUVVariant notANumber;
    notANumber.SetAsString("x");
    // The conversion to integer has to fail before anything is stored.
    EXPECT_EQ(NativeErrorOf([&] { cursor.SetFieldValue(notANumber, 0, nullptr, false); }), 30051);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + cursor.RecordBufferSize), before);

    TRUVVariant memo;
    memo.SetAsString("note");
    try {
        cursor.SetFieldValue(memo, 3, nullptr, false);
        FAIL();
    } catch (const ERUVException& error) {
        EXPECT_STREQ(error.what(),
                     "Setting blob field value is not allowed in this method, FieldNo = 3, TableName = People - "
                     "Native error: 11591");
    }
    // The same refusal by table number carries a different code, 11589 in place of 11591.
    EXPECT_EQ(NativeErrorOf([&] { cursor.SetFieldValue(memo, 3, nullptr, true); }), 11589);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + cursor.RecordBufferSize), before) << "BLOB refusal writes nothing";

    TRUVVariant null;
    // Writing a null variant sets the null bit; the read without a dest then tests nothing but
    // that bit.
    cursor.SetFieldValue(null, 0, nullptr, false);
    EXPECT_FALSE(cursor.GetFieldData(0, nullptr, buffer));
}

TEST(CursorBase, BlobFieldsAreReadWhole)
{
    TestCursor cursor;
    uint8_t* buffer = cursor.RecordBuffer;
    cursor.InitRecord(buffer, false);
    // InitRecord left Notes null and SetFieldValue refuses BLOB fields, so the bit is cleared by
    // hand.
    SetBufferBit(false, 3, buffer);
    cursor.blobContent[3] = "long note";
    TRUVVariant value;
    cursor.GetFieldValue(value, 3, true, false);
    EXPECT_EQ(value.DataType, BaseType::Memo);
    // Nine characters and the terminator, which the size counts.
    EXPECT_EQ(value.DataSize, 10);
    EXPECT_EQ(value.GetAsString(), "long note");
    EXPECT_EQ(cursor.closeBlobCalls, 1);

    cursor.blobContent[3].clear();
    // The null bit is still clear, so the null comes from the empty stream. The BLOB must be
    // closed on this path too, hence the count of 2.
    cursor.GetFieldValue(value, 3, true, false);
    EXPECT_TRUE(value.IsNull()) << "an empty BLOB gives no data";
    EXPECT_EQ(cursor.closeBlobCalls, 2);

    // By table number the BLOB is still opened by its visible number.
    cursor.Project({"Notes", "ID", "Name", "Wide"});
    cursor.blobContent.clear();
    // Notes is still table field 3 but now visible field 0. With the map cleared first, the text
    // is found only if OpenBlob is called with 0.
    cursor.blobContent[0] = "moved note";
    cursor.GetFieldValue(value, 3, true, true);
    EXPECT_EQ(value.GetAsString(), "moved note");
    cursor.Project({"ID", "Name"});
    // Table field 3 exists, but no visible field maps to it, so there is no number to open it by.
    EXPECT_EQ(NativeErrorOf([&] { cursor.GetFieldValue(value, 3, true, true); }), 10317)
        << "a hidden BLOB cannot be opened";
}

TEST(CursorBase, PositionsIndexesAndStateTests)
{
    TestCursor cursor;
    // A saved position takes 8 bytes and holds the record ID together with the Bof and Eof flags.
    // ID and flags are both changed before the restore, so each check below depends on the saved
    // bytes.
    cursor.CurrentRecordID = {123456, 7};
    cursor.SetToEOF();
    TRUVSavedPosition* saved = cursor.SavePosition();
    EXPECT_EQ(MemoryManager.GetMemSize(saved), 8);
    cursor.CurrentRecordID = {1, 1};
    cursor.SetToBOF();
    cursor.RestorePosition(saved);
    EXPECT_EQ(cursor.CurrentRecordID.PageNo, 123456);
    EXPECT_EQ(cursor.CurrentRecordID.PageItemNo, 7);
    EXPECT_FALSE(cursor.Bof);
    EXPECT_TRUE(cursor.Eof);
    // The same position saved into a place of the caller's.
    cursor.CurrentRecordID = {-2, 65535};
    cursor.SetToBOF();
    TRUVSavedPosition held{};
    cursor.SavePosition(held);
    TRUVSavedPosition* allocated = cursor.SavePosition();
    EXPECT_TRUE(std::equal(held.Bytes, held.Bytes + 8, allocated->Bytes));
    cursor.FreePosition(allocated);
    // Moves the cursor to the other position first; otherwise restoring held would change nothing
    // and prove nothing.
    cursor.RestorePosition(saved);
    cursor.RestorePosition(&held);
    EXPECT_EQ(cursor.CurrentRecordID.PageNo, -2);
    EXPECT_EQ(cursor.CurrentRecordID.PageItemNo, 65535);
    EXPECT_TRUE(cursor.Bof);
    cursor.FreePosition(saved);
    EXPECT_EQ(saved, nullptr);
    // FreePosition has set the caller's pointer to null, so this second call checks that null is
    // accepted.
    cursor.FreePosition(saved);

    TRUVIndexDef* index = cursor.IndexDefs.AddIndexDef();
    index->Name = "ByName";
    index->ObjectID = 9;
    // Index names are matched without regard to case, and the index's ObjectID becomes the current
    // index ID.
    cursor.SetIndexName("BYNAME");
    EXPECT_EQ(cursor.CurrentIndexID, 9);
    EXPECT_TRUE(cursor.IsIndexed());
    // An unknown name raises no error; it leaves the cursor without an index, marked by -1.
    cursor.SetIndexName("none");
    EXPECT_EQ(cursor.CurrentIndexID, -1);
    EXPECT_FALSE(cursor.IsIndexed());
    EXPECT_EQ(&cursor.GetIndexDefs(), &cursor.IndexDefs);

    // HasRecordFilter covers several conditions. The key scan and the range are each switched on
    // alone and off again, so neither result can come from the other.
    EXPECT_FALSE(cursor.HasRecordFilter());
    cursor.KeyScanFieldCount = 1;
    EXPECT_TRUE(cursor.HasKeyScan());
    EXPECT_TRUE(cursor.HasRecordFilter());
    cursor.KeyScanFieldCount = 0;
    cursor.OnFilterRecord = [](TRUVCursor&) { return true; };
    EXPECT_TRUE(cursor.HasFilter());
    cursor.OnFilterRecord = nullptr;
    uint8_t key[1];
    // The key bytes are never filled, as a set pointer is enough to make a range.
    cursor.RangeEndKey = key;
    EXPECT_TRUE(cursor.HasRange());
    EXPECT_TRUE(cursor.HasRecordFilter());
    // The array goes out of scope before the cursor does, so the pointer is cleared first.
    cursor.RangeEndKey = nullptr;
}

TEST(CursorBase, RenameField)
{
    TestCursor cursor;
    cursor.RenameField("name", "FullName");
    EXPECT_EQ(cursor.TableFieldDefs.GetFieldDef(1)->Name, "FullName");
    try {
        cursor.RenameField("Missing", "X");
        FAIL();
    } catch (const ERUVException& error) {
        EXPECT_STREQ(error.what(), "Field 'Missing' not found - Native error: 30345");
    }
    try {
        // Depends on the first rename: "fullname" clashes with FullName because the check for a
        // taken name ignores case. The message gives both names as the caller spelled them.
        cursor.RenameField("ID", "fullname");
        FAIL();
    } catch (const ERUVException& error) {
        EXPECT_STREQ(error.what(), "Cannot rename field 'ID'. Field 'fullname' already exists - Native error: 30346");
    }
}

}  // namespace
}  // namespace ruv
