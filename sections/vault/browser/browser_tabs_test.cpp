// The browser's plain rules: caption limits, captions, tab steps, the web
// search address (decoded by Python's urllib) and the saved tab list (read
// by Python's configparser).
#include "sections/vault/browser/browser_tabs.h"

#include "foundation/settings/velm_registry.h"
#include "testing/support/python_reference.h"
#include "testing/support/scoped_environment.h"
#include "testing/support/temp_dir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Pins the window-free tab functions to worked numbers, then takes a tab list through a real
// settings file in a temporary folder. The plain tests compare return values directly. The search
// address and one saved list are also handed to a Python script, so an independent parser judges
// the encoding and the file format. The saved-list tests share a fixture whose write and read each
// open the file anew, so nothing passes between them in memory.
TEST(BrowserTabRules, CaptionLimitsFollowTheBarWidthAndItemCount)
{
    // The expected values are spelled as formulas to show the order of the integer divisions: 600
    // wide with 4 items gives 708 / 4 = 177, and 177 / 7 = 25. The last row has a character width
    // of 0, which must give 0 and not divide by zero.
    struct Case {
        int width, items, charWidth, rebuild, refresh;
    } cases[] = {
        {600, 4, 7, (600 + 27 * 4) / 4 / 7, (600 + 27 * 4) / 4 / 7},
        {300, 3, 6, (300 + 81) / 3 / 6, (300 + 81) / 3 / 6},
        {1200, 2, 8, (1200 + 54) / 2 / 8, (1200 + 54) / 2 / 8},
        // No items: the rebuild counts one item's share, the refresh nothing.
        {400, 0, 7, (400 + 27) / 7, 0},
        {400, 5, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RebuildCaptionLimit(c.width, c.items, c.charWidth), c.rebuild) << c.width << " " << c.items;
        EXPECT_EQ(RefreshCaptionLimit(c.width, c.items, c.charWidth), c.refresh) << c.width << " " << c.items;
    }
}

TEST(BrowserTabRules, CaptionsAreCutAfterTwoMoreCharactersThanTheLimit)
{
    EXPECT_EQ(TabCaption("Example Domain", "http://a/", 20), "Example Domain");
    // The limit of 5 keeps seven characters, "Example", and the dots come on top, so the result is
    // ten characters long.
    EXPECT_EQ(TabCaption("Example Domain", "http://a/", 5), "Examp" "le" "...");
    EXPECT_EQ(TabCaption("", "http://a/long/address", 4), "http:/...");
    EXPECT_EQ(TabCaption("", "", 10), "Blank");
    EXPECT_EQ(TabHint("Title", "http://a/"), "Title\nhttp://a/");
    EXPECT_EQ(TabHint("", "http://a/"), "http://a/");
}

TEST(BrowserTabRules, StepsWrapAroundAndClosingPicksTheNeighbour)
{
    EXPECT_EQ(NextTab(2, 3), 0);
    EXPECT_EQ(NextTab(0, 3), 1);
    EXPECT_EQ(PreviousTab(0, 3), 2);
    // With -1, no current tab, a step back lands on the last tab just as it does from tab 0.
    EXPECT_EQ(PreviousTab(-1, 3), 2);
    EXPECT_EQ(PreviousTab(2, 3), 1);
    EXPECT_EQ(TabAfterClose(2, 3), 1);  // the last: the one before
    EXPECT_EQ(TabAfterClose(1, 3), 1);  // a middle one: the next moves in
    EXPECT_EQ(TabAfterClose(0, 1), -1); // the only one
    EXPECT_EQ(ValidTab(-1, 0), 0);
    EXPECT_EQ(ValidTab(7, 3), 2);
}

TEST(BrowserTabRules, SearchTextArrivesAsTyped)
{
    // "&" would start another parameter and "#" would end the query if they went through
    // unencoded; the last letter takes two bytes in UTF-8.
    const QString typed = QString::fromUtf8("a&b c#\xD0\xB4");
    const QString address = WebSearchAddress("https://search.example.org/", typed);
    // The host was given with a trailing slash, which must not turn into two before "search".
    EXPECT_TRUE(address.startsWith("https://search.example.org/search?ie=UTF-8&oe=utf-8&q="));
    EXPECT_EQ(WebSearchAddress("search.example.org", "x"), "https://search.example.org/search?ie=UTF-8&oe=utf-8&q=x");
    TestTempDir dir;
    const std::string script =
        "import sys, urllib.parse\n"
        "q = urllib.parse.urlsplit(open(sys.argv[1] + '/address.txt', encoding='utf-8').read()).query\n"
        "values = urllib.parse.parse_qs(q, keep_blank_values=True)\n"
        "sys.stdout.buffer.write(('%d|' % len(values['q'])).encode() + values['q'][0].encode('utf-8') + b'|' + "
        "values['ie'][0].encode())\n";
    QFile file(QString::fromStdString(dir.file("address.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(address.toUtf8());
    file.close();
    // The leading 1 is the number of "q" values found, so the "&" in the text did not split it.
    EXPECT_EQ(QString::fromUtf8(RunPython(dir, script).c_str()), "1|" + typed + "|UTF-8");
}

TEST(BrowserTabRules, SiteIconFilesAreNamedPerSite)
{
    EXPECT_EQ(FaviconCacheName("http://www.example.org/a/b.html"), "www.example.org.ico");
    EXPECT_EQ(FaviconCacheName("https://www.example.org/x"), "www.example.org.ico");
    EXPECT_EQ(FaviconCacheName("http://127.0.0.1:8123/x"), "127.0.0.18123.ico");
    EXPECT_NE(FaviconCacheName("https://one.example/"), FaviconCacheName("https://two.example/"));
    EXPECT_EQ(FaviconCacheName("about:blank"), "");
}

class SavedTabsTest : public ::testing::Test {
protected:
    void SetUp() override { file_ = QString::fromStdString(dir_.file("ZentavoSettings.ini")); }
    void write(const QStringList& urls, int current)
    {
        TvelmRegistry registry(file_);
        WriteTabList(registry, "Zire", urls, current);
        registry.UpdateFile();
    }
    TSavedTabs read(const QString& suffix)
    {
        TvelmRegistry registry(file_);
        return ReadTabList(registry, suffix);
    }
    TestTempDir dir_;
    QString file_;
};

TEST_F(SavedTabsTest, ALaterShorterListLeavesNoKeysOfTheEarlierOne)
{
    // Five addresses first, so that Tab.3 to Tab.5 would still be found below if the section were
    // not emptied before the second list.
    write({"http://a/", "http://b/", "http://c/", "http://d/", "http://e/"}, 4);
    // A tab without an address before the current one is not saved, so the
    // current tab's index is counted among the saved ones.
    write({"http://x/", "", "http://y/"}, 2);
    const TSavedTabs tabs = read("Zire");
    EXPECT_EQ(tabs.URLs, (QStringList{"http://x/", "http://y/"}));
    EXPECT_TRUE(tabs.HasCurrent);
    EXPECT_EQ(tabs.Current, 1);
    // ConfigParser lowers key names and expands percent signs by default; both are switched off so
    // the keys and addresses compare exactly as written.
    const std::string script =
        "import sys, configparser\n"
        "c = configparser.ConfigParser(interpolation=None)\n"
        "c.optionxform = str\n"
        "c.read(sys.argv[1] + '/ZentavoSettings.ini', encoding='utf-8')\n"
        "s = c['BrowserTabsZire']\n"
        "print(','.join(sorted(s.keys())) + '|' + s['Tab.1'] + '|' + s['Tab.2'] + '|' + s['CurrentPageTab'])\n";
    EXPECT_EQ(RunPython(dir_, script), "Count,CurrentPageTab,Tab.1,Tab.2|http://x/|http://y/|1\n");
}

TEST_F(SavedTabsTest, ASuffixNeverSavedGivesNoTabs)
{
    write({"http://a/"}, 0);
    const TSavedTabs tabs = read("Mailer");
    EXPECT_TRUE(tabs.URLs.isEmpty());
    EXPECT_FALSE(tabs.HasCurrent);
    // Asking for an unknown suffix must leave no empty section behind in the file.
    TvelmRegistry registry(file_);
    EXPECT_FALSE(registry.KeyExists("BrowserTabsMailer"));
}

}  // namespace
