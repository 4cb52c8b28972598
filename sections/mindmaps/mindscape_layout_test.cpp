// Section "Zurezuvid" of the settings file read and written without a
// window: keys applied only when present, colours as signed decimals, the
// quick search history in its stored order.
#include "sections/mindmaps/mindscape_layout.h"

#include "foundation/settings/velm_registry.h"
#include "platform/canvas/mindscape_model.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Checks the reading and writing of the mind maps settings against real files in temporary
// folders. The first test writes the file's text by hand through this helper and reads it into
// objects with preset values, which shows what a partial file changes. The second lets
// WriteMindscapeLayout produce the file, then opens it with a new registry and looks at both the
// raw keys and the objects read back. In each test the section must be opened before the layout
// functions are called.
QString writeSettings(const QTemporaryDir& Dir, const QByteArray& Text)
{
    const QString path = Dir.filePath(QStringLiteral("ZentavoSettings.ini"));
    // The file closes when this local goes out of scope, so the text is on disk before a registry
    // opens the path.
    QFile file(path);
    // ASSERT_TRUE would not compile here, as it needs a function returning void.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Text);
    return path;
}

TEST(MindscapeLayout, PresentKeysAreAppliedAndMissingOnesKeepTheirValues)
{
    QTemporaryDir dir;
    // The odd case of the first key, the blank history entry and the blanks around "third" are
    // deliberate inputs, each matched by an expectation below.
    const QString path = writeSettings(dir, "[Zurezuvid]\n"
                                            "recordtabs.INDEX=3\n"
                                            "DefConnector_LineColor=-2147418112\n"
                                            "mm.CanSizeCells=0\n"
                                            "mmfolder.CellSpacingV=22\n"
                                            "MRUQuickSearchs.Count=4\n"
                                            "MRUQuickSearch0=first\n"
                                            "MRUQuickSearch1=   \n"
                                            "MRUQuickSearch2= third \n"
                                            "MRUQuickSearch3=fourth\n");
    TvelmRegistry registry(path);
    ASSERT_TRUE(registry.OpenKey(QStringLiteral("Zurezuvid"), false));
    TMindscapeLayout layout;
    TMindscapeModel map, folder;
    // These two have no key in the file, so they must come through the read unchanged.
    map.DefaultCell_Width = 123;
    folder.CellSpacingH = 10;
    ReadMindscapeLayout(registry, layout, map, folder);
    EXPECT_EQ(layout.RecordTab, 3);
    // -2147418112 is -2147483648 + 65536, that is 0x80000000 + 0x10000.
    EXPECT_EQ(map.DefConnector_LineColor, 0x80010000u);
    EXPECT_FALSE(map.CanSizeLeft);
    EXPECT_FALSE(map.CanSizeBottom);
    EXPECT_EQ(folder.CellSpacingV, 22);
    EXPECT_EQ(folder.CellSpacingH, 10);
    EXPECT_EQ(map.DefaultCell_Width, 123);
    EXPECT_EQ(layout.QuickSearchHistory, (QStringList{"first", "third", "fourth"}));
    EXPECT_EQ(layout.NavWidth, TMindscapeLayout{}.NavWidth);
}

TEST(MindscapeLayout, WhatIsWrittenReadsBackTheSame)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ZentavoSettings.ini"));
    TMindscapeLayout written;
    written.RecordTab = 2;
    written.NavWidth = 301;
    written.CellsNavShrunken = true;
    written.CellsNavHeight = 999;  // not written while collapsed
    written.QuickSearchHistory = {"alpha", "", "gamma"};
    written.QuickSearchText = QStringLiteral("gam");
    TMindscapeModel map, folder;
    // The top bit is set, so this colour passes through a negative number in the file.
    map.DefaultCell_TitleBackground = 0xFEDCBA98u;
    map.DefaultCell_BorderWidth = 0x01020304u;
    map.ShowGrid = true;
    folder.PageMarginTop = 31;
    {
        // The block ends this registry's life before the next one opens the path, so the values
        // read below come from the file. It does not exist yet, hence the true given to OpenKey.
        TvelmRegistry registry(path);
        ASSERT_TRUE(registry.OpenKey(QStringLiteral("Zurezuvid"), true));
        WriteMindscapeLayout(registry, written, map, folder);
        registry.UpdateFile();
    }
    TvelmRegistry registry(path);
    ASSERT_TRUE(registry.OpenKey(QStringLiteral("Zurezuvid"), false));
    EXPECT_EQ(registry.ReadString(QStringLiteral("DefaultCell_TitleBackground")), QString::number(int32_t(0xFEDCBA98u)));
    EXPECT_FALSE(registry.ValueExists(QStringLiteral("PanelCellsNav.height")));
    EXPECT_EQ(registry.ReadInteger(QStringLiteral("MRUQuickSearchs.Count")), 2);
    // Fresh objects, so a value that was not stored cannot pass by being left over from the
    // written ones.
    TMindscapeLayout read;
    TMindscapeModel map2, folder2;
    ReadMindscapeLayout(registry, read, map2, folder2);
    EXPECT_EQ(read.RecordTab, 2);
    EXPECT_EQ(read.NavWidth, 301);
    EXPECT_TRUE(read.CellsNavShrunken);
    EXPECT_EQ(read.QuickSearchHistory, (QStringList{"alpha", "gamma"}));
    EXPECT_EQ(read.QuickSearchText, QStringLiteral("gam"));
    EXPECT_EQ(map2.DefaultCell_TitleBackground, 0xFEDCBA98u);
    EXPECT_EQ(map2.DefaultCell_BorderWidth, 0x01020304u);
    EXPECT_TRUE(map2.ShowGrid);
    EXPECT_EQ(folder2.PageMarginTop, 31);
}

}  // namespace
