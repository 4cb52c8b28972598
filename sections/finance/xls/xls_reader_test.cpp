// The reader over workbooks the test assembles byte by byte: the container's
// chains, the record walk's rules, formula translation, and damaged files.
#include "testing/support/allocation_probe.h"
#include "platform/spreadsheet/sheet_book.h"
#include "sections/finance/xls/xls_compound_file.h"
#include "sections/finance/xls/xls_formula_translator.h"
#include "sections/finance/xls/xls_read_error.h"
#include "sections/finance/xls/xls_record_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

using namespace zentavo::spreadsheet;
using namespace zentavo::finance::xls;

// The low byte comes first and bits above the sixteenth are dropped, so 0x1234 gives the bytes 34
// 12.
QByteArray le16(int value) {
  QByteArray out(2, '\0');
  out[0] = static_cast<char>(value & 0xFF);
  out[1] = static_cast<char>((value >> 8) & 0xFF);
  return out;
}
QByteArray le32(quint32 value) { return le16(static_cast<int>(value & 0xFFFF)) + le16(static_cast<int>(value >> 16)); }
// Copies the host's own byte order, so the assembled files come out right on a little-endian
// machine.
QByteArray f64(double value) {
  QByteArray out(8, '\0');
  std::memcpy(out.data(), &value, 8);
  return out;
}
// Overwrites four bytes in place; the buffer keeps its length, so offsets worked out earlier stay
// good.
void put32(QByteArray* into, qsizetype at, quint32 value) { into->replace(at, 4, le32(value)); }

// The length field has 16 bits, so the data must stay below 65536 bytes.
QByteArray record(int type, const QByteArray& data) { return le16(type) + le16(static_cast<int>(data.size())) + data; }

QByteArray bof(int kind) { return record(0x0809, le16(0x0600) + le16(kind) + QByteArray(12, '\0')); }
QByteArray eof() { return record(0x000A, QByteArray()); }

// The record holds the row before the column, while the book's cell() takes the column first. The
// 15 is the XF index; these streams hold no XF records, so the reader falls back to style 0.
QByteArray number(int row, int column, double value) {
  return record(0x0203, le16(row) + le16(column) + le16(15) + f64(value));
}
// The count is in characters, not bytes, and the option byte 1 says that two bytes follow for each
// of them.
QByteArray label(int row, int column, const QString& text) {
  QByteArray chars;
  for (const QChar c : text) chars += le16(c.unicode());
  return record(0x0204, le16(row) + le16(column) + le16(15) + le16(static_cast<int>(text.size())) + '\x01' + chars);
}
// The six zero bytes after the cached result are the ones the reader skips before the token
// length. The cached number is what a cell keeps when its tokens cannot be translated.
QByteArray formula(int row, int column, const QByteArray& tokens, double cached = 0) {
  return record(0x0006, le16(row) + le16(column) + le16(15) + f64(cached) + le16(0) + le32(0) +
                            le16(static_cast<int>(tokens.size())) + tokens);
}
// `unique` is written as given and need not match the number of texts, which lets a test claim
// five strings and supply two.
QByteArray sst(quint32 unique, const QStringList& texts) {
  QByteArray data = le32(unique) + le32(unique);
  for (const QString& text : texts) data += le16(static_cast<int>(text.size())) + '\0' + text.toLatin1();
  return record(0x00FC, data);
}
QByteArray labelSst(int row, int column, quint32 index) {
  return record(0x00FD, le16(row) + le16(column) + le16(15) + le32(index));
}

struct Sheet {
  int kind = 0;  // 0 worksheet, 2 chart
  QString name;
  QByteArray body;
};

// A workbook stream: globals (with `globals` before their end) and sheets
// whose positions the sheet list gives.
QByteArray workbook(const QList<Sheet>& sheets, const QByteArray& globals = QByteArray()) {
  // An offset missing from the list is written as 0, so a first call with an empty list gives
  // records of the final size.
  auto boundSheets = [&](const QList<quint32>& offsets) {
    QByteArray out;
    for (int i = 0; i < sheets.size(); ++i) {
      out += record(0x0085, le32(offsets.value(i)) + '\0' + static_cast<char>(sheets[i].kind) +
                                static_cast<char>(sheets[i].name.size()) + '\0' + sheets[i].name.toLatin1());
    }
    return out;
  };
  QList<quint32> offsets;
  const QByteArray head = bof(0x0005);
  // The first sheet starts after the globals' BOF, the sheet list, the extra globals and their
  // EOF. For one sheet named "S" and no extra globals that is 20 + 13 + 4 = 37.
  quint32 at = static_cast<quint32>(head.size() + boundSheets({}).size() + globals.size() + eof().size());
  QByteArray tail;
  for (const Sheet& sheet : sheets) {
    offsets << at;
    const QByteArray sub = bof(sheet.kind == 2 ? 0x0020 : 0x0010) + sheet.body + eof();
    tail += sub;
    at += static_cast<quint32>(sub.size());
  }
  // The sheet list has to stand before `globals`: a NAME record finds its local sheet among the
  // sheets read so far.
  return head + boundSheets(offsets) + globals + eof() + tail;
}

// Allocation table entries other than a next sector: the end of a chain, and a sector that belongs
// to none.
constexpr quint32 kEnd = 0xFFFFFFFE;
constexpr quint32 kFree = 0xFFFFFFFF;

// A compound file with the stream's sectors stored backwards, the stream's
// entry in the second directory sector and, for a small stream, a small
// stream area that neither starts at sector 3 nor keeps the stream's
// sectors in order.
struct Container {
  QByteArray bytes;
  qsizetype fatAt = 512;  // sector 0
  // File offset of the stream's 128-byte directory entry; its size field lies 120 bytes further
  // on.
  qsizetype entryAt = 0;
  QList<int> dataSectors;  // stream (or small stream area) sectors in chain order
};

// Sector 0 holds the allocation table, 1 and 4 the directory, 2 the small-stream table, 3 stays
// free and the data starts at 5. One table sector has 128 entries, which limits the data to 123
// sectors, or 62976 bytes.
Container container(const QByteArray& stream, const QString& name = QStringLiteral("Workbook")) {
  // The same cut-off as the one written into the header at 0x38; the two have to agree, or a
  // reader would look for the stream in the wrong table.
  const bool small = stream.size() < 4096;
  QByteArray payload;
  QByteArray miniFat(512, '\xFF');
  if (small) {
    const int count = static_cast<int>((stream.size() + 63) / 64);
    payload = QByteArray(count * 64, '\0');
    for (int i = 0; i < count; ++i) {
      // With three pieces, 0, 1 and 2 lie in slots 2, 1 and 0; slot 2 links to 1, 1 to 0, and 0
      // ends the chain. The stream therefore starts at the last slot.
      const int slot = count - 1 - i;
      payload.replace(slot * 64, 64, stream.mid(i * 64, 64).leftJustified(64, '\0'));
      put32(&miniFat, slot * 4, i + 1 < count ? static_cast<quint32>(count - 2 - i) : kEnd);
    }
  } else {
    payload = stream;
  }
  const int count = static_cast<int>((payload.size() + 511) / 512);
  const int sectors = 5 + count;
  // One sector more than the count, because the header fills the first 512 bytes of the file.
  QByteArray file(512 * (sectors + 1), '\0');
  static const char kSignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
  file.replace(0, 8, QByteArray(kSignature, 8));
  file.replace(0x18, 2, le16(0x3E));
  file.replace(0x1A, 2, le16(3));
  file.replace(0x1C, 2, le16(0xFFFE));
  // Sector sizes are given as powers of two: 9 for 512 bytes here, and 6 for small sectors of 64
  // bytes below.
  file.replace(0x1E, 2, le16(9));
  file.replace(0x20, 2, le16(6));
  put32(&file, 0x2C, 1);
  put32(&file, 0x30, 1);
  put32(&file, 0x38, 4096);
  put32(&file, 0x3C, small ? 2 : kEnd);
  put32(&file, 0x40, small ? 1 : 0);
  put32(&file, 0x44, kEnd);
  // The 109 entries of four bytes fill the header from 0x4C exactly to byte 512. The first names
  // sector 0 as the allocation table and the rest are unused.
  for (int i = 0; i < 109; ++i) put32(&file, 0x4C + 4 * i, i == 0 ? 0 : kFree);
  auto sectorAt = [](int sector) { return static_cast<qsizetype>(sector + 1) * 512; };
  QByteArray fat(512, '\xFF');
  // Sector 0 is marked as the table itself, and the directory runs from sector 1 to sector 4,
  // where it ends. An entry left at 0xFFFFFFFF, such as that of sector 3, stays free.
  put32(&fat, 0, 0xFFFFFFFD);
  put32(&fat, 4, 4);
  put32(&fat, 16, kEnd);
  if (small) put32(&fat, 8, kEnd);
  Container made;
  for (int i = 0; i < count; ++i) {
    // The first piece goes into the last sector: three pieces lie in sectors 7, 6 and 5, linked in
    // that order. A reader that took sectors in file order would get them reversed.
    const int physical = 5 + (count - 1 - i);
    made.dataSectors << physical;
    file.replace(sectorAt(physical), 512, payload.mid(i * 512, 512).leftJustified(512, '\0'));
    put32(&fat, physical * 4, i + 1 < count ? static_cast<quint32>(5 + (count - 2 - i)) : kEnd);
  }
  file.replace(sectorAt(0), 512, fat);
  if (small) file.replace(sectorAt(2), 512, miniFat);
  // Four entries of 128 bytes fit in a sector, so index 5 is the second one of sector 4, at file
  // offset 2560 + 128 = 2688.
  auto entry = [&](int index, const QString& entryName, int type, quint32 start, quint32 size) {
    const qsizetype at = sectorAt(index < 4 ? 1 : 4) + (index % 4) * 128;
    for (int i = 0; i < entryName.size(); ++i) file.replace(at + 2 * i, 2, le16(entryName[i].unicode()));
    // The name's length counts bytes and includes a closing zero character, so "Workbook" gives
    // 18.
    file.replace(at + 64, 2, le16(static_cast<int>((entryName.size() + 1) * 2)));
    file[at + 66] = static_cast<char>(type);
    // The three tree links stay empty, the root's child too, so the stream can be found by going
    // through the entries but not by descending from the root.
    put32(&file, at + 68, kFree);
    put32(&file, at + 72, kFree);
    put32(&file, at + 76, kFree);
    put32(&file, at + 116, start);
    put32(&file, at + 120, size);
    return at;
  };
  // The root entry describes the small-stream area: its first ordinary sector and its size. A
  // large stream has no such area, so the chain is empty.
  entry(0, QStringLiteral("Root Entry"), 5, small && count > 0 ? static_cast<quint32>(made.dataSectors[0]) : kEnd,
        small ? static_cast<quint32>(payload.size()) : 0);
  // A small stream starts at its last slot, where the first piece was put; a large one starts at
  // an ordinary sector.
  made.entryAt = entry(5, name, 2, small ? static_cast<quint32>((stream.size() + 63) / 64 - 1)
                                         : static_cast<quint32>(made.dataSectors.value(0)),
                       static_cast<quint32>(stream.size()));
  made.bytes = file;
  return made;
}

// Returns the failure's message, or an empty string on success. `outcome` is left as it was after
// a failure, and an exception of another type goes through to the test.
QString read(const QByteArray& file, SheetBook* book, XlsReadOutcome* outcome = nullptr,
             const XlsReadOptions& options = {}) {
  try {
    const XlsReadOutcome done = readXlsWorkbook(file, book, options);
    if (outcome) *outcome = done;
    return QString();
  } catch (const XlsReadError& error) {
    return error.message();
  }
}

// A record no reader knows, to give a stream the wanted length: past the
// small-stream cut-off or over several small sectors.
QByteArray padded(int bytes) { return record(0x0FFF, QByteArray(bytes, '\0')); }

// Runs the same workbook through both storage ways; the padding record is what moves it over the
// 4096-byte cut-off.
TEST(XlsContainer, FollowsTheChainsOfLargeAndSmallStreams) {
  for (const bool large : {false, true}) {
    const QByteArray stream = workbook({{0, QStringLiteral("One"), number(0, 0, 1.5) + label(1, 2, "Тест")}},
                                       padded(large ? 4200 : 1000));
    const Container file = container(stream);
    // Makes sure the chains are long enough to test. The small stream has 1106 bytes, so 18 small
    // sectors take 1152 bytes, or 3 sectors; the large one has 4306 bytes in 9 sectors.
    ASSERT_GT(file.dataSectors.size(), large ? 8 : 2);
    // Comparing all the bytes shows both a wrong sector order and padding left on after the
    // stream's stated size.
    EXPECT_EQ(XlsCompoundFileReader(file.bytes).workbookStream(), stream);
    SheetBook book;
    ASSERT_EQ(read(file.bytes, &book), QString());
    ASSERT_EQ(book.pageCount(), 1);
    EXPECT_EQ(book.page(0).cell(0, 0).value, SheetValue::fromNumber(1.5));
    EXPECT_EQ(book.page(0).cell(2, 1).value, SheetValue::fromText(QStringLiteral("Тест")));
  }
}

// The chart carries a NUMBER record of its own, which would land on a worksheet if the walk did
// not pass over the whole substream.
TEST(XlsRecords, PassesOverAChartBetweenWorksheets) {
  const QByteArray stream = workbook({{0, QStringLiteral("First"), number(0, 0, 1)},
                                      {2, QStringLiteral("Chart"), number(0, 0, 99)},
                                      {0, QStringLiteral("Third"), number(4, 1, 3)}});
  SheetBook book;
  ASSERT_EQ(read(container(stream).bytes, &book), QString());
  ASSERT_EQ(book.pageCount(), 2);
  // Pages are counted without the chart, so the third sheet is page 1.
  EXPECT_EQ(book.page(1).name(), QStringLiteral("Third"));
  EXPECT_EQ(book.page(1).cell(1, 4).value, SheetValue::fromNumber(3));
  EXPECT_EQ(book.page(0).cellCount(), 1);
  EXPECT_EQ(book.page(1).cellCount(), 1);
}

// A NAME record of the workbook globals: its name, the sheet it is local to
// (1-based, 0 for a global name) and its formula's tokens.
QByteArray nameRecord(const QString& text, int localSheet, const QByteArray& tokens) {
  // The flags are 0, which marks an ordinary name; the reader defines no other kind in the book.
  // The option byte 0 before the text means one byte per character.
  return record(0x0018, le16(0) + '\0' + static_cast<char>(text.size()) + le16(static_cast<int>(tokens.size())) +
                            le16(0) + le16(localSheet) + QByteArray(4, '\0') + '\0' + text.toLatin1() + tokens);
}

TEST(XlsRecords, PlainReferencesOfNamesStandOnTheNamesOwnSheet) {
  const QByteArray cell = QByteArray("\x24", 1) + le16(3) + le16(1);
  // 0x44 is another class of the same reference token as 0x24, and the two high bits of the column
  // mark it as relative. The name must still come out as column 2, row 0.
  const QByteArray relative = QByteArray("\x44", 1) + le16(0) + le16(2 | 0xC000);
  // An area lists both rows before both columns: rows 0 to 2, columns 0 to 1.
  const QByteArray area = QByteArray("\x25", 1) + le16(0) + le16(2) + le16(0) + le16(1);
  // Column 255 fills the whole low byte, so a narrower mask would show here.
  const QByteArray beyond = QByteArray("\x25", 1) + le16(0) + le16(2) + le16(0) + le16(0x00FF);
  const QByteArray stream =
      workbook({{0, QStringLiteral("First"), number(0, 0, 1)},
                {2, QStringLiteral("Chart"), QByteArray()},
                {0, QStringLiteral("Third"), number(0, 0, 2)}},
               nameRecord(QStringLiteral("Rate"), 3, cell) + nameRecord(QStringLiteral("Block"), 0, area) +
                   nameRecord(QStringLiteral("Here"), 1, relative) + nameRecord(QStringLiteral("OnChart"), 2, cell) +
                   nameRecord(QStringLiteral("Cut"), 0, cell.left(3)) + nameRecord(QStringLiteral("Wide"), 0, beyond));
  SheetBook book;
  ASSERT_EQ(read(container(stream).bytes, &book), QString());
  ASSERT_EQ(book.pageCount(), 2);
  // The ranges read left, top, right, bottom. "Rate" is local to the third sheet, which is page 1.
  // "OnChart" is missing because its sheet has no page, and "Cut" because three bytes are too few
  // for a reference.
  const QList<SheetName> expected = {{QStringLiteral("Rate"), 1, {1, 3, 1, 3}},
                                     {QStringLiteral("Block"), 0, {0, 0, 1, 2}},
                                     {QStringLiteral("Here"), 0, {2, 0, 2, 0}},
                                     {QStringLiteral("Wide"), 0, {0, 0, 255, 2}}};
  EXPECT_EQ(book.names(), expected);
}

TEST(XlsRecords, ARowMarkedAsFormattedKeepsTheDefaultHeight) {
  auto row = [](int index, int twips, int flags) {
    return record(0x0208, le16(index) + le16(0) + le16(1) + le16(twips) + le16(0) + le16(0) + le16(flags) + le16(0x0F));
  };
  const QByteArray stream = workbook({{0, QStringLiteral("S"), row(0, 600, 0x0100) + row(1, 600, 0x0180) + row(2, 300, 0x0120)}});
  SheetBook book;
  ASSERT_EQ(read(container(stream).bytes, &book), QString());
  const SheetPage& page = book.page(0);
  // 600 twentieths of a point are 30 points, and 30 * 1.325 = 39.75 rounds to 40 pixels.
  EXPECT_EQ(page.row(0).pixels, 40);
  // The flag 0x0080 leaves the row without a stored size, although the record gives a height of
  // 600.
  EXPECT_EQ(page.storedRow(1), std::nullopt);
  // 300 gives 15 * 1.325 = 19.875, so 20 pixels, and the flag 0x0020 hides the row.
  EXPECT_EQ(page.row(2), (SheetLineSize{20, false, false}));
}

TEST(XlsRecords, SharedFormulaCellsTakeTheirTextFromTheSharedRecord) {
  // Stands in each cell in place of a formula and names row 0, column 1, the first cell of the
  // shared range.
  const QByteArray exp = QByteArray("\x01", 1) + le16(0) + le16(1);
  // A1 relative to each cell: one column to the left, same row; times 2.
  const QByteArray shared = QByteArray("\x2C", 1) + le16(0) + le16(0xC0FF) + QByteArray("\x1E", 1) + le16(2) + "\x05";
  // The first formula cell comes before the shared record and has to wait for it; the other two
  // come after and find it stored. The test thus takes both paths of the reader.
  const QByteArray body = number(0, 0, 1) + number(1, 0, 2) + formula(0, 1, exp, 2) +
                          record(0x04BC, le16(0) + le16(2) + '\x01' + '\x01' + '\0' + '\x03' +
                                             le16(static_cast<int>(shared.size())) + shared) +
                          formula(1, 1, exp, 4) + formula(2, 1, exp, 6);
  SheetBook book;
  XlsReadOutcome outcome;
  ASSERT_EQ(read(container(workbook({{0, QStringLiteral("S"), body}})).bytes, &book, &outcome), QString());
  EXPECT_EQ(book.page(0).cell(1, 0).formula, QStringLiteral("=A1*2"));
  EXPECT_EQ(book.page(0).cell(1, 1).formula, QStringLiteral("=A2*2"));
  EXPECT_EQ(book.page(0).cell(1, 2).formula, QStringLiteral("=A3*2"));
  EXPECT_EQ(book.page(0).cell(1, 2).value, SheetValue::fromNumber(6));
  EXPECT_TRUE(outcome.warnings.isEmpty()) << outcome.warnings.join('\n').toStdString();
}

TEST(XlsRecords, SharedStringsGoOnInContinueRecordsWithTheirOwnWidth) {
  // "Ab" then "Жж" split after its first character, the rest in 16 bits.
  QByteArray first = le32(2) + le32(2) + le16(2) + '\0' + "Ab" + le16(2) + '\x01' + le16(0x0416);
  // The continuing record opens with an option byte of its own. Taken as text, it would shift the
  // bytes of the character after it.
  QByteArray rest = QByteArray("\x01", 1) + le16(0x0436);
  const QByteArray body = labelSst(0, 0, 0) + labelSst(0, 1, 1);
  const QByteArray stream =
      workbook({{0, QStringLiteral("S"), body}}, record(0x00FC, first) + record(0x003C, rest));
  SheetBook book;
  ASSERT_EQ(read(container(stream).bytes, &book), QString());
  EXPECT_EQ(book.page(0).cell(0, 0).value.text, QStringLiteral("Ab"));
  EXPECT_EQ(book.page(0).cell(1, 0).value.text, QStringLiteral("Жж"));
}

TEST(XlsRecords, ReportsProgressInRisingWholePercentagesEndingAtAHundred) {
  QByteArray body;
  // Each record moves the walk by 18 of about 9060 bytes, some 0.2 per cent, so many records share
  // a percentage and the repeats have to be dropped.
  for (int i = 0; i < 500; ++i) body += number(i, 0, i);
  QList<int> seen;
  XlsReadOptions options;
  options.progress = [&](int percent) { seen << percent; };
  SheetBook book;
  ASSERT_EQ(read(container(workbook({{0, QStringLiteral("S"), body}})).bytes, &book, nullptr, options), QString());
  ASSERT_GT(seen.size(), 50);
  EXPECT_EQ(seen.front(), 0);
  EXPECT_EQ(seen.back(), 100);
  for (int i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
}

// The file is a function so that it is built when its case runs, before the allocation probe
// starts.
struct Damage {
  const char* what;
  std::function<QByteArray()> file;
  QString message;
};

TEST(XlsDamagedFiles, AreRefusedWithTheirMessageAndBoundedMemory) {
  const QString notReadable = XlsReadError::messageFor(XlsReadFailure::NotReadable);
  const QString strings = XlsReadError::messageFor(XlsReadFailure::SharedStrings);
  const QByteArray large = workbook({{0, QStringLiteral("S"), number(0, 0, 1)}}, padded(4200));
  const QList<Damage> cases = {
      {"a truncated container", [&] { return container(large).bytes.left(3000); }, notReadable},
      {"a loop in the allocation table",
       [&] {
         Container file = container(large);
         // Links the second data sector back to the first, so a reader that just follows the chain
         // would not come to an end.
         put32(&file.bytes, file.fatAt + 4 * file.dataSectors[1], static_cast<quint32>(file.dataSectors[0]));
         return file.bytes;
       },
       notReadable},
      {"a stream size of 4 GiB",
       [&] {
         Container file = container(large);
         // The size field of the directory entry claims far more than the file holds.
         put32(&file.bytes, file.entryAt + 120, 0xFFFFFFFF);
         return file.bytes;
       },
       notReadable},
      {"a wrong signature",
       [&] {
         QByteArray file = container(large).bytes;
         file[0] = 'X';
         return file;
       },
       notReadable},
      {"an older workbook's stream", [&] { return container(large, QStringLiteral("Book")).bytes; }, notReadable},
      {"no workbook records", [&] { return container(QByteArray(5000, '\x07')).bytes; }, notReadable},
      {"a record longer than the stream",
       [&] { return container(large + le16(0x0203) + le16(4000)).bytes; }, notReadable},
      {"a shared-string count larger than its strings",
       [&] { return container(workbook({}, sst(5, {"a", "b"}))).bytes; }, strings},
      {"a shared-string index past the strings",
       [&] { return container(workbook({{0, QStringLiteral("S"), labelSst(0, 0, 7)}}, sst(1, {"a"}))).bytes; },
       strings},
      {"a text length past its record",
       [&] {
         return container(workbook({{0, QStringLiteral("S"),
                                     record(0x0204, le16(0) + le16(0) + le16(15) + le16(60000) + '\0' + "abc")}}))
             .bytes;
       },
       notReadable},
      {"a password", [&] { return container(workbook({}, record(0x002F, le16(1) + QByteArray(52, '\0')))).bytes; },
       XlsReadError::messageFor(XlsReadFailure::Encrypted)},
  };
  for (const Damage& damage : cases) {
    // Built outside the probe's scope, so that the test's own allocations do not count.
    const QByteArray file = damage.file();
    SheetBook book;
    QString message;
    size_t largest = 0;
    {
      AllocationProbe probe;
      message = read(file, &book);
      largest = probe.largest();
    }
    EXPECT_EQ(message, damage.message) << damage.what;
    // The limit follows the file's size. For the text that claims 60000 characters the file has
    // 3584 bytes, so the limit is 79872; reserving two bytes for each claimed character would take
    // 120000 and fail.
    EXPECT_LT(largest, static_cast<size_t>(4 * file.size() + 65536)) << damage.what;
  }
}

TEST(XlsDamagedFiles, AnOperatorWithoutOperandsKeepsTheCachedValueAndWarns) {
  // The first formula is an addition with nothing to add; the second is an integer token with one
  // of its two value bytes.
  const QByteArray body = formula(0, 0, QByteArray("\x03", 1), 5) + formula(0, 1, QByteArray("\x1E\x07", 2), 7);
  SheetBook book;
  XlsReadOutcome outcome;
  ASSERT_EQ(read(container(workbook({{0, QStringLiteral("S"), body}})).bytes, &book, &outcome), QString());
  // The cell holds its cached number, no formula and style 0; the reading as a whole still
  // succeeds.
  EXPECT_EQ(book.page(0).cell(0, 0), (SheetCell{SheetValue::fromNumber(5), QString(), 0}));
  EXPECT_EQ(book.page(0).cell(1, 0), (SheetCell{SheetValue::fromNumber(7), QString(), 0}));
  EXPECT_EQ(outcome.warnings.size(), 2);
  EXPECT_FALSE(outcome.unsupportedFunctions);
}

// A small workbook for the translator: one page whose name needs quotes, one that does not, and
// one defined name with number 1. Other indexes give nothing, as for a name the file lacks.
class Names : public XlsFormulaContext {
 public:
  std::optional<QString> pageForXti(int xti) const override {
    if (xti == 0) return QStringLiteral("My Sheet");
    if (xti == 1) return QStringLiteral("Plain");
    return std::nullopt;
  }
  std::optional<QString> definedName(int number) const override {
    if (number == 1) return QStringLiteral("Rate");
    return std::nullopt;
  }
};

struct Translation {
  QByteArray tokens;
  QString text;  // empty: the translation fails
  bool unsupported = false;
};

// Takes the column first but writes the row first, as the token does. 0xC000 makes both relative,
// so the text has no dollar signs.
QByteArray ref(int column, int row, int token = 0x44) {
  return QByteArray(1, static_cast<char>(token)) + le16(row) + le16(column | 0xC000);
}

TEST(XlsFormulaTranslation, GivesTheModelsFormulaTexts) {
  const QByteArray a1 = ref(0, 0), b1 = ref(1, 0);
  const QByteArray area = QByteArray("\x25", 1) + le16(0) + le16(2) + le16(0xC000) + le16(0xC000);
  const QList<Translation> cases = {
      {a1 + b1 + '\x03', "=A1+B1"},
      {a1 + QByteArray("\x1E\x01\x00\x0D", 4) + QByteArray("\x17\x01\x00y", 4) + QByteArray("\x42\x02\x01\x00", 4),
       "=IF(A1>1,\"y\")"},
      {area + QByteArray("\x19\x10\x00\x00", 4), "=SUM(A1:A3)"},
      {QByteArray("\x1C\x1D", 2), "=#NAME?"},
      {QByteArray("\x1C\x2A", 2) + a1 + '\x03', "=#N/A+A1"},
      {QByteArray("\x17\x04\x00say\"", 7), "=\"say\"\"\""},
      {QByteArray("\x3A", 1) + le16(0) + le16(0) + le16(0xC000), "='My Sheet'!A1"},
      {QByteArray("\x3B", 1) + le16(1) + le16(0) + le16(1) + le16(0x0000) + le16(0x0001), "=Plain!$A$1:$B$2"},
      {QByteArray("\x29\x04\x00", 3) + a1 + '\x15', "=(A1)"},
      {QByteArray("\x23", 1) + le32(1) + QByteArray("\x1E\x02\x00\x05", 4), "=Rate*2"},
      {QByteArray("\x1D\x01\x1D\x00", 4) + QByteArray("\x22\x02\x24\x00", 4), "=AND(TRUE,FALSE)"},
      {QByteArray("\x1F", 1) + f64(0.1) + '\x13' + '\x14', "=-0.1%"},
      {QByteArray("\x16\x1E\x01\x00", 4) + QByteArray("\x22\x02\x01\x00", 4), "=IF(,1)"},
      // Failures: too few operands, a token past the formula, too many
      // arguments, an unknown name, an unknown token, an add-in function.
      {QByteArray("\x03", 1), ""},
      {QByteArray("\x1E\x01", 2), ""},
      {a1 + QByteArray("\x22\x03\x04\x00", 4), ""},
      {QByteArray("\x23", 1) + le32(9), ""},
      {QByteArray("\x18\x01", 2), ""},
      {QByteArray("\x21", 1) + le16(0x3FF0), "", true},
  };
  const Names names;
  for (const Translation& c : cases) {
    // The formula stands in cell A1. A fresh translator for each case keeps one case from
    // affecting the next.
    const XlsFormulaResult result = XlsFormulaTranslator(names, FormulaSyntax()).translate(0, 0, c.tokens);
    EXPECT_EQ(result.text, c.text) << c.tokens.toHex().toStdString();
    EXPECT_EQ(result.unsupportedFunction, c.unsupported) << c.tokens.toHex().toStdString();
    // A translation gives either a text or a problem, not both and not neither; this holds for the
    // unsupported function too.
    EXPECT_EQ(result.problem.isEmpty(), !c.text.isEmpty()) << c.tokens.toHex().toStdString();
  }
}

TEST(XlsFormulaTranslation, JoinsArgumentsWithTheLocalesListSeparator) {
  const Names names;
  FormulaSyntax syntax;
  syntax.decimal = QLatin1Char(',');
  syntax.list = QLatin1Char(';');
  // Pushes 1.5 and B1, then calls function 4 with two arguments. With a decimal comma, a comma
  // between the arguments would be ambiguous.
  const QByteArray tokens = QByteArray("\x1F", 1) + f64(1.5) + ref(1, 0) + QByteArray("\x22\x02\x04\x00", 4);
  EXPECT_EQ(XlsFormulaTranslator(names, syntax).translate(0, 0, tokens).text, QStringLiteral("=SUM(1,5;B1)"));
}

}  // namespace
