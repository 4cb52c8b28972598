// Writing a desktop entry: a write the disk cuts short keeps the old entry.
#include "foundation/desktop/desktop_entry.h"

#include "testing/support/file_size_limit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A write cut short (here a file size limit) fails with a message; the old
// entry stays byte for byte and no temporary file is left.
TEST(DesktopEntry, ShortWriteKeepsTheOldEntry)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("zentavo.desktop"));
    const QByteArray old = "[Desktop Entry]\nType=Application\nName=Old\n";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nExec=/usr/bin/zentavo\n");
    for (int i = 0; i < 20; ++i)
        text += QStringLiteral("Name[x%1]=A long enough name for the entry\n").arg(i);
    QString error;
    bool written = true;
    {
        FileSizeLimit limit(100);
        written = WriteDesktopEntry(path, QStringLiteral("/usr/bin/zentavo"), text, error);
    }
    EXPECT_FALSE(written);
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("zentavo.desktop")});

    // With room the same call replaces it.
    ASSERT_TRUE(WriteDesktopEntry(path, QStringLiteral("/usr/bin/zentavo"), text, error)) << error.toStdString();
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), text.toUtf8());
}

} // namespace
