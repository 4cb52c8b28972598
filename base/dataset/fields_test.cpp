// Field objects against a dataset: every client field type writes the client
// form the dataset expects and reads back equal; day numbers and millisecond
// counts are computed independently by Python's datetime.
#include "base/dataset/fields.h"
#include "base/dataset/name_compare.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/codepage/codepage.h"
#include "base/datetime/datetime_format.h"
#include "testing/support/python_reference.h"
#include "base/dataset/database_error.h"
#include "base/dataset/test_dataset.h"

namespace {

// A dataset with one column, one row appended and posted through `write`.
struct OneField {
  TTestDataSet dataSet;
  // Points into the data set's own field list. Open makes the field from Columns and Close takes
  // it away, so the pointer holds only while the data set is open.
  TField* field = nullptr;

  // Columns has to be filled before Open, because Open builds the field list from it. With a
  // single column the field is at index 0.
  OneField(TFieldType type, int size) {
    dataSet.Columns = {{"Value", type, size}};
    dataSet.Open();
    field = dataSet.Fields()[0];
  }
  ~OneField() { dataSet.Close(); }

  // The client bytes stored for the row (after the has-value byte).
  std::vector<uint8_t> Stored() const {
    // at(0) throws when no row exists, so a test that forgot to post fails here instead of reading
    // past the end. Byte 0 is the has-value flag, and what follows is the column in its client
    // form.
    const auto& data = dataSet.Rows().at(0).data;
    return std::vector<uint8_t>(data.begin() + 1, data.end());
  }
  bool StoredHasValue() const { return dataSet.Rows().at(0).data.at(0) != 0; }
};

// Copies the value's memory as it stands, so expected bytes come out in the host's byte order. T
// has to be trivially copyable for memcpy to be valid.
template <typename T>
std::vector<uint8_t> BytesOf(T value) {
  std::vector<uint8_t> bytes(sizeof(T));
  std::memcpy(bytes.data(), &value, sizeof(T));
  return bytes;
}

// One moment in the three numeric client forms. For 2008-02-01 13:45:10.123 the day is 733073,
// msecs is 49510123 and stamp is 63337556710123. The largest stamp here, at the end of year 9999,
// is about 3.2e14 and so still exact in a double.
struct PythonDates {
  int32_t day = 0;       // date.toordinal()
  int32_t msecs = 0;     // milliseconds of the day
  double stamp = 0;      // day * 86400000 + msecs
};

// day numbers and milliseconds of the moments below, from Python.
std::vector<PythonDates> DatesFromPython() {
  // The list has to name the same moments in the same order as kMoments, since the test pairs them
  // by index. A different count is noticed there, but two swapped entries would only show up as
  // wrong values.
  const std::string output = RunPython(R"(
import datetime
for y, mo, d, h, mi, s, ms in [(2008, 2, 1, 13, 45, 10, 123), (1850, 7, 14, 6, 30, 0, 250),
                               (1, 1, 1, 0, 0, 0, 0), (1899, 12, 29, 18, 0, 0, 0), (9999, 12, 31, 23, 59, 59, 999)]:
    day = datetime.date(y, mo, d).toordinal()
    msecs = ((h * 60 + mi) * 60 + s) * 1000 + ms
    print(day, msecs, day * 86400000 + msecs)
)");
  std::vector<PythonDates> result;
  std::istringstream lines(output);
  PythonDates dates;
  // Python prints the stamp as a whole number, so it is read as an integer and converted
  // afterwards.
  long long stamp = 0;
  // Stops at the first line that doesn't give three numbers. Without any output from Python the
  // result is empty, which the caller has to check before indexing.
  while (lines >> dates.day >> dates.msecs >> stamp) {
    dates.stamp = double(stamp);
    result.push_back(dates);
  }
  return result;
}

// Runs from the first to the last day that Python's datetime covers, with midnight, the last
// millisecond of a day and two moments before 1900 among them.
const TDateTime kMoments[] = {
    EncodeDateTime({2008, 2, 1}, {13, 45, 10, 123}), EncodeDateTime({1850, 7, 14}, {6, 30, 0, 250}),
    EncodeDateTime({1, 1, 1}, {0, 0, 0, 0}),         EncodeDateTime({1899, 12, 29}, {18, 0, 0, 0}),
    EncodeDateTime({9999, 12, 31}, {23, 59, 59, 999})};

}  // namespace

// Each case writes through one setter between Append and Post, compares the stored bytes, then
// reads the value back from the posted row. The byte comparison is what catches a wrong layout
// that writer and reader happen to share.
TEST(TFieldClientForms, EveryFieldTypeWritesItsClientFormAndReadsBackEqual) {
  struct Case {
    TFieldType type;
    int size;
    std::function<void(TField&)> write;
    std::vector<uint8_t> expected;
    std::function<void(TField&)> check;
  };
  // Five UTF-16 units in a column of size 10. The form has room for 10 units and a terminator, 22
  // bytes, with the low byte first: U+4E2D is unit 4 and lands as 0x2D, 0x4E at bytes 8 and 9. The
  // remaining 12 bytes stay zero.
  const std::u16string wide = u"\u00e9t\u00e9 \u4e2d";
  std::vector<uint8_t> wideBytes(2 * 11, 0);
  for (size_t i = 0; i < wide.size(); ++i) {
    wideBytes[2 * i] = uint8_t(wide[i]);
    wideBytes[2 * i + 1] = uint8_t(wide[i] >> 8);
  }
  // Text forms take Size + 1 bytes: "abc" in size 5 is padded to 6, and "abcdef" in size 3 is cut
  // to "abc" plus the terminator. ftBytes fills its 4 bytes with zeros and reads back all 4, so
  // the written length is lost. ftVarBytes puts a two-byte length in front, {3, 0}, so three bytes
  // are read back although the form is 2 + 4 bytes long.
  const std::vector<Case> cases = {
      {ftString, 5, [](TField& f) { f.SetAsString("abc"); }, {'a', 'b', 'c', 0, 0, 0},
       [](TField& f) { EXPECT_EQ(f.AsString(), "abc"); }},
      {ftString, 3, [](TField& f) { f.SetAsString("abcdef"); }, {'a', 'b', 'c', 0},
       [](TField& f) { EXPECT_EQ(f.AsString(), "abc"); }},
      {ftFixedChar, 2, [](TField& f) { f.SetAsString("\xe9"); }, {0xe9, 0, 0},
       [](TField& f) { EXPECT_EQ(f.AsWideString(), u"\u00e9"); }},
      {ftWideString, 10, [&](TField& f) { f.SetAsWideString(wide); }, wideBytes,
       [&](TField& f) { EXPECT_EQ(f.AsWideString(), wide); }},
      {ftSmallint, 0, [](TField& f) { f.SetAsInteger(-1234); }, BytesOf<int16_t>(-1234),
       [](TField& f) { EXPECT_EQ(f.AsInteger(), -1234); }},
      {ftWord, 0, [](TField& f) { f.SetAsInteger(65535); }, BytesOf<uint16_t>(65535),
       [](TField& f) { EXPECT_EQ(f.AsInteger(), 65535); }},
      {ftInteger, 0, [](TField& f) { f.SetAsString(" -2147483648 "); }, BytesOf<int32_t>(INT32_MIN),
       [](TField& f) { EXPECT_EQ(f.AsInteger(), INT32_MIN); }},
      {ftAutoInc, 0, [](TField& f) { f.SetAsInteger(7); }, BytesOf<int32_t>(7),
       [](TField& f) { EXPECT_EQ(f.AsVariant(), TVariant::FromInteger(7)); }},
      {ftLargeint, 0, [](TField& f) { f.SetAsLargeInt(0x1234567887654321LL); }, BytesOf<int64_t>(0x1234567887654321LL),
       [](TField& f) {
         EXPECT_EQ(f.AsLargeInt(), 0x1234567887654321LL);
         // The value doesn't fit in 32 bits, and AsInteger cuts it instead of raising. The kept
         // half has its top bit set, so the int is negative (-2023406815) and is compared as
         // unsigned.
         EXPECT_EQ(uint32_t(f.AsInteger()), 0x87654321u);  // the low 32 bits
       }},
      {ftBoolean, 0, [](TField& f) { f.SetAsBoolean(true); }, BytesOf<uint16_t>(0xFFFF),
       [](TField& f) {
         EXPECT_TRUE(f.AsBoolean());
         EXPECT_EQ(f.AsString(), "True");
       }},
      {ftFloat, 0, [](TField& f) { f.SetAsFloat(0.1); }, BytesOf<double>(0.1),
       [](TField& f) { EXPECT_EQ(f.AsFloat(), 0.1); }},
      {ftCurrency, 0, [](TField& f) { f.SetAsCurrency(12.5); }, BytesOf<double>(12.5),
       [](TField& f) { EXPECT_EQ(f.AsVariant(), TVariant::FromCurrency(12.5)); }},
      {ftBytes, 4, [](TField& f) { f.SetAsBytes({1, 0, 2}); }, {1, 0, 2, 0},
       [](TField& f) { EXPECT_EQ(f.AsBytes(), (std::vector<uint8_t>{1, 0, 2, 0})); }},
      {ftVarBytes, 4, [](TField& f) { f.SetAsBytes({9, 0, 8}); }, {3, 0, 9, 0, 8, 0},
       [](TField& f) { EXPECT_EQ(f.AsBytes(), (std::vector<uint8_t>{9, 0, 8})); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(FieldTypeName(c.type));
    // A new data set for each case, so the row looked at is row 0 and nothing carries over from
    // the case before.
    OneField one(c.type, c.size);
    one.dataSet.Append();
    c.write(*one.field);
    // Post has to come before the comparisons, which look at the stored row. The reads after it
    // are therefore made from the posted record and not from the one being edited.
    one.dataSet.Post();
    EXPECT_TRUE(one.StoredHasValue());
    EXPECT_EQ(one.Stored(), c.expected);
    EXPECT_FALSE(one.field->IsNull());
    c.check(*one.field);
  }
}

// The text of a whole number is std::to_string's, at every digit count and
// both ends of each kind's range.
TEST(TFieldClientForms, IntegerTextsAreTheDecimalTextOfTheValue) {
  // Twelve fixed values: the ends of the integer ranges and the neighbours of the unsigned 32-bit
  // limit on both sides of zero. The loop below adds the digit counts.
  std::vector<int64_t> values = {0,          INT64_MIN,      INT64_MAX,       INT64_MIN + 1,  INT32_MIN,
                                 INT32_MAX,  -32768,         65535,           UINT32_MAX,     int64_t(UINT32_MAX) + 1,
                                 -int64_t(UINT32_MAX), -int64_t(UINT32_MAX) - 1};
  // Power runs from 10^0 to 10^18. The step for 10 adds 9, 10, 11 and 73 with their negatives, so
  // each change in digit count is crossed. At 10^18 the largest value is 7 * 10^18 + 3, which
  // still fits in int64_t.
  for (int64_t power = 1, step = 0; step < 19; ++step) {
    for (int64_t value : {power - 1, power, power + 1, 7 * power + 3})
      values.insert(values.end(), {value, -value});
    // The last step must not multiply: 10^19 is above INT64_MAX, and signed overflow is undefined.
    if (step < 18)
      power *= 10;
  }
  OneField large(ftLargeint, 0);
  large.dataSet.Append();
  for (int64_t value : values) {
    // The same unposted record is overwritten on each turn, so this pass reads from the edit
    // buffer.
    large.field->SetAsLargeInt(value);
    EXPECT_EQ(large.field->AsString(), std::to_string(value));
  }
  // The record has to be dropped, not posted. An extra row at the front would shift the rows
  // below, where the position alone tells which value is expected.
  large.dataSet.Cancel();
  // The same texts read in place, row by row in the browse state, with a NULL
  // row between the values.
  for (int64_t value : values) {
    large.dataSet.AppendRecord({TVariant::FromInt64(value)});
    large.dataSet.AppendRecord({TVariant()});
  }
  size_t row = 0;
  for (large.dataSet.First(); !large.dataSet.Eof(); large.dataSet.Next(), ++row) {
    // Values are on even rows and NULLs on odd ones: row 4 holds values[2] and row 5 is the NULL
    // after it. A read that kept the text of the previous row would fail on the odd rows.
    const bool null = row % 2 == 1;
    // Stops the test before values is indexed past its end, should the walk give more rows than
    // were appended.
    ASSERT_LT(row / 2, values.size());
    EXPECT_EQ(large.field->IsNull(), null) << row;
    EXPECT_EQ(large.field->AsString(), null ? std::string() : std::to_string(values[row / 2])) << row;
  }
  // A walk that ended early would pass the checks inside the loop, so the number of rows is
  // checked as well.
  EXPECT_EQ(row, 2 * values.size());
  OneField word(ftWord, 0);
  word.dataSet.Append();
  for (int64_t value : {0, 9, 10, 99, 100, 65535}) {
    word.field->SetAsLargeInt(value);
    EXPECT_EQ(word.field->AsString(), std::to_string(value));
  }
  word.dataSet.Cancel();
}

TEST(TFieldClientForms, DatesAndTimesAgreeWithPythonDayNumbersAndMilliseconds) {
  const std::vector<PythonDates> python = DatesFromPython();
  // An assertion that ends the test, because python[i] is read for each moment below and the list
  // is empty when Python gave nothing.
  ASSERT_EQ(python.size(), std::size(kMoments)) << "python3 is needed for this test";
  for (size_t i = 0; i < python.size(); ++i) {
    SCOPED_TRACE(i);
    const TDateTime moment = kMoments[i];
    {
      // The date form is a 32-bit day number counted as Python does, with 0001-01-01 as day 1. The
      // time of day is dropped: 13:45:10.123 on 2008-02-01 stores just 733073.
      OneField one(ftDate, 0);
      one.dataSet.Append();
      one.field->SetAsDateTime(moment);
      one.dataSet.Post();
      EXPECT_EQ(one.Stored(), BytesOf<int32_t>(python[i].day));
      EXPECT_EQ(one.field->AsDateTime(), DateOf(moment));  // a date reads as midnight of its day
    }
    {
      // The time form is the 32-bit count of milliseconds since midnight, and the day is dropped.
      // Only the decoded time is compared, so the check does not depend on which day AsDateTime
      // puts it on.
      OneField one(ftTime, 0);
      one.dataSet.Append();
      one.field->SetAsDateTime(moment);
      one.dataSet.Post();
      EXPECT_EQ(one.Stored(), BytesOf<int32_t>(python[i].msecs));
      const TimeParts time = DecodeTime(one.field->AsDateTime());
      EXPECT_EQ(((time.hour * 60 + time.minute) * 60 + time.second) * 1000 + time.msec, python[i].msecs);
    }
    {
      // The date-and-time form is one double holding day * 86400000 + msecs, so it counts
      // milliseconds and not days.
      OneField one(ftDateTime, 0);
      one.dataSet.Append();
      one.field->SetAsDateTime(moment);
      one.dataSet.Post();
      EXPECT_EQ(one.Stored(), BytesOf<double>(python[i].stamp));
      // Compared as text down to the millisecond and not as TDateTime values, so the check asks
      // for no more precision than the stored form has.
      EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", one.field->AsDateTime()),
                FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", moment));
    }
    {
      OneField one(ftTimeStamp, 0);
      one.dataSet.Append();
      one.field->SetAsDateTime(moment);
      one.dataSet.Post();
      const std::vector<uint8_t> stored = one.Stored();
      // The size is asserted first because LoadSQLTimeStamp gets a bare pointer and can't tell how
      // many bytes are behind it.
      ASSERT_EQ(stored.size(), 16u);
      const TSQLTimeStamp stamp = LoadSQLTimeStamp(stored.data());
      DateParts date;
      TimeParts time;
      DecodeDateTime(moment, date, time);
      EXPECT_EQ(stamp.Year, date.year);
      EXPECT_EQ(stamp.Month, date.month);
      EXPECT_EQ(stamp.Day, date.day);
      // Fractions goes into the sum unscaled, so it counts milliseconds: 123 for the first moment.
      EXPECT_EQ(((stamp.Hour * 60 + stamp.Minute) * 60 + stamp.Second) * 1000 + int(stamp.Fractions),
                python[i].msecs);
      EXPECT_EQ(one.field->AsSQLTimeStamp().Fractions, stamp.Fractions);
    }
  }
}

// Follows a field through new, set, cleared and posted. NULL has to show in the field before Post
// and in the has-value byte afterwards. The last part covers text given to a number: empty text
// means NULL, while text that is no number raises.
TEST(TFieldClientForms, NullAndClearAndEmptyTextsOfNonTextFields) {
  for (TFieldType type : {ftString, ftWideString, ftSmallint, ftInteger, ftWord, ftLargeint, ftBoolean, ftFloat,
                          ftCurrency, ftDate, ftTime, ftDateTime, ftTimeStamp, ftBytes, ftVarBytes, ftBlob, ftMemo,
                          ftGraphic}) {
    SCOPED_TRACE(FieldTypeName(type));
    OneField one(type, 8);
    one.dataSet.Append();
    EXPECT_TRUE(one.field->IsNull());
    EXPECT_TRUE(one.field->AsVariant().IsNull());
    EXPECT_EQ(one.field->DisplayText(), u"");
    const bool bytes = type == ftBytes || type == ftVarBytes;
    // The two byte kinds are given a byte variant. The others, dates and blobs included, have to
    // accept the integer 1.
    one.field->SetAsVariant(bytes ? TVariant::FromBytes({1}) : TVariant::FromInteger(1));
    EXPECT_FALSE(one.field->IsNull());
    one.field->Clear();
    EXPECT_TRUE(one.field->IsNull());
    one.dataSet.Post();
    EXPECT_FALSE(one.StoredHasValue());
    EXPECT_TRUE(one.field->IsNull());
  }
  OneField number(ftInteger, 0);
  number.dataSet.Append();
  number.field->SetAsInteger(5);
  number.field->SetAsString("");
  EXPECT_TRUE(number.field->IsNull());
  // Text that can't be converted raises EConvertError, unlike the range and state errors in the
  // tests below, which are EDatabaseError.
  EXPECT_THROW(number.field->SetAsString("x1"), EConvertError);
  number.dataSet.Cancel();
}

TEST(TFieldClientForms, BlobMemoAndGraphicGoThroughTheBlobStream) {
  for (TFieldType type : {ftBlob, ftMemo, ftGraphic, ftFmtMemo}) {
    SCOPED_TRACE(FieldTypeName(type));
    OneField one(type, 0);
    // Zeros at the start and in the middle show that the length is kept and that no zero ends the
    // value, for the memo kinds too.
    const std::vector<uint8_t> bytes = {0, 1, 2, 0, 255};
    one.dataSet.Append();
    one.field->SetAsBytes(bytes);
    one.dataSet.Post();
    // The blob is stored beside the row's data under 1, the field number of the only column, as
    // field numbers start at 1.
    EXPECT_EQ(one.dataSet.Rows()[0].blobs.at(1), bytes);
    EXPECT_EQ(one.field->AsBytes(), bytes);
    one.dataSet.Edit();
    // Empty text leaves the blob field NULL and not an empty value, here on a row that already had
    // bytes.
    one.field->SetAsString("");
    one.dataSet.Post();
    EXPECT_TRUE(one.field->IsNull());
  }
}

TEST(TFieldClientForms, RangesAndAccessErrors) {
  OneField small(ftSmallint, 0);
  small.dataSet.Append();
  // 40000 is above the 32767 a smallint can hold. It has to raise, since cutting it to 16 bits
  // would store -25536.
  EXPECT_THROW(small.field->SetAsInteger(40000), EDatabaseError);
  // An accessor that doesn't suit the field's kind raises as well, even for a read.
  EXPECT_THROW(small.field->AsSQLTimeStamp(), EDatabaseError);
  small.dataSet.Cancel();
  OneField word(ftWord, 0);
  word.dataSet.Append();
  EXPECT_THROW(word.field->SetAsInteger(-1), EDatabaseError);
  word.dataSet.Cancel();
  OneField flag(ftBoolean, 0);
  flag.dataSet.Append();
  // A boolean takes the beginning of "True" or "False" in either case, so "f" and "TR" are enough.
  // Text that begins neither raises.
  flag.field->SetAsString("f");
  EXPECT_FALSE(flag.field->AsBoolean());
  flag.field->SetAsString("TR");
  EXPECT_TRUE(flag.field->AsBoolean());
  EXPECT_THROW(flag.field->SetAsString("maybe"), EDatabaseError);
  flag.dataSet.Cancel();
}

TEST(TFieldClientForms, WritingOutsideEditingIsRefusedAndValidateSeesTheNewValue) {
  OneField one(ftInteger, 0);
  // The data set is open but neither Append nor Edit was called, so the write is refused.
  EXPECT_THROW(one.field->SetAsInteger(1), EDatabaseError);
  int seen = 0;
  // Reading the field inside the handler gives the proposed value, not the one in the record.
  // Throwing from the handler is how it turns the value down. It captures seen by reference, so
  // seen must live as long as the handler can run.
  one.field->OnValidate = [&](TField& field) {
    seen = field.AsInteger();
    if (seen < 0) throw EDatabaseError("negative");
  };
  one.dataSet.Append();
  one.field->SetAsInteger(42);
  EXPECT_EQ(seen, 42);
  EXPECT_THROW(one.field->SetAsInteger(-3), EDatabaseError);
  EXPECT_EQ(one.field->AsInteger(), 42);  // the refused value never reached the record
  // A refused write leaves the data set editing, so the record can still be posted with the value
  // accepted before.
  one.dataSet.Post();
  EXPECT_EQ(one.Stored(), BytesOf<int32_t>(42));
}

// Python formats the same doubles with 15 significant digits. For 1.0 / 3 that gives
// 0.333333333333333, and 1e14 + 0.5 loses its half and shows as 100000000000000.
TEST(TFieldDisplayText, FloatsAgreeWithPythonGeneralFormat) {
  const std::vector<double> values = {0.1, 1.0 / 3, 1234.5, 100.0, 123456789012345.0, -0.00025, 2.5, 1e14 + 0.5,
                                      -7.0, 0.000123456789012345678};
  std::string script = "for v in [";
  for (double v : values) {
    char text[64];
    // Seventeen significant digits are enough for Python to read back exactly the same double, so
    // both sides format the same value. The comma after the last number is allowed in a Python
    // list.
    std::snprintf(text, sizeof text, "%.17g,", v);
    script += text;
  }
  script += "]: print('%.15g' % v)\n";
  std::istringstream python(RunPython(script));
  for (double v : values) {
    std::string expected;
    ASSERT_TRUE(python >> expected) << "python3 is needed for this test";
    OneField one(ftFloat, 0);
    one.dataSet.Append();
    one.field->SetAsFloat(v);
    EXPECT_EQ(utf16ToUtf8(one.field->DisplayText()), expected) << v;
    one.dataSet.Cancel();
  }
}

TEST(TFieldDisplayText, DatesFollowTheInstalledFormatSettings) {
  // The default settings are shared by the whole program, so they are kept here and put back at
  // the end. Otherwise later tests would format dates the German way.
  const TFormatSettings saved = DefaultFormatSettings();
  TFormatSettings german = saved;
  german.dateSeparator = '.';
  german.shortDateFormat = "dd.mm.yyyy";
  german.longTimeFormat = "hh:nn:ss";
  SetDefaultFormatSettings(german);
  const TDateTime moment = EncodeDateTime({2008, 2, 1}, {13, 45, 10, 0});
  struct Case {
    TFieldType type;
    std::u16string text;
  };
  // The date kind uses shortDateFormat and the time kind longTimeFormat, while the two combined
  // kinds join both with a blank.
  for (const Case& c : {Case{ftDate, u"01.02.2008"}, Case{ftTime, u"13:45:10"}, Case{ftDateTime, u"01.02.2008 13:45:10"},
                        Case{ftTimeStamp, u"01.02.2008 13:45:10"}}) {
    OneField one(c.type, 0);
    one.dataSet.Append();
    one.field->SetAsDateTime(moment);
    EXPECT_EQ(one.field->DisplayText(), c.text) << FieldTypeName(c.type);
    one.dataSet.Cancel();
  }
  SetDefaultFormatSettings(saved);
}

// The first field of the name by a walk over the list, as FindField answers.
TField* firstByWalk(const TDataSet& dataSet, const std::string& name) {
  // List order decides between equal names, so the earliest field wins. This is the reference that
  // FindField is compared with.
  for (TField* field : dataSet.Fields().Items())
    if (SameName(field->FieldName(), name)) return field;
  return nullptr;
}

TEST(TFields, FindFieldAnswersAsAWalkThroughRenamesClosesAndReopens) {
  TTestDataSet dataSet;
  const std::vector<std::string> asked = {"id", "ID", "Title", "TITLE", "Qty", "Other", "nope", "i"};
  const auto check = [&](const char* stage) {
    // Asks for the names twice, so that an answer remembered from the first round, a miss
    // included, is compared too.
    for (int round = 0; round < 2; ++round)
      for (const std::string& name : asked) EXPECT_EQ(dataSet.FindField(name), firstByWalk(dataSet, name)) << stage << " " << name;
  };
  dataSet.Columns = {{"Id", ftInteger}, {"Title", ftString, 10}, {"ID", ftInteger}, {"Qty", ftInteger}};
  dataSet.Open();
  check("open");
  EXPECT_EQ(dataSet.FindField("id"), dataSet.Fields()[0]) << "the first of two equal names";
  // Takes the name away from the first of the two "id" fields. The lookup has to move on to the
  // field at index 2 and must not keep the earlier answer.
  dataSet.Fields()[0]->SetFieldName("Other");
  check("renamed");
  // "nope" was asked for and missed in the stages before, so a remembered miss would now be wrong.
  dataSet.Fields()[3]->SetFieldName("Nope");
  check("renamed to a name missed before");
  EXPECT_EQ(dataSet.FindField("id"), dataSet.Fields()[2]);
  dataSet.Close();
  check("closed");
  EXPECT_EQ(dataSet.FindField("title"), nullptr);
  // Qty moves from index 3 to 0 and the second ID is gone, so an answer kept from the first
  // opening would be wrong.
  dataSet.Columns = {{"Qty", ftInteger}, {"Title", ftString, 10}};
  dataSet.Open();
  check("reopened in another order");
  EXPECT_EQ(dataSet.FindField("qty"), dataSet.Fields()[0]);
  dataSet.Close();
}

TEST(TFields, FieldByNameIgnoresCaseAndNamesTheMissingField) {
  TTestDataSet dataSet;
  dataSet.SetName("Orders");
  dataSet.Columns = {{"Id", ftInteger}, {"Title", ftString, 10}};
  dataSet.Open();
  EXPECT_EQ(dataSet.FieldByName("title"), dataSet.Fields()[1]);
  EXPECT_EQ(dataSet.FindField("nope"), nullptr);
  try {
    // FindField answers nullptr for a missing name, whereas FieldByName raises. The message
    // carries the data set's name and the field name as it was asked for.
    dataSet.FieldByName("Nope");
    FAIL();
  } catch (const EDatabaseError& error) {
    EXPECT_STREQ(error.what(), "Orders: Field 'Nope' not found");
  }
  // Field numbers start at 1 and list indexes at 0, so number 2 is index 1.
  EXPECT_EQ(dataSet.Fields()[0]->FieldNo(), 1);
  EXPECT_EQ(dataSet.Fields().FieldByNumber(2), dataSet.Fields()[1]);
  dataSet.Close();
  EXPECT_EQ(dataSet.FieldCount(), 0);  // default fields go with the close
}

// --- reads in place (TFieldSlot) ----------------------------------------------

namespace {

// The test dataset counting the reads that reach GetFieldData.
class SlotCountingDataSet : public TTestDataSet {
 public:
  int DataReads = 0;
  // Counts and then passes the call on, so the values read are those of the plain test data set. A
  // read that leaves DataReads unchanged was served in place.
  bool GetFieldData(const TField* field, void* buffer) override {
    ++DataReads;
    return TTestDataSet::GetFieldData(field, buffer);
  }
};

// Every read of a field as one text: "null" or AsString, with the number
// reads of the whole-number kinds.
std::string SlotReadsOf(const TField& field) {
  // A NULL field has to give empty text as well, which is checked here because "null" alone
  // wouldn't show it.
  if (field.IsNull()) {
    EXPECT_EQ(field.AsString(), "") << field.FieldName();
    return "null";
  }
  std::string text = field.AsString();
  switch (field.DataType()) {
    case ftSmallint:
    case ftWord:
    case ftInteger:
    case ftAutoInc:
    case ftLargeint:
      // Four ways to read the same number: text, AsLargeInt, AsInteger and the variant. An integer
      // 6 gives "6/6/6/6". A large value differs in the third place, where only the low 32 bits
      // remain.
      text += "/" + std::to_string(field.AsLargeInt()) + "/" + std::to_string(field.AsInteger()) + "/" +
              field.AsVariant().AsString();
      break;
    default: break;
  }
  return text;
}

std::string SlotReadLine(const TDataSet& dataSet) {
  std::string line;
  // Fields are joined in list order, calculated and lookup fields included, not in the order of
  // the data set's columns.
  for (int i = 0; i < dataSet.FieldCount(); ++i) line += (i > 0 ? "|" : "") + SlotReadsOf(*dataSet.Fields()[i]);
  return line;
}

}  // namespace

// The texts and whole numbers are read in place in the browse state, without a
// call of GetFieldData, and give what the copy into the client form gives (a
// twin dataset that describes no slots): both ends of every whole-number kind,
// texts filling their column, NULLs. The kinds without a slot are copied.
TEST(TFieldSlots, InPlaceReadsAgreeWithTheClientFormCopy) {
  const std::vector<TTestDataSet::Column> columns = {
      {"S", ftString, 5},   {"F", ftFixedChar, 3}, {"I16", ftSmallint}, {"U16", ftWord},   {"I32", ftInteger},
      {"AI", ftAutoInc},    {"I64", ftLargeint},   {"W", ftWideString, 4}, {"D", ftFloat}};
  const std::vector<std::vector<TVariant>> rows = {
      {TVariant::FromString("abcde"), TVariant::FromString("xyz"), TVariant::FromInteger(-32768),
       TVariant::FromInteger(65535), TVariant::FromInteger(INT32_MIN), TVariant::FromInteger(INT32_MAX),
       TVariant::FromInt64(INT64_MIN), TVariant::FromWideString(u"w\u00e9"), TVariant::FromDouble(0.5)},
      {TVariant::FromString("a"), TVariant::FromString("\xe9"), TVariant::FromInteger(32767), TVariant::FromInteger(0),
       TVariant::FromInteger(INT32_MAX), TVariant::FromInteger(0), TVariant::FromInt64(0x1234567887654321LL),
       TVariant::FromWideString(u"wide"), TVariant::FromDouble(-1)},
      {},  // every field NULL
  };
  // The twins get the same columns and rows and differ only in whether they describe slots, so a
  // difference between their lines comes from the way of reading.
  SlotCountingDataSet inPlace, copied;
  copied.SetDescribesSlots(false);
  for (SlotCountingDataSet* dataSet : {&inPlace, &copied}) {
    dataSet->Columns = columns;
    dataSet->Open();
    for (const auto& row : rows) dataSet->AppendRecord(row);
  }
  const std::vector<std::string> expected = {
      "abcde|xyz|-32768/-32768/-32768/-32768|65535/65535/65535/65535|-2147483648/-2147483648/-2147483648/-2147483648|"
      "2147483647/2147483647/2147483647/2147483647|-9223372036854775808/-9223372036854775808/0/-9223372036854775808|"
      "w\xe9|0.5",
      "a|\xe9|32767/32767/32767/32767|0/0/0/0|2147483647/2147483647/2147483647/2147483647|0/0/0/0|"
      "1311768467139281697/1311768467139281697/-2023406815/1311768467139281697|wide|-1",
      "null|null|null|null|null|null|null|null|null"};
  std::vector<std::string> seen, seenCopied;
  inPlace.First();
  copied.First();
  // Both data sets step together, so the counts below compare the same record in each.
  for (; !inPlace.Eof(); inPlace.Next(), copied.Next()) {
    seen.push_back(SlotReadLine(inPlace));
    seenCopied.push_back(SlotReadLine(copied));
    // Only the wide text and the float reach GetFieldData.
    for (int i = 0; i < inPlace.FieldCount(); ++i) {
      const TField& field = *inPlace.Fields()[i];
      // Reset before each field, as SlotReadLine above has already read them all and one field's
      // reads must not count for the next.
      inPlace.DataReads = copied.DataReads = 0;
      SlotReadsOf(field);
      SlotReadsOf(*copied.Fields()[i]);
      const bool slot = field.DataType() != ftWideString && field.DataType() != ftFloat;
      EXPECT_EQ(inPlace.DataReads == 0, slot) << field.FieldName();
      EXPECT_GT(copied.DataReads, 0) << field.FieldName();
    }
  }
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(seenCopied, expected);
  // A dataset that stops describing slots is read through GetFieldData again.
  inPlace.First();
  // Switched while the data set is open and on a row the fields have already read in place, so a
  // slot found earlier must be given up.
  inPlace.SetDescribesSlots(false);
  inPlace.DataReads = 0;
  EXPECT_EQ(SlotReadLine(inPlace), expected[0]);
  EXPECT_GT(inPlace.DataReads, 0);
  // The fields keep that they found no slot only while the stamp stays: one
  // that describes them again is read in place again, on every row.
  inPlace.SetDescribesSlots(true);
  // The cursor is still on the first row, as the reads above don't move it, so the loop starts at
  // expected[0]. The last row is all NULL and has to be recognised as such without GetFieldData
  // too.
  for (size_t row = 0; row < expected.size(); ++row, inPlace.Next()) {
    EXPECT_EQ(SlotReadLine(inPlace), expected[row]);
    for (int i = 0; i < inPlace.FieldCount(); ++i) {
      const TField& field = *inPlace.Fields()[i];
      inPlace.DataReads = 0;
      SlotReadsOf(field);
      EXPECT_EQ(inPlace.DataReads == 0, field.DataType() != ftWideString && field.DataType() != ftFloat)
          << field.FieldName() << " row " << row;
    }
  }
}

// The reads in place stop where the record shown is not the browse state's:
// editing and inserting (changed, cleared and cancelled values), the value
// OnValidate is shown, the record a filter or a calculation is run for, a
// lookup keyed by a field read in place, an empty and a closed dataset.
TEST(TFieldSlots, EveryStateReadsItsOwnRecord) {
  // Declared before the data set that looks names up in it, so it is destroyed after that one. Key
  // 6 matches no row below and is there for the edited value.
  TTestDataSet names;
  names.Columns = {{"Key", ftInteger}, {"Name", ftString, 8}};
  names.Open();
  for (auto [key, name] : std::vector<std::pair<int, const char*>>{{1, "one"}, {2, "two"}, {3, "three"}, {6, "six"}})
    names.AppendRecord({TVariant::FromInteger(key), TVariant::FromString(name)});

  TTestDataSet dataSet;
  dataSet.Columns = {{"V", ftInteger}, {"T", ftString, 8}};
  // These fields are made by hand and joined before Open. They are listed as V, T, Twice, Name,
  // which is the order of the parts in the expected lines.
  auto* value = new TIntegerField(&dataSet);
  value->SetFieldName("V");
  value->SetDataSet(&dataSet);
  auto* text = new TStringField(&dataSet);
  text->SetFieldName("T");
  text->SetSize(8);
  text->SetDataSet(&dataSet);
  auto* twice = new TIntegerField(&dataSet);
  twice->SetFieldName("Twice");
  twice->SetFieldKind(TFieldKind::fkCalculated);
  twice->SetDataSet(&dataSet);
  auto* name = new TStringField(&dataSet);
  name->SetFieldName("Name");
  name->SetSize(8);
  name->SetFieldKind(TFieldKind::fkLookup);
  name->KeyFields = "V";
  name->LookupDataSet = &names;
  name->LookupKeyFields = "Key";
  name->LookupResultField = "Name";
  name->SetDataSet(&dataSet);
  std::vector<std::string> calculated, filtered, validated;
  dataSet.OnCalcFields = [&](TDataSet&) {
    calculated.push_back(value->AsString() + " " + text->AsString());
    // With V NULL the handler sets nothing, so Twice keeps what it had. The editing steps below
    // rely on this.
    if (!value->IsNull()) twice->SetAsInteger(2 * value->AsInteger());
  };
  dataSet.Open();
  for (auto [v, t] : std::vector<std::pair<int, const char*>>{{1, "one"}, {2, "two"}, {3, "three"}})
    dataSet.AppendRecord({TVariant::FromInteger(v), TVariant::FromString(t)});
  // Walks from the first row to the end, so the data set is left at Eof and has to be positioned
  // again before a row is edited.
  auto rows = [&] {
    std::vector<std::string> lines;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) lines.push_back(SlotReadLine(dataSet));
    return lines;
  };
  // Forgets the calculations run up to here, so that the list below holds just those of the walk:
  // one for each row, however often its fields are read.
  calculated.clear();
  EXPECT_EQ(rows(), (std::vector<std::string>{"1/1/1/1|one|2/2/2/2|one", "2/2/2/2|two|4/4/4/4|two",
                                              "3/3/3/3|three|6/6/6/6|three"}));
  EXPECT_EQ(calculated, (std::vector<std::string>{"1 one", "2 two", "3 three"}));

  // A filter handler reads the record it is asked about, not the one shown.
  dataSet.SetOnFilterRecord([&](TDataSet&, bool& accept) {
    filtered.push_back(value->AsString() + " " + text->AsString());
    accept = value->AsInteger() % 2 == 1;
  });
  dataSet.SetFiltered(true);
  EXPECT_EQ(rows(), (std::vector<std::string>{"1/1/1/1|one|2/2/2/2|one", "3/3/3/3|three|6/6/6/6|three"}));
  // Compared as a set, because the test doesn't care how often or in what order the filter is
  // asked. What counts is that row 2, which is filtered out and so not shown, was seen with its
  // own values.
  EXPECT_EQ(std::set<std::string>(filtered.begin(), filtered.end()),
            (std::set<std::string>{"1 one", "2 two", "3 three"}));
  dataSet.SetFiltered(false);

  // Editing: the edit buffer's values, recalculated; cancel and post.
  dataSet.First();
  dataSet.Next();
  // Records V as proposed together with T as it stands in the edit buffer at that moment.
  value->OnValidate = [&](TField& field) {
    validated.push_back((field.IsNull() ? "null" : field.AsString()) + " " + text->AsString());
  };
  dataSet.Edit();
  value->SetAsInteger(6);
  text->Clear();
  // Setting V to 6 recalculated Twice to 12 and moved the lookup to "six" before any Post.
  EXPECT_EQ(SlotReadLine(dataSet), "6/6/6/6|null|12/12/12/12|six");
  value->Clear();
  EXPECT_EQ(SlotReadLine(dataSet), "null|null|12/12/12/12|null");  // the handler leaves Twice as it was
  dataSet.Cancel();
  // Cancel has to bring back the calculated and looked-up values too, not just the two stored
  // ones.
  EXPECT_EQ(SlotReadLine(dataSet), "2/2/2/2|two|4/4/4/4|two");
  dataSet.Edit();
  value->SetAsInteger(3);
  text->SetAsString("drei");
  dataSet.Post();
  EXPECT_EQ(SlotReadLine(dataSet), "3/3/3/3|drei|6/6/6/6|three");
  // T is still "two" in the first entry because it is cleared only after V was set. It is NULL in
  // the second, hence the blank at the end. The third shows "two" again, as Cancel restored T
  // before the next edit.
  EXPECT_EQ(validated, (std::vector<std::string>{"6 two", "null ", "3 two"}));
  value->OnValidate = nullptr;

  // Inserting: a new record with nothing set, then the row it was put before.
  dataSet.Insert();
  // Twice is NULL as well, so the new record doesn't take over the 6 calculated for the row shown
  // before.
  EXPECT_EQ(SlotReadLine(dataSet), "null|null|null|null");
  value->SetAsInteger(1);
  EXPECT_EQ(SlotReadLine(dataSet), "1/1/1/1|null|2/2/2/2|one");
  dataSet.Cancel();
  EXPECT_EQ(SlotReadLine(dataSet), "3/3/3/3|drei|6/6/6/6|three");
  // Deleting shows the next row.
  dataSet.Delete();
  // The deleted row and the one after it both have V = 3, so it is T, "three" and not "drei", that
  // shows the move to the next record.
  EXPECT_EQ(SlotReadLine(dataSet), "3/3/3/3|three|6/6/6/6|three");

  // A dataset without rows (all filtered away) and a closed one read NULL.
  dataSet.SetOnFilterRecord([](TDataSet&, bool& accept) { accept = false; });
  dataSet.SetFiltered(true);
  EXPECT_TRUE(dataSet.IsEmpty());
  EXPECT_EQ(SlotReadLine(dataSet), "null|null|null|null");
  dataSet.SetFiltered(false);
  EXPECT_EQ(SlotReadLine(dataSet), "1/1/1/1|one|2/2/2/2|one");
  dataSet.Close();
  EXPECT_EQ(SlotReadLine(dataSet), "null|null|null|null");
}

// A field kept across openings reads the columns of each opening, at its own
// size, and a field that joins another dataset reads that dataset's records.
TEST(TFieldSlots, KeptFieldsFollowEachOpeningAndTheDataSetTheyJoin) {
  TTestDataSet first, second;
  // Fields go by this stamp to tell whether a slot they found still holds. If two data sets shared
  // one, a field moved between them could read at a place that belongs to the other.
  EXPECT_NE(first.FieldSlotStamp(), second.FieldSlotStamp());
  first.Columns = {{"N", ftInteger}, {"S", ftString, 6}};
  auto* number = new TIntegerField(&first);
  number->SetFieldName("N");
  number->SetDataSet(&first);
  auto* text = new TStringField(&first);
  text->SetFieldName("S");
  text->SetSize(6);
  text->SetDataSet(&first);
  first.Open();
  first.AppendRecord({TVariant::FromInteger(-5), TVariant::FromString("first")});
  EXPECT_EQ(SlotReadLine(first), "-5/-5/-5/-5|first");
  first.Close();

  // Other columns, the field's columns at other places.
  first.Columns = {{"S", ftString, 6}, {"X", ftSmallint}, {"N", ftInteger}};
  first.Open();
  first.Edit();
  text->SetAsString("second");
  number->SetAsInteger(77);
  first.Post();
  first.First();
  EXPECT_EQ(SlotReadLine(first), "77/77/77/77|second");
  // The same column read through a shorter field (the copy, not in place).
  first.Close();
  // Now shorter than the column's 6. The size is changed while the data set is closed, so the next
  // opening has to notice the mismatch.
  text->SetSize(3);
  first.Open();
  EXPECT_EQ(text->AsString(), "seco");  // the test dataset copies Size + 1 bytes
  first.Close();
  // Back at the column's own size, the field reads the whole text again.
  text->SetSize(6);
  first.Open();
  EXPECT_EQ(text->AsString(), "second");
  first.Close();

  // The number joins the second dataset (its column at another place).
  second.Columns = {{"Z", ftString, 4}, {"N", ftInteger}};
  // Joining the second data set also takes the field out of the first one's list, so the first
  // shows only S from here on.
  number->SetDataSet(&second);
  second.Open();
  second.AppendRecord({TVariant::FromInteger(12)});  // the only field is N
  EXPECT_EQ(SlotReadLine(second), "12/12/12/12");
  first.Open();
  EXPECT_EQ(SlotReadLine(first), "second");
  first.Close();
  second.Close();
}
