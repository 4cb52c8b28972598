// What the driver's spreadsheet commands share (drive_spreadsheet.cpp on a
// grid of its own, drive_finance_sheet.cpp on the finance window's pane):
// reading a cell reference, naming cells, values and alignments, pressing
// a key in a grid and the screen scale of workbook files.
#pragma once

#include "program/drive/drive.h"
#include "platform/spreadsheet/formula.h"
#include "platform/spreadsheet/grid/sheet_grid.h"
#include "sections/finance/xls/xls_screen_scale.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QTest>

#include <algorithm>

namespace drivesheet {

using namespace zentavo::spreadsheet;

// A cell or rectangle reference with its page name (empty: none given).
inline bool readReference(const QString& text, SheetRect* range, QString* page)
{
    const ParsedFormula parsed = parseFormula(text.trimmed(), FormulaSyntax());
    const FormulaNode* node = parsed.root.get();
    if (!node || node->kind != FormulaNode::Kind::Reference || !node->lastPage.isEmpty())
        return false;
    *page = node->firstPage;
    const FormulaCellRef last = node->singleCell ? node->first : node->last;
    *range = {std::min(node->first.column, last.column), std::min(node->first.row, last.row),
              std::max(node->first.column, last.column), std::max(node->first.row, last.row)};
    return range->isValid();
}

inline QString cellName(int column, int row) { return columnLetters(column) + QString::number(row + 1); }

inline QString rangeName(const SheetRect& range)
{
    const QString first = cellName(range.left, range.top);
    if (range.left == range.right && range.top == range.bottom)
        return first;
    return first + QLatin1Char(':') + cellName(range.right, range.bottom);
}

inline QString kindName(const SheetValue& value)
{
    switch (value.kind) {
    case SheetValue::Kind::Number: return QStringLiteral("number");
    case SheetValue::Kind::Text: return QStringLiteral("text");
    case SheetValue::Kind::Boolean: return QStringLiteral("boolean");
    case SheetValue::Kind::Error: return QStringLiteral("error");
    case SheetValue::Kind::Empty: break;
    }
    return QStringLiteral("empty");
}

inline QString alignmentName(HorizontalAlignment alignment)
{
    switch (alignment) {
    case HorizontalAlignment::Right: return QStringLiteral("right");
    case HorizontalAlignment::Centre:
    case HorizontalAlignment::CentreAcross: return QStringLiteral("centre");
    default: return QStringLiteral("left");
    }
}

inline void pressKey(SheetGrid* grid, const QString& name)
{
    static const QHash<QString, Qt::Key> keys = {
        {QStringLiteral("F2"), Qt::Key_F2},       {QStringLiteral("Escape"), Qt::Key_Escape},
        {QStringLiteral("Tab"), Qt::Key_Tab},     {QStringLiteral("Return"), Qt::Key_Return},
        {QStringLiteral("Up"), Qt::Key_Up},       {QStringLiteral("Down"), Qt::Key_Down},
        {QStringLiteral("Left"), Qt::Key_Left},   {QStringLiteral("Right"), Qt::Key_Right}};
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : grid->view();
    QTest::keyClick(target, keys.value(name));
}

// Column widths and row heights go to and from workbook files through the
// screen's scale.
inline zentavo::finance::xls::XlsScreenScale screenScale()
{
    zentavo::finance::xls::XlsScreenScale scale;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        scale.pixelsPerInch = screen->logicalDotsPerInchY();
    return scale;
}

}  // namespace drivesheet

// The "sheet" verbs on the finance window's spreadsheet pane; a run without
// that window (or without a spreadsheet open, for the verbs on the book)
// fails.
void RunFinanceSheetCommand(TDriveContext& Context, const QString& Verb, const QString& Rest);
