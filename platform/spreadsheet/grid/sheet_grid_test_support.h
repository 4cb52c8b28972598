// Shared set-up of the grid's window tests: a book with pages, a shown grid
// on it, keys typed into whatever has the focus and mouse events sent to a
// widget.
#pragma once

#include "platform/spreadsheet/grid/sheet_grid.h"
#include "platform/spreadsheet/grid/sheet_table_model.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace zentavo::spreadsheet {

inline const QLocale& gridTestLocale() {
  static const QLocale locale(QLocale::English, QLocale::UnitedStates);
  return locale;
}

class SheetGridFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Made as a reader makes them, so the history starts empty.
    book.beginLoad();
    for (const char* name : {"Sheet1", "Sheet2", "Sheet3", "Sheet4"}) book.addPage(QString::fromLatin1(name));
    book.endLoad();
    grid = std::make_unique<SheetGrid>(&book);
    grid->setLocale(gridTestLocale());
    grid->resize(800, 500);
    grid->show();
    QApplication::setActiveWindow(grid.get());
    grid->view()->setFocus();
    QApplication::processEvents();
  }

  // Keys go to the focused widget, as a user's do.
  static QWidget* focused() {
    QWidget* widget = QApplication::focusWidget();
    EXPECT_NE(widget, nullptr);
    return widget;
  }
  static void type(const QString& text) {
    for (const QChar c : text) QTest::keyClick(focused(), c.toLatin1());
  }
  static void key(Qt::Key which, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(focused(), which, modifiers);
  }
  static void mouse(QWidget* target, QEvent::Type type, const QPoint& at, Qt::MouseButton button,
                    Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
  }

  const SheetCell cell(int column, int row, int page = 0) const { return book.page(page).cell(column, row); }
  // Where the cell is on the grid's picture.
  QRect cellRect(int column, int row) const {
    const QRect inView = grid->view()->visualRect(grid->model()->index(row, column));
    return QRect(grid->view()->viewport()->mapTo(grid.get(), inView.topLeft()), inView.size());
  }
  bool editing() const { return grid->view()->editing(); }

  SheetBook book;
  std::unique_ptr<SheetGrid> grid;
};

}  // namespace zentavo::spreadsheet
