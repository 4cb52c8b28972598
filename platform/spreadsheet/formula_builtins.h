// The file format's table of built-in worksheet functions: each one's
// number in a workbook file, its name, and how many arguments it takes. A
// formula may name any of them; the evaluator calculates a part of them
// and gives #NAME? for the rest, which are still kept and written back.
#pragma once

#include <QString>

#include <span>

namespace zentavo::spreadsheet {

struct BuiltinFunction {
  int number;
  const char* name;
  int minArgs;
  int maxArgs;
};

// Every built-in function, by rising number.
std::span<const BuiltinFunction> builtinFunctions();

// The function of that name (upper case) or number; null when the file
// format has none.
const BuiltinFunction* builtinFunction(const QString& name);
const BuiltinFunction* builtinFunction(int number);

}  // namespace zentavo::spreadsheet
