// The add rules as one table of cases, and the delete texts of each kind.
#include "sections/notes/window/notes_commands.h"

#include <gtest/gtest.h>

namespace {

// Checks PlanAdd against a table: each row gives a command, a focused node and the journal flag,
// and the plan expected back. A second test compares the delete texts with literal strings and
// tries both sides of IsEditableNodeType. No window or tree is needed, since the rules take plain
// values.
TEST(NotesCommands, AddRules)
{
    // The braces fill TFocusedNode by position: type, own children, has a parent, parent is the
    // top, parent's children. A field added in the middle would shift these values.
    const TFocusedNode root{200, 3, true, true, 0};       // the section root with three children
    const TFocusedNode notebook{201, 2, true, false, 4};  // a notebook among four
    const TFocusedNode note{202, 0, true, false, 5};      // a note among five
    struct Case {
        const char* name;
        TNotesAdd command;
        TFocusedNode focused;
        bool journal;
        TAddPlan plan;
    };
    // Numbers are mostly the target's child count plus one: a note among five becomes 6, a
    // notebook holding two gives its next child 3. A notebook on the root is numbered 2 although
    // the root has three children, while a sub-notebook there gets 4.
    const Case cases[] = {
        {"note beside a note", TNotesAdd::Note, note, false, {true, true, 202, 6}},
        {"sub-note under a note", TNotesAdd::SubNote, note, false, {true, false, 202, 1}},
        {"note inside a notebook", TNotesAdd::Note, notebook, false, {true, false, 202, 3}},
        {"notebook on the root", TNotesAdd::Notebook, root, false, {true, false, 201, 2}},
        {"notebook beside a notebook", TNotesAdd::Notebook, notebook, false, {true, true, 201, 5}},
        {"sub notebook last child", TNotesAdd::SubNotebook, notebook, false, {true, false, 201, 3}},
        {"sub notebook of the root", TNotesAdd::SubNotebook, root, false, {true, false, 201, 4}},
        {"journal page beside a page", TNotesAdd::Note, {102, 0, true, false, 2}, true, {true, true, 102, 3}},
        {"journal folder", TNotesAdd::Notebook, {101, 0, true, false, 1}, true, {true, true, 101, 2}},
        {"note beside a parentless note", TNotesAdd::Note, {202, 0, false, false, 0}, false, {false, false, 202, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TAddPlan plan = PlanAdd(c.command, c.focused, c.journal);
        EXPECT_EQ(plan.Valid, c.plan.Valid);
        // A refused plan's other fields are not compared, so the 202 in the last row is only
        // filler.
        if (!plan.Valid)
            continue;
        EXPECT_EQ(plan.UnderParent, c.plan.UnderParent);
        EXPECT_EQ(plan.FolderType, c.plan.FolderType);
        EXPECT_EQ(plan.Number, c.plan.Number);
    }
}

TEST(NotesCommands, DeleteTextsNameTheKind)
{
    EXPECT_EQ(DeleteRefusedText(201).toStdString(),
              "Any Notebook that contains sub-items cannot be deleted. You must first delete the sub-items before "
              "attempting to delete this Notebook.");
    EXPECT_EQ(DeleteWarningText(QStringLiteral("Oslo"), 202).toStdString(),
              "Oslo\n\nAre you sure you want to delete this Note? Once deleted, you will not be able to retrieve it.");
    EXPECT_EQ(DeleteButtonCaption(101), QStringLiteral("&Delete Journal Notebook"));
    EXPECT_EQ(KindWord(102), QStringLiteral("Journal"));
    EXPECT_EQ(KindWord(5900), QStringLiteral("Item"));
    for (int type : {101, 102, 201, 202})
        EXPECT_TRUE(IsEditableNodeType(type));
    for (int type : {100, 200, 5900, 5930})
        EXPECT_FALSE(IsEditableNodeType(type));
}

}  // namespace
