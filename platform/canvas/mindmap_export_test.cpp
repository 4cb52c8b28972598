// The picture and web page export of a mind map: each kind written for a
// small fixture map and read back by Python PIL (/usr/bin/python3) and by
// `file`; the extension rule, the page byte for byte, an empty map, the
// size limit, atomic writing and the probe's export command.
#include "platform/canvas/mindmap_export.h"

#include "platform/canvas/mindscape_model.h"

#include "testing/support/python_reference.h"
#include "testing/support/file_size_limit.h"
#include "testing/support/temp_dir.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Pure colours as 0xAARRGGBB. Both are entries of the 16-colour palette, so the 4-bit bitmap can
// hold them exactly.
constexpr std::uint32_t blue = 0xFF0000FFu;
constexpr std::uint32_t red = 0xFFFF0000u;

// Without title and border the body colour fills the whole cell, so the pixel at a block's centre
// has exactly the colour given here.
void AddCell(TMindscapeModel& map, int left, int top, int width, int height, std::uint32_t body)
{
    TmmObjectBase* cell = map.AddNoteBlock(left, top);
    cell->Width = width;
    cell->Height = height;
    cell->TitleVisible = false;
    cell->BorderVisible = false;
    cell->BodyBackground = body;
}

// Two blocks on white: the content is (20, 30) to (320, 140), so the
// picture is 340 x 170 (from canvas coordinate 0).
void FillFixture(TMindscapeModel& map)
{
    // An opaque canvas colour gives every pixel full alpha, which the check of the PNG with alpha
    // relies on.
    map.CanvasColor = 0xFFFFFFFFu;
    // The extent adds the distance of the left edge from 0 to the right edge, and likewise
    // downwards: 20 + 320 = 340 and 30 + 140 = 170.
    AddCell(map, 20, 30, 100, 75, blue);
    AddCell(map, 200, 60, 120, 80, red);
}

std::string Python(const std::string& script, const std::vector<std::string>& arguments)
{
    // The script goes in through -c, so the further arguments reach it as sys.argv[1] onwards.
    // Only the output is returned; a script that fails shows up as a text mismatch in the calling
    // test.
    std::vector<std::string> command{"/usr/bin/python3", "-c", script};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunProgram(command).output;
}

// PIL's view of a picture: format, mode, size, the pixel at the centre of
// each block, whether it is progressive and the alpha extremes.
std::string Describe(const std::string& path)
{
    // The sample points are the block centres: 20 + 100 / 2 = 70 and 30 + 75 / 2 = 67 for the blue
    // one, 260 and 100 for the red one. A point outside the picture prints None instead of raising
    // an error, which lets the probe test use the same script for its narrower map.
    return Python("import sys\nfrom PIL import Image\n"
                  "im = Image.open(sys.argv[1])\n"
                  "rgb = im.convert('RGB')\n"
                  "alpha = im.getchannel('A').getextrema() if im.mode == 'RGBA' else None\n"
                  "at = lambda x, y: rgb.getpixel((x, y)) if x < im.size[0] and y < im.size[1] else None\n"
                  "print(im.format, im.mode, im.size[0], im.size[1], at(70, 67), at(260, 100),\n"
                  "      bool(im.info.get('progressive')), alpha)\n",
                  {path});
}

std::string FileReport(const std::string& path)
{
    return RunProgram({"file", "-b", path}).output;
}

// The zlib header of the first IDAT chunk: 78 DA for compression level 9.
std::string PngZlibHeader(const std::string& path)
{
    // The chunk's data begins right after the four letters of its type, hence the skip of 4. The
    // two bytes there are the zlib header, printed as hexadecimal digits and a newline.
    return Python("import sys\ndata = open(sys.argv[1], 'rb').read()\n"
                  "i = data.index(b'IDAT')\nprint(data[i + 4:i + 6].hex())\n",
                  {path});
}

std::vector<std::string> Files(const TestTempDir& dir)
{
    // Directory iteration has no set order, so the names are sorted to be comparable with a
    // literal list. A temporary file left behind would appear here as an extra name.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(MindmapExport, EachKindReadBackByPilAndFile)
{
    struct Case {
        int kind;
        std::string written;
        std::string pil;       // format, mode and size as PIL gives them
        std::string fileSays;  // a part of `file`'s report
    };
    // The bitmap rows tell the depths apart by the number after "x" in the report. The comma in
    // "8-bit/color RGB," keeps that row from also matching an RGBA picture.
    const std::vector<Case> cases = {
        {0, "map.jpg", "JPEG RGB 340 170", "JPEG image data"},
        {1, "map.bmp", "BMP RGB 340 170", "x 32"},
        {2, "map.bmp", "BMP P 340 170", "x 8"},
        {3, "map.bmp", "BMP P 340 170", "x 4"},
        {4, "map.png", "PNG RGBA 340 170", "8-bit/color RGBA"},
        {5, "map.png", "PNG RGB 340 170", "8-bit/color RGB,"},
        {6, "map.png", "PNG P 340 170", "8-bit colormap"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Each kind gets a fresh folder, since several kinds write the same name and a file from
        // the previous round would hide a missing one.
        TestTempDir dir;
        TMindscapeModel map;
        FillFixture(map);
        // A scroll position other than 0 shows that the export resets it; left at 7, the blocks
        // would be drawn 7 pixels further left. The .txt name passed below shows that the kind
        // picks the extension.
        map.HorzPosition = 7;
        ExportMindmapImage(map, c.kind, QString::fromStdString(dir.file("map.txt")));
        EXPECT_EQ(map.HorzPosition, 0);
        ASSERT_EQ(Files(dir), std::vector<std::string>{c.written});
        const std::string path = dir.file(c.written);
        const std::string described = Describe(path);
        // rfind with position 0 is a test for a prefix. The added blank makes sure that the height
        // ends there, so that 170 does not match 1700.
        EXPECT_EQ(described.rfind(c.pil + " ", 0), 0u) << described;
        EXPECT_NE(FileReport(path).find(c.fileSays), std::string::npos) << FileReport(path);
        // JPEG is lossy, so its block colours are not compared; only the progressive flag is
        // checked. The blanks around True fit because the alpha value is printed after it.
        if (c.kind == 0) {
            EXPECT_NE(described.find(" True "), std::string::npos) << "progressive: " << described;
        } else {
            // Lossless kinds keep the pure block colours (all are in the 16 colours).
            EXPECT_NE(described.find("(0, 0, 255) (255, 0, 0)"), std::string::npos) << described;
        }
        // Minimum and maximum alpha are both 255, as RenderTo fills the picture with the opaque
        // canvas colour before it draws anything.
        if (c.kind == 4) {
            EXPECT_NE(described.find("(255, 255)"), std::string::npos) << "opaque: " << described;
        }
        if (c.kind >= 4 && c.kind <= 6) {
            EXPECT_EQ(PngZlibHeader(path), "78da\n");
        }
    }
}

TEST(MindmapExport, BitmapOf32BitsHoldsThePngsPixels)
{
    TestTempDir dir;
    TMindscapeModel map;
    FillFixture(map);
    // Both exports get the same name without an extension and end up as a.bmp and a.png, so
    // neither replaces the other. Converting both to RGB leaves only the colours to compare.
    ExportMindmapImage(map, 1, QString::fromStdString(dir.file("a")));
    ExportMindmapImage(map, 5, QString::fromStdString(dir.file("a")));
    EXPECT_EQ(Python("import sys\nfrom PIL import Image\n"
                     "a = Image.open(sys.argv[1]).convert('RGB')\nb = Image.open(sys.argv[2]).convert('RGB')\n"
                     "print(a.size == b.size and a.tobytes() == b.tobytes())\n",
                     {dir.file("a.bmp"), dir.file("a.png")}),
              "True\n");
}

TEST(MindmapExport, WebPageAndItsPicture)
{
    TestTempDir dir;
    TMindscapeModel map;
    FillFixture(map);
    ExportMindmapImage(map, 7, QString::fromStdString(dir.file("Plan.html")));
    // One call writes two files, the page and the picture it refers to. The stream below is opened
    // as binary so that the CR LF at the end is compared as written.
    EXPECT_EQ(Files(dir), (std::vector<std::string>{"Plan.html", "Plan.jpg"}));
    std::ifstream page(dir.file("Plan.html"), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(page), {}};
    EXPECT_EQ(bytes, "<HTML><HEAD><TITLE>Plan</TITLE></HEAD><BODY bgcolor=\"#FFFFFF\">"
                     "<img src=\"Plan.jpg\"></BODY></HTML>\r\n");
    EXPECT_EQ(Describe(dir.file("Plan.jpg")).rfind("JPEG RGB 340 170 ", 0), 0u);
}

TEST(MindmapExport, PageNamesThatWouldBreakTheMarkupAreEscaped)
{
    // The quote would end the src attribute and the angle bracket would open a tag. The ampersand
    // must come out as one reference, not escaped a second time inside the others.
    EXPECT_EQ(ExportPageBytes(QStringLiteral("a\"<b>&"), QStringLiteral("a\"<b>&.jpg")).toStdString(),
              "<HTML><HEAD><TITLE>a&quot;&lt;b&gt;&amp;</TITLE></HEAD><BODY bgcolor=\"#FFFFFF\">"
              "<img src=\"a&quot;&lt;b&gt;&amp;.jpg\"></BODY></HTML>\r\n");
}

TEST(MindmapExport, ExtensionIsReplacedByTheKinds)
{
    // The rows cover a replaced extension, a missing one, a dot that belongs to the folder, a name
    // with two dots of which only the last counts, and an empty extension, which is how the page
    // title is made.
    const struct {
        const char* given;
        const char* extension;
        const char* result;
    } cases[] = {
        {"/maps/map.txt", ".jpg", "/maps/map.jpg"},   {"/maps/map", ".png", "/maps/map.png"},
        {"/my.maps/plan", ".bmp", "/my.maps/plan.bmp"}, {"a.b.c", ".html", "a.b.html"},
        {"Plan.html", "", "Plan"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChangeFileExt(QString::fromUtf8(c.given), QString::fromUtf8(c.extension)).toStdString(), c.result)
            << c.given;
}

TEST(MindmapExport, EmptyMapWritesNothing)
{
    TestTempDir dir;
    TMindscapeModel map;
    // The content measures 0 by 0, so the export returns before it encodes anything, for the web
    // page as well as for the pictures.
    for (int kind = 0; kind <= 7; ++kind)
        ExportMindmapImage(map, kind, QString::fromStdString(dir.file("empty.jpg")));
    EXPECT_TRUE(Files(dir).empty());
}

TEST(MindmapExport, FarFlungBlockIsRefusedAndNothingWritten)
{
    TestTempDir dir;
    TMindscapeModel map;
    FillFixture(map);
    // Right edge 20000 + 100 = 20100, plus the 20 of the leftmost block, gives 20120, which is
    // above the limit of 16384 on a side. The height stays 140 because the new block's top is 0.
    AddCell(map, 20000, 0, 100, 75, blue);
    // The extent is abs(left) + right: 20 + 20100.
    for (int kind : {0, 4, 7}) {
        try {
            ExportMindmapImage(map, kind, QString::fromStdString(dir.file("far.png")));
            ADD_FAILURE() << "kind " << kind << " exported";
        } catch (const EMindmapExportError& e) {
            EXPECT_NE(std::string(e.what()).find("20120 x 140 pixels"), std::string::npos) << e.what();
        }
    }
    // Many pixels in all, though each side is allowed.
    TMindscapeModel square;
    // 9000 x 9000 is 81,000,000 pixels: each side is below 16384, but the total is above
    // 67,108,864.
    AddCell(square, 0, 0, 9000, 9000, blue);
    EXPECT_THROW(ExportMindmapImage(square, 5, QString::fromStdString(dir.file("square"))), EMindmapExportError);
    EXPECT_TRUE(Files(dir).empty());
}

TEST(MindmapExport, UnwritableFolderIsAnErrorAndLeavesNoFile)
{
    TestTempDir dir;
    TMindscapeModel map;
    FillFixture(map);
    // Two different failures: the missing folder is only noticed when the file is saved, while
    // kind 8 is refused before the map is even measured.
    EXPECT_THROW(ExportMindmapImage(map, 0, QString::fromStdString(dir.file("missing/map.jpg"))), EMindmapExportError);
    EXPECT_THROW(ExportMindmapImage(map, 8, QString::fromStdString(dir.file("map.jpg"))), EMindmapExportError);
    EXPECT_TRUE(Files(dir).empty());
}

TEST(MindmapExport, ReplacesAnOlderFileWhole)
{
    TestTempDir dir;
    // The older file is 1 MiB, far longer than the new picture, and not a PNG at all, so a
    // readable result shows that the new content took its place.
    std::ofstream(dir.file("map.png")) << std::string(1 << 20, 'x');
    TMindscapeModel map;
    FillFixture(map);
    ExportMindmapImage(map, 5, QString::fromStdString(dir.file("map.png")));
    EXPECT_EQ(Files(dir), std::vector<std::string>{"map.png"});
    EXPECT_EQ(Describe(dir.file("map.png")).rfind("PNG RGB 340 170 ", 0), 0u);
}

// A write the disk cuts short (here a file size limit) is an error, and the
// older file stays byte for byte with no temporary file beside it.
TEST(MindmapExport, ShortWriteKeepsTheOlderFile)
{
    TestTempDir dir;
    const std::string old(3000, 'o');
    WriteTestFile(dir.file("map.png"), old);
    TMindscapeModel map;
    FillFixture(map);
    bool thrown = false;
    {
        // The inner block keeps the limit to the export alone; the checks after it run once the
        // limit object is gone. The test needs the encoded picture to be longer than 200 bytes.
        FileSizeLimit limit(200);
        try {
            ExportMindmapImage(map, 5, QString::fromStdString(dir.file("map.png"))); // PNG
        } catch (const EMindmapExportError& e) {
            thrown = true;
            EXPECT_NE(std::string(e.what()).find("map.png"), std::string::npos) << e.what();
        }
    }
    EXPECT_TRUE(thrown);
    std::ifstream in(dir.file("map.png"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), old);
    EXPECT_EQ(Files(dir), std::vector<std::string>{"map.png"});
}

TEST(MindmapExport, ProbeExportCommand)
{
    TestTempDir dir;
    const std::string mapFile = dir.file("map.json");
    std::ofstream(mapFile) << R"({"CanvasColor": 4294967295, "Cells": [
        {"Left": 20, "Top": 30, "Width": 100, "Height": 75, "TitleVisible": false, "BodyBackground": 4278190335}]})";
    // The probe runs as a program of its own, with kind 4 and a .txt name that must come out as
    // .png. The colours in the JSON are decimal ARGB: 4278190335 is 0xFF0000FF, the opaque blue.
    ASSERT_EQ(RunProgram({MINDMAP_PROBE, "export", mapFile, "4", dir.file("probe.txt")}).exitCode, 0);
    const std::string described = Describe(dir.file("probe.png"));
    // One cell gives 20 + 120 = 140 by 30 + 105 = 135. The second sample point, x = 260, lies
    // outside that width, hence None.
    EXPECT_EQ(described.rfind("PNG RGBA 140 135 (0, 0, 255) None False (255, 255)", 0), 0u) << described;
    std::ofstream(dir.file("far.json")) << R"({"Cells": [{"Left": 20000, "Top": 0, "Width": 100, "Height": 75}]})";
    // The refused size must reach the caller of the program as exit code 1, without a file.
    EXPECT_EQ(RunProgram({MINDMAP_PROBE, "export", dir.file("far.json"), "0", dir.file("far.jpg")}).exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("far.jpg")));
}

TEST(MindmapExport, CursorIsBackAfterSuccessAndFailure)
{
    TestTempDir dir;
    TMindscapeModel map;
    FillFixture(map);
    ExportMindmapImage(map, 5, QString::fromStdString(dir.file("map")));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // The save fails while the hourglass is up, so this covers its removal during unwinding.
    // overrideCursor gives null only when Qt's stack of cursors is empty.
    EXPECT_THROW(ExportMindmapImage(map, 5, QString::fromStdString(dir.file("missing/map"))), EMindmapExportError);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
