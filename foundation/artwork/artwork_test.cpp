// The artwork table, the placeholders, and the pictures the build wrote for
// Zentavo, read back by an independent PNG reader (Python's zlib and struct).
#include "foundation/artwork/artwork_drawing.h"
#include "foundation/artwork/artwork_table.h"

#include <QDir>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "testing/support/file_size_limit.h"
#include "testing/support/python_reference.h"
#include "testing/support/temp_dir.h"

namespace {

TEST(ArtworkTable, ExpandsSeriesAndLetsALaterLineReplaceAnEntry)
{
    const QVector<TArtworkEntry> entries = ParseArtworkTable(QStringLiteral(
        "# comment\n"
        "PNGICON IL1_0000-0002 16\n"
        "pngicon il1_0001 16 edit-copy   # replaces the second entry in place\n"
        "PNGGRAPHIC WIDE 95x60\n"));
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0].Name, "IL1_0000");
    EXPECT_EQ(entries[1].Name, "il1_0001");
    EXPECT_EQ(entries[1].IconName, "edit-copy");
    EXPECT_EQ(entries[2].Name, "IL1_0002");
    EXPECT_TRUE(entries[2].IconName.isEmpty());
    EXPECT_EQ(entries[3].Width, 95);
    EXPECT_EQ(entries[3].Height, 60);
    EXPECT_EQ(ArtworkRelativePath(entries[3]), "pnggraphic/wide.png");
}

TEST(ArtworkTable, RejectsMalformedLinesNamingTheLine)
{
    for (const char* text : {"PNGICON A\n", "PNGICON A 0\n", "\nPNGICON A 16x\n", "PNGICON A_0005-0001 16\n",
                             "PNGICON A 16 b c\n"}) {
        try {
            ParseArtworkTable(QString::fromLatin1(text));
            ADD_FAILURE() << text;
        } catch (const EArtworkTableError& e) {
            EXPECT_NE(std::string(e.what()).find("line"), std::string::npos);
        }
    }
}

TEST(ArtworkPlaceholder, IsDeterministicDistinctAndHasSoftTransparentEdges)
{
    TArtworkEntry entry{QStringLiteral("PNGICON"), QStringLiteral("IL1_0007"), 16, 16, {}};
    const QImage first = DrawPlaceholder(entry);
    EXPECT_EQ(first, DrawPlaceholder(entry));
    ASSERT_EQ(first.size(), QSize(16, 16));
    EXPECT_EQ(qAlpha(first.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(first.pixel(15, 15)), 0);
    EXPECT_EQ(qAlpha(first.pixel(8, 8)), 255);
    const int edge = qAlpha(first.pixel(8, 0));
    EXPECT_GT(edge, 0);
    EXPECT_LT(edge, 255);
    for (const char* neighbour : {"IL1_0006", "IL1_0008"}) {
        entry.Name = QString::fromLatin1(neighbour);
        const QImage other = DrawPlaceholder(entry);
        EXPECT_NE(other, first) << neighbour;
        // A body pixel away from the mark differs in colour, not only in shape.
        EXPECT_NE(other.pixel(3, 8), first.pixel(3, 8)) << neighbour;
    }
}

TEST(ArtworkTheme, AMissingIconIsAnError)
{
    EXPECT_THROW(LoadThemeIcon(QStringLiteral(ZT_BINARY_DIR "/no-such-theme"), QStringLiteral("edit-copy"), 16, 16),
                 EArtworkTableError);
}

// Every picture the build wrote for Zentavo is a valid RGBA PNG of its table
// size, and each series has the number of pictures the program loads.
// The generator keeps an older source when a write is cut short (here a file
// size limit, which it inherits): it fails, the old source stays byte for
// byte and no temporary file is left.
TEST(ArtworkTool, AShortWriteKeepsTheOldSource)
{
    TestTempDir dir;
    const std::vector<std::string> command{ZT_BINARY_DIR "/devtools/zt_artwork", "--program", "sendora",
                                           "--table", ZT_SOURCE_DIR "/supportsender/program/sendora_artwork.txt",
                                           "--theme", "/usr/share/icons/Adwaita",
                                           "--png-folder", dir.file("png"),
                                           "--source", dir.file("artwork.cpp"),
                                           "--function", "SendoraArtwork"};
    ASSERT_EQ(RunProgram(command).exitCode, 0);
    const std::string old = "// an older source\n";
    WriteTestFile(dir.file("artwork.cpp"), old);
    ProgramResult result;
    {
        FileSizeLimit limit(100);
        result = RunProgram(command);
    }
    EXPECT_EQ(result.exitCode, 1) << result.output;
    std::ifstream in(dir.file("artwork.cpp"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), old);
    EXPECT_EQ(QDir(QString::fromStdString(dir.path())).entryList(QDir::Files | QDir::Hidden), QStringList{"artwork.cpp"});
}

TEST(ZentavoArtwork, EveryPictureIsAValidRgbaPngOfItsSize)
{
    const QString folder = QStringLiteral(ZT_BINARY_DIR "/artwork/zentavo");
    const ProgramResult result = RunProgram(
        {"python3", ZT_SOURCE_DIR "/testing/support/png_check.py", "--tree", folder.toStdString()});
    ASSERT_EQ(result.exitCode, 0);
    const QStringList lines = QString::fromStdString(result.output).split('\n', Qt::SkipEmptyParts);

    const QMap<QString, std::pair<int, QSize>> expected = {
        {"pngicon/il1_", {558, {16, 16}}},       {"pngicon/scs_", {16, {16, 16}}},
        {"pngicon/scm_", {16, {24, 24}}},        {"pngicon/scl_", {16, {32, 32}}},
        {"pngicon/usr_", {200, {16, 16}}},       {"pngicon/webbrowser_", {14, {16, 16}}},
        {"pngicon/maintoolbar_", {44, {32, 32}}}, {"sicon/defl_", {61, {16, 16}}},
        {"sicon/flagmark_", {1, {16, 16}}},      {"sicon/defflagmark_", {1, {16, 16}}},
        {"bitmap/info", {1, {32, 32}}},          {"bitmap/error", {1, {32, 32}}},
        {"bitmap/warning", {1, {32, 32}}},       {"bitmap/searchglyph", {1, {16, 16}}},
        {"pnggraphic/dbopenprogress", {1, {95, 60}}}, {"pnggraphic/dbprogress", {1, {377, 45}}},
        {"pnggraphic/backupprogress", {1, {160, 250}}},
    };
    QMap<QString, int> counts;
    static const QRegularExpression line(QStringLiteral("^.*/artwork/zentavo/(\\w+/[a-z0-9_]*?)(\\d{4})?\\.png (.*)$"));
    for (const QString& text : lines) {
        const QRegularExpressionMatch match = line.match(text);
        ASSERT_TRUE(match.hasMatch()) << text.toStdString();
        const QString series = match.captured(1);
        const QStringList fields = match.captured(3).split(' ');
        ASSERT_EQ(fields.size(), 3) << text.toStdString();
        EXPECT_EQ(fields[2], "6") << text.toStdString();
        ++counts[series];
        const auto found = expected.constFind(series);
        if (found != expected.constEnd()) {
            EXPECT_EQ(QSize(fields[0].toInt(), fields[1].toInt()), found->second) << text.toStdString();
        }
    }
    for (auto e = expected.constBegin(); e != expected.constEnd(); ++e)
        EXPECT_EQ(counts.value(e.key()), e->first) << e.key().toStdString();
    EXPECT_EQ(counts.value("bitmap/"), 0);
}

}  // namespace
