// Windows to the front, found by title, and captured: the BMP is read by
// Python's struct module, independently of Qt's reader.
#include "foundation/winutils/window_utils.h"

#include "foundation/dialogs/dyna_mess.h"
#include "testing/support/file_size_limit.h"
#include "testing/support/python_reference.h"
#include "testing/support/scoped_environment.h"
#include "testing/support/temp_dir.h"
#include "foundation/folders/folders.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <fstream>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Paints four coloured quarters.
class QuarterWindow : public QWidget {
protected:
    // The right and lower quarters take what the halving leaves over: at 123 by 77 the left is 61
    // wide and the right 62, so no pixel stays unpainted. The last colour has three different
    // channels, which shows up swapped bytes.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const int w = width() / 2, h = height() / 2;
        painter.fillRect(0, 0, w, h, QColor(255, 0, 0));
        painter.fillRect(w, 0, width() - w, h, QColor(0, 255, 0));
        painter.fillRect(0, h, w, height() - h, QColor(0, 0, 255));
        painter.fillRect(w, h, width() - w, height() - h, QColor(10, 20, 30));
    }
};

// Prints width, height, bits per pixel and the colours at the given points
// (top-down coordinates), reading the file field by field.
const char* const bmpReader = R"PY(
import struct, sys
data = open(sys.argv[1], "rb").read()
assert data[0:2] == b"BM"
offset = struct.unpack_from("<I", data, 10)[0]
width, height = struct.unpack_from("<ii", data, 18)
bits = struct.unpack_from("<H", data, 28)[0]
print(width, abs(height), bits)
stride = ((width * bits // 8) + 3) // 4 * 4
for point in sys.argv[2:]:
    x, y = map(int, point.split(","))
    row = y if height < 0 else abs(height) - 1 - y
    b, g, r = struct.unpack_from("<BBB", data, offset + row * stride + x * bits // 8)
    print(r, g, b)
)PY";

TEST(CaptureWindowToFile, TheBitmapHoldsTheClientArea)
{
    TestTempDir program;
    // The program folder is shared state that decides where the capture goes, so each test that
    // sets it puts it back to empty.
    SetProgramFolder(QString::fromStdString(program.path()));
    QuarterWindow window;
    // An odd width makes row padding matter: 123 pixels of 3 bytes are 369 bytes, padded to 372. A
    // reader or writer that ignored this would get wrong colours further down.
    window.resize(123, 77);
    window.show();
    ASSERT_TRUE(CaptureWindowToFile(&window));
    const std::string file = program.file("LastCapture.bmp");
    EXPECT_EQ(CaptureFileName().toStdString(), file);

    TestTempDir scripts;
    {
        // The temporary stream closes at the end of the statement, so the script is complete on
        // disk before Python runs it.
        std::ofstream(scripts.file("bmp.py")) << bmpReader;
    }
    // One point for each quarter. The split is at x 61 and y 38, so 5,5 is red, 100,5 green, 5,70
    // blue and 120,76, on the last row, is the mixed colour.
    const ProgramResult result = RunPythonFile(scripts.file("bmp.py"), {file, "5,5", "100,5", "5,70", "120,76"});
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "123 77 24\n255 0 0\n0 255 0\n0 0 255\n10 20 30\n");
    SetProgramFolder(QString());
}

TEST(CaptureWindowToFile, NullOrEmptyWindowsAndUnwritableFoldersReport)
{
    EXPECT_FALSE(CaptureWindowToFile(nullptr));
    QWidget empty;
    // An explicit zero size reaches the check for an empty area, which returns before any grab or
    // message.
    empty.resize(0, 0);
    EXPECT_FALSE(CaptureWindowToFile(&empty));

    TestTempDir home;
    ScopedEnvironment environment;
    // Neither the home folder nor the program folder set here exists, so the capture has no ready
    // place to go.
    environment.Set("ZENTAVO_HOME", home.file("missing/deeper"));
    SetProgramFolder(QString::fromStdString(home.file("no-such-program-folder")));
    EXPECT_EQ(CaptureFileName().toStdString(), home.file("missing/deeper") + "/LastCapture.bmp");
    QStringList messages;
    // The presenter answers the message dialog in place of a user and keeps its text, so the test
    // does not wait for a click.
    TScopedDynaMessPresenter presenter([&](TteDynaMess& dialog) {
        messages << dialog.MessageLabel->text();
        return mrYesSlot;
    });
    QuarterWindow window;
    window.resize(20, 20);
    window.show();
    const bool written = CaptureWindowToFile(&window);
    SetProgramFolder(QString());
    // If the folder could be created, the write succeeds and there is no failure to check. The
    // program folder is reset before this, because the skip leaves the test.
    if (written)
        GTEST_SKIP() << "the data folder could be made after all";
    // Exactly one message is expected, so a failure must not be reported twice.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("LastCapture.bmp")) << messages[0].toStdString();
}

// A write cut short (here a file size limit) is reported; the last capture
// stays byte for byte and no temporary file is left.
TEST(CaptureWindowToFile, AShortWriteKeepsTheLastCapture)
{
    TestTempDir program;
    SetProgramFolder(QString::fromStdString(program.path()));
    const std::string old = "last capture";
    // A short text stands in for the earlier capture; the code never reads the old file, so it
    // need not be a real bitmap.
    WriteTestFile(program.file("LastCapture.bmp"), old);
    QStringList messages;
    TScopedDynaMessPresenter presenter([&](TteDynaMess& dialog) {
        messages << dialog.MessageLabel->text();
        return mrYesSlot;
    });
    QuarterWindow window;
    window.resize(60, 40);
    window.show();
    bool written = true;
    {
        // 60 by 40 pixels at 3 bytes are 7200 bytes, far above the limit of 100, so the write must
        // fail part way. The block ends the limit before the checks go on.
        FileSizeLimit limit(100);
        written = CaptureWindowToFile(&window);
    }
    SetProgramFolder(QString());
    EXPECT_FALSE(written);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("LastCapture.bmp")) << messages[0].toStdString();
    std::ifstream in(program.file("LastCapture.bmp"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), old);
    // Hidden files are listed too, so a leftover temporary file with a leading dot would be
    // noticed.
    EXPECT_EQ(QDir(QString::fromStdString(program.path())).entryList(QDir::Files | QDir::Hidden),
              QStringList{"LastCapture.bmp"});
}

TEST(Windows, ForegroundAndFindByTitle)
{
    QWidget first, second;
    first.setWindowTitle("Zentavo - Contacts");
    second.setWindowTitle("Zentavo - Notes");
    first.show();
    second.show();
    // Minimising the second window makes the next call go through the restoring step as well as
    // the raising.
    second.showMinimized();
    EXPECT_TRUE(ForceForegroundWindow(&second));
    EXPECT_FALSE(second.isMinimized());
    EXPECT_EQ(FindWindowByTitlePart("Contacts"), &first);
    // The search must also have moved the focus, which the second window held until then.
    EXPECT_TRUE(first.isActiveWindow());
    EXPECT_EQ(FindWindowByTitlePart("contacts"), nullptr);  // case counts
    EXPECT_EQ(FindWindowByTitlePart("Mail"), nullptr);
    EXPECT_FALSE(ForceForegroundWindow(nullptr));
}

} // namespace
