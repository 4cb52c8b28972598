// The open and save dialogs: the filter as Qt takes it, the presenter seeing
// the set-up dialog, the default extension and Cancel.
#include "foundation/dialogs/file_dialog.h"

#include <gtest/gtest.h>

namespace {

TEST(FileDialog, FilterPairsBecomeQtFilters)
{
    TFileDialog dialog(TFileDialog::TKind::Open);
    dialog.Filter = "Zentavo Database files (zt3, zt2, zt)|*.zt;*.zt2;*.zt3|All|*";
    EXPECT_EQ(dialog.QtFilters(),
              (QStringList{"Zentavo Database files (zt3, zt2, zt) (*.zt *.zt2 *.zt3)", "All (*)"}));
}

TEST(FileDialog, ThePresenterAnswersAndTheDefaultExtensionIsAdded)
{
    struct Case {
        QString answer;
        bool chosen;
        QString expected;
    } cases[] = {
        {"/tmp/new", true, "/tmp/new.zt3"},
        {"/tmp/old.zt2", true, "/tmp/old.zt2"},
        {{}, false, "proposal"},
    };
    for (const Case& c : cases) {
        QString title;
        TFileDialogPresenter old = SetFileDialogPresenter([&](TFileDialog& dialog) {
            title = dialog.Title;
            if (!c.chosen)
                return false;
            dialog.FileName = c.answer;
            return true;
        });
        TFileDialog dialog(TFileDialog::TKind::Save);
        dialog.Title = "Save As";
        dialog.DefaultExt = "zt3";
        dialog.FileName = "proposal";
        EXPECT_EQ(dialog.Execute(), c.chosen);
        SetFileDialogPresenter(old);
        EXPECT_EQ(dialog.FileName, c.expected);
        EXPECT_EQ(title, "Save As");
    }
}

// A name typed without an extension takes the chosen filter's one
// extension; a filter of several or of any gives the default one, and no
// default means no extension at all.
TEST(FileDialog, ANameWithoutExtensionTakesTheChosenFiltersExtension)
{
    struct Case {
        int filterIndex;
        QString defaultExt;
        QString expected;
    } cases[] = {
        {1, "txt", "/tmp/mails.txt"},
        {2, "txt", "/tmp/mails.eml"},
        {3, "txt", "/tmp/mails.txt"},   // "*.zt;*.zt2"
        {4, "txt", "/tmp/mails.txt"},   // "*.*"
        {9, "txt", "/tmp/mails.txt"},   // no such filter
        {2, "", "/tmp/mails"},
    };
    for (const Case& c : cases) {
        TFileDialogPresenter old = SetFileDialogPresenter([&](TFileDialog& dialog) {
            dialog.FileName = "/tmp/mails";
            dialog.FilterIndex = c.filterIndex;
            return true;
        });
        TFileDialog dialog(TFileDialog::TKind::Save);
        dialog.Filter = "Plain text files (*.txt)|*.txt|EMail message files (*.eml)|*.eml|Databases|*.zt;*.zt2|All|*.*";
        dialog.DefaultExt = c.defaultExt;
        EXPECT_TRUE(dialog.Execute());
        SetFileDialogPresenter(old);
        EXPECT_EQ(dialog.FileName, c.expected) << c.filterIndex;
    }
}

} // namespace
