// The bookmark editor's plain rules: the title tools, the address rule,
// the paste splitting, the status list and the thumbnail sizes, each as
// one table of cases.
#include "sections/vault/bookmarks/bookmark_editor_rules.h"

#include "foundation/utils/web_texts.h"

#include <QBuffer>
#include <QImageReader>

#include <gtest/gtest.h>

namespace {

TEST(BookmarkTitleTools, EachToolOnItsCases)
{
    const struct {
        const char* tool;
        const char* url;
        const char* title;
        const char* expected;
    } cases[] = {
        {"domain", "http://www.example.com/page", "old", "Example"},          // three words: the middle one
        {"domain", "https://news.site.co.uk/", "old", "Site"},
        {"domain", "http://example.com", "old", "Example"},                   // two words: the first one
        {"domain", "http://example.org/a/b", "old", "Example"},
        {"domain", "http://localhost/", "old", "old"},                        // no dot: unchanged
        {"domain", "http://LOCALHOST:8080/x", "kept", "kept"},
        {"capitalize", "", "the QUICK brown-fox", "The Quick Brown-fox"},
        {"capitalize", "", "hello, world! it's \"big\". ok?yes", "Hello, World! It's \"Big\". Ok?Yes"},
        {"capitalize", "", ",leading comma", ",Leading Comma"},
        {"proper", "", "hello WORLD.new (one)two", "Hello world.New (One)Two"},
        {"proper", "", "a;b,c{d}e\"f\\g", "A;B,C{D}E\"F\\G"},
        {"proper", "", "über ÄLTER", "über Älter"},                             // A to Z only
        {"tidy", "", "  two  blanks   and\r\nbreaks \n end  ", "two blanks and breaks end"},
        {"tidy", "", "\r\n", ""},
        {"tidy", "", "a     b", "a b"},
    };
    for (const auto& c : cases) {
        const QString url = QString::fromUtf8(c.url), title = QString::fromUtf8(c.title);
        const QString tool = QString::fromLatin1(c.tool);
        QString result;
        if (tool == "domain")
            result = BookmarkDomainTitle(url, title);
        else if (tool == "capitalize")
            result = BookmarkCapitalizeTitle(title);
        else if (tool == "proper")
            result = BookmarkProperTitle(title);
        else
            result = BookmarkTidyTitle(title);
        EXPECT_EQ(result, QString::fromUtf8(c.expected)) << c.tool << " " << c.url << " " << c.title;
    }
}

TEST(BookmarkAddressRule, EmptyAndTheStarterAddressCountAsNone)
{
    const struct {
        const char* url;
        bool holds, blank;
        TCheckAddress check;
        const char* asked;
    } cases[] = {
        {"", false, true, TCheckAddress::Blank, ""},
        {"http://www.", false, true, TCheckAddress::Blank, "http://www."},
        {"http://www.example.com", true, false, TCheckAddress::Ready, "http://www.example.com"},
        {"https://secure.example.com/x", true, false, TCheckAddress::Ready, "https://secure.example.com/x"},
        {"example.com/page", false, false, TCheckAddress::Ready, "http://example.com/page"},
        {"ftp://files.example.com", true, false, TCheckAddress::NotWeb, "ftp://files.example.com"},
        {"HTTP://LOUD.EXAMPLE.COM", true, false, TCheckAddress::Ready, "HTTP://LOUD.EXAMPLE.COM"},
    };
    for (const auto& c : cases) {
        const QString url = QString::fromLatin1(c.url);
        EXPECT_EQ(UrlHoldsAddress(url), c.holds) << c.url;
        EXPECT_EQ(UrlIsBlank(url), c.blank) << c.url;
        QString asked;
        EXPECT_EQ(BookmarkCheckAddress(url, asked), c.check) << c.url;
        if (c.check != TCheckAddress::Blank) {
            EXPECT_EQ(asked, QString::fromLatin1(c.asked)) << c.url;
        }
    }
}

TEST(BookmarkPaste, LinesAddressesAndTheEmptyClipboard)
{
    const struct {
        const char* text;
        bool usable;
        std::vector<const char*> lines;
    } cases[] = {
        {"http://a.example.com  http://b.example.com", true, {"http://a.example.com", "http://b.example.com"}},
        {"http://tab.example.com/\tx\r\nhttp://c.example.com", true, {"http://tab.example.com/\tx", "http://c.example.com"}},
        {"www.example.com", true, {}},
        {"  one line http://x.example.com/a b   ", true, {"one line http://x.example.com/a b"}},
        {"", false, {}},
        {"   \r\n  ", false, {}},
        {"http://a.example.com\nnot an address\nhttps://d.example.com/p?q=1", true,
         {"http://a.example.com", "https://d.example.com/p?q=1"}},
    };
    for (const auto& c : cases) {
        bool usable = !c.usable;
        const QStringList lines = SplitPastedUrls(QString::fromLatin1(c.text), &usable);
        EXPECT_EQ(usable, c.usable) << c.text;
        QStringList expected;
        for (const char* line : c.lines)
            expected << QString::fromLatin1(line);
        EXPECT_EQ(lines, expected) << c.text;
    }
}

TEST(BookmarkStatusList, FortyTwoEntriesInTheMenuOrder)
{
    EXPECT_EQ(kBookmarkStatusValues[0], 0);
    EXPECT_EQ(kBookmarkStatusValues[1], -1);
    EXPECT_EQ(kBookmarkStatusValues[4], 200);
    EXPECT_EQ(kBookmarkStatusValues[kBookmarkStatusCount - 1], 1000);
    for (int i = 2; i + 1 < kBookmarkStatusCount; ++i)
        EXPECT_LT(kBookmarkStatusValues[i], kBookmarkStatusValues[i + 1]);
    for (int value : kBookmarkStatusValues)
        EXPECT_NE(HttpStatusText(value), "Unknown Response") << value;
    EXPECT_EQ(BookmarkStatusMenuText(404), "Not Found (404)");
    EXPECT_EQ(BookmarkStatusMenuText(-1), "No Connection (-1)");
}

TEST(BookmarkThumbnail, FittedIntoTheSquareOrIgnored)
{
    const struct {
        int width, height;
        bool taken;
        int fittedWidth, fittedHeight;
    } cases[] = {
        {300, 150, true, 128, 64}, {150, 300, true, 64, 128}, {100, 50, true, 100, 50},
        {128, 128, true, 128, 128}, {2000, 2000, true, 128, 128}, {2001, 10, false, 0, 0},
        {10, 2001, false, 0, 0},    {1000, 3, true, 128, 1},
    };
    for (const auto& c : cases) {
        QImage picture(c.width, c.height, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        const std::optional<QImage> fitted = FitBookmarkThumbnail(picture);
        ASSERT_EQ(fitted.has_value(), c.taken) << c.width << "x" << c.height;
        if (!fitted)
            continue;
        EXPECT_EQ(fitted->size(), QSize(c.fittedWidth, c.fittedHeight)) << c.width << "x" << c.height;
        const QByteArray jpeg = BookmarkThumbnailJpeg(*fitted, 35);
        EXPECT_TRUE(IsJpegBytes(jpeg));
        QBuffer buffer;
        buffer.setData(jpeg);
        QImageReader reader(&buffer, "jpeg");
        EXPECT_EQ(reader.size(), QSize(c.fittedWidth, c.fittedHeight));
    }
    EXPECT_FALSE(FitBookmarkThumbnail(QImage()).has_value());
}

}  // namespace
