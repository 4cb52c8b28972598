// The writer against the reader: books of every kind of content written and
// read again, formulas compiled and translated back, the container's two
// layouts, and the writer's failures.
#include "platform/spreadsheet/formula.h"
#include "platform/spreadsheet/sheet_book.h"
#include "platform/spreadsheet/sheet_dump.h"
#include "sections/finance/xls/xls_compound_file.h"
#include "sections/finance/xls/xls_compound_file_writer.h"
#include "sections/finance/xls/xls_formula_compiler.h"
#include "sections/finance/xls/xls_formula_translator.h"
#include "sections/finance/xls/xls_read_error.h"
#include "sections/finance/xls/xls_record_reader.h"
#include "sections/finance/xls/xls_record_writer.h"
#include "sections/finance/xls/xls_workbook_writer.h"
#include "sections/finance/xls/xls_write_error.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace zentavo::spreadsheet;
using namespace zentavo::finance::xls;

// An empty formula text makes this a plain value cell. formulaCell() below gives the formula and
// the result to cache, which nothing in these tests computes.
SheetCell valueCell(const SheetValue& value, int style = 0) { return SheetCell{value, QString(), style}; }
SheetCell formulaCell(const QString& formula, const SheetValue& cached) { return SheetCell{cached, formula, 0}; }

// The resolution must be the one the file is read with again, or every pixel size changes.
QByteArray written(const SheetBook& book, double dpi = 96, XlsWriteOutcome* outcome = nullptr) {
  XlsWriteOptions options;
  options.scale.pixelsPerInch = dpi;
  return xlsWorkbookBytes(book, options, outcome);
}

// The first line where two dumps differ, each cut to 160 characters, or
// nothing when they are the same.
std::string difference(const QString& got, const QString& wanted) {
  const QStringList a = got.split(QLatin1Char('\n'));
  const QStringList b = wanted.split(QLatin1Char('\n'));
  // QStringList::value() gives an empty text past the end, so the shorter dump is compared as if
  // it went on with blank lines. "a" and "a\n" therefore count as the same.
  for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
    const QString left = a.value(i), right = b.value(i);
    if (left != right) {
      return QStringLiteral("line %1:\n  got    %2\n  wanted %3").arg(i + 1).arg(left.left(160), right.left(160)).toStdString();
    }
  }
  return std::string();
}

void readInto(const QByteArray& file, SheetBook* book, double dpi = 96) {
  XlsReadOptions options;
  options.scale.pixelsPerInch = dpi;
  const XlsReadOutcome outcome = readXlsWorkbook(file, book, options);
  // A file of our own must read without any complaint. Workbooks of other programs are read
  // without this helper the first time, since their warnings say nothing about the writer.
  EXPECT_TRUE(outcome.warnings.isEmpty()) << outcome.warnings.join('\n').toStdString();
  EXPECT_FALSE(outcome.unsupportedFunctions);
}

// A book with something of everything the writer keeps.
void fillBook(SheetBook* book) {
  // The page pointers are used after further pages are added, so addPage() must leave them valid.
  // The order also fixes the page numbers the defined names use below.
  SheetPage* first = book->addPage(QStringLiteral("Values"));
  SheetPage* second = book->addPage(QStringLiteral("My Sheet"));
  SheetPage* hidden = book->addPage(QStringLiteral("Hidden"));
  hidden->setVisible(false);
  hidden->setProtected(true);
  book->setProtected(true);
  std::array<QColor, SheetBook::kPaletteSize> palette = SheetBook::defaultPalette();
  // One entry differs from the default palette, so a writer that left the palette out would fail
  // the comparison.
  palette[5] = QColor(0x12, 0x34, 0x56);
  book->setPalette(palette);

  SheetStyle bold;
  bold.font.name = QStringLiteral("Times New Roman");
  bold.font.size = 14;
  bold.font.bold = bold.font.italic = true;
  bold.font.colour = 2;
  SheetStyle filled;
  filled.font.underline = filled.font.strikeOut = true;
  filled.font.colour = 4;
  filled.brushBackground = 5;
  filled.numberFormat = 4;
  SheetStyle patterned;
  // Pattern, foreground and background all have to survive, and the two colours differ so that
  // swapping them shows. The same goes for the four borders, which have a different line and
  // colour on each side.
  patterned.brushStyle = 9;
  patterned.brushForeground = 9;
  patterned.brushBackground = 40;
  patterned.left = {1, 2};
  patterned.top = {2, 56};
  patterned.right = {3, 57};
  patterned.bottom = {6, 4};
  SheetStyle aligned;
  aligned.horizontal = HorizontalAlignment::Centre;
  aligned.vertical = VerticalAlignment::Top;
  aligned.wordBreak = true;
  aligned.flags = SheetStyle::kShrinkA | SheetStyle::kShrinkB;
  // A custom format must first be added to the book to get a number, unlike the 4 used above.
  aligned.numberFormat = book->formats().add(QStringLiteral("yyyy-mm-dd"));

  // Cells are addressed by column, then row, both from 0, so (0, 1) is A2. "007" and "12.5" look
  // like numbers but must come back as texts.
  first->setCell(0, 0, valueCell(SheetValue::fromText(QStringLiteral("007"))));
  first->setCell(1, 0, valueCell(SheetValue::fromNumber(0.1 + 0.2)));
  first->setCell(2, 0, valueCell(SheetValue::fromText(QStringLiteral("日本語のテキスト"))));
  first->setCell(3, 0, valueCell(SheetValue::fromBoolean(true)));
  first->setCell(4, 0, valueCell(SheetValue::fromError(SheetError::NA)));
  first->setCell(5, 0, valueCell(SheetValue::fromText(QStringLiteral("12.5"))));
  first->setCell(6, 0, valueCell(SheetValue::fromNumber(123456789.12345678)));
  // A cell with a style and no value must be kept for its style alone.
  first->setCell(7, 0, valueCell(SheetValue(), book->styles().intern(bold)));
  // Longer than the 250 characters a cell's own record takes, and not Latin, so it becomes a
  // shared string with two bytes a character.
  first->setCell(8, 0, valueCell(SheetValue::fromText(QString(300, QChar(0x0416)))));
  first->setCell(0, 1, valueCell(SheetValue::fromNumber(1.5), book->styles().intern(filled)));
  first->setCell(1, 1, valueCell(SheetValue::fromNumber(2), book->styles().intern(patterned)));
  first->setCell(2, 1, valueCell(SheetValue::fromNumber(45325), book->styles().intern(aligned)));
  // The cached results are worked out by hand from A2 = 1.5 and B2 = 2, so the sum is 3.5. In the
  // formula on the other page, A1 = 42 gives 84.
  first->setCell(0, 2, formulaCell(QStringLiteral("=SUM(A2:B2)"), SheetValue::fromNumber(3.5)));
  first->setCell(1, 2, formulaCell(QStringLiteral("=IF(A2>1,\"big\",\"small\")"), SheetValue::fromText("big")));
  first->setCell(2, 2, formulaCell(QStringLiteral("=A2<B2"), SheetValue::fromBoolean(true)));
  first->setCell(3, 2, formulaCell(QStringLiteral("=A2/0"), SheetValue::fromError(SheetError::DivZero)));
  first->setCell(4, 2, formulaCell(QStringLiteral("='My Sheet'!A1*2"), SheetValue::fromNumber(84)));
  first->setCell(5, 2, formulaCell(QStringLiteral("=SUM(Figures)"), SheetValue::fromNumber(3.5)));
  // An empty text as a result is a case of its own: the file marks it differently from other texts
  // and stores no string for it.
  first->setCell(6, 2, formulaCell(QStringLiteral("=\"\""), SheetValue::fromText(QString())));
  // A result of 6,000 characters, which goes into a string record after the formula and not into
  // the formula record itself.
  first->setCell(7, 2, formulaCell(QStringLiteral("=REPT(\"ab\",3000)"), SheetValue::fromText(QString("ab").repeated(3000))));
  first->setColumn(0, {160, true, false});
  first->setColumn(2, {64, false, true});
  first->setRow(5, {40, true, false});
  first->setRow(6, {17, false, false});
  first->setDefaultColumnWidth(80);
  first->setDefaultRowHeight(21);
  first->merge({0, 9, 2, 10});
  SheetView view;
  view.showGridLines = false;
  second->setView(view);
  second->setCell(0, 0, valueCell(SheetValue::fromNumber(42)));
  second->setCell(1, 2, valueCell(SheetValue::fromText(QStringLiteral("merged"))));
  // Areas are first column, first row, last column, last row, ends included: {1, 2, 4, 3} is
  // B3:E4, with the text in its top left cell.
  second->merge({1, 2, 4, 3});
  hidden->setCell(0, 0, valueCell(SheetValue::fromText(QStringLiteral("secret"))));
  // A2:B2 on page 0, the cells that =SUM(Figures) adds up to 3.5.
  book->defineName({QStringLiteral("Figures"), 0, {0, 1, 1, 1}});
  book->defineName({QStringLiteral("Answer"), 1, {0, 0, 0, 0}});
}

TEST(XlsWriter, ABookReadsBackAsItWasWritten) {
  for (const double dpi : {96.0, 120.0}) {
    SheetBook book;
    fillBook(&book);
    XlsWriteOutcome outcome;
    const QByteArray file = written(book, dpi, &outcome);
    EXPECT_TRUE(outcome.warnings.isEmpty()) << outcome.warnings.join('\n').toStdString();
    SheetBook again;
    readInto(file, &again, dpi);
    // Comparing the dumps covers pages, sizes, styles, names and cells at once, and the message
    // shows only the first line that differs.
    EXPECT_EQ(difference(dumpSheetBook(again), dumpSheetBook(book)), "") << dpi;
  }
}

TEST(XlsWriter, CellsKeepTheirKindsAndEveryBitOfTheirNumbers) {
  SheetBook book;
  SheetPage* page = book.addPage(QStringLiteral("S"));
  // The values cover sums that are not exact in binary, very small and very large numbers, and
  // negative zero.
  const double numbers[] = {0.1 + 0.2, 1e-300, -123456789012345.67, 12345678901234567890.0, 2.0 / 3.0, -0.0};
  for (int i = 0; i < 6; ++i) page->setCell(0, i, valueCell(SheetValue::fromNumber(numbers[i])));
  for (const char* text : {"007", "12.5", "1e5", "TRUE", "#N/A"}) {
    // Six cells exist before the loop, so cellCount() - 6 starts at row 0 and goes up by one with
    // each text set.
    page->setCell(1, page->cellCount() - 6, valueCell(SheetValue::fromText(QString::fromLatin1(text))));
  }
  SheetBook again;
  readInto(written(book), &again);
  for (int i = 0; i < 6; ++i) {
    const SheetValue value = again.page(0).cell(0, i).value;
    ASSERT_EQ(value.kind, SheetValue::Kind::Number) << i;
    // Compared byte by byte, because -0.0 == 0.0 would hide a lost sign.
    EXPECT_EQ(std::memcmp(&value.number, &numbers[i], 8), 0) << i;
  }
  EXPECT_EQ(again.page(0).cell(1, 0).value, SheetValue::fromText(QStringLiteral("007")));
  EXPECT_EQ(again.page(0).cell(1, 1).value, SheetValue::fromText(QStringLiteral("12.5")));
  EXPECT_EQ(again.page(0).cell(1, 3).value, SheetValue::fromText(QStringLiteral("TRUE")));
  // Still the text "#N/A" and not the error value of the same look.
  EXPECT_EQ(again.page(0).cell(1, 4).value, SheetValue::fromText(QStringLiteral("#N/A")));
}

TEST(XlsWriter, TheDefaultColumnWidthStaysTheSameOverTenSaves) {
  for (const double dpi : {96.0, 120.0}) {
    SheetBook book;
    // At 120 pixels per inch, 84 pixels are 67.2 at 96, so the conversion cannot be exact in whole
    // pixels. Each save writes the book just read, and a rounding error would add up over the ten
    // rounds.
    book.addPage(QStringLiteral("S"))->setDefaultColumnWidth(84);
    QByteArray file = written(book, dpi);
    for (int i = 0; i < 10; ++i) {
      SheetBook again;
      readInto(file, &again, dpi);
      ASSERT_EQ(again.page(0).defaultColumnWidth(), 84) << dpi << " after save " << i + 1;
      file = written(again, dpi);
    }
  }
}

// The records of a workbook stream: type and data.
QList<std::pair<int, QByteArray>> records(const QByteArray& stream) {
  QList<std::pair<int, QByteArray>> out;
  // Each record has a four-byte header, type and then data length, both with the low byte first.
  // The bytes 55 00 02 00 0A 00 are type 0x0055 with the two data bytes 0A 00. Fewer than four
  // bytes left end the loop.
  for (qsizetype at = 0; at + 4 <= stream.size();) {
    const auto* b = reinterpret_cast<const unsigned char*>(stream.constData() + at);
    const int type = b[0] | (b[1] << 8);
    const int length = b[2] | (b[3] << 8);
    out.append({type, stream.mid(at + 4, length)});
    at += 4 + length;
  }
  return out;
}

// The casts matter where char is signed: a byte of 0xFF would otherwise count as -1. The caller
// makes sure that the byte after `at` exists.
int word(const QByteArray& data, int at) {
  return static_cast<unsigned char>(data[at]) | (static_cast<unsigned char>(data[at + 1]) << 8);
}

TEST(XlsWriter, DefaultColumnWidthInCharactersTakesTheScreenScale) {
  // 105 pixels at 120 pixels per inch are 84 at 96: ten characters either way.
  for (const auto& [dpi, pixels] : {std::pair{96.0, 84}, std::pair{120.0, 105}}) {
    XlsRecordWriter writer(XlsScreenScale{dpi});
    writer.addSheet(QStringLiteral("S"), {});
    writer.setDefaultColumnWidth(0, pixels);
    // Stays -1 if the record is missing, so the test fails then too.
    int characters = -1;
    for (const auto& [type, data] : records(writer.workbookStream())) {
      // Record 0x0055 holds the default column width as a whole number of characters.
      if (type == 0x0055) characters = word(data, 0);
    }
    EXPECT_EQ(characters, 10) << dpi;
  }
}

TEST(XlsWriter, FormulaResultsAreCachedAsTheirKindsAsk) {
  XlsRecordWriter writer;
  writer.addSheet(QStringLiteral("S"), {});
  // The length is given because the token bytes contain a zero, where a plain literal would end.
  // They stand for the integer 1 and match none of the results below: the record writer stores the
  // result it is given and does not compute it.
  const QByteArray one("\x1E\x01\x00", 3);
  writer.setCellFormula(0, 0, 0, one, SheetValue::fromNumber(2.5));
  writer.setCellFormula(0, 1, 0, one, SheetValue::fromText(QStringLiteral("Жук")));
  writer.setCellFormula(0, 2, 0, one, SheetValue::fromBoolean(true));
  writer.setCellFormula(0, 3, 0, one, SheetValue::fromError(SheetError::Ref));
  writer.setCellFormula(0, 4, 0, one, SheetValue::fromText(QString()));
  QStringList seen;
  for (const auto& [type, data] : records(writer.workbookStream())) {
    // The result takes eight bytes after the row, the column and the style of two bytes each. A
    // text does not fit there and follows in a record 0x0207.
    if (type == 0x0006) seen << data.mid(6, 8).toHex();
    if (type == 0x0207) seen << QStringLiteral("string ") + data.toHex();
  }
  double number = 2.5;
  // A number is stored as its eight bytes. Otherwise the last two are FF FF and the first tells
  // the kind: 00 text, 01 boolean, 02 error, 03 empty text. The third byte is the boolean or the
  // error code, 17 for #REF!. The string record has the length 3, the flag 01 for two-byte
  // characters, then the three letters.
  EXPECT_EQ(seen.join(QLatin1Char(' ')).toStdString(),
            (QStringList{QByteArray(reinterpret_cast<const char*>(&number), 8).toHex(), "000000000000ffff",
                         "string 030001160443043a04", "010001000000ffff", "020017000000ffff", "030000000000ffff"})
                .join(QLatin1Char(' '))
                .toStdString());
}

// Serves the compiler and the translator from the same lists, so a number given out in one
// direction means the same page or name in the other.
class BookNames : public XlsFormulaNames, public XlsFormulaContext {
 public:
  std::optional<int> externSheetOf(const QString& page) const override {
    // The lists are in lower case, so names are found whatever their case.
    const int index = pages_.indexOf(page.toLower());
    if (index < 0) return std::nullopt;
    return index;
  }
  std::optional<int> nameNumber(const QString& name) const override {
    const int index = names_.indexOf(name.toLower());
    if (index < 0) return std::nullopt;
    // Defined names count from 1 and pages from 0, as in the lookups below.
    return index + 1;
  }
  std::optional<QString> pageForXti(int xti) const override {
    if (xti < 0 || xti >= shown_.size()) return std::nullopt;
    return shown_[xti];
  }
  std::optional<QString> definedName(int number) const override {
    if (number < 1 || number > names_.size()) return std::nullopt;
    // With a single name in the list, only number 1 gets past the check above.
    return QStringLiteral("Rate");
  }

 private:
  QStringList pages_{"sheet1", "my sheet", "last year"};
  // Must keep the order of `pages_`, since an index found in one list is looked up in the other.
  QStringList shown_{"Sheet1", "My Sheet", "Last Year"};
  QStringList names_{"rate"};
};

TEST(XlsFormulaCompiler, GivesTokensThatTranslateBackToTheSameText) {
  // The texts must be written just as the translator prints them, as they are compared exactly.
  // Some sit on limits: 65535 is the largest number the two-byte integer token holds, 65536 needs
  // the eight-byte one, and IV65536 is the last cell of the format's grid.
  const QStringList formulas = {
      "=1+2*3", "=(1+2)*3", "=-A1%+(B1^2)", "=$A$1+A$1+$A1", "=A1:B2", "=SUM(A1:B2,C3)", "=SUM($A$1:B$10)",
      "=IF(A1>1,\"big\",\"small\")", "=IF(A1,,2)", "=\"say \"\"hi\"\"\"", "=\"Жук\"&\"d\"", "=TRUE", "=NOT(FALSE)",
      "=#N/A", "=#DIV/0!+1", "=0.1+0.2", "=1e+300*10", "=65535+65536+0.5", "=Sheet1!A1", "='My Sheet'!A1*2",
      "='Last Year'!B2:C3", "=Rate*2", "=A1<>B1", "=A1<=B1", "=A1>=B1", "=A1=B1", "=A1&B1", "=A:C", "=1:3",
      "=SUM(A:A)", "=CHOOSE(2,A1,B1,C1)", "=PI()", "=ROUND(A1,2)", "=A1 B1", "=SUM((A1,B1))", "=+A1",
      "=NOW()", "=VLOOKUP(A1,B1:C9,2,FALSE)", "=(A1)", "=-(-1)", "=2^-1", "=IV65536",
  };
  const BookNames names;
  const FormulaSyntax syntax;
  for (const QString& text : formulas) {
    const XlsCompiledFormula compiled = XlsFormulaCompiler(names, syntax).compile(text);
    ASSERT_FALSE(compiled.tokens.isEmpty()) << text.toStdString() << ": " << compiled.problem.toStdString();
    // The tokens are translated as for the cell A1. Brackets come back because they have a token
    // of their own and are not worked out from the order of operators.
    const XlsFormulaResult back = XlsFormulaTranslator(names, syntax).translate(0, 0, compiled.tokens);
    EXPECT_EQ(back.text.toStdString(), text.toStdString()) << back.problem.toStdString();
  }
}

TEST(XlsFormulaCompiler, WritesTheFilesTokens) {
  // Operands come before their operator: =1+2.5 is 1e with 0100, 1f with the eight bytes of 2.5,
  // then 03 for the addition. A reference is a row and a column word, where C0 in the high byte
  // marks both as relative: A1 has 00c0, while $B$3 has row 0200 and column 0100.
  struct Case {
    const char* text;
    const char* hex;
  };
  // 42 calls a function with its argument count and number, so SUM of one argument is 42 01 0400;
  // 41 has no count, as ABS always takes one. An omitted argument is a token too, 16, so IF counts
  // three. A1 is 44 by itself but 24 as an argument, because the token also tells how the operand
  // is used.
  const Case cases[] = {
      {"=1+2.5", "1e01001f000000000000044003"},
      {"=A1", "44000000c0"},
      {"=$B$3", "4402000100"},
      {"=SUM(A1:B2)", "250000010000c001c042010400"},
      {"=ABS(-1)", "1e010013411800"},
      {"=(1)", "1e010015"},
      {"='My Sheet'!A1", "5a0100000000c0"},
      {"=Rate", "4301000000"},
      {"=TRUE", "1d01"},
      {"=#REF!", "1c17"},
      {"=\"ab\"", "1702006162"},
      {"=IF(A1,,2)", "24000000c0161e020042030100"},
  };
  const BookNames names;
  for (const Case& c : cases) {
    const XlsCompiledFormula compiled = XlsFormulaCompiler(names, FormulaSyntax()).compile(QString::fromUtf8(c.text));
    EXPECT_EQ(compiled.tokens.toHex().toStdString(), std::string(c.hex)) << c.text;
  }
}

TEST(XlsFormulaCompiler, RefusesWhatTheFileCannotHoldAndSaysWhy) {
  const BookNames names;
  // In order: an unknown page, a range of pages, an unknown name, an unknown function, a string of
  // 256 characters where the length byte ends at 255, an unfinished formula, and 2,001 references
  // that would need 12,005 bytes of tokens at five each plus one per addition.
  for (const QString& text : {QStringLiteral("=Nowhere!A1"), QStringLiteral("=Sheet1:Sheet2!A1"),
                             QStringLiteral("=Unknown*2"), QStringLiteral("=NOSUCHFUNCTION(1)"),
                             QStringLiteral("=\"") + QString(256, QLatin1Char('x')) + QStringLiteral("\""),
                             QStringLiteral("=1+"), QStringLiteral("=") + QStringLiteral("A1+").repeated(2000) + "A1"}) {
    const XlsCompiledFormula compiled = XlsFormulaCompiler(names, FormulaSyntax()).compile(text);
    // Empty tokens are the sign of a refusal, so the reason has to come with them.
    EXPECT_TRUE(compiled.tokens.isEmpty()) << text.left(40).toStdString();
    EXPECT_FALSE(compiled.problem.isEmpty()) << text.left(40).toStdString();
  }
}

TEST(XlsWriter, AFormulaTheFileCannotHoldKeepsItsValueAndWarns) {
  SheetBook book;
  book.addPage(QStringLiteral("S"))->setCell(0, 0, formulaCell(QStringLiteral("=Nowhere!A1+1"), SheetValue::fromNumber(7)));
  XlsWriteOutcome outcome;
  const QByteArray file = written(book, 96, &outcome);
  ASSERT_EQ(outcome.warnings.size(), 1);
  EXPECT_TRUE(outcome.warnings[0].startsWith(QStringLiteral("S!A1: the formula =Nowhere!A1+1"))) << outcome.warnings[0].toStdString();
  SheetBook again;
  readInto(file, &again);
  // The whole cell is compared, so the formula must be gone and only the cached 7 left.
  EXPECT_EQ(again.page(0).cell(0, 0), valueCell(SheetValue::fromNumber(7)));
}

TEST(XlsContainerWriter, ASmallStreamGoesIntoTheSmallStreamAreaAndALargeOneAfterItsTables) {
  // 4,095 and 4,096 lie on the two sides of the small-stream limit. 8,000,000 is past the
  // 7,143,424 bytes that the allocation-table sectors named in the header can cover, so the
  // table's index has to go on in another sector.
  for (const qint64 size : {100LL, 4095LL, 4096LL, 70000LL, 8000000LL}) {
    QByteArray stream(size, '\0');
    for (qint64 i = 0; i < size; ++i) stream[i] = static_cast<char>((i * 7) & 0xFF);
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    XlsCompoundFileWriter::write(&target, stream);
    const QByteArray file = target.data();
    EXPECT_EQ(file.size(), XlsCompoundFileWriter::fileSize(size));
    // 100 bytes give 2,048 + 512 = 2,560, and 4,095 give 2,048 + 4,096 = 6,144.
    if (size < 4096) { EXPECT_EQ(file.size(), 2048 + (size + 511) / 512 * 512); }
    EXPECT_EQ(file.size() % 512, 0);
    EXPECT_EQ(XlsCompoundFileReader(file).workbookStream(), stream) << size;
  }
}

// A device that takes `room` bytes and then refuses with an error.
class FullDevice : public QIODevice {
 public:
  explicit FullDevice(qint64 room) : room_(room) { open(QIODevice::WriteOnly); }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char*, qint64 length) override {
    // A write that does not fit is refused whole, and the error text set here is what the
    // exception must carry to the caller.
    if (length > room_) {
      setErrorString(QStringLiteral("No space left on device"));
      return -1;
    }
    room_ -= length;
    return length;
  }

 private:
  qint64 room_;
};

TEST(XlsWriter, FailuresReachTheCallerWithTheirText) {
  SheetBook book;
  book.addPage(QStringLiteral("S"))->setCell(0, 0, valueCell(SheetValue::fromNumber(1)));
  try {
    writeXlsWorkbook(book, nullptr);
    // Reached only if nothing was thrown. An exception of another type passes the handler and
    // fails the test as well.
    ADD_FAILURE() << "no target was taken";
  } catch (const XlsWriteError& error) {
    EXPECT_EQ(error.failure(), XlsWriteFailure::NotWritable);
    EXPECT_EQ(error.message(), QStringLiteral("The workbook could not be written."));
  }
  try {
    XlsCompoundFileWriter::leadingPart(0);
    ADD_FAILURE() << "a stream of 0 bytes was taken";
  } catch (const XlsWriteError& error) {
    EXPECT_EQ(error.message(), QStringLiteral("The workbook could not be written."));
  }
  // The smallest file has 2,560 bytes, the four fixed sectors and one of content, so 1,000 can
  // never be enough.
  FullDevice full(1000);
  try {
    writeXlsWorkbook(book, &full);
    ADD_FAILURE() << "the full device took the workbook";
  } catch (const XlsWriteError& error) {
    EXPECT_EQ(error.failure(), XlsWriteFailure::TargetFailed);
    EXPECT_EQ(error.message(), QStringLiteral("The workbook could not be written. No space left on device"));
  }
}

// The workbooks other programs wrote (and one of ours), kept as fuzzing
// seeds.
QStringList fixtures() {
  // A missing directory gives an empty list and no error, so each test has to check that it got
  // something to work on.
  const QDir dir(QStringLiteral(ZT_SOURCE_DIR "/fuzz/corpus/xls_container"));
  QStringList files;
  for (const QString& name : dir.entryList({QStringLiteral("*.xls")}, QDir::Files)) files << dir.filePath(name);
  return files;
}

QByteArray fileBytes(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  return file.readAll();
}

TEST(XlsWriter, WorkbooksOfOtherProgramsReadTheSameAfterASave) {
  const QStringList files = fixtures();
  ASSERT_GE(files.size(), 2);
  for (const QString& path : files) {
    for (const double dpi : {96.0, 120.0}) {
      SheetBook book;
      // Warnings are ignored here, since another program's file may hold things the reader does
      // not keep. The book as read is the standard from here on.
      readXlsWorkbook(fileBytes(path), &book, {XlsScreenScale{dpi}, {}});
      QByteArray file = written(book, dpi);
      for (int save = 0; save < 10; ++save) {
        SheetBook again;
        readInto(file, &again, dpi);
        // Every save is compared with the first book and not with the one before, so small changes
        // cannot creep in unseen. ASSERT stops at the first difference, which later saves would
        // only repeat.
        ASSERT_EQ(difference(dumpSheetBook(again), dumpSheetBook(book)), "") << path.toStdString() << " at " << dpi << " after save " << save + 1;
        file = written(again, dpi);
      }
    }
  }
}

// The way back for XlsBookFormulaNames: pages by their position from 0, names by theirs from 1. It
// keeps a reference, so the book must outlive it.
class FileContext : public XlsFormulaContext {
 public:
  explicit FileContext(const SheetBook& book) : book_(book) {}
  std::optional<QString> pageForXti(int xti) const override {
    if (xti < 0 || xti >= book_.pageCount()) return std::nullopt;
    return book_.page(xti).name();
  }
  std::optional<QString> definedName(int number) const override {
    if (number < 1 || number > book_.names().size()) return std::nullopt;
    return book_.names()[number - 1].name;
  }

 private:
  const SheetBook& book_;
};

TEST(XlsFormulaCompiler, EveryFormulaOfOtherProgramsWorkbooksTranslatesBack) {
  int formulas = 0;
  for (const QString& path : fixtures()) {
    SheetBook book;
    readXlsWorkbook(fileBytes(path), &book, {});
    const XlsBookFormulaNames names(book);
    const FileContext context(book);
    for (int p = 0; p < book.pageCount(); ++p) {
      book.page(p).forEachCell([&](int column, int row, const SheetCell& cell) {
        // Leaves only this call of the lambda and goes on with the next cell. The same holds for
        // the ASSERT below, so one bad formula does not hide the others.
        if (!cell.isFormula()) return;
        ++formulas;
        const XlsCompiledFormula compiled = XlsFormulaCompiler(names, book.formulaSyntax()).compile(cell.formula);
        ASSERT_FALSE(compiled.tokens.isEmpty()) << cell.formula.toStdString() << ": " << compiled.problem.toStdString();
        // Translated for the cell's own place, in the book's own formula syntax, as the text to
        // compare was written in it.
        EXPECT_EQ(XlsFormulaTranslator(context, book.formulaSyntax()).translate(column, row, compiled.tokens).text,
                  cell.formula);
      });
    }
  }
  // Keeps the test from passing when no formulas were found at all.
  EXPECT_GE(formulas, 10);
}

}  // namespace

namespace {

// An area over all columns or all rows is stored as whole rows or columns
// are, so its text becomes theirs ("$A$1:IV3" reads back as "$1:3"); from
// then on the text stays. Cases the fuzzer found.
TEST(XlsFormulaCompiler, ATranslatedTextSettlesAfterOneMoreRoundTrip) {
  const BookNames names;
  const FormulaSyntax syntax;
  const auto roundTrip = [&](const QString& text) {
    const XlsCompiledFormula compiled = XlsFormulaCompiler(names, syntax).compile(text);
    // EXPECT, because ASSERT cannot be used in a lambda that returns a value.
    EXPECT_FALSE(compiled.tokens.isEmpty()) << text.toStdString() << ": " << compiled.problem.toStdString();
    return XlsFormulaTranslator(names, syntax).translate(0, 0, compiled.tokens).text;
  };
  // A to IV are all 256 columns, so $A$1:IV3 becomes the rows $1:3, each end keeping its own row's
  // dollar sign. Rows 1 to 65536 are all rows, so B$1:B$65536 becomes B:B. The blank in "3 2:3"
  // must stay, as it is the intersection operator and the digits would otherwise run together as
  // 32:3.
  const std::pair<QString, QString> cases[] = {{"=$A$1: IV3=-AA:C", "=$1:3=-AA:C"}, {"=A1:IV1", "=1:1"},
                                               {"=B$1:B$65536", "=B:B"},
                                               // Whole rows after an intersection's blank.
                                               {"=3 A2:$IV3: O:CC", "=3 2:3:O:CC"}, {"=A1 2:3", "=A1 2:3"},
                                               {"=(3) 2:3", "=(3) 2:3"}};
  for (const auto& [text, settled] : cases) {
    const QString twice = roundTrip(roundTrip(text));
    EXPECT_EQ(twice.toStdString(), settled.toStdString());
    // A third trip must change nothing more.
    EXPECT_EQ(roundTrip(twice).toStdString(), twice.toStdString());
  }
}

}  // namespace
