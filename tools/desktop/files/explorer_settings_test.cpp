// The Files Explorer's settings: the defaults, a round trip, the keys that
// are written only in some states, and values out of range; the file read
// back by Python's configparser.
#include "tools/desktop/files/explorer_settings.h"

#include "tools/desktop/files/explorer_test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace explorer_test;

// The temporary folder is new and empty, so none.ini cannot exist and the values can only come
// from the member initialisers of TExplorerSettings. Changing one of the defaults checked here
// means changing it in both places.
TEST(ExplorerSettings, AMissingFileGivesTheDefaults)
{
    QTemporaryDir dir;
    const TExplorerSettings s = ReadExplorerSettings(dir.path() + "/none.ini");
    EXPECT_TRUE(s.ConfirmLaunchFile);
    EXPECT_TRUE(s.FitToWindow);
    EXPECT_FALSE(s.ShowOnlyKnownFiles);
    EXPECT_EQ(s.ViewStyle, 4);
    EXPECT_EQ(s.ResizeQuality, 0);
    EXPECT_EQ(s.BorderColor, 0xFF000000u);
    EXPECT_EQ(s.BackColor1, 0xFFFFFFFFu);
    EXPECT_EQ(s.BackColor2, 0xFFEAEAEAu);
    EXPECT_EQ(s.MainToolbarImageSize, 24);
    EXPECT_TRUE(s.LastOpenPath.isEmpty());
}

TEST(ExplorerSettings, EveryChoiceComesBackAndTheFileIsPlainIni)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/ZentavoSettings.ini";
    TExplorerSettings s;
    s.Placement = QRect(40, 50, 900, 640);
    s.LeftPanel = {false, 310};
    // The tree is collapsed and still given a size, so a writer that stored 222 regardless would
    // be caught both when the file is read back and in Python's look at the keys.
    s.FolderTree = {true, 222};
    s.ConfirmLaunchFile = false;
    s.FitToWindow = false;
    s.LastOpenPath = "/home/ana/Bilder/Ürlaub 2026";
    s.ShowOnlyKnownFiles = true;
    s.ViewStyle = 3;
    s.ThumbSize = 274;
    s.SortColumn = 3;
    s.SortDescending = true;
    // The length is given because the bytes are binary: two control bytes and the six letters of
    // "header" make 8. They show that a header state which is not text survives a text file.
    s.Columns = QByteArray("\x01\x02header", 8);
    s.ResizeQuality = 2;
    s.BorderColor = 0xFF112233;
    s.ShowImageDimensions = true;
    s.ViewToolbarImageSize = 16;
    ASSERT_TRUE(WriteExplorerSettings(file, s));
    const TExplorerSettings back = ReadExplorerSettings(file);
    EXPECT_EQ(back.Placement, s.Placement);
    EXPECT_EQ(back.LeftPanel.Size, 310);
    EXPECT_TRUE(back.FolderTree.Shrunken);
    EXPECT_EQ(back.FolderTree.Size, 0);  // not written while collapsed
    EXPECT_FALSE(back.ConfirmLaunchFile);
    EXPECT_FALSE(back.FitToWindow);
    EXPECT_EQ(back.LastOpenPath, s.LastOpenPath);
    EXPECT_TRUE(back.ShowOnlyKnownFiles);
    EXPECT_EQ(back.ViewStyle, 3);
    EXPECT_EQ(back.ThumbSize, 274);
    EXPECT_EQ(back.SortColumn, 3);
    EXPECT_TRUE(back.SortDescending);
    EXPECT_EQ(back.Columns, s.Columns);
    EXPECT_EQ(back.ResizeQuality, 2);
    EXPECT_EQ(back.BorderColor, 0xFF112233u);
    EXPECT_TRUE(back.ShowImageDimensions);
    EXPECT_EQ(back.ViewToolbarImageSize, 16);

    // A second reader shows that the file is ordinary ini and not merely something our own reader
    // understands. Setting optionxform to str keeps the case of the keys, which configparser would
    // otherwise turn to lower case.
    const QStringList keys = Python(QStringLiteral("import configparser,sys\n"
                                                   "c=configparser.RawConfigParser(); c.optionxform=str\n"
                                                   "c.read(sys.argv[1], encoding='utf-8')\n"
                                                   "s=c['ztFilesExplorer']\n"
                                                   "for k in ('Explorer.View','PreviewImageBorderColor','LastOpenPath',"
                                                   "'Panel1.width','Maximized'): print(k+'='+s[k])\n"
                                                   "print('ctlTreeview.height' in s)\n"
                                                   "print(c['ztFilesExplorer\\\\ToolbarOptions']['tbView_ImageSize'])\n"),
                                    {file});
    // Python() sorts the lines it returns, so they stand here in sorted order and not as printed.
    // "False" means ctlTreeview.height is absent. Colours are stored as signed 32-bit numbers:
    // 0xFF112233 is written as -15654349.
    EXPECT_EQ(keys, QStringList({"16", "Explorer.View=3", "False", "LastOpenPath=/home/ana/Bilder/Ürlaub 2026",
                                 "Maximized=0", "Panel1.width=310",
                                 "PreviewImageBorderColor=" + QString::number(int32_t(0xFF112233))}));
}

TEST(ExplorerSettings, AMaximisedWindowKeepsItsLastPlacementAndBadValuesAreBroughtBack)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/ZentavoSettings.ini";
    // Top comes before Left in the file but QRect takes x first, hence QRect(20, 10, 800, 500)
    // below. The values after the placement are out of range or, like the image size 20, not
    // accepted.
    WriteFile(file, "[ztFilesExplorer]\nTop=10\nLeft=20\nWidth=800\nHeight=500\nExplorer.View=7\nResizeQuality=9\n"
                    "Explorer.ThumbSize=-5\nExplorer.SortColumn=12\n[ztFilesExplorer\\ToolbarOptions]\n"
                    "tbMainToolbar_ImageSize=20\n");
    TExplorerSettings s = ReadExplorerSettings(file);
    EXPECT_EQ(s.Placement, QRect(20, 10, 800, 500));
    // Bad values are not all repaired alike: view 7 gives the default 4, while quality 9 becomes
    // 2, thumbnail size -5 becomes 32 and sort column 12 becomes 3.
    EXPECT_EQ(s.ViewStyle, 4);
    EXPECT_EQ(s.ResizeQuality, 2);
    EXPECT_EQ(s.ThumbSize, 32);
    EXPECT_EQ(s.SortColumn, 3);
    EXPECT_EQ(s.MainToolbarImageSize, 24);
    s.Maximized = true;
    // The rectangle of a maximised window must not replace the one already in the file, or the
    // window would have no normal size to return to.
    s.Placement = QRect(0, 0, 1920, 1080);
    ASSERT_TRUE(WriteExplorerSettings(file, s));
    const TExplorerSettings back = ReadExplorerSettings(file);
    EXPECT_TRUE(back.Maximized);
    EXPECT_EQ(back.Placement, QRect(20, 10, 800, 500));  // the normal placement is kept
}

}  // namespace
