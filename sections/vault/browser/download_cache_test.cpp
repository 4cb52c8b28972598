// "Clear Download Cache" on a real folder: files go, hidden ones and links
// too (not what a link points to); folders and their contents stay.
#include "sections/vault/browser/download_cache.h"

#include "testing/support/temp_dir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

TEST(DownloadCacheTest, EveryFileGoesAndFoldersStay)
{
    TestTempDir dir;
    const QString cache = QString::fromStdString(dir.file("downloadcache"));
    const QString outside = QString::fromStdString(dir.file("outside.txt"));
    ASSERT_TRUE(QDir().mkpath(cache + "/sub"));
    for (const QString& name : {QStringLiteral("logo.gif"), QStringLiteral(".hidden"), QStringLiteral("show.phpid=5"),
                                QStringLiteral("sub/kept.gif")})
        WriteTestFile((cache + "/" + name).toStdString(), "bytes");
    WriteTestFile(outside.toStdString(), "mine");
    ASSERT_TRUE(QFile::link(outside, cache + "/link.txt"));

    EXPECT_EQ(ClearDownloadCache(cache), 4);
    EXPECT_EQ(QDir(cache).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{"sub"});
    EXPECT_TRUE(QFile::exists(cache + "/sub/kept.gif"));
    EXPECT_TRUE(QFile::exists(outside)) << "a link's target is no file of the cache";
    EXPECT_EQ(ClearDownloadCache(cache + "/missing"), 0);
    EXPECT_EQ(ClearDownloadCache(QString()), 0);
}

} // namespace
