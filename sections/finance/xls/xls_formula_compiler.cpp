/*
 * Turns a parsed formula tree into token bytes by a recursive walk: Emitter::write dispatches on
 * the node kind, and functions and operators send their operands back through it before adding
 * their own token. The bytes gather in one XlsRecordData, which take() hands over at the end.
 * Whatever has no stored form throws NotStorable from wherever the walk stands; compile() catches
 * it and returns empty tokens with the message as the problem, so a half-written program does not
 * reach the caller.
 */
#include "sections/finance/xls/xls_formula_compiler.h"

#include "platform/spreadsheet/formula_builtins.h"
#include "platform/spreadsheet/sheet_page.h"
#include "sections/finance/xls/xls_record_list.h"
#include "sections/finance/xls/xls_record_writer.h"

#include <cmath>
#include <stdexcept>

namespace zentavo::finance::xls {

using spreadsheet::FormulaCellRef;
using spreadsheet::FormulaNode;
using spreadsheet::FormulaOp;

namespace {

// A formula the file cannot hold; the message says what.
struct NotStorable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reference tokens carry a class in bits 5 and 6: 0x20 for a reference (as
// the ranges, unions and most functions' arguments take it), 0x40 for a
// value.
constexpr int kReferenceClass = 0x20;
constexpr int kValueClass = 0x40;

class Emitter {
 public:
  Emitter(const XlsFormulaNames& names) : names_(names) {}

  // `referenceWanted` picks the class of a name, cell or area token and is passed on by
  // parentheses; constants, functions and the other operators take no notice of it.
  void write(const FormulaNode& node, bool referenceWanted) {
    switch (node.kind) {
      case FormulaNode::Kind::Number: number(node.number); return;
      case FormulaNode::Kind::Text: {
        // The translator's shortString reads the length from a single byte, which ends at 255.
        // size() counts UTF-16 units, so a character outside the basic plane counts as two.
        if (node.text.size() > 255) throw NotStorable("a text constant longer than 255 characters");
        out_.u8(0x17).string(node.text, false);
        return;
      }
      case FormulaNode::Kind::Boolean: out_.u8(0x1D).u8(node.truth ? 1 : 0); return;
      case FormulaNode::Kind::Error: out_.u8(0x1C).u8(xlsErrorCode(node.error)); return;
      case FormulaNode::Kind::Missing: out_.u8(0x16); return;
      case FormulaNode::Kind::Name: {
        const std::optional<int> number = names_.nameNumber(node.text);
        if (!number) throw NotStorable("a name the workbook does not define");
        // The number and the zero word together are the four bytes that the translator reads back
        // as one 32-bit name number.
        out_.u8(classed(0x03, referenceWanted)).u16(*number).u16(0);
        return;
      }
      case FormulaNode::Kind::Reference: reference(node, referenceWanted); return;
      case FormulaNode::Kind::Function: function(node); return;
      case FormulaNode::Kind::Operator: operation(node, referenceWanted); return;
    }
  }

  QByteArray take() { return out_.take(); }

 private:
  // For a single cell, base 0x04 becomes 0x24 as a reference and 0x44 as a value; the translator
  // masks both down to 0x24.
  static int classed(int base, bool referenceWanted) {
    return base | (referenceWanted ? kReferenceClass : kValueClass);
  }

  void number(double value) {
    if (!std::isfinite(value)) throw NotStorable("a number the file format cannot hold");
    // Whole numbers from 0 to 65535 take the short two-byte form, so 3 goes out as 0x1E and 2.5 as
    // 0x1F. Negative zero passes `value >= 0`, and only the signbit test sends it to the
    // eight-byte form, where its sign survives.
    if (value >= 0 && value <= 65535 && value == std::floor(value) && !std::signbit(value)) {
      out_.u8(0x1E).u16(static_cast<int>(value));
    } else {
      out_.u8(0x1F).f64(value);
    }
  }

  // Both flags travel in the column word, and a set bit means relative, the reverse of the model's
  // absolute flags. $B3 has column 1, fixed, and a relative row, which gives 0x8001; a plain B3
  // gives 0xC001.
  static int columnWord(const FormulaCellRef& ref) {
    return (ref.column & 0x3FFF) | (ref.absoluteColumn ? 0 : 0x4000) | (ref.absoluteRow ? 0 : 0x8000);
  }

  void reference(const FormulaNode& node, bool referenceWanted) {
    if (!node.lastPage.isEmpty()) throw NotStorable("a reference over a range of pages");
    std::optional<int> sheet;
    if (!node.firstPage.isEmpty()) {
      sheet = names_.externSheetOf(node.firstPage);
      if (!sheet) throw NotStorable("a reference to a page the workbook does not have");
    }
    const FormulaCellRef& first = node.first;
    // A single cell uses its first corner twice, so the check below does not depend on what
    // node.last holds.
    const FormulaCellRef& last = node.singleCell ? node.first : node.last;
    // The corners are checked before any byte is written because columnWord masks the column: a
    // column of -1 would otherwise turn into 0x3FFF.
    for (const FormulaCellRef* corner : {&first, &last}) {
      if (corner->column < 0 || corner->column >= spreadsheet::kSheetColumns || corner->row < 0 ||
          corner->row >= spreadsheet::kSheetRows) {
        throw NotStorable("a reference outside the page");
      }
    }
    if (node.singleCell) {
      out_.u8(classed(sheet ? 0x1A : 0x04, referenceWanted));
      if (sheet) out_.u16(*sheet);
      out_.u16(first.row).u16(columnWord(first));
      return;
    }
    // Both rows come before both column words, the order in which Translation::area reads them.
    // A1:B2 gives rows 0 and 1, then 0xC000 and 0xC001.
    out_.u8(classed(sheet ? 0x1B : 0x05, referenceWanted));
    if (sheet) out_.u16(*sheet);
    out_.u16(first.row).u16(last.row).u16(columnWord(first)).u16(columnWord(last));
  }

  void function(const FormulaNode& node) {
    const spreadsheet::BuiltinFunction* builtin = spreadsheet::builtinFunction(node.text);
    if (builtin == nullptr) throw NotStorable("a function the file format does not have");
    const int count = static_cast<int>(node.args.size());
    if (count > 30) throw NotStorable("a function with more than 30 arguments");
    // Arguments are written in order, first one first, and ask for the reference class. In SUM(A1)
    // the cell is 0x24, but in SUM(A1+1) it is 0x44, because the addition asks for values.
    for (const auto& argument : node.args) write(*argument, true);
    // The short form has no count byte, and the translator fills the count in from minArgs. It
    // therefore fits only a function whose limits are equal and which was given exactly that many
    // arguments; otherwise the count is stored.
    if (builtin->minArgs == builtin->maxArgs && count == builtin->minArgs) {
      out_.u8(0x41).u16(builtin->number);
    } else {
      out_.u8(0x42).u8(count).u16(builtin->number);
    }
  }

  void operation(const FormulaNode& node, bool referenceWanted) {
    switch (node.op) {
      case FormulaOp::Parens:
        // Here and below, at() throws std::out_of_range for a missing operand, which compile()
        // reports as a problem.
        write(*node.args.at(0), referenceWanted);
        out_.u8(0x15);
        return;
      case FormulaOp::Negate: write(*node.args.at(0), false); out_.u8(0x13); return;
      case FormulaOp::Plus: write(*node.args.at(0), false); out_.u8(0x12); return;
      case FormulaOp::Percent: write(*node.args.at(0), false); out_.u8(0x14); return;
      default: break;
    }
    int token = 0;
    bool references = false;
    switch (node.op) {
      case FormulaOp::Add: token = 0x03; break;
      case FormulaOp::Subtract: token = 0x04; break;
      case FormulaOp::Multiply: token = 0x05; break;
      case FormulaOp::Divide: token = 0x06; break;
      case FormulaOp::Power: token = 0x07; break;
      case FormulaOp::Concat: token = 0x08; break;
      case FormulaOp::Less: token = 0x09; break;
      case FormulaOp::LessEqual: token = 0x0A; break;
      case FormulaOp::Equal: token = 0x0B; break;
      case FormulaOp::GreaterEqual: token = 0x0C; break;
      case FormulaOp::Greater: token = 0x0D; break;
      case FormulaOp::NotEqual: token = 0x0E; break;
      // Intersection, union and range work on the cells themselves, so their operands are written
      // in the reference class.
      case FormulaOp::Intersect: token = 0x0F; references = true; break;
      case FormulaOp::Union: token = 0x10; references = true; break;
      case FormulaOp::Range: token = 0x11; references = true; break;
      default: throw NotStorable("an operator the file format does not have");
    }
    // Left before right is part of the format: A1-B1 becomes A1, B1, 0x04, and the translator
    // takes the right operand off its stack first.
    write(*node.args.at(0), references);
    write(*node.args.at(1), references);
    out_.u8(token);
  }

  const XlsFormulaNames& names_;
  XlsRecordData out_;
};

}  // namespace

XlsCompiledFormula XlsFormulaCompiler::compile(const QString& text) const {
  XlsCompiledFormula compiled;
  const spreadsheet::ParsedFormula parsed = spreadsheet::parseFormula(text, syntax_);
  if (!parsed.root) {
    compiled.problem = QStringLiteral("a formula the program cannot read");
    return compiled;
  }
  try {
    Emitter emitter(names_);
    // The formula as a whole yields a value, so a lone reference such as =A1 gets the value class.
    emitter.write(*parsed.root, false);
    compiled.tokens = emitter.take();
    // The length is known only once the walk is done; the throw lands in the handler below, which
    // clears the tokens again.
    if (compiled.tokens.size() > kMaxTokenBytes) throw NotStorable("a formula too long for the file format");
  } catch (const NotStorable& failure) {
    compiled.tokens.clear();
    compiled.problem = QString::fromLatin1(failure.what());
  } catch (const std::out_of_range&) {
    compiled.tokens.clear();
    compiled.problem = QStringLiteral("an operator without its operands");
  }
  return compiled;
}

}  // namespace zentavo::finance::xls
