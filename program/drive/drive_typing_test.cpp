// Typing from driver scripts: any text reaches a line edit and a text
// editor as typed, with the signals a user's typing sends, and ASCII keys
// still act as keys.
#include "program/drive/drive_typing.h"

#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

const QString kMixed = QString::fromUtf8("Caf\u00e9 \u65e5\u672c \U0001F30D ok \u00c5");

TEST(DriveTyping, AnyTextReachesALineEditWithItsEditSignals)
{
    QLineEdit edit;
    QSignalSpy edited(&edit, &QLineEdit::textEdited);
    DriveTypeText(&edit, kMixed);
    EXPECT_EQ(edit.text(), kMixed);
    EXPECT_GT(edited.count(), 0);
    EXPECT_EQ(edited.last().value(0).toString(), kMixed);
    EXPECT_EQ(edit.cursorPosition(), kMixed.size());
}

// Counts the key presses and committed texts a widget receives.
class TEventCount : public QObject {
public:
    int keys = 0;
    int commits = 0;
    bool eventFilter(QObject*, QEvent* Event) override
    {
        keys += Event->type() == QEvent::KeyPress;
        commits += Event->type() == QEvent::InputMethod;
        return false;
    }
};

TEST(DriveTyping, TextEditorsTakeItAndPlainLettersStayKeyPresses)
{
    QPlainTextEdit editor;
    DriveTypeText(&editor, kMixed);
    EXPECT_EQ(editor.toPlainText(), kMixed);
    QLineEdit edit;
    TEventCount count;
    edit.installEventFilter(&count);
    DriveTypeText(&edit, QString::fromUtf8("ab\u00e9\u00e8cd"));
    EXPECT_EQ(edit.text(), QString::fromUtf8("ab\u00e9\u00e8cd"));
    EXPECT_EQ(count.keys, 4);
    EXPECT_EQ(count.commits, 1);
}

}  // namespace
