// The formula parser (recursive descent over the text, one level per
// binding strength) and the printer.
#include "platform/spreadsheet/formula.h"

#include "platform/spreadsheet/sheet_page.h"

#include <array>
#include <charconv>
#include <cmath>

namespace zentavo::spreadsheet {
namespace {

using NodePtr = std::unique_ptr<FormulaNode>;

NodePtr makeNode(FormulaNode::Kind kind) {
  auto node = std::make_unique<FormulaNode>();
  node->kind = kind;
  return node;
}

// Without a right operand the node gets a single argument; that is the form for signs, percent and
// parentheses.
NodePtr makeOperator(FormulaOp op, NodePtr left, NodePtr right = nullptr) {
  NodePtr node = makeNode(FormulaNode::Kind::Operator);
  node->op = op;
  node->args.push_back(std::move(left));
  if (right)
    node->args.push_back(std::move(right));
  return node;
}

// ASCII letters only, because column names are computed from the distance to 'A'. Other alphabets
// get in through isWordChar.
bool isLetter(QChar c) { return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')); }
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool isWordChar(QChar c) {
  return isLetter(c) || isDigit(c) || c == QLatin1Char('_') || c == QLatin1Char('.') || c == QLatin1Char('\\') ||
         (c.unicode() > 127 && c.isLetterOrNumber());
}

// Each parse method returns null on failure, and in general leaves the position wherever it
// stopped. The row, cell and column readings are trials, so parseRowRange, readCell,
// readColumnOnly and parseCellOrColumns put the position back when they fail. The text and the
// syntax are held by reference and must outlive the parser.
class Parser {
 public:
  Parser(const QString& text, const FormulaSyntax& syntax) : text_(text), syntax_(syntax) {}

  ParsedFormula run() {
    ParsedFormula result;
    if (text_.size() > kFormulaMaxLength) {
      result.error = SheetError::Value;
      return result;
    }
    if (at() == QLatin1Char('='))
      ++pos_;
    NodePtr root = parseComparison();
    skipSpaces();
    // Tested before the root, since excessive depth also comes back as null and would otherwise
    // look like a plain syntax failure.
    if (tooDeep_) {
      result.error = SheetError::Value;
      return result;
    }
    // Text left over, as in "1 2", means the formula wasn't understood, and the root stays empty.
    if (root && pos_ == text_.size())
      result.root = std::move(root);
    return result;
  }

 private:
  // Past the end this gives the null character, which matches no token, so lookahead needs no
  // bounds checks of its own.
  QChar at(qsizetype offset = 0) const {
    const qsizetype i = pos_ + offset;
    return i < text_.size() ? text_[i] : QChar();
  }
  bool skipSpaces() {
    const qsizetype start = pos_;
    while (at() == QLatin1Char(' ') || at() == QLatin1Char('\n') || at() == QLatin1Char('\r') || at() == QLatin1Char('\t'))
      ++pos_;
    return pos_ != start;
  }
  // Blanks are skipped even when the character isn't there. Code for which a blank has meaning
  // must save the position first.
  bool take(QChar c) {
    skipSpaces();
    if (at() != c)
      return false;
    ++pos_;
    return true;
  }

  // Guards every level that recurses, so deep nesting stops cleanly.
  struct Depth {
    // The flag is never cleared, so once the limit is passed every later guard fails as well and
    // the parse unwinds. One pair of parentheses costs three levels: its own, the comparison
    // inside it and the sign level below that.
    explicit Depth(Parser* parser) : parser(parser) {
      if (++parser->depth_ > kFormulaMaxDepth)
        parser->tooDeep_ = true;
    }
    ~Depth() { --parser->depth_; }
    bool ok() const { return !parser->tooDeep_; }
    Parser* parser;
  };

  NodePtr parseComparison() {
    Depth depth(this);
    if (!depth.ok())
      return nullptr;
    NodePtr left = parseConcat();
    while (left) {
      skipSpaces();
      FormulaOp op;
      // The operators of two characters come first; otherwise "<=" would be read as "<" with a
      // stray "=" as the start of the right operand.
      if (at() == QLatin1Char('<') && at(1) == QLatin1Char('=')) {
        op = FormulaOp::LessEqual;
        pos_ += 2;
      } else if (at() == QLatin1Char('>') && at(1) == QLatin1Char('=')) {
        op = FormulaOp::GreaterEqual;
        pos_ += 2;
      } else if (at() == QLatin1Char('<') && at(1) == QLatin1Char('>')) {
        op = FormulaOp::NotEqual;
        pos_ += 2;
      } else if (at() == QLatin1Char('<')) {
        op = FormulaOp::Less;
        ++pos_;
      } else if (at() == QLatin1Char('>')) {
        op = FormulaOp::Greater;
        ++pos_;
      } else if (at() == QLatin1Char('=')) {
        op = FormulaOp::Equal;
        ++pos_;
      } else {
        break;
      }
      NodePtr right = parseConcat();
      if (!right)
        return nullptr;
      left = makeOperator(op, std::move(left), std::move(right));
    }
    return left;
  }

  // Shared loop for the operators of one character. The parser for the next tighter level reads
  // the operands, and the tree grows to the left: "8-3-2" becomes (8-3)-2. The operator that pick
  // writes counts only when pick returns true.
  template <typename Next, typename Pick>
  NodePtr parseLeft(Next next, Pick pick) {
    NodePtr left = (this->*next)();
    while (left) {
      skipSpaces();
      FormulaOp op;
      if (!pick(at(), &op))
        break;
      ++pos_;
      NodePtr right = (this->*next)();
      if (!right)
        return nullptr;
      left = makeOperator(op, std::move(left), std::move(right));
    }
    return left;
  }

  NodePtr parseConcat() {
    return parseLeft(&Parser::parseAdditive, [](QChar c, FormulaOp* op) {
      *op = FormulaOp::Concat;
      return c == QLatin1Char('&');
    });
  }
  NodePtr parseAdditive() {
    return parseLeft(&Parser::parseMultiplicative, [](QChar c, FormulaOp* op) {
      *op = c == QLatin1Char('+') ? FormulaOp::Add : FormulaOp::Subtract;
      return c == QLatin1Char('+') || c == QLatin1Char('-');
    });
  }
  NodePtr parseMultiplicative() {
    return parseLeft(&Parser::parsePower, [](QChar c, FormulaOp* op) {
      *op = c == QLatin1Char('*') ? FormulaOp::Multiply : FormulaOp::Divide;
      return c == QLatin1Char('*') || c == QLatin1Char('/');
    });
  }
  // Powers group to the left as well, so "2^3^2" is (2^3)^2. Signs bind tighter than the power:
  // "-2^2" is (-2)^2.
  NodePtr parsePower() {
    return parseLeft(&Parser::parsePercent, [](QChar c, FormulaOp* op) {
      *op = FormulaOp::Power;
      return c == QLatin1Char('^');
    });
  }
  // The loop accepts repeated signs such as "5%%". The minus in "-5%" is read below this level, so
  // the percent is applied to the negated number.
  NodePtr parsePercent() {
    NodePtr operand = parseUnary();
    while (operand && take(QLatin1Char('%')))
      operand = makeOperator(FormulaOp::Percent, std::move(operand));
    return operand;
  }
  NodePtr parseUnary() {
    // A row of signs such as "---1" recurses here without passing parseComparison, so this level
    // needs its own guard.
    Depth depth(this);
    if (!depth.ok())
      return nullptr;
    skipSpaces();
    if (at() == QLatin1Char('-') || at() == QLatin1Char('+')) {
      const FormulaOp op = at() == QLatin1Char('-') ? FormulaOp::Negate : FormulaOp::Plus;
      ++pos_;
      NodePtr operand = parseUnary();
      return operand ? makeOperator(op, std::move(operand)) : nullptr;
    }
    return parseIntersection();
  }

  // A blank between two references intersects them.
  NodePtr parseIntersection() {
    NodePtr left = parseRange();
    while (left) {
      const qsizetype before = pos_;
      // The blank counts as an operator only when a reference can start after it. In "A1 +B1" it's
      // plain spacing, and the position goes back so that the outer levels handle what follows.
      if (!skipSpaces() || !(startsReference() || startsRowRange())) {
        pos_ = before;
        break;
      }
      NodePtr right = parseRange();
      if (!right)
        return nullptr;
      left = makeOperator(FormulaOp::Intersect, std::move(left), std::move(right));
    }
    return left;
  }
  // Whole rows ("2:3") stand on either side of an intersection as other
  // references do.
  bool startsRowRange() {
    const qsizetype start = pos_;
    const bool rows = isDigit(at()) && parseRowRange(QString(), QString()) != nullptr;
    pos_ = start;
    return rows;
  }
  bool startsReference() const {
    const QChar c = at();
    return isLetter(c) || c == QLatin1Char('$') || c == QLatin1Char('\'') || c == QLatin1Char('(') ||
           c == QLatin1Char('_') || (c.unicode() > 127 && c.isLetter());
  }

  // A plain "A1:B2" arrives from parsePrimary as one reference and never reaches the loop. The
  // operator is built for the rest, such as "A1:B2:C3", which becomes the range of A1:B2 and C3,
  // or a range with a name or a blank in it.
  NodePtr parseRange() {
    NodePtr left = parsePrimary();
    while (left) {
      // A blank before anything but ":" may be an intersection.
      const qsizetype before = pos_;
      skipSpaces();
      if (at() != QLatin1Char(':')) {
        pos_ = before;
        break;
      }
      ++pos_;
      skipSpaces();
      NodePtr right = parsePrimary();
      if (!right)
        return nullptr;
      left = makeOperator(FormulaOp::Range, std::move(left), std::move(right));
    }
    return left;
  }

  NodePtr parsePrimary() {
    skipSpaces();
    const QChar c = at();
    if (c.isNull())
      return nullptr;
    if (c == QLatin1Char('"'))
      return parseText();
    if (c == QLatin1Char('#'))
      return parseError();
    if (c == QLatin1Char('(')) {
      Depth depth(this);
      if (!depth.ok())
        return nullptr;
      ++pos_;
      NodePtr inner = parseComparison();
      // The list separator means a union only inside parentheses; directly within a function call
      // it separates arguments.
      while (inner && take(syntax_.list)) {
        NodePtr right = parseComparison();
        if (!right)
          return nullptr;
        inner = makeOperator(FormulaOp::Union, std::move(inner), std::move(right));
      }
      if (!inner || !take(QLatin1Char(')')))
        return nullptr;
      // Parentheses stay in the tree as a node, because the printer relies on them to reproduce
      // the grouping.
      return makeOperator(FormulaOp::Parens, std::move(inner));
    }
    // Tried before numbers, or "2:3" would be read as the number 2 followed by a range operator.
    if (NodePtr rows = parseRowRange(QString(), QString()))
      return rows;
    if (isDigit(c) || c == syntax_.decimal)
      return parseNumber();
    if (c == QLatin1Char('\''))
      return parseQuotedPage();
    return parseWord();
  }

  NodePtr parseText() {
    ++pos_;
    QString value;
    for (;;) {
      if (pos_ >= text_.size())
        return nullptr;
      if (at() == QLatin1Char('"')) {
        // A doubled quote stands for one: the first is skipped and the second added, so "a""b"
        // gives a"b. A single quote ends the text, and reaching the end of the formula first is a
        // failure.
        if (at(1) != QLatin1Char('"')) {
          ++pos_;
          break;
        }
        ++pos_;
      }
      value += at();
      ++pos_;
    }
    NodePtr node = makeNode(FormulaNode::Kind::Text);
    node->text = value;
    return node;
  }

  NodePtr parseError() {
    // Longest first, so "#N/A" is not taken for the start of another.
    static constexpr std::array<SheetError, 7> kErrors = {SheetError::DivZero, SheetError::Value, SheetError::Null,
                                                         SheetError::Name,    SheetError::Ref,   SheetError::Num,
                                                         SheetError::NA};
    for (SheetError error : kErrors) {
      const QString name = sheetErrorText(error);
      // Upper and lower case are equal here, so "#n/a" is read too. Near the end of the text mid
      // returns a shorter piece, which simply doesn't match.
      if (text_.mid(pos_, name.size()).compare(name, Qt::CaseInsensitive) == 0) {
        pos_ += name.size();
        NodePtr node = makeNode(FormulaNode::Kind::Error);
        node->error = error;
        return node;
      }
    }
    return nullptr;
  }

  NodePtr parseNumber() {
    QByteArray digits;
    while (isDigit(at()))
      digits += static_cast<char>(at().unicode()), ++pos_;
    if (at() == syntax_.decimal) {
      // The locale's decimal sign is stored as a point, the only one from_chars understands.
      digits += '.';
      ++pos_;
      while (isDigit(at()))
        digits += static_cast<char>(at().unicode()), ++pos_;
    }
    // The exponent is consumed only when a digit follows, with or without a sign. In "2e" the
    // letter stays unread and makes the check below fail.
    if ((at() == QLatin1Char('e') || at() == QLatin1Char('E')) &&
        (isDigit(at(1)) || ((at(1) == QLatin1Char('+') || at(1) == QLatin1Char('-')) && isDigit(at(2))))) {
      digits += 'e';
      ++pos_;
      if (at() == QLatin1Char('+') || at() == QLatin1Char('-'))
        digits += static_cast<char>(at().unicode()), ++pos_;
      while (isDigit(at()))
        digits += static_cast<char>(at().unicode()), ++pos_;
    }
    // A number must not run into a word: "12abc" fails, and so does "1.2.3", because the point is
    // also a word character.
    if (digits == "." || isWordChar(at()))
      return nullptr;
    double value = 0;
    const auto [end, status] = std::from_chars(digits.constData(), digits.constData() + digits.size(), value);
    // A value too large for a double, such as "1e999", is refused instead of becoming infinity.
    if (status != std::errc() || end != digits.constData() + digits.size() || !std::isfinite(value))
      return nullptr;
    NodePtr node = makeNode(FormulaNode::Kind::Number);
    node->number = value;
    return node;
  }

  // "'Page name'!A1", or "'First:Last'!A1" for a range of pages.
  NodePtr parseQuotedPage() {
    ++pos_;
    QString name;
    for (;;) {
      if (pos_ >= text_.size())
        return nullptr;
      if (at() == QLatin1Char('\'')) {
        // Two apostrophes in a row stand for one in the page name; a single one closes it.
        if (at(1) != QLatin1Char('\'')) {
          ++pos_;
          break;
        }
        ++pos_;
      }
      name += at();
      ++pos_;
    }
    if (name.isEmpty() || at() != QLatin1Char('!'))
      return nullptr;
    ++pos_;
    // The first colon splits the name: "'Jan:Mar'!A1" gives the pages Jan and Mar. Without a colon
    // the last page stays empty, which marks a reference to one page, so an empty side next to a
    // colon is refused.
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    const QString first = colon < 0 ? name : name.left(colon);
    const QString last = colon < 0 ? QString() : name.mid(colon + 1);
    if (first.isEmpty() || (colon >= 0 && last.isEmpty()))
      return nullptr;
    return parsePageReference(first, last);
  }

  // What follows "Page!": a cell, a range of cells, columns or rows.
  NodePtr parsePageReference(const QString& first, const QString& last) {
    if (NodePtr rows = parseRowRange(first, last))
      return rows;
    NodePtr node = parseCellOrColumns(first, last);
    return node;
  }

  // "[$]digits:[$]digits", a range of whole rows.
  NodePtr parseRowRange(const QString& first, const QString& last) {
    const qsizetype start = pos_;
    FormulaCellRef top;
    FormulaCellRef bottom;
    if (readRow(&top) && at() == QLatin1Char(':')) {
      ++pos_;
      // "5:1,25" under a comma decimal is a number after the colon, as
      // "5:1.25" is under a point.
      if (readRow(&bottom) && !isWordChar(at()) && at() != syntax_.decimal) {
        top.column = 0;
        bottom.column = kSheetColumns - 1;
        return makeReference(first, last, top, bottom, false, /*wholeRows=*/true);
      }
    }
    pos_ = start;
    return nullptr;
  }
  bool readRow(FormulaCellRef* ref) {
    if (at() == QLatin1Char('$')) {
      ref->absoluteRow = true;
      ++pos_;
    }
    int row = 0;
    bool any = false;
    while (isDigit(at())) {
      row = row * 10 + (at().unicode() - '0');
      any = true;
      ++pos_;
      // Checked after every digit, so a long run of digits stops before the int can overflow.
      if (row > kSheetRows)
        return false;
    }
    ref->row = row - 1;
    // Rows are written from 1 and stored from 0; "0" has digits but is no row.
    return any && row >= 1;
  }
  bool readColumn(FormulaCellRef* ref) {
    if (at() == QLatin1Char('$')) {
      ref->absoluteColumn = true;
      ++pos_;
    }
    int column = 0;
    bool any = false;
    while (isLetter(at())) {
      // Letters count in base 26 with A as 1, not 0: "AA" is 1*26+1 = 27, stored as 26. Lower case
      // reads the same.
      column = column * 26 + (at().toUpper().unicode() - 'A' + 1);
      any = true;
      ++pos_;
      if (column > kSheetColumns)
        return false;
    }
    ref->column = column - 1;
    return any;
  }
  // A cell "[$]A[$]1" when the text there is one; the position is kept
  // otherwise.
  bool readCell(FormulaCellRef* ref) {
    const qsizetype start = pos_;
    *ref = {};
    // The next character decides whether this is a cell: "A1B" is a longer word, "A1(" a call and
    // "A1!" a page name.
    if (readColumn(ref) && readRow(ref) && !isWordChar(at()) && at() != QLatin1Char('(') && at() != QLatin1Char('!'))
      return true;
    pos_ = start;
    return false;
  }
  bool readColumnOnly(FormulaCellRef* ref) {
    const qsizetype start = pos_;
    *ref = {};
    if (readColumn(ref) && !isWordChar(at()))
      return true;
    pos_ = start;
    return false;
  }

  // The corners are stored as written and not sorted, so "B2:A1" keeps B2 first. For whole columns
  // the rows are set here to cover the sheet; for whole rows the caller has set the columns.
  // Dollar flags on the implied part are cleared.
  NodePtr makeReference(const QString& first, const QString& last, FormulaCellRef a, FormulaCellRef b, bool single,
                        bool wholeRows = false, bool wholeColumns = false) {
    NodePtr node = makeNode(FormulaNode::Kind::Reference);
    node->firstPage = first;
    node->lastPage = last;
    if (wholeColumns) {
      a.row = 0;
      b.row = kSheetRows - 1;
      a.absoluteRow = b.absoluteRow = false;
    }
    if (wholeRows)
      a.absoluteColumn = b.absoluteColumn = false;
    node->first = a;
    node->last = b;
    node->singleCell = single;
    node->wholeRows = wholeRows;
    node->wholeColumns = wholeColumns;
    return node;
  }

  NodePtr parseCellOrColumns(const QString& first, const QString& last) {
    const qsizetype start = pos_;
    FormulaCellRef a;
    if (readCell(&a)) {
      const qsizetype afterCell = pos_;
      FormulaCellRef b;
      if (at() == QLatin1Char(':')) {
        ++pos_;
        if (readCell(&b))
          return makeReference(first, last, a, b, false);
      }
      // What follows the colon is no cell, as in "A1:name". The position returns to the colon, so
      // parseRange can build a range operator from it.
      pos_ = afterCell;
      return makeReference(first, last, a, a, true);
    }
    // "A:C" becomes the columns 0 to 2. A lone "A" isn't a reference; the position is restored and
    // parseWord goes on to read it as a name.
    if (readColumnOnly(&a) && at() == QLatin1Char(':')) {
      ++pos_;
      FormulaCellRef b;
      if (readColumnOnly(&b))
        return makeReference(first, last, a, b, false, false, /*wholeColumns=*/true);
    }
    pos_ = start;
    return nullptr;
  }

  // The order of the trials decides the meaning: a reference first, then a page prefix, a range of
  // pages, a call, TRUE or FALSE, and a name for what remains.
  NodePtr parseWord() {
    if (NodePtr reference = parseCellOrColumns(QString(), QString()))
      return reference;
    const QChar c = at();
    if (!(isLetter(c) || c == QLatin1Char('_') || c == QLatin1Char('\\') || (c.unicode() > 127 && c.isLetter())))
      return nullptr;
    const qsizetype start = pos_;
    while (isWordChar(at()))
      ++pos_;
    const QString word = text_.mid(start, pos_ - start);
    if (at() == QLatin1Char('!')) {
      ++pos_;
      return parsePageReference(word, QString());
    }
    if (at() == QLatin1Char(':')) {
      // "First:Last!A1", a range of pages without quotes.
      const qsizetype colon = pos_;
      ++pos_;
      const qsizetype lastStart = pos_;
      while (isWordChar(at()))
        ++pos_;
      if (pos_ > lastStart && at() == QLatin1Char('!')) {
        const QString lastPage = text_.mid(lastStart, pos_ - lastStart);
        ++pos_;
        return parsePageReference(word, lastPage);
      }
      // No page range after all; the colon is left for parseRange, which takes the word as its
      // left side.
      pos_ = colon;
    }
    skipSpaces();
    if (at() == QLatin1Char('(')) {
      // A letter whose capital is several characters (with combining marks
      // that are no name characters) keeps its case, so the name reads back.
      const QString upper = word.toUpper();
      return parseCall(upper.size() == word.size() ? upper : word);
    }
    if (word.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 ||
        word.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) {
      NodePtr node = makeNode(FormulaNode::Kind::Boolean);
      // The word is known to be one of the two, so its length tells them apart.
      node->truth = word.size() == 4;
      return node;
    }
    NodePtr node = makeNode(FormulaNode::Kind::Name);
    node->text = word;
    return node;
  }

  NodePtr parseCall(const QString& name) {
    Depth depth(this);
    if (!depth.ok())
      return nullptr;
    ++pos_;
    NodePtr node = makeNode(FormulaNode::Kind::Function);
    node->text = name;
    // Empty parentheses mean no arguments at all, whereas "F(,)" has two missing ones and "F(1,)"
    // has one value and one missing.
    if (take(QLatin1Char(')')))
      return node;
    for (;;) {
      skipSpaces();
      if (at() == syntax_.list || at() == QLatin1Char(')')) {
        node->args.push_back(makeNode(FormulaNode::Kind::Missing));
      } else {
        NodePtr arg = parseComparison();
        if (!arg)
          return nullptr;
        node->args.push_back(std::move(arg));
      }
      if (take(QLatin1Char(')')))
        return node;
      // After an argument only the closing parenthesis or a separator may follow; the text running
      // out ends here as a failure.
      if (!take(syntax_.list))
        return nullptr;
    }
  }

  const QString& text_;
  const FormulaSyntax& syntax_;
  qsizetype pos_ = 0;
  int depth_ = 0;
  bool tooDeep_ = false;
};

QString quotePage(const QString& name) {
  bool plain = !name.isEmpty() && (isLetter(name[0]) || name[0] == QLatin1Char('_'));
  // The point is a word character for the parser, but a page name containing one is quoted all the
  // same.
  for (QChar c : name)
    plain = plain && isWordChar(c) && c != QLatin1Char('.');
  // A page named like a cell must be quoted, or it would read as one.
  if (plain) {
    FormulaSyntax syntax;
    const ParsedFormula asCell = parseFormula(name, syntax);
    plain = !(asCell.root && asCell.root->kind == FormulaNode::Kind::Reference);
  }
  if (plain)
    return name;
  QString quoted = name;
  quoted.replace(QLatin1Char('\''), QLatin1String("''"));
  return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// The two flags choose the parts: whole rows print without the column, whole columns without the
// row number.
QString cellText(const FormulaCellRef& ref, bool column, bool row) {
  QString text;
  if (column) {
    if (ref.absoluteColumn)
      text += QLatin1Char('$');
    text += columnLetters(ref.column);
  }
  if (row) {
    if (ref.absoluteRow)
      text += QLatin1Char('$');
    text += QString::number(ref.row + 1);
  }
  return text;
}

QString numberText(double value, const FormulaSyntax& syntax) {
  std::array<char, 32> buffer{};
  // Without a precision to_chars writes the shortest text that reads back as the same double, so
  // 0.1 stays "0.1". It's at most 24 characters long, so the buffer suffices.
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  QString text = QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
  text.replace(QLatin1Char('.'), syntax.decimal);
  // A parsed number has no sign; "1e+20" is how the parser reads exponents.
  return text;
}

const char* operatorText(FormulaOp op) {
  switch (op) {
    case FormulaOp::Equal: return "=";
    case FormulaOp::NotEqual: return "<>";
    case FormulaOp::Less: return "<";
    case FormulaOp::LessEqual: return "<=";
    case FormulaOp::Greater: return ">";
    case FormulaOp::GreaterEqual: return ">=";
    case FormulaOp::Concat: return "&";
    case FormulaOp::Add: return "+";
    case FormulaOp::Subtract: return "-";
    case FormulaOp::Multiply: return "*";
    case FormulaOp::Divide: return "/";
    case FormulaOp::Power: return "^";
    case FormulaOp::Intersect: return " ";
    case FormulaOp::Range: return ":";
    case FormulaOp::Negate: return "-";
    case FormulaOp::Plus: return "+";
    case FormulaOp::Percent: return "%";
    // The printer writes these two itself: a union uses the syntax's list separator, and
    // parentheses enclose their operand.
    case FormulaOp::Union:
    case FormulaOp::Parens: break;
  }
  return "";
}

// The node whose text a node's printed text ends with.
const FormulaNode& lastPrinted(const FormulaNode& node) {
  // Parentheses and percent print a character of their own after the operand, so the node itself
  // is the last one printed.
  if (node.kind != FormulaNode::Kind::Operator || node.op == FormulaOp::Parens || node.op == FormulaOp::Percent)
    return node;
  return lastPrinted(*node.args.back());
}

// quoteLeadingPage: the text is printed right after a range's ":", where
// a plain page name in front would read back as the first of a range of
// pages ("B1:B!C2" is the cell C2 of pages B1 to B), so it is quoted.
void print(const FormulaNode& node, const FormulaSyntax& syntax, QString* out, bool quoteLeadingPage = false) {
  switch (node.kind) {
    case FormulaNode::Kind::Number: *out += numberText(node.number, syntax); return;
    case FormulaNode::Kind::Text: {
      QString text = node.text;
      text.replace(QLatin1Char('"'), QLatin1String("\"\""));
      *out += QLatin1Char('"') + text + QLatin1Char('"');
      return;
    }
    case FormulaNode::Kind::Boolean: *out += node.truth ? QLatin1String("TRUE") : QLatin1String("FALSE"); return;
    case FormulaNode::Kind::Error: *out += sheetErrorText(node.error); return;
    case FormulaNode::Kind::Name: *out += node.text; return;
    // Nothing between two separators reads back as a missing argument.
    case FormulaNode::Kind::Missing: return;
    case FormulaNode::Kind::Reference: {
      if (!node.firstPage.isEmpty()) {
        if (node.lastPage.isEmpty()) {
          // quotePage returns the name unchanged when it needs no quotes, so equality means that
          // they still have to be added here.
          const QString page = quotePage(node.firstPage);
          *out += quoteLeadingPage && page == node.firstPage ? QLatin1Char('\'') + page + QLatin1Char('\'') : page;
        } else {
          // A range of pages is quoted in every case, with apostrophes doubled, which is the form
          // parseQuotedPage splits at the colon.
          QString both = node.firstPage + QLatin1Char(':') + node.lastPage;
          both.replace(QLatin1Char('\''), QLatin1String("''"));
          *out += QLatin1Char('\'') + both + QLatin1Char('\'');
        }
        *out += QLatin1Char('!');
      }
      const bool wholeRows = node.wholeRows;
      const bool wholeColumns = node.wholeColumns;
      *out += cellText(node.first, !wholeRows, !wholeColumns);
      if (!node.singleCell)
        *out += QLatin1Char(':') + cellText(node.last, !wholeRows, !wholeColumns);
      return;
    }
    case FormulaNode::Kind::Function: {
      *out += node.text + QLatin1Char('(');
      for (std::size_t i = 0; i < node.args.size(); ++i) {
        if (i > 0)
          *out += syntax.list;
        print(*node.args[i], syntax, out);
      }
      *out += QLatin1Char(')');
      return;
    }
    case FormulaNode::Kind::Operator: break;
  }
  switch (node.op) {
    case FormulaOp::Parens:
      *out += QLatin1Char('(');
      print(*node.args[0], syntax, out);
      *out += QLatin1Char(')');
      return;
    case FormulaOp::Negate:
    case FormulaOp::Plus:
      *out += QLatin1String(operatorText(node.op));
      // The flag isn't passed on, because the sign stands between the colon and the page name.
      print(*node.args[0], syntax, out);
      return;
    case FormulaOp::Percent:
      print(*node.args[0], syntax, out, quoteLeadingPage);
      *out += QLatin1Char('%');
      return;
    case FormulaOp::Range:
      print(*node.args[0], syntax, out, quoteLeadingPage);
      // "n:B" or "1:2" would read back as whole columns or rows, also when
      // the name or number ends a longer left side ("A1:B :C").
      if (const FormulaNode& last = lastPrinted(*node.args[0]);
          last.kind == FormulaNode::Kind::Name || last.kind == FormulaNode::Kind::Number)
        *out += QLatin1Char(' ');
      *out += QLatin1Char(':');
      print(*node.args[1], syntax, out, true);
      return;
    default:
      // The left operand begins this node's text and inherits the flag; the right one follows an
      // operator and doesn't need it.
      print(*node.args[0], syntax, out, quoteLeadingPage);
      *out += node.op == FormulaOp::Union ? QString(syntax.list) : QString::fromLatin1(operatorText(node.op));
      print(*node.args[1], syntax, out);
      return;
  }
}

}  // namespace

FormulaSyntax FormulaSyntax::forLocale(const QLocale& locale) {
  FormulaSyntax syntax;
  const QString decimal = locale.decimalPoint();
  // A decimal sign of more than one character can't be matched by the parser, so the point is used
  // instead.
  syntax.decimal = decimal.size() == 1 ? decimal[0] : QLatin1Char('.');
  // With a decimal comma the separator must differ, or "1,5" in a call could be one number or two
  // arguments.
  if (syntax.decimal == QLatin1Char(','))
    syntax.list = QLatin1Char(';');
  return syntax;
}

ParsedFormula parseFormula(const QString& text, const FormulaSyntax& syntax) {
  return Parser(text, syntax).run();
}

// The leading "=" is the one the parser skips, so the result can be given back to parseFormula
// with the same syntax.
QString formulaText(const FormulaNode& root, const FormulaSyntax& syntax) {
  QString out = QStringLiteral("=");
  print(root, syntax, &out);
  return out;
}

QString columnLetters(int column) {
  if (column < 0 || column >= kSheetColumns)
    return QString();
  QString letters;
  // The reverse of readColumn. For column 26, n starts at 27 and gives "A", then n becomes 1 and
  // gives another "A" in front: "AA". Subtracting 1 in each round accounts for there being no
  // letter for zero.
  for (int n = column + 1; n > 0; n = (n - 1) / 26)
    letters.prepend(QLatin1Char(static_cast<char>('A' + (n - 1) % 26)));
  return letters;
}

}  // namespace zentavo::spreadsheet
