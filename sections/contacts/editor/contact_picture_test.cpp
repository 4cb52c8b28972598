// The picture rules of the contact editor: the fitted size as a table, the
// take-in (narrow pictures keep their size), the stored BMP file read back,
// the bounded file reader and the placeholder.
#include "sections/contacts/editor/contact_picture.h"

#include "testing/support/temp_dir.h"

#include <QColor>

#include <gtest/gtest.h>

// Checks the picture rules from the bare size calculation up to files on disk. Sizes are compared
// through tables, and colours on pictures of one flat colour, so that the expected pixel is known
// whatever the resampling does. The file test writes its own samples into a temporary folder and
// covers accepted and refused files alike.
TEST(ContactPicture, FitPictureSizeKeepsTheAspectWithin55By75)
{
    struct Case {
        int Width, Height, NewWidth, NewHeight;
    } cases[] = {
        {100, 20, 55, 11}, {60, 100, 45, 75}, {80, 80, 55, 55}, {0, 5, 55, 75},  {5, 0, 55, 75},
        {-3, 10, 55, 75},  {1000, 1, 55, 0},  {110, 300, 27, 75}, {200, 100, 55, 27},
        {55, 75, 54, 75},  // 75 x (55 / 75) is a hair below 55 in doubles: cut to 54 (such a picture is never scaled)
    };
    for (const Case& c : cases) {
        // Started at -1, which no case expects, so a size left unset shows up, also where the
        // function returns early.
        int width = -1, height = -1;
        FitPictureSize(c.Width, c.Height, width, height);
        EXPECT_EQ(width, c.NewWidth) << c.Width << "x" << c.Height;
        EXPECT_EQ(height, c.NewHeight) << c.Width << "x" << c.Height;
    }
}

TEST(ContactPicture, OnlyPicturesWiderThan55AreScaled)
{
    // The first two rows are far taller than 75 but not wider than 55, so they must come back
    // unscaled.
    struct Case {
        int Width, Height, NewWidth, NewHeight;
    } cases[] = {{40, 300, 40, 300}, {55, 200, 55, 200}, {100, 20, 55, 11}, {60, 100, 45, 75}, {80, 80, 55, 55}};
    for (const Case& c : cases) {
        // The source is not in ARGB32, so the format check below proves the conversion even for
        // pictures that are not scaled.
        QImage source(c.Width, c.Height, QImage::Format_RGB888);
        source.fill(QColor(10, 120, 200));
        const QImage taken = TakeInPicture(source);
        EXPECT_EQ(taken.size(), QSize(c.NewWidth, c.NewHeight)) << c.Width << "x" << c.Height;
        EXPECT_EQ(taken.format(), QImage::Format_ARGB32);
        EXPECT_EQ(taken.pixelColor(taken.width() / 2, taken.height() / 2), QColor(10, 120, 200));
    }
    EXPECT_TRUE(TakeInPicture(QImage()).isNull());
}

TEST(ContactPicture, TheStoredFormIsABmpFileThatReadsBack)
{
    QImage picture(30, 20, QImage::Format_ARGB32);
    picture.fill(QColor(200, 30, 40));
    const QByteArray stored = ContactImageBytes(picture);
    ASSERT_TRUE(stored.startsWith("BM"));
    // The file header's size field is the whole file.
    const quint32 size = quint8(stored[2]) | quint8(stored[3]) << 8 | quint8(stored[4]) << 16 | quint32(quint8(stored[5])) << 24;
    EXPECT_EQ(size, quint32(stored.size()));
    const QImage back = ContactImageFromBytes(stored);
    EXPECT_EQ(back.size(), QSize(30, 20));
    EXPECT_EQ(back.pixelColor(3, 3), QColor(200, 30, 40));
    EXPECT_TRUE(ContactImageBytes(QImage()).isEmpty());
    EXPECT_TRUE(ContactImageFromBytes(QByteArray()).isNull());
    EXPECT_TRUE(ContactImageFromBytes("not a picture").isNull());
}

TEST(ContactPicture, OnlyBmpPngAndJpegFilesAreRead)
{
    TestTempDir scratch;
    QImage picture(12, 8, QImage::Format_RGB32);
    picture.fill(Qt::green);
    const char* good[] = {"bmp", "png", "jpg"};
    for (const char* format : good) {
        const QString path = QString::fromStdString(scratch.file(std::string("p.") + format));
        // A sample that cannot be written stops the test here, instead of looking like a reading
        // error.
        ASSERT_TRUE(picture.save(path, format));
        QString error;
        EXPECT_EQ(ReadContactPictureFile(path, error).size(), QSize(12, 8)) << format;
        EXPECT_TRUE(error.isEmpty());
    }
    const QString gif = QString::fromStdString(scratch.file("p.gif"));
    WriteTestFile(gif.toStdString(), "GIF89a\x0c\x00\x08\x00");
    // Plain words under a .png name: the content has to decide, not the extension.
    const QString text = QString::fromStdString(scratch.file("p.png"));
    WriteTestFile(text.toStdString(), "just some words");
    for (const QString& path : {gif, text, QString::fromStdString(scratch.file("missing.png"))}) {
        QString error;
        EXPECT_TRUE(ReadContactPictureFile(path, error).isNull()) << path.toStdString();
        // A refused format, a false picture and a missing file all have to give the same message.
        EXPECT_EQ(error, "This file is not a picture that can be used.");
    }
}

TEST(ContactPicture, ThePlaceholderIs55By75At8Bits)
{
    const QImage placeholder = ContactPicturePlaceholder();
    EXPECT_EQ(placeholder.size(), QSize(55, 75));
    EXPECT_EQ(placeholder.depth(), 8);
}
