// The resource editor through the driver, as a new user meets it: on a new
// database "Add New Resource" opens the editor in the current folder; a
// product is named, priced and given a picture file, then saved; the
// resources window selects it and its card shows the picture; "Edit
// Resource Details" shows every value again, and a second edit brings the
// same editor forward. The picture probe shrinks files as the editor does.
#include "program/drive/drive_test_support.h"

#include "testing/support/python_reference.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Uses two program runs on one home directory. The first creates the database and saves the
// product; the second starts afresh, so what its editor shows has been read back from the database
// and not kept in memory.
TEST(DriveResourceEditor, ANewProductWithAPriceAndAPicture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home", file = dir.path() + "/new.zt3";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    const QString picture = dir.path() + "/chair.png";
    // Wider than the 128 pixels a stored picture may have, so the save has to shrink it: 400x100
    // times 0.32 is the 128x32 expected below.
    QImage image(400, 100, QImage::Format_RGB32);
    image.fill(QColor(30, 90, 200));
    ASSERT_TRUE(image.save(picture));
    const QString script = CreateDatabaseScript(dir.path() + "/new") +
                           "section 13\nresource new\neditor set edName Garden chair\neditor set kind 20\n"
                           "editor page 4\neditor set edCustomvalue1 100\neditor set edComponentCosts 12.5\n"
                           "editor set picture " + picture + "\neditor set edInStock 7\n"
                           "screenshot resource-editor-drive\neditor save\nresources list\nquit\n";
    const TDriveRun first = RunDrive(home, script, {"-nosplash"});
    ASSERT_EQ(first.ExitCode, 0) << first.Lines.join('\n').toStdString() << first.ErrorOutput.toStdString();
    const QStringList saved = first.LinesStartingWith("EDITOR saved ");
    ASSERT_EQ(saved.size(), 1) << first.Lines.join('\n').toStdString();
    // "EDITOR saved " is 13 characters long, so the rest of the line is the new id.
    const QString id = saved[0].mid(13);
    // Customvalue4 was never typed: it is the price of 100 plus 17.5 for the 17.5% tax rate. The
    // query has no condition, so it also proves that the table holds this one row only.
    EXPECT_EQ(DriveSql(file, "SELECT Caption, ItemType, Customvalue4, TotalPurchaseCost, InStock FROM Resources"),
              "Caption\tItemType\tCustomvalue4\tTotalPurchaseCost\tInStock\nGarden chair\t20\t117.5\t12.5\t7\n");
    // The window lists the new resource as the current one; its card has the picture.
    const QStringList header = first.LinesStartingWith("RESOURCES ");
    ASSERT_EQ(header.size(), 1) << first.Lines.join('\n').toStdString();
    // The blanks around the id keep 1 from matching 12.
    EXPECT_TRUE(header[0].contains(" current=" + id + " ")) << header[0].toStdString();

    const TDriveRun second = RunDrive(home,
                                      "section 13\nresources view cards\nresource card " + id + "\nresource edit " + id +
                                          "\neditor show\nresource edit " + id + "\neditor close\nquit\n",
                                      {"-nosplash"});
    ASSERT_EQ(second.ExitCode, 0) << second.Lines.join('\n').toStdString() << second.ErrorOutput.toStdString();
    EXPECT_EQ(second.LinesStartingWith("CARD "), QStringList{"CARD " + id + " picture=128x32 selected=1"});
    const QStringList shown = second.Lines;
    // Whole lines are compared, not parts of them. The 17.5 and 117.5 are worked out by the editor
    // from the 100 entered, and the pages are expected in list order, which is not number order.
    for (const QString& expected : {QStringLiteral("FIELD edName=Garden chair"), QStringLiteral("FIELD edCustomvalue1=100"),
                                    QStringLiteral("FIELD edCustomvalue3=17.5"), QStringLiteral("FIELD edCustomvalue4=117.5"),
                                    QStringLiteral("FIELD edTotalProductCost=12.5"), QStringLiteral("FIELD edInStock=7"),
                                    QStringLiteral("KIND 20 Product"), QStringLiteral("PICTURE 128x32"),
                                    QStringLiteral("TAXCODE Standard, 17.5%"), QStringLiteral("PAGES 0 5 4 6 1 2 3")})
        EXPECT_TRUE(shown.contains(expected)) << expected.toStdString() << "\n" << shown.join('\n').toStdString();
    // Both edit commands print this line, the one that opens the editor and the one that finds it
    // open.
    EXPECT_EQ(second.LinesStartingWith("RESOURCE editor " + id).size(), 2);
    // A close that was refused would print "EDITOR open" instead and leave this count at 0.
    EXPECT_EQ(second.LinesStartingWith("EDITOR closed").size(), 1);
}

TEST(DriveResourceEditor, ThePictureProbeShrinksAsTheEditorDoes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The longer side becomes 128 and the other follows in proportion, in either direction;
    // 128x128 keeps its size. One side of 4001 is enough for a file to be ignored, however short
    // the other is.
    const struct {
        int w, h;
        const char* result;
    } cases[] = {{400, 100, "THUMBNAIL 128x32"}, {100, 400, "THUMBNAIL 32x128"}, {128, 128, "THUMBNAIL 128x128"},
                 {4001, 20, "IGNORED"},          {20, 4001, "IGNORED"}};
    for (const auto& c : cases) {
        const QString in = dir.path() + QStringLiteral("/in%1x%2.png").arg(c.w).arg(c.h);
        // The size in the name gives each case its own output file; otherwise a thumbnail from an
        // earlier case could be mistaken for output of an ignored one.
        const QString out = dir.path() + QStringLiteral("/out%1x%2.jpg").arg(c.w).arg(c.h);
        QImage image(c.w, c.h, QImage::Format_RGB32);
        image.fill(QColor(200, 40, 40));
        ASSERT_TRUE(image.save(in));
        const ProgramResult probe = RunProgram({ZT_BINARY_DIR "/tests/resourceprobe", "thumbnail", in.toStdString(),
                                                out.toStdString()});
        // An ignored picture is no error: the probe must exit with 0 then too and say so in its
        // output.
        ASSERT_EQ(probe.exitCode, 0) << probe.output;
        EXPECT_EQ(probe.output, std::string(c.result) + "\n");
        if (std::string(c.result) == "IGNORED") {
            EXPECT_FALSE(QFile::exists(out));
            continue;
        }
        // The written file is opened with Pillow, a decoder independent of Qt, so format, size and
        // progressive coding are not judged by the library that the test itself uses for images.
        // It needs python3 at this path with Pillow installed.
        const ProgramResult pil =
            RunProgram({"/usr/bin/python3", "-c",
                        "import sys\nfrom PIL import Image\nim=Image.open(sys.argv[1])\n"
                        "print(im.format, '%dx%d' % im.size, bool(im.info.get('progressive')))",
                        out.toStdString()});
        // substr(10) drops "THUMBNAIL " and leaves the size, such as "128x32"; the final True
        // stands for a progressive JPEG.
        EXPECT_EQ(pil.output, "JPEG " + std::string(c.result).substr(10) + " True\n");
    }
}

}  // namespace
