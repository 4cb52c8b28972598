// The built-in function table beside xlwt's (a writer of the same file
// format): every function both know has the same number and argument
// counts, and every built-in function xlwt knows is in the table. The
// evaluator calculates only functions of the table, within its counts, and
// a function it knows but does not calculate gives #NAME?.
#include "platform/spreadsheet/formula_builtins.h"

#include "platform/spreadsheet/formula.h"
#include "platform/spreadsheet/formula_eval.h"
#include "platform/spreadsheet/sheet_book.h"
#include "platform/spreadsheet/sheet_page.h"
#include "testing/support/outside_reference.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace zentavo::spreadsheet {
namespace {

TEST(BuiltinFunctions, AgreeWithXlwtsTable) {
  QProcess probe;
  probe.start(QStringLiteral("/usr/bin/python3"),
              {QStringLiteral("-c"), QStringLiteral("import importlib.util, sys\n"
                                                    "sys.exit(0 if importlib.util.find_spec('xlwt') else 3)")});
  ASSERT_TRUE(probe.waitForFinished(60000));
  if (probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 3)
    return MissingReference("python3-xlwt is not installed");
  QProcess python;
  python.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"), QStringLiteral("import json, xlwt.ExcelMagic as m\n"
                                                     "print(json.dumps({k: v[:3] for k, v in m.all_funcs_by_name.items()}))")});
  ASSERT_TRUE(python.waitForFinished(60000));
  ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  const QJsonObject theirs = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
  ASSERT_GT(theirs.size(), 300);
  int known = 0;
  for (auto it = theirs.begin(); it != theirs.end(); ++it) {
    const int number = it.value()[0].toInt();
    if (number < 0)
      continue;  // an add-in function, named in the file rather than numbered
    ++known;
    const BuiltinFunction* ours = builtinFunction(it.key());
    ASSERT_NE(ours, nullptr) << it.key().toStdString() << " is missing";
    EXPECT_EQ(ours->number, number) << it.key().toStdString();
    EXPECT_EQ(ours->minArgs, it.value()[1].toInt()) << it.key().toStdString();
    EXPECT_EQ(ours->maxArgs, it.value()[2].toInt()) << it.key().toStdString();
    EXPECT_EQ(builtinFunction(number), ours) << number;
  }
  EXPECT_GT(known, 240);
  int previous = -1;
  for (const BuiltinFunction& function : builtinFunctions()) {
    EXPECT_GT(function.number, previous) << "the table is kept by rising number";
    previous = function.number;
  }
  EXPECT_EQ(builtinFunction(QStringLiteral("NOSUCH")), nullptr);
  EXPECT_EQ(builtinFunction(53), nullptr);
}

SheetValue evaluated(SheetBook& book, const QString& text) {
  const ParsedFormula parsed = parseFormula(text, FormulaSyntax());
  EXPECT_NE(parsed.root, nullptr) << text.toStdString();
  return parsed.root ? evaluateFormula(*parsed.root, book, {}) : SheetValue();
}

TEST(BuiltinFunctions, TheEvaluatorCalculatesOnlyThemWithinTheirCounts) {
  SheetBook book;
  book.addPage(QStringLiteral("Page1"));
  int calculated = 0;
  for (const BuiltinFunction& function : builtinFunctions()) {
    const QString name = QString::fromLatin1(function.name);
    if (!formulaFunctionIsCalculated(name))
      continue;
    ++calculated;
    // One argument past the most the file format allows is refused.
    QStringList args;
    for (int i = 0; i <= function.maxArgs; ++i)
      args << QStringLiteral("1");
    const SheetValue tooMany = evaluated(book, QStringLiteral("=%1(%2)").arg(name, args.join(QLatin1Char(','))));
    EXPECT_EQ(tooMany.kind, SheetValue::Kind::Error) << name.toStdString();
    EXPECT_EQ(tooMany.error, SheetError::Value) << name.toStdString();
  }
  EXPECT_GE(calculated, 85);
  for (const char* name : {"ABS", "AVERAGEA", "CEILING", "CHOOSE", "COUNTIF", "HLOOKUP", "INDEX", "MATCH", "PMT",
                           "SUMPRODUCT", "TEXT", "VLOOKUP", "WEEKDAY"})
    EXPECT_TRUE(formulaFunctionIsCalculated(QString::fromLatin1(name))) << name;
  // Known to the file format, not calculated: #NAME?, and the text is kept.
  const SheetValue kept = evaluated(book, QStringLiteral("=NPV(0.1,100,200)"));
  EXPECT_EQ(kept.kind, SheetValue::Kind::Error);
  EXPECT_EQ(kept.error, SheetError::Name);
  const ParsedFormula parsed = parseFormula(QStringLiteral("=NPV(0.1,100,200)"), FormulaSyntax());
  ASSERT_NE(parsed.root, nullptr);
  EXPECT_EQ(formulaText(*parsed.root, FormulaSyntax()), QStringLiteral("=NPV(0.1,100,200)"));
}

}  // namespace
}  // namespace zentavo::spreadsheet
