/*
 * Rebuilds an expression tree from postfix token bytes: Translation::run takes tokens through a
 * bounds-checked Reader, pushes a node for each operand and folds nodes already on the stack into
 * operators and function calls. Exactly one node must remain, which translate() prints as text and
 * parses again as a check. Failures travel as exceptions and end as a problem message with empty
 * text. A token that points to a shared or array formula is no failure: run returns null and the
 * result carries that formula's cell instead.
 */
#include "sections/finance/xls/xls_formula_translator.h"

#include "platform/spreadsheet/formula_builtins.h"
#include "platform/spreadsheet/sheet_page.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace zentavo::finance::xls {

using spreadsheet::FormulaCellRef;
using spreadsheet::FormulaNode;
using spreadsheet::FormulaOp;
using spreadsheet::SheetError;

namespace {

using NodePtr = std::unique_ptr<FormulaNode>;

// Thrown inside one translation; the caller keeps the cell's cached value.
struct Unreadable : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// Not derived from Unreadable, so that translate() can catch it on its own and set
// unsupportedFunction.
struct UnknownFunction {};

NodePtr node(FormulaNode::Kind kind) {
  auto made = std::make_unique<FormulaNode>();
  made->kind = kind;
  return made;
}

// A cursor over bytes it does not own. The reads check the remaining length through need() before
// they move on, so a token cut short ends in Unreadable. Two-byte and four-byte values are
// little-endian: 34 12 reads as 0x1234.
class Reader {
 public:
  Reader(QByteArrayView bytes) : bytes_(bytes) {}
  bool atEnd() const { return at_ >= bytes_.size(); }
  std::uint8_t u8() {
    need(1);
    return static_cast<std::uint8_t>(bytes_[at_++]);
  }
  std::uint16_t u16() {
    // The low byte is read in a statement of its own because C++ does not fix the order in which
    // the operands of | are evaluated.
    const std::uint16_t low = u8();
    return static_cast<std::uint16_t>(low | (u8() << 8));
  }
  std::uint32_t u32() {
    const std::uint32_t low = u16();
    return low | (static_cast<std::uint32_t>(u16()) << 16);
  }
  double f64() {
    need(8);
    double value;
    // A number can start at any offset in the token bytes, so it is copied out instead of being
    // read through a double pointer.
    std::memcpy(&value, bytes_.data() + at_, 8);
    at_ += 8;
    return value;
  }
  void skip(qsizetype count) {
    need(count);
    at_ += count;
  }
  // The count is in characters, and bit 0 of the next byte tells whether each takes two bytes or
  // one. "ab" in the narrow form is 02 00 61 62; narrow bytes become the code points 0 to 255
  // directly.
  QString shortString() {
    const int count = u8();
    const bool wide = (u8() & 1) != 0;
    QString text;
    need(wide ? 2 * count : count);
    for (int i = 0; i < count; ++i) text.append(QChar(wide ? u16() : u8()));
    return text;
  }

 private:
  void need(qsizetype count) const {
    if (count < 0 || at_ + count > bytes_.size()) throw Unreadable("a token runs past its formula");
  }
  QByteArrayView bytes_;
  qsizetype at_ = 0;
};

SheetError errorOfCode(int code) {
  SheetError error = SheetError::Null;
  if (!xlsErrorFromCode(code, &error)) throw Unreadable("an unknown error constant");
  return error;
}

// The work on one formula. The stack holds finished subtrees, the leftmost operand deepest. After
// run() it still holds the emptied slot of the root, so each formula needs a new object.
class Translation {
 public:
  Translation(const XlsFormulaContext& context, int baseColumn, int baseRow)
      : context_(context), baseColumn_(baseColumn), baseRow_(baseRow) {}

  NodePtr run(QByteArrayView tokens, XlsFormulaResult* result) {
    Reader in(tokens);
    while (!in.atEnd()) {
      // Of the classes, 0x44 and 0x64 both come down to 0x24, the single cell, while tokens under
      // 0x20 stay as they are.
      const std::uint8_t token = in.u8();
      // Reference tokens come in three classes (reference, value, array)
      // that differ only in the top bits; the text is the same.
      const std::uint8_t base = token >= 0x20 ? static_cast<std::uint8_t>((token & 0x1F) | 0x20) : token;
      // The position is stored row first. Reading stops here, and the null return leaves the text
      // and the problem empty, so the caller has to look at sharedPart.
      if (token == 0x01 || token == 0x02) {
        result->sharedPart = true;
        result->sharedRow = in.u16();
        result->sharedColumn = in.u16();
        return nullptr;
      }
      if (token >= 0x03 && token <= 0x11) {
        binary(token);
        continue;
      }
      switch (base == token ? token : base) {
        case 0x12: unary(FormulaOp::Plus); break;
        case 0x13: unary(FormulaOp::Negate); break;
        case 0x14: unary(FormulaOp::Percent); break;
        case 0x15: unary(FormulaOp::Parens); break;
        case 0x16: push(node(FormulaNode::Kind::Missing)); break;
        case 0x17: {
          NodePtr text = node(FormulaNode::Kind::Text);
          text->text = in.shortString();
          push(std::move(text));
          break;
        }
        case 0x19: attribute(&in); break;
        case 0x1C: {
          NodePtr error = node(FormulaNode::Kind::Error);
          error->error = errorOfCode(in.u8());
          push(std::move(error));
          break;
        }
        case 0x1D: {
          NodePtr truth = node(FormulaNode::Kind::Boolean);
          truth->truth = in.u8() != 0;
          push(std::move(truth));
          break;
        }
        case 0x1E: number(in.u16()); break;
        case 0x1F: number(in.f64()); break;
        // This form stores no argument count; -1 makes function() take it from the function table.
        case 0x21: function(in.u16(), -1); break;
        case 0x22: {
          // The top bit of each field is not part of its number: a count byte of 0x83 means 3
          // arguments. The count comes before the function number, so it is read first.
          const int count = in.u8() & 0x7F;
          function(in.u16() & 0x7FFF, count);
          break;
        }
        case 0x23: name(in.u32()); break;
        case 0x24: push(reference(&in, false)); break;
        case 0x25: push(area(&in, false)); break;
        case 0x26: case 0x27: case 0x28: in.skip(6); break;  // the sub-expression follows as usual
        case 0x29: case 0x2E: case 0x2F: in.skip(2); break;
        // References that show as #REF! still take up the room of a cell (4 bytes) or an area (8).
        // Skipping exactly that much keeps the reader on the start of the next token.
        case 0x2A: in.skip(4); push(refError()); break;
        case 0x2B: in.skip(8); push(refError()); break;
        // Only these two forms measure their relative parts from the base cell; the others store
        // positions on the page.
        case 0x2C: push(reference(&in, true)); break;
        case 0x2D: push(area(&in, true)); break;
        case 0x39: throw UnknownFunction();  // an external name: add-in functions
        case 0x3A: {
          // The page index precedes the coordinates in the token, so it has to be read before
          // reference() is called.
          const QString page = pageOf(in.u16());
          NodePtr ref = reference(&in, false);
          ref->firstPage = page;
          push(std::move(ref));
          break;
        }
        case 0x3B: {
          const QString page = pageOf(in.u16());
          NodePtr ref = area(&in, false);
          ref->firstPage = page;
          push(std::move(ref));
          break;
        }
        // As 0x2A and 0x2B, with two more bytes for the page index: 4 + 2 and 8 + 2.
        case 0x3C: in.skip(6); push(refError()); break;
        case 0x3D: in.skip(10); push(refError()); break;
        default: throw Unreadable("an unknown token");
      }
    }
    // Empty input leaves no node, and operands without an operator leave several; both are
    // refused.
    if (stack_.size() != 1) throw Unreadable("tokens that do not make one expression");
    return std::move(stack_.back());
  }

 private:
  void push(NodePtr made) { stack_.push_back(std::move(made)); }
  // Only checks the depth and takes nothing off the stack.
  void operands(std::size_t count) {
    if (stack_.size() < count) throw Unreadable("an operator without its operands");
  }
  NodePtr pop() {
    operands(1);
    NodePtr top = std::move(stack_.back());
    stack_.pop_back();
    return top;
  }

  void binary(std::uint8_t token) {
    static const FormulaOp kOps[] = {FormulaOp::Add,          FormulaOp::Subtract,  FormulaOp::Multiply,
                                     FormulaOp::Divide,       FormulaOp::Power,     FormulaOp::Concat,
                                     FormulaOp::Less,         FormulaOp::LessEqual, FormulaOp::Equal,
                                     FormulaOp::GreaterEqual, FormulaOp::Greater,   FormulaOp::NotEqual,
                                     FormulaOp::Intersect,    FormulaOp::Union,     FormulaOp::Range};
    operands(2);
    // The right operand was pushed last and so comes off first; swapping these two lines would
    // turn A1-B1 into B1-A1.
    NodePtr right = pop();
    NodePtr left = pop();
    NodePtr op = node(FormulaNode::Kind::Operator);
    // The table follows the token order from 0x03 to 0x11, so 0x05 gives index 2, Multiply. run()
    // lets only that range in here.
    op->op = kOps[token - 0x03];
    op->args.push_back(std::move(left));
    op->args.push_back(std::move(right));
    push(std::move(op));
  }

  void unary(FormulaOp kind) {
    NodePtr op = node(FormulaNode::Kind::Operator);
    op->op = kind;
    op->args.push_back(pop());
    push(std::move(op));
  }

  void number(double value) {
    NodePtr made = node(FormulaNode::Kind::Number);
    made->number = value;
    push(std::move(made));
  }

  void attribute(Reader* in) {
    const std::uint8_t flags = in->u8();
    if (flags & 0x04) {
      // The choose form's jump table: one offset per choice and one more.
      const int count = in->u16();
      in->skip(2 * (static_cast<qsizetype>(count) + 1));
      return;
    }
    in->skip(2);
    // A sum of one argument can be stored as this attribute instead of a function token, so the
    // call is built here around the top node.
    if (flags & 0x10) {
      NodePtr sum = node(FormulaNode::Kind::Function);
      sum->text = QStringLiteral("SUM");
      sum->args.push_back(pop());
      push(std::move(sum));
    }
  }

  // A negative `count` asks for the function's fixed number of arguments. A number outside the
  // table gives up the whole formula, since its name cannot be printed.
  void function(int number, int count) {
    const spreadsheet::BuiltinFunction* builtin = spreadsheet::builtinFunction(number);
    if (builtin == nullptr) throw UnknownFunction();
    if (count < 0) count = builtin->minArgs;
    if (count < 0 || static_cast<std::size_t>(count) > stack_.size()) {
      throw Unreadable("a function without its arguments");
    }
    NodePtr call = node(FormulaNode::Kind::Function);
    call->text = QString::fromLatin1(builtin->name);
    // The arguments lie on the stack in written order. With 5 nodes and a count of 3, `from` is 2:
    // nodes 2, 3 and 4 move into the call, and the resize drops their emptied slots before the
    // call is pushed.
    const std::size_t from = stack_.size() - static_cast<std::size_t>(count);
    for (std::size_t i = from; i < stack_.size(); ++i) call->args.push_back(std::move(stack_[i]));
    stack_.resize(from);
    push(std::move(call));
  }

  void name(std::uint32_t number) {
    const std::optional<QString> defined = context_.definedName(static_cast<int>(number));
    if (!defined) throw Unreadable("a name the workbook does not define");
    NodePtr made = node(FormulaNode::Kind::Name);
    made->text = *defined;
    push(std::move(made));
  }

  QString pageOf(int xti) const {
    const std::optional<QString> page = context_.pageForXti(xti);
    if (!page) throw Unreadable("a reference to a page the workbook lacks");
    return *page;
  }

  static NodePtr refError() {
    NodePtr error = node(FormulaNode::Kind::Error);
    error->error = SheetError::Ref;
    return error;
  }

  // Undoes the compiler's columnWord: 0xC001 is column 1 with both parts relative. The row's flag
  // sits in the column word too, which is why both words are needed for either part.
  FormulaCellRef corner(std::uint16_t row, std::uint16_t columnWord, bool relativeToBase) const {
    FormulaCellRef ref;
    const bool columnRelative = (columnWord & 0x4000) != 0;
    const bool rowRelative = (columnWord & 0x8000) != 0;
    ref.absoluteColumn = !columnRelative;
    ref.absoluteRow = !rowRelative;
    ref.column = columnWord & 0x3FFF;
    ref.row = row;
    if (relativeToBase) {
      // The low byte is a signed distance that wraps within 256 columns: from base column 2, 0xFE
      // (-2) gives column 0, and from base column 0, 0xFF (-1) gives 255. Rows wrap in the same
      // way within 65,536.
      if (columnRelative) ref.column = (baseColumn_ + static_cast<std::int8_t>(columnWord & 0xFF)) & 0xFF;
      if (rowRelative) ref.row = (baseRow_ + static_cast<std::int16_t>(row)) & 0xFFFF;
    }
    // The 14-bit column field can hold up to 16383, so a stored column may lie beyond the page.
    if (ref.column >= spreadsheet::kSheetColumns) throw Unreadable("a column past the page");
    return ref;
  }

  NodePtr reference(Reader* in, bool relativeToBase) {
    const std::uint16_t row = in->u16();
    const std::uint16_t column = in->u16();
    NodePtr ref = node(FormulaNode::Kind::Reference);
    ref->first = corner(row, column, relativeToBase);
    // Both corners are filled even for one cell, so code that reads `last` finds the same
    // position.
    ref->last = ref->first;
    ref->singleCell = true;
    return ref;
  }

  NodePtr area(Reader* in, bool relativeToBase) {
    const std::uint16_t firstRow = in->u16();
    const std::uint16_t lastRow = in->u16();
    const std::uint16_t firstColumn = in->u16();
    const std::uint16_t lastColumn = in->u16();
    NodePtr ref = node(FormulaNode::Kind::Reference);
    ref->first = corner(firstRow, firstColumn, relativeToBase);
    ref->last = corner(lastRow, lastColumn, relativeToBase);
    ref->singleCell = false;
    // Whole columns and rows are stored as areas over every row or column.
    if (ref->first.row == 0 && ref->last.row == spreadsheet::kSheetRows - 1 && !relativeToBase) {
      ref->wholeColumns = true;
    } else if (ref->first.column == 0 && ref->last.column == spreadsheet::kSheetColumns - 1 && !relativeToBase) {
      // Reached only when the rows do not span the page, so an area over the entire page counts as
      // whole columns.
      ref->wholeRows = true;
    }
    return ref;
  }

  const XlsFormulaContext& context_;
  int baseColumn_;
  int baseRow_;
  std::vector<NodePtr> stack_;
};

}  // namespace

// Leaves `*error` untouched when it returns false.
bool xlsErrorFromCode(int code, SheetError* error) {
  switch (code) {
    case 0x00: *error = SheetError::Null; return true;
    case 0x07: *error = SheetError::DivZero; return true;
    case 0x0F: *error = SheetError::Value; return true;
    case 0x17: *error = SheetError::Ref; return true;
    case 0x1D: *error = SheetError::Name; return true;
    case 0x24: *error = SheetError::Num; return true;
    case 0x2A: *error = SheetError::NA; return true;
  }
  return false;
}

XlsFormulaResult XlsFormulaTranslator::translate(int baseColumn, int baseRow, QByteArrayView tokens) const {
  XlsFormulaResult result;
  try {
    Translation translation(context_, baseColumn, baseRow);
    const NodePtr root = translation.run(tokens, &result);
    // No root means a shared or array formula; its position is already in the result.
    if (root) {
      result.text = spreadsheet::formulaText(*root, syntax_);
      // What the model could not parse back would be lost at the next edit.
      if (!spreadsheet::parseFormula(result.text, syntax_).root) throw Unreadable("a formula the program cannot read");
    }
  } catch (const Unreadable& failure) {
    // The text may already be set when the second parse refuses it, so it is cleared here.
    result.text.clear();
    result.problem = QString::fromLatin1(failure.what());
  } catch (const UnknownFunction&) {
    result.text.clear();
    result.unsupportedFunction = true;
    result.problem = QStringLiteral("a function the program does not know");
  }
  return result;
}

}  // namespace zentavo::finance::xls
