// The section frame's navigator: a tree of the section's code under a
// navigator toolbar with "Add New Folder" for the sections that keep their
// items in folders, and none for home, the calendar and reports.
#include "app/navigator/navigator_tree.h"
#include "app/sections/section_frame.h"

#include <QAction>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

TEST(SectionFrameTree, FolderSectionsShowTheirTreeUnderAnAddFolderCommand)
{
    for (int code = 0; code < 14; ++code) {
        SCOPED_TRACE(code);
        TSectionFrame frame(code);
        const bool folders = code != 0 && code != 1 && code != 8;
        ASSERT_EQ(frame.NavigatorTree() != nullptr, folders);
        if (!folders) {
            EXPECT_EQ(frame.AddFolderAction(), nullptr);
            continue;
        }
        EXPECT_EQ(frame.NavigatorTree()->SectionCode(), code);
        ASSERT_NE(frame.AddFolderAction(), nullptr);
        EXPECT_EQ(frame.AddFolderAction()->text(), "Add New Folder");
        EXPECT_TRUE(frame.NavigatorToolbar()->actions().contains(frame.AddFolderAction()));
        EXPECT_FALSE(frame.BodyText().isEmpty());
    }
}

} // namespace
