// The content commands' plain rules: the reply subject, the column
// chooser's levels and the clipboard commands' choice of focused widgets.
#include "app/datamodule/content_commands.h"

#include "platform/richtext/edit/rich_edit.h"

#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace {

TEST(ContentCommands, TheReplySubjectKeepsAnyReAndAddsOneOtherwise)
{
    // "Reply needed" shows that the letters alone do not count without the colon, and the empty
    // subject still gets the prefix with its trailing space.
    const struct {
        const char* subject;
        const char* reply;
    } cases[] = {
        {"Plans", "Re: Plans"},
        {"Fwd: re: plans", "Fwd: re: plans"},
        {"RE:Budget", "RE:Budget"},
        {"Reply needed", "Re: Reply needed"},
        {"", "Re: "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplySubjectFromContent(QString::fromUtf8(c.subject)), QString::fromUtf8(c.reply)) << c.subject;
}

// The check items of one level, and its "More..." submenu when it has one.
struct TLevel {
    QStringList captions;
    // Points into the menu that was read, so it is valid only as long as that menu lives.
    QMenu* more = nullptr;
    bool separatorBeforeMore = false;
};
// Reads one level without descending. Separators and "Cancel" are neither submenus nor checkable,
// so they add no caption.
TLevel levelOf(QMenu& Menu)
{
    TLevel level;
    const QList<QAction*> actions = Menu.actions();
    for (int i = 0; i < actions.size(); ++i) {
        QAction* action = actions[i];
        // Asked first, so that "More..." is taken as the way to the next level and not as a
        // column.
        if (action->menu()) {
            level.more = action->menu();
            level.separatorBeforeMore = i > 0 && actions[i - 1]->isSeparator();
        } else if (action->isCheckable()) {
            level.captions << action->text();
        }
    }
    return level;
}

TEST(ContentCommands, FortyFiveColumnsFillThreeLevelsAndTheTopEndsWithCancel)
{
    std::vector<TListHeaderColumn> columns;
    // 45 columns split into 19, 20 and 6, which reaches a third level. Every third column from 0
    // on is hidden, so both check states occur.
    for (int i = 0; i < 45; ++i)
        columns.push_back({QStringLiteral("Column %1").arg(i), QStringLiteral("Hint %1").arg(i), i % 3 != 0});
    QMenu menu;
    // An item from an earlier filling, which must be gone afterwards.
    menu.addAction(QStringLiteral("left over"));
    std::vector<int> clicked;
    FillListHeaderMenu(menu, columns, [&](int Column) { clicked.push_back(Column); });

    const TLevel top = levelOf(menu);
    ASSERT_EQ(top.captions.size(), 19);
    EXPECT_EQ(top.captions.front(), "Column 0");
    ASSERT_TRUE(top.more);
    EXPECT_TRUE(top.separatorBeforeMore);
    EXPECT_EQ(top.more->title(), "More...");
    const TLevel second = levelOf(*top.more);
    ASSERT_EQ(second.captions.size(), 20);
    EXPECT_EQ(second.captions.front(), "Column 19");
    ASSERT_TRUE(second.more);
    const TLevel third = levelOf(*second.more);
    EXPECT_EQ(third.captions.size(), 6);
    EXPECT_EQ(third.captions.back(), "Column 44");
    EXPECT_FALSE(third.more);
    // The top level ends with a separator and "Cancel"; nothing of before stays.
    const QList<QAction*> actions = menu.actions();
    ASSERT_GE(actions.size(), 2);
    EXPECT_EQ(actions.back()->text(), "Cancel");
    EXPECT_TRUE(actions[actions.size() - 2]->isSeparator());
    for (QAction* action : actions)
        EXPECT_NE(action->text(), "left over");

    // Checks, hints and tags follow the columns; a click names its column.
    QAction* fortieth = second.more->actions().at(1);
    // The third level starts at column 39, after 19 and 20 items, so its second action is column
    // 40. It is visible, as 40 leaves a remainder of 1 when divided by 3.
    EXPECT_EQ(fortieth->text(), "Column 40");
    EXPECT_EQ(fortieth->data().toInt(), 40);
    EXPECT_EQ(fortieth->toolTip(), "Hint 40");
    EXPECT_TRUE(fortieth->isChecked());
    EXPECT_FALSE(menu.actions().front()->isChecked());  // column 0 is hidden
    // Triggering a checkable action also flips its check mark, so the state is compared before
    // this. The handler must report the column's index in the whole list, not its place in the
    // submenu.
    fortieth->trigger();
    EXPECT_EQ(clicked, std::vector<int>{40});
}

TEST(ContentCommands, PasteNeedsTextForAnEditButNotForARichTextEditor)
{
    QLineEdit edit;
    QPlainTextEdit plain;
    RichEdit rich;
    QWidget other;
    // The rich-text editor is tried both directly and through its viewport, which is found by way
    // of its parent. The plain widget and the null focus refuse although the clipboard holds text.
    const struct {
        const QWidget* focus;
        bool clipboardText;
        bool paste;
    } cases[] = {
        {&edit, false, false}, {&edit, true, true},   {&plain, true, true},
        {&rich, false, true},  {rich.viewport(), false, true},
        {&other, true, false}, {nullptr, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GenPasteAllowed(c.focus, c.clipboardText), c.paste)
            << (c.focus ? c.focus->metaObject()->className() : "none") << " " << c.clipboardText;
    EXPECT_TRUE(GenCopyAllowed(&other));
    EXPECT_FALSE(GenCopyAllowed(nullptr));
    // A widget of the web browser's window takes a paste whatever is held.
    QWidget browser;
    browser.setObjectName(QStringLiteral("BrowserForm"));
    // Declared after its parent so that it is destroyed first; otherwise the parent would delete a
    // child that lives on the stack. The paste rule finds the window by climbing from this child.
    QWidget page(&browser);
    EXPECT_TRUE(GenPasteAllowed(&page, false));
}

}  // namespace
