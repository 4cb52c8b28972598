// The busy cursor's nesting, and the clipboard on the offscreen platform.
#include "foundation/winutils/desktop_checks.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QMimeData>

#include "testing/support/scoped_environment.h"

#include <gtest/gtest.h>

namespace {

// Checks the busy cursor through Qt's override stack, the clipboard through real clipboard
// contents, and the printer answers with no print system within reach. Cursor stack, clipboard and
// PDF switch belong to the whole process, so a test that changes the stack or the switch puts it
// back before it ends.
bool waitCursorShown()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}

TEST(SetBusyCursor, NestsAndForceRestoresAtOnce)
{
    SetBusyCursor(true, false);
    SetBusyCursor(true, false);
    SetBusyCursor(false, false);
    EXPECT_TRUE(waitCursorShown());
    EXPECT_EQ(BusyCursorCount(), 1);
    SetBusyCursor(false, false);
    EXPECT_FALSE(waitCursorShown());
    // An empty stack shows that the two nested requests pushed a single cursor; a second one would
    // still be lying there.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    SetBusyCursor(false, false);  // below zero counts as zero
    EXPECT_EQ(BusyCursorCount(), 0);
    // After the surplus release, one request must be enough to show the cursor again.
    SetBusyCursor(true, false);
    EXPECT_TRUE(waitCursorShown());

    SetBusyCursor(true, false);
    SetBusyCursor(true, true);  // Force: restored whatever Busy says
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(BusyCursorCount(), 0);
}

TEST(SetBusyCursor, LeavesOtherOverrideCursorsAlone)
{
    // This cursor stands for one set by other code; it must be on top again once the busy request
    // ends.
    QGuiApplication::setOverrideCursor(Qt::IBeamCursor);
    SetBusyCursor(true, false);
    SetBusyCursor(false, false);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::IBeamCursor);
    QGuiApplication::restoreOverrideCursor();
}

TEST(Clipboard, PlainTextOnly)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText("first line\nsecond");
    EXPECT_TRUE(ClipboardHasText());
    EXPECT_EQ(GetClipboardText(), "first line\nsecond");

    // The clipboard takes ownership of the data in setMimeData, so it is not deleted here.
    auto* data = new QMimeData;
    data->setData("application/x-zentavo-test", "bytes");
    clipboard->setMimeData(data);
    EXPECT_FALSE(ClipboardHasText());
    EXPECT_EQ(GetClipboardText(), "");
}

} // namespace

TEST(PrinterInstalled, NoPrintSystemMeansNoPrinter)
{
    ScopedEnvironment environment;
    // With a socket path that does not exist no print server answers, and the two variables below
    // could otherwise name a default printer of the machine running the test.
    environment.Set("CUPS_SERVER", "/nonexistent/cups.sock");
    environment.Unset("PRINTER");
    environment.Unset("LPDEST");
    EXPECT_FALSE(DefaultPrinterExists());
    // A build that cannot write PDF files has nothing to print with.
    SetPdfPrintingAvailable(false);
    EXPECT_FALSE(PrinterInstalled());
    // The switch outlives this test, and the next one expects PDF output to be available.
    SetPdfPrintingAvailable(true);
}

TEST(PrinterInstalled, PdfOutputServesWithoutAPrinter)
{
    ScopedEnvironment environment;
    environment.Set("CUPS_SERVER", "/nonexistent/cups.sock");
    environment.Unset("PRINTER");
    environment.Unset("LPDEST");
    EXPECT_TRUE(PdfPrintingAvailable());
    EXPECT_TRUE(PrinterInstalled());
}
