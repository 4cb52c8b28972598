// Reads a workbook file through the reader and prints what the model then
// holds, one fact a line, so that tests compare it with other readings; and
// writes workbooks through the writer.
//   xlsprobe dump FILE [--dpi N]
//   xlsprobe write DESCRIPTION OUT [--dpi N]   builds a book from the file
//       DESCRIPTION, one fact a line in the dump's forms (PAGE, CELL,
//       FORMULA, STYLE, MERGE, COLUMN, ROW, NAME; COLUMN and ROW may end in
//       "locked"), and writes it to OUT. Lines the dump has no form for:
//       "FORMAT INDEX CODE" (a custom number format), "GRID PAGE off",
//       "DEFAULTWIDTH PAGE PIXELS", "DEFAULTHEIGHT PAGE PIXELS",
//       "PROTECT PAGE|book"; empty lines and lines from "#" are passed over.
//   xlsprobe roundtrip IN OUT [--dpi N] reads IN and writes it to OUT.
// Warnings go to standard error as "WARNING <text>", failures as
// "ERROR <text>" with exit status 1.
#include "platform/spreadsheet/sheet_book.h"
#include "sections/finance/xls/xls_book_dump.h"
#include "sections/finance/xls/xls_read_error.h"
#include "sections/finance/xls/xls_record_reader.h"
#include "sections/finance/xls/xls_workbook_writer.h"
#include "sections/finance/xls/xls_write_error.h"

#include <QRegularExpression>
#include <QSaveFile>

#include <QFile>
#include <QTextStream>

#include <cstdio>

using namespace zentavo::spreadsheet;
using namespace zentavo::finance::xls;

namespace {

// Returns 2, so that main can end with this call and a bad command line has a status apart from
// the 1 of a failed read or write.
int usage() {
  std::fputs("usage: xlsprobe dump FILE [--dpi N]\n"
             "       xlsprobe write DESCRIPTION OUT [--dpi N]\n"
             "       xlsprobe roundtrip IN OUT [--dpi N]\n",
             stderr);
  return 2;
}

// One stream serves the whole run. A '\n' does not flush it, so messages may stay in its buffer
// until the static stream is destroyed at a normal exit.
QTextStream& errors() {
  static QTextStream err(stderr);
  err.setEncoding(QStringConverter::Utf8);
  return err;
}

// Undoes escapes in one pass from left to right: a backslash before t gives a tab, before n a
// newline, before another character that character. Two backslashes and a t thus give a backslash
// and a t, which separate replacements could turn into a tab. A lone backslash at the end is kept.
QString unescaped(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != QLatin1Char('\\') || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const QChar next = text[++i];
    out += next == QLatin1Char('t') ? QChar(u'\t') : next == QLatin1Char('n') ? QChar(u'\n') : next;
  }
  return out;
}

// A description line that does not say what it should.
struct DescriptionError {
  QString what;
};

// Gives indexes counted from zero. Column and row may already be written when it returns false, so
// callers use them only on true.
bool readCell(const QString& text, int* column, int* row) {
  static const QRegularExpression kCell(QStringLiteral("^([A-Z]{1,2})([0-9]{1,5})$"));
  const QRegularExpressionMatch match = kCell.match(text);
  if (!match.hasMatch()) return false;
  int letters = 0;
  // The letters are digits from 1 to 26 in base 26, with no zero: "AB" gives 1 * 26 + 2 = 28, so
  // column 27, and "A" gives column 0.
  for (const QChar c : match.captured(1)) letters = letters * 26 + (c.unicode() - 'A' + 1);
  *column = letters - 1;
  *row = match.captured(2).toInt() - 1;
  // The pattern lets "A0" through; its row comes out as -1 and is refused here.
  return *column < kSheetColumns && *row >= 0 && *row < kSheetRows;
}

SheetRect readRange(const QString& text) {
  const QStringList corners = text.split(QLatin1Char(':'));
  SheetRect range;
  // Both corners must be written, so a single cell is "A1:A1". The count is tested first because
  // corners[1] does not exist without a colon.
  if (corners.size() != 2 || !readCell(corners[0], &range.left, &range.top) ||
      !readCell(corners[1], &range.right, &range.bottom) || !range.isValid()) {
    throw DescriptionError{QStringLiteral("a range \"%1\"").arg(text)};
  }
  return range;
}

// Empty text is no number either, so a number missing from a line ends in this error and not in a
// zero.
int readNumber(const QString& text) {
  bool ok = false;
  const int value = text.toInt(&ok);
  if (!ok) throw DescriptionError{QStringLiteral("a number \"%1\"").arg(text)};
  return value;
}

// Fills a book from description lines, handed over one at a time in file order. A PAGE line must
// come before the lines that use its index. A line that cannot be read throws DescriptionError;
// the lines before it have already changed the book, so the caller has to give the book up. The
// book is borrowed and must outlive this object.
class DescribedBook {
 public:
  explicit DescribedBook(SheetBook* book) : book_(book) {}

  // Cuts words off at single spaces: "STYLE 0 B2 font=..." gives the kind STYLE, page 0, first
  // "B2", and the rest in after with its spaces kept. Kinds that need no page are handled before
  // the page is looked up.
  void line(const QString& text) {
    const QString kind = text.section(QLatin1Char(' '), 0, 0);
    const QString rest = text.section(QLatin1Char(' '), 1);
    if (kind == QLatin1String("PAGE")) return page(rest);
    if (kind == QLatin1String("NAME")) return name(rest);
    if (kind == QLatin1String("FORMAT")) {
      book_->formats().set(readNumber(rest.section(QLatin1Char(' '), 0, 0)), unescaped(rest.section(QLatin1Char(' '), 1)));
      return;
    }
    // Must stand before pageOf, which would refuse "book" as a number. PROTECT with a page index
    // is handled further down.
    if (kind == QLatin1String("PROTECT") && rest == QLatin1String("book")) return book_->setProtected(true);
    SheetPage& target = pageOf(rest.section(QLatin1Char(' '), 0, 0));
    const QString what = rest.section(QLatin1Char(' '), 1);
    const QString first = what.section(QLatin1Char(' '), 0, 0);
    const QString after = what.section(QLatin1Char(' '), 1);
    if (kind == QLatin1String("CELL")) return cell(target, first, after);
    if (kind == QLatin1String("FORMULA")) return change(target, first, [&](SheetCell* cell) { cell->formula = after; });
    if (kind == QLatin1String("STYLE")) {
      // A cell holds its style as an index into the book's table, so the style goes into the table
      // first.
      const int style = book_->styles().intern(readStyle(after));
      return change(target, first, [&](SheetCell* cell) { cell->style = style; });
    }
    if (kind == QLatin1String("MERGE")) {
      if (!target.merge(readRange(first))) throw DescriptionError{QStringLiteral("a merge over another")};
      return;
    }
    if (kind == QLatin1String("COLUMN") || kind == QLatin1String("ROW")) {
      // "PIXELS visible|hidden [locked]"
      const QStringList words = after.split(QLatin1Char(' '));
      // value() gives an empty string past the end of the list: a missing size throws, while a
      // missing second word means visible and a missing third means not locked.
      const SheetLineSize size{readNumber(words.value(0)), words.value(1) != QLatin1String("hidden"),
                               words.value(2) == QLatin1String("locked")};
      const int line = readNumber(first);
      if (kind == QLatin1String("COLUMN")) target.setColumn(line, size); else target.setRow(line, size);
      return;
    }
    if (kind == QLatin1String("GRID")) {
      // The view is copied, changed and set back, so that its other settings stay as they were.
      SheetView view = target.view();
      view.showGridLines = first != QLatin1String("off");
      target.setView(view);
      return;
    }
    if (kind == QLatin1String("DEFAULTWIDTH")) return target.setDefaultColumnWidth(readNumber(first));
    if (kind == QLatin1String("DEFAULTHEIGHT")) return target.setDefaultRowHeight(readNumber(first));
    if (kind == QLatin1String("PROTECT")) return target.setProtected(true);
    throw DescriptionError{QStringLiteral("a line of a kind not known")};
  }

 private:
  SheetPage& pageOf(const QString& index) {
    const int p = readNumber(index);
    if (p < 0 || p >= book_->pageCount()) throw DescriptionError{QStringLiteral("a page %1 not made yet").arg(index)};
    return book_->page(p);
  }

  void page(const QString& rest) {
    // The name may hold spaces, so it is what lies between the first word and the last: "1 Net
    // sales hidden" gives index 1, the name "Net sales" and a hidden page.
    const QString visibility = rest.section(QLatin1Char(' '), -1);
    const QString name = unescaped(rest.section(QLatin1Char(' '), 1, -2));
    // The index must equal the number of pages so far, 0 for the first, so that later lines reach
    // the page they mean. A name that addPage refuses ends in the same error.
    if (readNumber(rest.section(QLatin1Char(' '), 0, 0)) != book_->pageCount() || !book_->addPage(name)) {
      throw DescriptionError{QStringLiteral("pages out of order")};
    }
    book_->page(book_->pageCount() - 1).setVisible(visibility != QLatin1String("hidden"));
  }

  void name(const QString& rest) {
    const QStringList words = rest.split(QLatin1Char(' '));
    if (words.size() != 3) throw DescriptionError{QStringLiteral("a name")};
    book_->defineName({words[0], readNumber(words[1]), readRange(words[2])});
  }

  // Takes a copy of the cell, lets the caller alter one field and writes it back, so that CELL,
  // FORMULA and STYLE lines for one cell add up instead of replacing each other.
  template <typename Change>
  void change(SheetPage& page, const QString& at, Change apply) {
    int column = 0, row = 0;
    if (!readCell(at, &column, &row)) throw DescriptionError{QStringLiteral("a cell \"%1\"").arg(at)};
    SheetCell cell = page.cell(column, row);
    apply(&cell);
    page.setCell(column, row, cell);
  }

  void cell(SheetPage& page, const QString& at, QString value) {
    // The eight characters of the prefix are cut and the value is read as usual: "formula number
    // 3" gives the number 3. The formula itself comes from a FORMULA line.
    if (value.startsWith(QLatin1String("formula "))) value = value.mid(8);
    const QString kind = value.section(QLatin1Char(' '), 0, 0);
    const QString given = value.section(QLatin1Char(' '), 1);
    SheetValue made;
    if (kind == QLatin1String("number")) {
      bool ok = false;
      made = SheetValue::fromNumber(given.toDouble(&ok));
      if (!ok) throw DescriptionError{QStringLiteral("a number \"%1\"").arg(given)};
    } else if (kind == QLatin1String("text")) {
      made = SheetValue::fromText(unescaped(given));
    } else if (kind == QLatin1String("boolean")) {
      made = SheetValue::fromBoolean(given == QLatin1String("TRUE"));
    } else if (kind == QLatin1String("error")) {
      SheetError error;
      if (!parseSheetError(given, &error)) throw DescriptionError{QStringLiteral("an error \"%1\"").arg(given)};
      made = SheetValue::fromError(error);
    } else if (kind != QLatin1String("empty")) {
      throw DescriptionError{QStringLiteral("a value \"%1\"").arg(value)};
    }
    change(page, at, [&](SheetCell* cell) { cell->value = made; });
  }

  // The STYLE line's form: font=NAME,SIZE,FLAGS,COLOUR fill=B,F,G
  // border=S/C,S/C,S/C,S/C format=N align=H,V,W flags=N
  static SheetStyle readStyle(const QString& text) {
    // The font name is matched greedily and may hold commas, since the fields after it are fixed
    // in form. Both ends are anchored, so a missing or extra field refuses the whole style.
    static const QRegularExpression kStyle(QStringLiteral(
        "^font=(.*),(\\d+),([b-][i-][u-][s-]),(\\d+) fill=(\\d+),(\\d+),(\\d+) "
        "border=(\\d+)/(\\d+),(\\d+)/(\\d+),(\\d+)/(\\d+),(\\d+)/(\\d+) format=(\\d+) "
        "align=(\\d+),(\\d+),(\\d+) flags=(\\d+)$"));
    const QRegularExpressionMatch m = kStyle.match(text);
    if (!m.hasMatch()) throw DescriptionError{QStringLiteral("a style \"%1\"").arg(text)};
    // Groups are numbered by their opening brackets, 1 to 20; a group added to the pattern shifts
    // the numbers of those after it.
    auto number = [&](int i) { return m.captured(i).toInt(); };
    SheetStyle style;
    style.font.name = unescaped(m.captured(1));
    style.font.size = number(2);
    // Each place holds its letter or a dash: "b-u-" is bold and underlined. The pattern guarantees
    // the four characters looked up here.
    const QString flags = m.captured(3);
    style.font.bold = flags[0] == QLatin1Char('b');
    style.font.italic = flags[1] == QLatin1Char('i');
    style.font.underline = flags[2] == QLatin1Char('u');
    style.font.strikeOut = flags[3] == QLatin1Char('s');
    style.font.colour = number(4);
    style.brushStyle = number(5);
    style.brushForeground = number(6);
    style.brushBackground = number(7);
    style.left = {number(8), number(9)};
    style.top = {number(10), number(11)};
    style.right = {number(12), number(13)};
    style.bottom = {number(14), number(15)};
    style.numberFormat = number(16);
    // Larger numbers are cut to 6 before the cast, so 9 gives 6; the pattern takes digits only, so
    // none is negative.
    style.horizontal = static_cast<HorizontalAlignment>(std::min(number(17), 6));
    style.vertical = static_cast<VerticalAlignment>(std::min(number(18), 3));
    style.wordBreak = number(19) != 0;
    style.flags = number(20);
    return style;
  }

  SheetBook* book_;
};

// Without --dpi the scale keeps its default, and of several the last counts. Any other word, or a
// --dpi with no value after it, returns false and main prints the usage.
bool readOptions(int argc, char** argv, int from, XlsScreenScale* scale) {
  for (int i = from; i < argc; ++i) {
    if (QString::fromLocal8Bit(argv[i]) == QLatin1String("--dpi") && i + 1 < argc) {
      bool ok = false;
      scale->pixelsPerInch = QString::fromLocal8Bit(argv[++i]).toDouble(&ok);
      if (!ok || scale->pixelsPerInch <= 0) return false;
    } else {
      return false;
    }
  }
  return true;
}

bool readFile(const QString& path, QByteArray* bytes) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    errors() << "ERROR cannot open " << path << '\n';
    return false;
  }
  *bytes = file.readAll();
  return true;
}

// The result is the exit status, and main goes no further when it is not 0. Unsupported functions
// only warn, with the text the reader keeps for that failure.
int readBook(const QString& path, const XlsScreenScale& scale, SheetBook* book) {
  QByteArray bytes;
  if (!readFile(path, &bytes)) return 1;
  XlsReadOptions options;
  options.scale = scale;
  try {
    const XlsReadOutcome outcome = readXlsWorkbook(bytes, book, options);
    for (const QString& warning : outcome.warnings) errors() << "WARNING " << warning << '\n';
    if (outcome.unsupportedFunctions) errors() << "WARNING " << XlsReadError::messageFor(XlsReadFailure::UnknownFunctions) << '\n';
  } catch (const XlsReadError& error) {
    errors() << "ERROR " << error.message() << '\n';
    return 1;
  }
  return 0;
}

int writeBook(const SheetBook& book, const QString& path, const XlsScreenScale& scale) {
  // QSaveFile writes to a temporary file that replaces the target at commit, so a failed write
  // leaves an existing file as it was.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    errors() << "ERROR cannot write " << path << '\n';
    return 1;
  }
  try {
    XlsWriteOptions options;
    options.scale = scale;
    const XlsWriteOutcome outcome = writeXlsWorkbook(book, &file, options);
    for (const QString& warning : outcome.warnings) errors() << "WARNING " << warning << '\n';
  } catch (const XlsWriteError& error) {
    file.cancelWriting();
    errors() << "ERROR " << error.message() << '\n';
    return 1;
  }
  if (!file.commit()) {
    errors() << "ERROR " << XlsWriteError(XlsWriteFailure::TargetFailed, file.errorString()).message() << '\n';
    return 1;
  }
  return 0;
}

int buildFromDescription(const QString& path, SheetBook* book) {
  QByteArray bytes;
  if (!readFile(path, &bytes)) return 1;
  DescribedBook description(book);
  int number = 0;
  for (const QString& line : QString::fromUtf8(bytes).split(QLatin1Char('\n'))) {
    // Skipped lines count too, so that the number in an error matches the line in the file.
    ++number;
    // A '\r' left from a Windows line end would stick to the last word, and "hidden" would no
    // longer be recognised.
    const QString text = line.endsWith(QLatin1Char('\r')) ? line.chopped(1) : line;
    if (text.trimmed().isEmpty() || text.startsWith(QLatin1Char('#'))) continue;
    try {
      description.line(text);
    } catch (const DescriptionError& error) {
      errors() << "ERROR line " << number << ": " << error.what << '\n';
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const QString command = QString::fromLocal8Bit(argv[1]);
  XlsScreenScale scale;
  // The two commands differ only in where the book comes from. The input is read whole and closed
  // before the output is opened.
  if (command == QLatin1String("write") || command == QLatin1String("roundtrip")) {
    if (argc < 4 || !readOptions(argc, argv, 4, &scale)) return usage();
    SheetBook book;
    const QString from = QString::fromLocal8Bit(argv[2]);
    const int read = command == QLatin1String("write") ? buildFromDescription(from, &book) : readBook(from, scale, &book);
    if (read != 0) return read;
    return writeBook(book, QString::fromLocal8Bit(argv[3]), scale);
  }
  if (command != QLatin1String("dump") || !readOptions(argc, argv, 3, &scale)) return usage();
  SheetBook book;
  if (const int read = readBook(QString::fromLocal8Bit(argv[2]), scale, &book); read != 0) return read;
  // Reached only after a successful read, so a failed one leaves standard output empty.
  QTextStream out(stdout);
  out.setEncoding(QStringConverter::Utf8);
  out << xlsBookDump(book);
  return 0;
}
