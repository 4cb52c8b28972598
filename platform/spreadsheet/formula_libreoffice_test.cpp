// The evaluator beside LibreOffice Calc: one page of fixture cells and a
// few hundred formulas over the functions and operators, written into a
// flat ODS document with no stored results and calculated by LibreOffice
// (testdata/formula_compare.py), must give what `sheetprobe eval` gives:
// numbers to 1e-12 relative, texts and truth values exactly, errors by name.
// Where LibreOffice answers otherwise by design the case is listed with the
// reason, and must still differ, so the list stays true.
#include "testing/support/outside_reference.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The fixture: numbers in A, sorted texts in B, sorted numbers in C, odd
// values in D, errors in E, dates in F, truth values in G (apart, since
// LibreOffice counts them as numbers in ranges).
const char* const kCells[][3] = {
    {"A1", "number", "3"},      {"A2", "number", "1"},       {"A3", "number", "4"},      {"A4", "number", "1"},
    {"A5", "number", "5"},      {"A6", "number", "9"},       {"A7", "number", "2"},      {"A8", "number", "6"},
    {"B1", "text", "apple"},    {"B2", "text", "Banana"},    {"B3", "text", "cherry"},   {"B4", "text", "date"},
    {"B5", "text", "fig"},      {"B6", "text", "grape"},     {"B7", "text", "kiwi"},     {"B8", "text", "lemon"},
    {"C1", "number", "10"},     {"C2", "number", "20"},      {"C3", "number", "30"},     {"C4", "number", "40"},
    {"C5", "number", "50"},     {"C6", "number", "60"},      {"C7", "number", "70"},     {"C8", "number", "80"},
    {"D2", "text", "12"},       {"G1", "boolean", "1"},      {"G2", "boolean", "0"},     {"D5", "text", " x  y "},
    {"D6", "number", "-2.5"},   {"D7", "number", "1e300"},   {"D8", "text", "abc"},      {"F1", "number", "60"},
    {"F2", "number", "61"},     {"F3", "number", "59"},      {"F4", "number", "46376.75"}, {"F5", "number", "0.999999"},
};

// Each formula's index in this list fixes its cell through cellRef(), so both programs and the
// comparison loop must use the same order. The text of a formula is also its key in deviations(),
// which means that respelling a case here calls for the same change there. The loops alone give
// 323 cases: 112 unary, 21 rounding, 110 aggregate, 30 text, 32 date and 18 time formulas.
QStringList formulaCases() {
  QStringList cases;
  // One argument for each way a scalar can arrive: number cells, literals, a text cell that reads
  // as a number (D2), a truth value, an empty cell (D1 is absent from kCells), plain text, an
  // error, a quoted number and a huge number. Negative values and zero take SQRT, LN and LOG10 out
  // of their domain.
  const QStringList unaryArgs = {"A1",  "D6",   "0",   "-1",   "D2",   "G1",     "D1",
                                 "B1",  "E1",   "\"7\"", "TRUE", "2.5", "-0.5", "1E+300"};
  for (const char* f : {"ABS", "INT", "SIGN", "SQRT", "EXP", "LN", "LOG10", "TRUNC"})
    for (const QString& a : unaryArgs) cases << QStringLiteral("=%1(%2)").arg(QLatin1String(f), a);
  // 2.675 and 1.005 have no exact binary form and lie just below the half, so they show how each
  // program rounds a decimal tie. A negative digit count rounds to the left of the point: ROUND of
  // 1234.5678 to -2 digits is 1200.
  for (const char* f : {"ROUND", "ROUNDUP", "ROUNDDOWN"})
    for (const char* a : {"2.675,2", "-2.5,0", "1234.5678,-2", "D6,0", "0.5,0", "1.005,2", "A1/7,3"})
      cases << QStringLiteral("=%1(%2)").arg(QLatin1String(f), QLatin1String(a));
  // The same value is treated differently inside a range and as a direct argument, so texts and
  // truth values appear both ways. D7 holds 1e300, which is too large to square in a double and so
  // strains STDEV and VAR over D1:D8 and A1:D8.
  for (const char* f : {"SUM", "AVERAGE", "MIN", "MAX", "COUNT", "COUNTA", "PRODUCT", "MEDIAN", "STDEV", "VAR",
                        "AVERAGEA"})
    for (const char* a : {"A1:A8", "B1:B8", "A1:D8", "D1:D8", "C1:C8,5", "A1:A8,\"2.5\"", "A1:A8,TRUE", "D2", "D5",
                          "A1:A8,E1"})
      cases << QStringLiteral("=%1(%2)").arg(QLatin1String(f), QLatin1String(a));
  // The quoted sentence has a hyphen, a digit inside a word and an apostrophe, the places where
  // PROPER has to decide whether a new word begins.
  for (const char* f : {"LEN", "UPPER", "LOWER", "PROPER", "TRIM"})
    for (const char* a : {"B2", "D5", "A1", "G1", "\"hello wORLD-x y2z o'neil\"", "D1"})
      cases << QStringLiteral("=%1(%2)").arg(QLatin1String(f), QLatin1String(a));
  // F4 carries a time of day that the date functions have to leave out. -1 lies before day 0 and
  // is listed in deviations().
  for (const char* f : {"YEAR", "MONTH", "DAY", "WEEKDAY"})
    for (const char* a : {"46376", "F1", "F2", "F3", "1", "F4", "-1", "\"x\""})
      cases << QStringLiteral("=%1(%2)").arg(QLatin1String(f), QLatin1String(a));
  // The arguments are fractions of a day: 0.75 is 18:00. 0.999999 is about 0.09 seconds short of
  // midnight, and 46376.52083333 is a hair short of 12:30, so both depend on when the rounding is
  // done.
  for (const char* f : {"HOUR", "MINUTE", "SECOND"})
    for (const char* a : {"0.75", "F4", "F5", "0", "46376.52083333", "-0.5"})
      cases << QStringLiteral("=%1(%2)").arg(QLatin1String(f), QLatin1String(a));
  // Cases written by hand, grouped by subject, mostly at the edges of an argument's range: zero or
  // negative counts, positions past the end, missing matches. =ROW() and =COLUMN() answer for the
  // cell they stand in, which works because both programs get the formula in the same cell.
  cases << QStringList{
      // Texts.
      "=LEFT(B2,3)", "=LEFT(B2)", "=LEFT(B2,0)", "=LEFT(B2,99)", "=LEFT(B2,-1)", "=RIGHT(B3,2)", "=RIGHT(A1*111,2)",
      "=MID(B3,2,3)", "=MID(B3,9,2)", "=MID(B3,0,2)", "=FIND(\"an\",B2)", "=FIND(\"an\",B2,3)", "=FIND(\"AN\",B2)",
      "=FIND(\"\",B2,2)", "=FIND(\"z\",B2)", "=SEARCH(\"AN\",B2)", "=SEARCH(\"b?n\",B2)", "=SEARCH(\"n*a\",B2,4)",
      "=SEARCH(\"~*\",\"a*b\")", "=SEARCH(\"x\",B2,0)", "=SUBSTITUTE(\"a-b-c\",\"-\",\"+\")",
      "=SUBSTITUTE(\"a-b-c\",\"-\",\"+\",2)", "=SUBSTITUTE(\"a-b-c\",\"-\",\"+\",5)", "=SUBSTITUTE(\"aaa\",\"aa\",\"b\")",
      "=SUBSTITUTE(\"abc\",\"\",\"x\")", "=REPLACE(\"abcdef\",2,3,\"X\")", "=REPLACE(\"abc\",5,1,\"X\")",
      "=REPLACE(\"abc\",0,1,\"X\")", "=REPT(\"ab\",3)", "=REPT(\"ab\",0)", "=REPT(\"ab\",-1)",
      "=CONCATENATE(B1,\" \",A1,G1)", "=EXACT(\"a\",\"A\")", "=EXACT(A1,\"3\")", "=B1&A1&G1&D1",
      "=FIXED(1234567.891)", "=FIXED(1234567.891,1)", "=FIXED(-1234.5,0)", "=FIXED(1234.5,-2)",
      "=FIXED(1234.5,1,TRUE)", "=FIXED(0.5,0)", "=TEXT(1234.5,\"#,##0.00\")", "=TEXT(0.25,\"0%\")",
      "=TEXT(46376,\"yyyy-mm-dd\")", "=TEXT(D2,\"0.0\")", "=TEXT(B1,\"0\")", "=TEXT(-3,\"0;(0)\")",
      "=VALUE(\"12.5\")", "=VALUE(\" 7 \")", "=VALUE(\"1e3\")", "=VALUE(\"abc\")", "=VALUE(A1)", "=VALUE(\"50%\")",
      "=VALUE(\"$1,234.50\")",
      // Logic and kinds.
      "=IF(A1>2,\"big\",\"small\")", "=IF(A2>2,\"big\",\"small\")", "=IF(A2>2,1)", "=IF(A1>2,,1)", "=IF(D1,1,2)",
      "=IF(B1,1,2)", "=IF(E1,1,2)", "=IF(\"TRUE\",1,2)", "=AND(TRUE,1)", "=AND(A1:A8)", "=AND(B1:B8)",
      "=AND(G1:G2)", "=OR(G1:G2)", "=OR(0,\"x\")", "=NOT(0)", "=NOT(D2)", "=ISBLANK(D1)", "=ISBLANK(A1)",
      "=ISNUMBER(D2)", "=ISNUMBER(A1)", "=ISTEXT(B1)", "=ISTEXT(D1)", "=ISERROR(E1)", "=ISERROR(E2)",
      "=ISNA(E2)", "=ISNA(E1)", "=ISERROR(1/0)", "=NA()", "=TRUE()", "=FALSE()",
      // Operators.
      "=1+\"2\"", "=1+\"x\"", "=\"a\"&1.5", "=2^0.5", "=-2^2", "=(-2)^2", "=0^0", "=0^-1", "=5%", "=50%%",
      "=1<\"a\"", "=\"a\"<\"B\"", "=\"b\"=\"B\"", "=TRUE>1", "=D1=0", "=D1=\"\"", "=1/0+1", "=E1=E1",
      "=A1:A3 A2:C2", "=SUM(A1:A3 A2:C2)", "=SUM(A1:A2,A3)", "=3-2-1", "=2*3+4", "=2+3*4", "=2^3^2", "=-A1",
      "=--D2", "=\"1\"+\"2\"", "=G1+G1", "=SUM(A1:A8,\"3\")", "=1E+308*10", "=7/2", "=MOD(7,3)", "=MOD(-7,3)", "=MOD(7,-3)",
      "=MOD(7,0)", "=POWER(2,10)", "=POWER(0,0)", "=LOG(8,2)", "=LOG(100)", "=LOG(8,1)", "=PI()",
      // Dates and times.
      "=DATE(2026,12,20)", "=DATE(1900,1,1)", "=DATE(1900,3,1)", "=DATE(2026,14,1)", "=DATE(2026,1,0)",
      "=DATE(2026,-1,15)", "=DATE(1899,12,31)", "=DATE(10000,1,1)", "=DATE(2024,2,29)", "=DATE(1999,12,31)",
      "=DATE(2026.7,3.9,1.9)", "=TIME(12,30,15)", "=TIME(0,0,0)", "=TIME(23,59,59)", "=TIME(0,90,0)",
      "=TIME(-1,0,0)", "=WEEKDAY(46376,2)", "=WEEKDAY(46376,3)", "=WEEKDAY(46376,4)", "=WEEKDAY(46377,1)",
      // Looking up.
      "=CHOOSE(2,\"x\",\"y\",\"z\")", "=CHOOSE(4,\"x\",\"y\",\"z\")", "=CHOOSE(0,1,2)", "=CHOOSE(1.9,1,2)",
      "=ROW()", "=COLUMN()", "=ROW(C5)", "=COLUMN(C5)", "=ROW(B2:D4)", "=ROWS(A1:C3)", "=COLUMNS(A1:C3)",
      "=ROWS(5)", "=INDEX(A1:B8,3,2)", "=INDEX(A1:A8,4)", "=INDEX(A1:C1,2)", "=INDEX(A1:B8,9,1)",
      "=INDEX(A1:B8,0,1)", "=INDEX(A1:A8,0)", "=INDEX(D1:D8,1)", "=MATCH(\"cherry\",B1:B8,0)",
      "=MATCH(\"CHERRY\",B1:B8,0)", "=MATCH(35,C1:C8)", "=MATCH(35,C1:C8,1)", "=MATCH(5,C1:C8)",
      "=MATCH(100,C1:C8)", "=MATCH(4,A1:A8,0)", "=MATCH(7,A1:A8,0)", "=MATCH(\"fig\",B1:B8)",
      "=MATCH(\"b*\",B1:B8,0)", "=MATCH(1,A1:B2,0)", "=VLOOKUP(\"banana\",B1:C8,2,FALSE)",
      "=VLOOKUP(\"Banana\",B1:C8,1,FALSE)", "=VLOOKUP(\"coconut\",B1:C8,2)", "=VLOOKUP(\"coconut\",B1:C8,2,FALSE)",
      "=VLOOKUP(45,C1:C8,1)", "=VLOOKUP(45,C1:C8,1,TRUE)", "=VLOOKUP(5,C1:C8,1)", "=VLOOKUP(\"fig\",B1:C8,3,FALSE)",
      "=VLOOKUP(\"fig\",B1:C8,0,FALSE)", "=VLOOKUP(\"f?g\",B1:C8,2,FALSE)", "=HLOOKUP(3,A1:A8,2,FALSE)",
      "=HLOOKUP(10,C1:C8,1)", "=HLOOKUP(10,C1:C8,5)", "=LOOKUP(35,C1:C8,B1:B8)", "=LOOKUP(35,C1:C8)",
      "=LOOKUP(\"date\",B1:B8,C1:C8)", "=LOOKUP(\"a\",B1:B8,C1:C8)", "=LOOKUP(55,C1:C8,B1:B8)",
      // Conditions.
      "=COUNTIF(A1:A8,\">2\")", "=COUNTIF(A1:A8,1)", "=COUNTIF(A1:A8,\"1\")", "=COUNTIF(A1:A8,\"<>1\")",
      "=COUNTIF(A1:A8,\">=5\")", "=COUNTIF(B1:B8,\"*a*\")", "=COUNTIF(B1:B8,\"banana\")", "=COUNTIF(B1:B8,\"?i*\")",
      "=COUNTIF(D1:D8,\"\")", "=COUNTIF(D1:D8,\"=\")", "=COUNTIF(D1:D8,\"<>\")", "=COUNTIF(D1:D8,12)",
      "=COUNTIF(G1:G2,TRUE)", "=COUNTIF(B1:B8,\">c\")", "=SUMIF(A1:A8,\">2\")", "=SUMIF(A1:A8,1,C1:C8)",
      "=SUMIF(B1:B8,\"*e*\",C1:C8)", "=SUMIF(A1:A8,\">100\")", "=SUMIF(B1:B8,\"fig\",C1)",
      "=SUMPRODUCT(A1:A8,C1:C8)", "=SUMPRODUCT(A1:A8)", "=SUMPRODUCT(A1:A4,C1:C3)", "=SUMPRODUCT(A1:B8,C1:D8)",
      // Money and multiples.
      "=PMT(0.05/12,360,200000)", "=PMT(0,10,1000)", "=PMT(0.1,10,1000,0,1)", "=PMT(0.1,10,1000,500)",
      "=CEILING(2.1,0.5)", "=CEILING(-2.5,-2)", "=CEILING(2.5,-2)", "=CEILING(2.5,0)", "=CEILING(2.1,0.1)",
      "=FLOOR(2.7,0.5)", "=FLOOR(-2.5,-2)", "=FLOOR(2.5,0)", "=FLOOR(2.5,-2)", "=FLOOR(0,5)"};
  return cases;
}

// The cases LibreOffice answers otherwise on purpose.
const QMap<QString, const char*>& deviations() {
  // Built on the first call and shared by later ones. The values are string literals, so the
  // pointers stay valid for the whole run, and a pointer that is not null is what marks a case as
  // listed.
  static const QMap<QString, const char*> known = [] {
    // Reasons shared by several cases are named once here and used for the keys added in the loops
    // below.
    const char* textArgument =
        "LibreOffice's text conversion refuses a text typed as a function's argument; the file format's programs "
        "read \"2.5\" as the number";
    // Needed just where a truth value becomes part of a text, since agrees() already accepts 1 for
    // TRUE and 0 for FALSE. =LEN(G1) is such a case: the text 1 has one character, TRUE has four.
    const char* truthAsNumber = "LibreOffice keeps a truth value as the number 1 or 0; the file format has truth values";
    const char* beforeDayZero = "LibreOffice counts days before day 0; the file format's programs refuse them";
    // The lookup is by the whole formula text, so a key has to repeat the case character for
    // character, quotes and blanks included. A case whose key is spelled otherwise counts as
    // unlisted and must agree.
    QMap<QString, const char*> map = {
        {"=MEDIAN(B1:B8)", "with no number at all the file format gives #NUM!, LibreOffice #VALUE!"},
        {"=MEDIAN(D2)", "with no number at all the file format gives #NUM!, LibreOffice #VALUE!"},
        {"=MEDIAN(D5)", "with no number at all the file format gives #NUM!, LibreOffice #VALUE!"},
        {"=MINUTE(46376.52083333)", "LibreOffice cuts the time at the second; the file format takes it to the "
                                    "millisecond first, so a time a rounding error short of 12:30 is 12:30"},
        {"=SECOND(F5)", "LibreOffice rounds 0.999999 up to midnight for the second but not for the hour"},
        {"=FIND(\"\",B2,2)", "the file format finds an empty text at the start position"},
        {"=NOT(D2)", "LibreOffice reads a text cell that holds a number as the number; the file format gives #VALUE!"},
        {"=0^0", "the file format gives #NUM! for 0 to the power 0"},
        {"=POWER(0,0)", "the file format gives #NUM! for 0 to the power 0"},
        {"=0^-1", "the file format gives #DIV/0! for 0 to a negative power"},
        {"=TRUE>1", "in the file format truth values sort after numbers"},
        {"=A1:A3 A2:C2", "LibreOffice does not read the intersection by a blank in the file format's syntax"},
        {"=SUM(A1:A3 A2:C2)", "LibreOffice does not read the intersection by a blank in the file format's syntax"},
        {"=DATE(1899,12,31)", "the file format adds 1900 to years 0 to 1899"},
        {"=DATE(10000,1,1)", "the file format's dates end with the year 9999"},
        {"=ROWS(5)", "the file format takes a single value as one row"},
        {"=MATCH(1,A1:B2,0)", "the file format gives #N/A for a range of more than one row and column"},
        {"=COUNTIF(D1:D8,12)", "the file format matches a number against a text cell that reads as that number"},
        {"=SUM(A1:A8,\"3\")", textArgument},
    };
    // COUNT and COUNTA are also run with the quoted 2.5 but are left out here, so for them the two
    // programs must agree.
    for (const char* f : {"SUM", "AVERAGE", "MIN", "MAX", "PRODUCT", "MEDIAN", "STDEV", "VAR", "AVERAGEA"})
      map.insert(QStringLiteral("=%1(A1:A8,\"2.5\")").arg(QLatin1String(f)), textArgument);
    // G1 holds TRUE, and each of these formulas turns it into text or joins it to one.
    for (const char* f : {"=LEN(G1)", "=UPPER(G1)", "=LOWER(G1)", "=PROPER(G1)", "=TRIM(G1)",
                          "=CONCATENATE(B1,\" \",A1,G1)", "=B1&A1&G1&D1"})
      map.insert(QString::fromLatin1(f), truthAsNumber);
    // These are the negative arguments from the date and time loops of formulaCases(), -1 as a day
    // and -0.5 as a time.
    for (const char* f : {"=YEAR(-1)", "=MONTH(-1)", "=DAY(-1)", "=WEEKDAY(-1)", "=HOUR(-0.5)", "=MINUTE(-0.5)",
                          "=SECOND(-0.5)"})
      map.insert(QString::fromLatin1(f), beforeDayZero);
    return map;
  }();
  return known;
}

// Index 0 is H1, index 9 is H10. Column H lies clear of the fixture in A to G, so no formula
// overwrites a value that another one reads.
QString cellRef(int index) { return QStringLiteral("H%1").arg(index + 1); }

struct Result {
  QString kind;
  QJsonValue value;
};

// sheetprobe's results of the formulas, by cell.
QMap<QString, QString> probeResults(const QStringList& formulas) {
  // One line for each cell, the position, an equals sign and then the input as it would be typed.
  QStringList lines;
  for (const auto& cell : kCells) {
    const QString kind = QString::fromLatin1(cell[1]);
    // kCells keeps each value as a string, and its kind decides how it is typed. The leading
    // apostrophe marks a text, so D2 goes out as D2='12 and is told apart from the number 12,
    // while a boolean 1 goes out as TRUE.
    QString value = QString::fromLatin1(cell[2]);
    if (kind == QLatin1String("text"))
      value.prepend(QLatin1Char('\''));
    else if (kind == QLatin1String("boolean"))
      value = value == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    lines << QString::fromLatin1(cell[0]) + QLatin1Char('=') + value;
  }
  // The first equals sign ends the cell's name and the second begins the formula. The two error
  // cells are made by formulas, as they are on the LibreOffice side.
  lines << QStringLiteral("E1==1/0") << QStringLiteral("E2==NA()");
  for (int i = 0; i < formulas.size(); ++i) lines << cellRef(i) + QLatin1Char('=') + formulas[i];
  QProcess process;
  process.start(QStringLiteral(ZT_BINARY_DIR "/tests/sheetprobe"), {QStringLiteral("eval")});
  process.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
  // Ends the child's input once the lines have been written, so it can tell that no more will
  // come.
  process.closeWriteChannel();
  QMap<QString, QString> results;
  // A process that does not start or takes longer than a minute gives an empty map, which the test
  // reports as sheetprobe giving nothing.
  if (!process.waitForFinished(60000)) return results;
  for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'))) {
    // CELL Page1!H3 number 4
    const QStringList parts = line.split(QLatin1Char(' '));
    // Passes over lines too short to hold a result, such as the empty one after the last line
    // break.
    if (parts.size() < 3) continue;
    // The key is the position without its page, H3 for Page1!H3. The value is all the rest of the
    // line from the third word on, here "number 4", so blanks inside a text result survive.
    results.insert(parts[1].section(QLatin1Char('!'), 1), line.section(QLatin1Char(' '), 2));
  }
  return results;
}

// Exact equality comes first because it also covers equal infinities, whose difference would not
// be a number. The tolerance is relative to the larger value: around 3 it is 3e-12, but next to 0
// it shrinks with the other value, so nothing except 0 matches 0.
bool sameNumber(double ours, double theirs) {
  if (ours == theirs) return true;
  return std::abs(ours - theirs) <= 1e-12 * std::max(std::abs(ours), std::abs(theirs));
}

// Whether sheetprobe's "kind value" agrees with LibreOffice's [kind, value].
bool agrees(const QString& ours, const QJsonArray& theirs) {
  // The kind is the first word and the value is the rest, blanks included. The special pairings
  // come first, because the plain comparison at the end would turn them down.
  const QString kind = ours.section(QLatin1Char(' '), 0, 0);
  const QString value = ours.section(QLatin1Char(' '), 1);
  const QString theirKind = theirs[0].toString();
  if (kind == QLatin1String("number") && theirKind == QLatin1String("number"))
    return sameNumber(value.toDouble(), theirs[1].toDouble());
  // LibreOffice keeps truth values as the numbers 1 and 0 and shows them
  // as truth values only where it guesses a format.
  if (kind == QLatin1String("boolean") && theirKind == QLatin1String("number"))
    return theirs[1].toDouble() == (value == QLatin1String("TRUE") ? 1 : 0);
  // LibreOffice's answer arrives here as a JSON truth value, so it is compared as one and not by
  // its spelling.
  if (kind == QLatin1String("boolean") && theirKind == QLatin1String("boolean"))
    return (value == QLatin1String("TRUE")) == theirs[1].toBool();
  // LibreOffice keeps an empty text result untyped.
  if (kind == QLatin1String("text") && value.isEmpty() && theirKind == QLatin1String("empty")) return true;
  // It answers an argument out of a function's domain with a code of its
  // own, "Err:502" (invalid argument), where the file format names the
  // error by the kind of fault.
  if (kind == QLatin1String("error") && theirs[1].toString() == QLatin1String("Err:502"))
    return QStringList{"#NUM!", "#VALUE!", "#REF!", "#DIV/0!"}.contains(value);
  // What is left has to match in kind and then in exact text. A number against an error, or a text
  // against a number, ends here as a disagreement.
  if (kind != theirKind) return false;
  return value == theirs[1].toString();
}

// Runs the same fixture and formulas through LibreOffice and through sheetprobe, then pairs the
// answers by index. A case without a listed reason has to agree and a listed one has to differ.
// The comparisons do not stop at the first failure, so one run shows them all.
TEST(FormulasBesideLibreOffice, GiveTheSameValues) {
  const QStringList formulas = formulaCases();
  // Guards against a case list that has lost a large part of its formulas, which would otherwise
  // pass with little tested.
  ASSERT_GE(formulas.size(), 300);
  QJsonArray cells;
  for (const auto& cell : kCells) {
    const QString kind = QString::fromLatin1(cell[1]);
    const QString text = QString::fromLatin1(cell[2]);
    // The JSON value carries the type: a number as a double, a truth value as a bool and a text as
    // a string, so D2 goes over as the string 12 and not as a number.
    QJsonValue value = text;
    if (kind == QLatin1String("number")) value = text.toDouble();
    if (kind == QLatin1String("boolean")) value = text == QLatin1String("1");
    cells.append(QJsonArray{QString::fromLatin1(cell[0]), kind, value});
  }
  QJsonArray placed;
  for (int i = 0; i < formulas.size(); ++i) placed.append(QJsonArray{cellRef(i), formulas[i]});
  // The error cells come after the cases, so that office[i] stays the answer to formulas[i]. Their
  // own answers come back at the end of the array and are not compared.
  placed.append(QJsonArray{QStringLiteral("E1"), QStringLiteral("=1/0")});
  placed.append(QJsonArray{QStringLiteral("E2"), QStringLiteral("=NA()")});

  QProcess python;
  python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(ZT_TEST_DATA_DIR "/formula_compare.py")});
  ASSERT_TRUE(python.waitForStarted());
  python.write(QJsonDocument(QJsonObject{{"cells", cells}, {"formulas", placed}}).toJson(QJsonDocument::Compact));
  python.closeWriteChannel();
  // Starting LibreOffice and calculating the document gets up to five minutes, against one minute
  // for sheetprobe.
  ASSERT_TRUE(python.waitForFinished(300000)) << "LibreOffice did not finish";
  const QString errors = QString::fromUtf8(python.readAllStandardError());
  // Exit code 3 is handed to MissingReference with the script's message and ends the test here. It
  // has to be looked at before the next assertion, which accepts nothing but 0.
  if (python.exitCode() == 3) return MissingReference(errors.toStdString());
  ASSERT_EQ(python.exitCode(), 0) << errors.toStdString();
  // Output that is not valid JSON becomes an empty array, which the size check below catches.
  const QJsonArray office = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
  // One answer for each placed formula, the two error cells included. With one missing, the
  // pairing by index would compare answers of different formulas.
  ASSERT_EQ(office.size(), placed.size());

  const QMap<QString, QString> ours = probeResults(formulas);
  ASSERT_FALSE(ours.isEmpty()) << "sheetprobe gave nothing";
  QStringList table;
  int differing = 0;
  for (int i = 0; i < formulas.size(); ++i) {
    const QString mine = ours.value(cellRef(i), QStringLiteral("(missing)"));
    const QJsonArray theirs = office[i].toArray();
    // Just for the table and the messages. Seventeen significant digits are enough to tell any two
    // doubles apart, so a difference in the last place can be seen.
    const QString theirText = theirs[0].toString() + QLatin1Char(' ') +
                              (theirs[1].isDouble() ? QString::number(theirs[1].toDouble(), 'g', 17)
                                                    : theirs[1].isBool() ? QString(theirs[1].toBool() ? "TRUE" : "FALSE")
                                                                         : theirs[1].toString());
    const char* reason = deviations().value(formulas[i], nullptr);
    // Each case gets a row, agreeing or not, with the reason added where a difference is expected.
    table << QStringLiteral("%1 | %2 | %3%4").arg(formulas[i], theirText, mine,
                                                   reason ? QStringLiteral(" | differs: ") + QLatin1String(reason)
                                                          : QString());
    if (reason) {
      // A listed case that agrees is a failure too, which keeps outdated reasons from staying in
      // the list.
      EXPECT_FALSE(agrees(mine, theirs)) << formulas[i].toStdString() << " now agrees; drop it from the deviations";
    } else if (!agrees(mine, theirs)) {
      // Counts the unexpected disagreements; the listed deviations are not part of the number
      // printed at the end.
      ++differing;
      ADD_FAILURE() << formulas[i].toStdString() << ": LibreOffice " << theirText.toStdString() << ", ours "
                    << mine.toStdString();
    }
  }
  // Printed whether the test passes or fails, so the full comparison can be read in the log.
  std::printf("formula | LibreOffice | sheetprobe\n%s\n%d of %lld differ\n", qPrintable(table.join(QLatin1Char('\n'))),
              differing, static_cast<long long>(formulas.size()));
}

}  // namespace
