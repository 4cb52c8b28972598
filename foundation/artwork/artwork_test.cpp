// The artwork table and role map, the theme and drawn pictures, and the
// pictures the build wrote for Zentavo, read back by an independent PNG
// reader (Python's zlib and struct).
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

// Checks the artwork code from text parsing up to the files the build produces. The first tests
// feed table and role map text straight to the parsers. The next ones render theme icons and a
// small SVG and probe single pixels. The last two need build results: one runs the generator
// program twice, the other hands the build's picture folder to a Python script and compares its
// report with expected counts and sizes. The theme test also needs the Breeze and Adwaita icon
// folders on the machine.
TEST(ArtworkTable, ExpandsSeriesAndLetsALaterLineReplaceAnEntry)
{
    const QVector<TArtworkEntry> entries = ParseArtworkTable(QStringLiteral(
        "# comment\n"
        "PNGICON IL1_0000-0002 16\n"
        "pngicon il1_0001 16 edit-copy   # replaces the second entry in place\n"
        "PNGGRAPHIC WIDE 95x60\n"));
    // Three names from the series and one from WIDE; the replacing line adds no entry.
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0].Name, "IL1_0000");
    // The later line's spelling shows that the entry itself was replaced, and its index that the
    // order was kept.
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
    // In turn: a missing size, a zero size, an "x" without a height, a series that runs backwards,
    // and one field too many.
    for (const char* text : {"PNGICON A\n", "PNGICON A 0\n", "\nPNGICON A 16x\n", "PNGICON A_0005-0001 16\n",
                             "PNGICON A 16 b c\n"}) {
        try {
            ParseArtworkTable(QString::fromLatin1(text));
            // Reached only when the parser accepted the text.
            ADD_FAILURE() << text;
        } catch (const EArtworkTableError& e) {
            EXPECT_NE(std::string(e.what()).find("line"), std::string::npos);
        }
    }
}

TEST(ArtworkRoleMap, GivesEveryEntryItsPictureAndRoleOrNamesTheOneWithout)
{
    QVector<TArtworkEntry> entries = ParseArtworkTable(QStringLiteral(
        "PNGICON IL1_0000-0003 16\n"
        "BITMAP SPLASH 40x20\n"));
    // The first line gives all four icons "unused", then the next two override 0001 and 0002, so
    // 0000 and 0003 keep it. The lower-case name checks that case is ignored.
    ApplyRoleMap(entries, QStringLiteral(
        "IL1_0000-0003 unused   nothing shows it\n"
        "il1_0001 edit-copy     copy   # a later line wins\n"
        "IL1_0002 folder+emblem-important an important folder\n"
        "SPLASH svg:splash.svg  the splash window\n"));
    // Indexes follow the table: the series fills 0 to 3 and SPLASH is 4.
    const struct {
        int index;
        const char* picture;
        const char* role;
        TArtworkSource source;
    } expected[] = {
        {0, "unused", "nothing shows it", TArtworkSource::Unused},
        {1, "edit-copy", "copy", TArtworkSource::Theme},
        {2, "folder+emblem-important", "an important folder", TArtworkSource::Composed},
        {3, "unused", "nothing shows it", TArtworkSource::Unused},
        {4, "svg:splash.svg", "the splash window", TArtworkSource::Drawn},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(entries[e.index].IconName, e.picture) << e.index;
        EXPECT_EQ(entries[e.index].Role, e.role) << e.index;
        EXPECT_EQ(ArtworkSourceOf(entries[e.index]), e.source) << e.index;
    }

    // A gets its role, so the error has to name B, with its type in front.
    QVector<TArtworkEntry> missing = ParseArtworkTable(QStringLiteral("PNGICON A 16\nPNGICON B 16\n"));
    try {
        ApplyRoleMap(missing, QStringLiteral("A edit-copy copy\n"));
        ADD_FAILURE() << "an entry without a role was accepted";
    } catch (const EArtworkTableError& e) {
        EXPECT_NE(std::string(e.what()).find("PNGICON B"), std::string::npos) << e.what();
    }
    // No role text, a path leading out of the drawing folder, and a second emblem. All three are
    // refused while the map is being read, before the entry is looked at.
    for (const char* text : {"A edit-copy\n", "A svg:../outside.svg the drawing\n", "A a+b+c three icons\n"}) {
        QVector<TArtworkEntry> one = ParseArtworkTable(QStringLiteral("PNGICON A 16\n"));
        EXPECT_THROW(ApplyRoleMap(one, QString::fromLatin1(text)), EArtworkTableError) << text;
    }
}

TEST(ArtworkTheme, AMissingIconIsAnError)
{
    EXPECT_THROW(LoadThemeIcon({QStringLiteral(ZT_BINARY_DIR "/no-such-theme")}, QStringLiteral("edit-copy"), 16, 16),
                 EArtworkTableError);
}

// Both theme layouts are read, a later theme fills the gaps of an earlier
// one, and composed and unused pictures come out at the entry's size. The
// themes are the ones the build uses.
TEST(ArtworkTheme, ReadsBothLayoutsInOrderAndComposesEmblems)
{
    // The order is what is being tested: Breeze comes first, so it has to win for an icon both
    // themes have.
    const QStringList breezeFirst{QStringLiteral("/usr/share/icons/breeze"), QStringLiteral("/usr/share/icons/Adwaita")};
    for (const QString& folder : breezeFirst)
        if (!QDir(folder).exists()) {
            // A build server must have the themes, so there the test fails; on another machine it
            // is skipped.
            if (qEnvironmentVariableIsSet("CI"))
                FAIL() << folder.toStdString() << " is missing";
            GTEST_SKIP() << folder.toStdString() << " is missing";
        }
    const QImage breeze = LoadThemeIcon(breezeFirst, QStringLiteral("document-save"), 22, 22);
    // Loaded from Adwaita alone, as a reference for what the second theme would have given.
    const QImage adwaita = LoadThemeIcon({breezeFirst[1]}, QStringLiteral("document-save"), 22, 22);
    ASSERT_EQ(breeze.size(), QSize(22, 22));
    ASSERT_EQ(adwaita.size(), QSize(22, 22));
    EXPECT_NE(breeze, adwaita) << "the first theme that has the icon gives it";

    // Counts pixels that are more than half opaque, so faint edge smoothing does not add to the
    // count.
    auto opaquePixels = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += qAlpha(image.pixel(x, y)) > 128;
        return count;
    };
    // 22 * 22 / 5 is 96 in whole numbers, so a blank or nearly blank picture fails here.
    EXPECT_GT(opaquePixels(breeze), 22 * 22 / 5);

    TArtworkEntry entry{QStringLiteral("PNGICON"), QStringLiteral("A"), 32, 32, QStringLiteral("folder"), QStringLiteral("r")};
    const TArtworkSources sources{breezeFirst, {}};
    // The folder without an emblem is drawn first as the reference for both comparisons below. The
    // same entry is then reused with only its IconName changed.
    const QImage plain = DrawArtworkEntry(entry, sources);
    entry.IconName = QStringLiteral("folder+emblem-important");
    const QImage composed = DrawArtworkEntry(entry, sources);
    ASSERT_EQ(composed.size(), QSize(32, 32));
    // The emblem sits in the lower right corner; the upper left stays the folder.
    EXPECT_EQ(composed.pixel(4, 8), plain.pixel(4, 8));
    // The compared square covers pixels 20 to 31 in both directions, the lower right corner of the
    // 32 x 32 picture.
    EXPECT_NE(composed.copy(20, 20, 12, 12), plain.copy(20, 20, 12, 12));
    entry.IconName = QStringLiteral("unused");
    EXPECT_EQ(opaquePixels(DrawArtworkEntry(entry, sources)), 0);
    entry.IconName = QStringLiteral("no-such-icon-anywhere");
    // The failed theme lookup has to reach the caller as an exception, not as an empty picture.
    EXPECT_THROW(DrawArtworkEntry(entry, sources), EArtworkTableError);
}

TEST(ArtworkDrawing, RendersTheProgramsSvgAtTheEntrySize)
{
    TestTempDir dir;
    // The box is twice as wide as high while the entry below is square, so stretching would show.
    // The scale is the smaller of 40 / 20 and 40 / 10, which is 2, giving 40 x 20 placed at rows
    // 10 to 29.
    WriteTestFile(dir.file("box.svg"),
                  "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10' viewBox='0 0 20 10'>"
                  "<rect width='20' height='10' fill='#336699'/></svg>");
    TArtworkEntry entry{QStringLiteral("PNGGRAPHIC"), QStringLiteral("BOX"), 40, 40, QStringLiteral("svg:box.svg"),
                        QStringLiteral("a box")};
    // No theme folders are given: a drawing has to be found through DrawingFolder alone.
    const QImage image = DrawArtworkEntry(entry, TArtworkSources{{}, QString::fromStdString(dir.path())});
    ASSERT_EQ(image.size(), QSize(40, 40));
    // Kept in proportion: a 40 x 20 band in the middle, clear above and below.
    EXPECT_EQ(qAlpha(image.pixel(20, 5)), 0);
    // qRgb() sets alpha to 255, so this checks for full opacity as well as the colour.
    EXPECT_EQ(image.pixel(20, 20), qRgb(0x33, 0x66, 0x99));
    EXPECT_EQ(qAlpha(image.pixel(20, 35)), 0);
    entry.IconName = QStringLiteral("svg:missing.svg");
    EXPECT_THROW(DrawArtworkEntry(entry, TArtworkSources{{}, QString::fromStdString(dir.path())}), EArtworkTableError);
}

// Every picture the build wrote for Zentavo is a valid RGBA PNG of its table
// size, and each series has the number of pictures the program loads.
// The generator keeps an older source when a write is cut short (here a file
// size limit, which it inherits): it fails, the old source stays byte for
// byte and no temporary file is left.
TEST(ArtworkTool, AShortWriteKeepsTheOldSource)
{
    TestTempDir dir;
    // Both runs use this same command, so the size limit and the older source are what set the
    // second apart.
    const std::vector<std::string> command{ZT_BINARY_DIR "/devtools/zt_artwork", "--program", "sendora",
                                           "--table", ZT_SOURCE_DIR "/supportsender/program/sendora_artwork.txt",
                                           "--roles", ZT_SOURCE_DIR "/supportsender/program/sendora_roles.txt",
                                           "--themes", "/usr/share/icons/breeze:/usr/share/icons/Adwaita",
                                           "--drawings", ZT_SOURCE_DIR "/supportsender/program/artwork",
                                           "--png-folder", dir.file("png"),
                                           "--source", dir.file("artwork.cpp"),
                                           "--function", "SendoraArtwork"};
    // The run without a limit has to succeed first; otherwise the failure below could come from a
    // bad argument or a missing theme.
    ASSERT_EQ(RunProgram(command).exitCode, 0);
    const std::string old = "// an older source\n";
    WriteTestFile(dir.file("artwork.cpp"), old);
    ProgramResult result;
    {
        // The inner block ends the limit object's life right after the run, before the results are
        // examined.
        FileSizeLimit limit(100);
        result = RunProgram(command);
    }
    EXPECT_EQ(result.exitCode, 1) << result.output;
    std::ifstream in(dir.file("artwork.cpp"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), old);
    // Hidden files are listed so that a temporary file with a leading dot would show up. The png
    // folder does not appear because only files are asked for.
    EXPECT_EQ(QDir(QString::fromStdString(dir.path())).entryList(QDir::Files | QDir::Hidden), QStringList{"artwork.cpp"});
}

TEST(ZentavoArtwork, EveryPictureIsAValidRgbaPngOfItsSize)
{
    // These pictures come from the build, so the test needs the Zentavo artwork to have been
    // generated beforehand.
    const QString folder = QStringLiteral(ZT_BINARY_DIR "/artwork/zentavo");
    const ProgramResult result = RunProgram(
        {"python3", ZT_SOURCE_DIR "/testing/support/png_check.py", "--tree", folder.toStdString()});
    ASSERT_EQ(result.exitCode, 0);
    const QStringList lines = QString::fromStdString(result.output).split('\n', Qt::SkipEmptyParts);

    // Maps a path without its four-digit number to how many pictures it has and their size.
    // IL1_0000 to IL1_0557 makes 558, both ends included.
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
    // The name part is lazy so that the optional group can take the four digits:
    // "pngicon/il1_0005.png" gives the series "pngicon/il1_", and "bitmap/info.png" stays
    // "bitmap/info". A greedy name would swallow the number and make each picture its own series.
    static const QRegularExpression line(QStringLiteral("^.*/artwork/zentavo/(\\w+/[a-z0-9_]*?)(\\d{4})?\\.png (.*)$"));
    for (const QString& text : lines) {
        const QRegularExpressionMatch match = line.match(text);
        ASSERT_TRUE(match.hasMatch()) << text.toStdString();
        const QString series = match.captured(1);
        const QStringList fields = match.captured(3).split(' ');
        ASSERT_EQ(fields.size(), 3) << text.toStdString();
        // The third field is the PNG colour type, where 6 means RGBA.
        EXPECT_EQ(fields[2], "6") << text.toStdString();
        ++counts[series];
        // A series outside the expected list is still checked for its colour type, but not for
        // size or count.
        const auto found = expected.constFind(series);
        if (found != expected.constEnd()) {
            EXPECT_EQ(QSize(fields[0].toInt(), fields[1].toInt()), found->second) << text.toStdString();
        }
    }
    // Walks the expected list, not the counts, so a series with no pictures at all is caught:
    // value() then gives 0.
    for (auto e = expected.constBegin(); e != expected.constEnd(); ++e)
        EXPECT_EQ(counts.value(e.key()), e->first) << e.key().toStdString();
    // A bitmap named by four digits alone would be counted under this key; there must be none.
    EXPECT_EQ(counts.value("bitmap/"), 0);
}

}  // namespace
