// Tree cells edited in place on a QTreeView over a model, offscreen: Enter
// stores and goes on in the next row, the last row leaves no current row,
// Esc keeps the text and gives the focus back, a click elsewhere stores, a
// combo's open list does not end the edit and takes Down itself, a
// drop-down list without the text selects nothing, Shift+Enter reaches the
// editor, a second link is refused, and the lent editor always goes back
// hidden to its home. A screenshot of a cell being edited.
#include "foundation/controls/edits/vst_edit.h"

#include "foundation/controls/edits/mf_edits.h"
#include "foundation/controls/edits/num_edit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Form {
    QWidget window;
    QWidget* home = new QWidget(&window);  // where the hidden editors live
    TMFEdit* edit = new TMFEdit(home);
    TMFComboEdit* combo = new TMFComboEdit(home);
    QTreeView* tree = new QTreeView(&window);
    QLineEdit* other = new QLineEdit(&window);
    QStandardItemModel model{3, 2};
    TVSTEditor editor;
    TVSTEditDelegate* delegate = new TVSTEditDelegate(tree);
    std::vector<QString> messages;
    bool useCombo = false;

    Form()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(tree);
        layout->addWidget(other);
        layout->addWidget(home);
        home->setFixedHeight(1);
        edit->hide();
        combo->hide();
        combo->addItems({QStringLiteral("Home"), QStringLiteral("Work"), QStringLiteral("Other")});
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 2; ++column)
                model.setItem(row, column, new QStandardItem(QStringLiteral("r%1c%2").arg(row).arg(column)));
        tree->setModel(&model);
        tree->setItemDelegate(delegate);
        tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
        editor.SetEditor(edit);
        editor.SetComboEditor(combo);
        editor.ShowMessage = [this](const QString& text) { messages.push_back(text); };
        delegate->OnCreateEditor = [this](const QModelIndex& index) {
            const QString text = index.data().toString();
            return useCombo ? editor.CreateComboEditLink(text) : editor.CreateEditLink(text);
        };
        window.resize(400, 300);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    QString Text(int row, int column) const { return model.item(row, column)->text(); }
    void Edit(int row, int column)
    {
        const QModelIndex index = model.index(row, column);
        tree->setCurrentIndex(index);
        tree->edit(index);
    }
    void ExpectHome(QWidget* w) const
    {
        EXPECT_EQ(w->parentWidget(), home);
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(delegate->CurrentLink(), nullptr);
        EXPECT_EQ(editor.Link(), nullptr);
    }
};

TEST(VSTEdit, EnterStoresAndGoesOnInTheNextRowUntilTheLast)
{
    Form f;
    f.Edit(0, 1);
    ASSERT_NE(f.delegate->CurrentLink(), nullptr);
    EXPECT_EQ(f.edit->parentWidget(), f.tree->viewport());
    EXPECT_TRUE(f.edit->isVisible());
    EXPECT_EQ(f.edit->text(), QStringLiteral("r0c1"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.edit->hasFocus(); }));
    // The editor spans the column from its left edge to its right edge.
    EXPECT_EQ(f.edit->geometry().left(), f.tree->header()->sectionViewportPosition(1));
    EXPECT_EQ(f.edit->geometry().width(), f.tree->header()->sectionSize(1));
    f.edit->selectAll();
    QTest::keyClicks(f.edit, QStringLiteral("Berlin"));
    QDir().mkpath(ZT_BINARY_DIR "/screenshots");
    f.window.grab().save(QStringLiteral(ZT_BINARY_DIR "/screenshots/vst-edit-cell.png"));
    QTest::keyClick(f.edit, Qt::Key_Return);
    EXPECT_EQ(f.Text(0, 1), QStringLiteral("Berlin"));
    EXPECT_EQ(f.tree->currentIndex(), f.model.index(1, 1));
    ASSERT_NE(f.delegate->CurrentLink(), nullptr);
    EXPECT_EQ(f.edit->text(), QStringLiteral("r1c1"));
    EXPECT_TRUE(f.edit->isVisible());
    // Down, then an unchanged Enter on the last row: nothing written, no current row.
    QTest::keyClick(f.edit, Qt::Key_Down);
    EXPECT_EQ(f.tree->currentIndex(), f.model.index(2, 1));
    EXPECT_EQ(f.Text(1, 1), QStringLiteral("r1c1"));
    f.edit->selectAll();
    QTest::keyClicks(f.edit, QStringLiteral("Bonn"));
    QTest::keyClick(f.edit, Qt::Key_Up);
    EXPECT_EQ(f.Text(2, 1), QStringLiteral("Bonn"));
    EXPECT_EQ(f.tree->currentIndex(), f.model.index(1, 1));
    f.Edit(2, 1);
    QTest::keyClick(f.edit, Qt::Key_Enter);
    EXPECT_FALSE(f.tree->currentIndex().isValid());
    f.ExpectHome(f.edit);
}

TEST(VSTEdit, EscapeKeepsTheTextAndGivesTheFocusToTheTree)
{
    Form f;
    f.Edit(1, 0);
    f.edit->selectAll();
    QTest::keyClicks(f.edit, QStringLiteral("Gone"));
    QTest::keyClick(f.edit, Qt::Key_Escape);
    EXPECT_EQ(f.Text(1, 0), QStringLiteral("r1c0"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.tree->hasFocus(); }));
    f.ExpectHome(f.edit);
}

TEST(VSTEdit, ClickElsewhereStoresTheText)
{
    Form f;
    f.Edit(0, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.edit->hasFocus(); }));
    f.edit->selectAll();
    QTest::keyClicks(f.edit, QStringLiteral("Kept"));
    QTest::mouseClick(f.other, Qt::LeftButton);
    f.other->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.delegate->CurrentLink() == nullptr; }));
    EXPECT_EQ(f.Text(0, 0), QStringLiteral("Kept"));
    f.ExpectHome(f.edit);
}

TEST(VSTEdit, ShiftEnterReachesTheEditor)
{
    Form f;
    f.Edit(0, 0);
    int returns = 0;
    QObject::connect(f.edit, &QLineEdit::returnPressed, [&] { ++returns; });
    QTest::keyClick(f.edit, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(returns, 1);
    EXPECT_NE(f.delegate->CurrentLink(), nullptr);
    EXPECT_EQ(f.tree->currentIndex(), f.model.index(0, 0));
    QTest::keyClick(f.edit, Qt::Key_Escape);
    f.ExpectHome(f.edit);
}

TEST(VSTEdit, ComboListOpenKeepsTheEditAndTakesDown)
{
    Form f;
    f.useCombo = true;
    f.model.item(0, 1)->setText(QStringLiteral("Nowhere"));
    f.Edit(0, 1);
    ASSERT_NE(f.delegate->CurrentLink(), nullptr);
    EXPECT_EQ(f.combo->currentIndex(), -1);  // a drop-down list without that text
    f.combo->showPopup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.combo->view()->isVisible(); }));
    EXPECT_TRUE(f.delegate->CurrentLink()->Busy());
    EXPECT_NE(f.delegate->CurrentLink(), nullptr);
    QTest::keyClick(f.combo->view(), Qt::Key_Down);
    QTest::keyClick(f.combo->view(), Qt::Key_Down);
    EXPECT_EQ(f.tree->currentIndex(), f.model.index(0, 1));  // the list moved, not the tree
    QTest::keyClick(f.combo->view(), Qt::Key_Return);  // picks the item, closes the list
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.combo->view()->isVisible(); }));
    EXPECT_NE(f.delegate->CurrentLink(), nullptr);
    const QString chosen = f.combo->currentText();
    EXPECT_FALSE(chosen.isEmpty());
    QTest::keyClick(f.combo, Qt::Key_Return);
    EXPECT_EQ(f.Text(0, 1), chosen);
    EXPECT_EQ(f.tree->currentIndex(), f.model.index(1, 1));
    // "r1c1" is not among the items: the next edit starts with none selected.
    EXPECT_EQ(f.combo->currentIndex(), -1);
    QTest::keyClick(f.combo, Qt::Key_Escape);
    f.ExpectHome(f.combo);
}

TEST(VSTEdit, SecondLinkIsRefusedAndMissingEditorsDoNotEdit)
{
    Form f;
    f.Edit(0, 0);
    TVSTEditorLink* current = f.editor.Link();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(f.editor.CreateEditLink(QStringLiteral("other")), nullptr);
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_EQ(f.messages[0], QStringLiteral("TVSTEditor: Failure in SetLink (must be nil)!"));
    EXPECT_EQ(f.editor.Link(), current);
    EXPECT_EQ(f.edit->text(), QStringLiteral("r0c0"));
    QTest::keyClick(f.edit, Qt::Key_Escape);
    f.ExpectHome(f.edit);
    // Begin, end and cancel answer false once the edit is over.
    TVSTEditorLink link(f.editor, vekEdit);
    ASSERT_TRUE(link.PrepareEdit(f.tree, f.model.index(0, 0), 0));
    EXPECT_TRUE(link.BeginEdit());
    EXPECT_TRUE(link.CancelEdit());
    EXPECT_FALSE(link.EndEdit());
    EXPECT_FALSE(link.BeginEdit());
    EXPECT_FALSE(link.CancelEdit());
    f.editor.GiveBack(vekEdit);
    // Without a numeric editor the cell is not edited.
    f.editor.SetEditor(nullptr);
    f.Edit(1, 0);
    EXPECT_EQ(f.delegate->CurrentLink(), nullptr);
    EXPECT_EQ(f.editor.Link(), nullptr);
    EXPECT_FALSE(f.edit->isVisible());
}

TEST(VSTEdit, NewTextByKind)
{
    Form f;
    auto* num = new TMFNumEdit(f.home);
    num->SetValueUnit(QStringLiteral("kg"));
    num->SetValue(2);
    f.editor.SetNumEditor(num);
    TVSTEditorLink link(f.editor, vekNum);
    ASSERT_TRUE(link.PrepareEdit(f.tree, f.model.index(0, 0), 0));
    EXPECT_EQ(link.NewText(), num->Values().Format(2));
    auto* picker = new TMFDateTimeEdit(f.home);
    picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    picker->setDate(QDate(2024, 3, 9));
    f.editor.SetDateTimeEditor(picker);
    TVSTEditorLink dates(f.editor, vekDateTime);
    ASSERT_TRUE(dates.PrepareEdit(f.tree, f.model.index(0, 0), 0));
    EXPECT_EQ(dates.NewText(), QLocale().toString(QDate(2024, 3, 9), QLocale::ShortFormat));
    picker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    picker->setTime(QTime(7, 5, 3));
    EXPECT_EQ(dates.NewText(), QLocale().toString(QTime(7, 5, 3), QLocale::LongFormat));
    EXPECT_FALSE(TVSTEditorLink(f.editor, 5).PrepareEdit(f.tree, f.model.index(0, 0), 0));
}

}  // namespace
