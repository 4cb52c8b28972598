// The home page's documents and rules without a window: the side panel's
// links and recent databases as a table of cases, the welcome page's links,
// the item hints, the side picture's choice, the refresh decision, the
// header caption and the splitter steps.
#include "tools/home/home_pages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <set>

#include <gtest/gtest.h>

namespace {

using namespace home;

// Every target either page may carry.
const std::set<QString> kPartLinks = {
    "zthelp://Getting Started", "zthelp://",           "ztsys://ReadRoughGuide",
    "ztsys://OpenSampleDatabase", "ztsys://CreateDatabase", "ztsys://OpenRemoteDatabase", "ztsys://CheckForUpdates",
    "ztsys://GetHomePageRandomQuotation", "ztsys://LaunchCommonPhrases",
};

bool isPartLink(const QString& Target)
{
    return kPartLinks.count(Target) == 1 || Target.startsWith(QLatin1String("ztsys://opendb="));
}

// One row of the table: entries goes in as RecentDatabases, and shown and links are compared in
// order with what comes out. A skipped entry appears in neither list, so the two have equal
// lengths in each row.
struct RecentCase {
    const char* name;
    QStringList entries;
    QStringList shown;   // the lines "n. name" the page lists
    QStringList links;   // their targets
};

TEST(HomeSidePanel, WithoutADatabaseTheSevenLinksAndTheRecentDatabases)
{
    QStringList ten;
    // The number in each name equals its position, so a line numbered wrongly after a gap, such as
    // "3. db4", stands out.
    for (int i = 1; i <= 10; ++i)
        ten << QStringLiteral("/data/db%1.zt3").arg(i);
    QStringList gap = ten;
    // Qt lists detach on write, so ten stays whole. The cleared third entry still uses up position
    // 3: db4 keeps the number 4 and the list still ends at 7, which leaves six lines.
    gap[2].clear();
    const RecentCase cases[] = {
        {"none", {}, {}, {}},
        {"three", {"/a/Office.zt3", "/b/Home.Plans.zt3", "/c/x"}, {"1. Office", "2. Home.Plans", "3. x"},
         {"ztsys://opendb=/a/Office.zt3", "ztsys://opendb=/b/Home.Plans.zt3", "ztsys://opendb=/c/x"}},
        {"ten list seven", ten,
         {"1. db1", "2. db2", "3. db3", "4. db4", "5. db5", "6. db6", "7. db7"},
         {"ztsys://opendb=/data/db1.zt3", "ztsys://opendb=/data/db2.zt3", "ztsys://opendb=/data/db3.zt3",
          "ztsys://opendb=/data/db4.zt3", "ztsys://opendb=/data/db5.zt3", "ztsys://opendb=/data/db6.zt3",
          "ztsys://opendb=/data/db7.zt3"}},
        {"empty third", gap, {"1. db1", "2. db2", "4. db4", "5. db5", "6. db6", "7. db7"},
         {"ztsys://opendb=/data/db1.zt3", "ztsys://opendb=/data/db2.zt3", "ztsys://opendb=/data/db4.zt3",
          "ztsys://opendb=/data/db5.zt3", "ztsys://opendb=/data/db6.zt3", "ztsys://opendb=/data/db7.zt3"}},
        {"markup stays text", {"/m/a<b>c.zt3"}, {"1. a<b>c"}, {"ztsys://opendb=/m/a<b>c.zt3"}},
        {"a server database shows whole",
         {"mysql://ztuser@127.0.0.1:3306/Team", "/a/Office.zt3"},
         {"1. mysql://ztuser@127.0.0.1:3306/Team", "2. Office"},
         {"ztsys://opendb=mysql://ztuser@127.0.0.1:3306/Team", "ztsys://opendb=/a/Office.zt3"}},
    };
    // The order counts, because whole link lists are compared and each case's own links are
    // appended after these.
    const QStringList seven = {"zthelp://Getting Started",      "zthelp://",
                             "ztsys://ReadRoughGuide",        "ztsys://OpenSampleDatabase",
                             "ztsys://CreateDatabase",        "ztsys://OpenRemoteDatabase",
                             "ztsys://CheckForUpdates"};
    for (const RecentCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Connected is false by default, which selects the side of the panel without a database.
        TSidePanel panel;
        panel.RecentDatabases = c.entries;
        const RichDocument document = BuildIntroDocument(panel, {});
        EXPECT_EQ(DocumentLinks(document), seven + c.links);
        const QString text = DocumentText(document);
        EXPECT_TRUE(text.contains("What would you like to do?"));
        EXPECT_TRUE(text.contains("Read Getting Started\nRead Help\nRead Rough Guide\nOpen Sample Database\n"
                                  "Create New Database File\nOpen Remote Database\nCheck for Updates"));
        EXPECT_EQ(text.contains("Open a recent database:"), !c.shown.isEmpty());
        if (!c.shown.isEmpty()) {
            // The recent list must be the last text of the document, so a paragraph added below it
            // fails here.
            EXPECT_TRUE(text.endsWith("Open a recent database:\n" + c.shown.join('\n'))) << text.toStdString();
        }
    }
}

TEST(HomeSidePanel, NamesAndQuotationsAreTextAndTheOnlyLinksAreThePages)
{
    TSidePanel panel;
    panel.Connected = true;
    panel.ShowQuote = true;
    // The quotation holds a complete link tag and a line break. Read as markup, it would add its
    // target to the links compared below and its tags would vanish from the text.
    panel.Quote = QStringLiteral("<a href=\"ztsys://Exit\">Click</a>\nsecond line");
    const RichDocument document = BuildIntroDocument(panel, {});
    EXPECT_EQ(DocumentLinks(document),
              QStringList({"ztsys://GetHomePageRandomQuotation", "ztsys://LaunchCommonPhrases"}));
    EXPECT_TRUE(DocumentText(document).contains("<a href=\"ztsys://Exit\">Click</a>\nsecond line"));
    // The welcome page is built without addresses here, because a mailto or forum target is not
    // among kPartLinks and would fail the check.
    for (const QString& link : DocumentLinks(BuildWelcomeDocument({}, {})) + DocumentLinks(document))
        EXPECT_TRUE(isPartLink(link)) << link.toStdString();
}

TEST(HomeSidePanel, PictureAndQuoteFollowTheirSwitches)
{
    TSidePanel panel;
    panel.Connected = true;
    panel.ShowImage = false;
    panel.ShowQuote = false;
    // A quote text is present, so the empty document must come from the ShowQuote switch and not
    // from the rule that leaves out an empty quote.
    panel.Quote = QStringLiteral("q");
    EXPECT_TRUE(BuildIntroDocument(panel, {}).items.isEmpty());

    panel.ShowImage = true;
    panel.ShowQuote = true;
    for (int align : {0, 1}) {
        panel.ImageAlign = align;
        const RichDocument document = BuildIntroDocument(panel, {});
        // This has to be an ASSERT: with fewer than two items the indexing below would run past
        // the list.
        ASSERT_EQ(document.items.count(), 2);
        // The picture table has one row, the quote's two.
        EXPECT_EQ(document.items[align == 0 ? 0 : 1].table->rows(), 1);
        EXPECT_EQ(document.items[align == 0 ? 1 : 0].table->rows(), 2);
    }
    // The header row of the quote in the header colour, its icons with hints.
    panel.ImageAlign = 0;
    // The third colour is Headers. It gets a value that differs from the other three, so the head
    // cell can match it only by really using that field.
    const RichDocument document = BuildIntroDocument(panel, THomeColors{clWindowText, 1, 0x123456, clWindow});
    const RichCell& head = document.items[1].table->cell(0, 0);
    EXPECT_EQ(head.color, TColor(0x123456));
    EXPECT_EQ(head.items[0].text, "Quote of the Day ");
    EXPECT_EQ(head.items[1].kind, ItemKind::HotPicture);
    EXPECT_EQ(head.items[1].extraText.at(kItemHintProperty), "Show another Random Quote");
    EXPECT_EQ(head.items[3].extraText.at(kItemHintProperty), "Manage Quotes and Phrases");
    EXPECT_EQ(document.items[1].table->bestWidth, -95);
    EXPECT_EQ(document.items[0].table->bestWidth, -100);
}

TEST(HomeWelcomePage, TheTextsAndLinksWithAndWithoutTheAddresses)
{
    const RichDocument plain = BuildWelcomeDocument({}, {});
    EXPECT_EQ(DocumentLinks(plain), QStringList({"ztsys://OpenSampleDatabase", "ztsys://CreateDatabase",
                                                 "zthelp://Getting Started"}));
    const QString text = DocumentText(plain);
    for (const char* words : {"Thank you for choosing Velm Zentavo", "Sample Database", "Creating a New Database",
                              "Feedback and Support", "Click here to open the Sample Database",
                              "Use the File menu Create New Database command.",
                              "For first time users, you may wish to consider reading Getting Started in the Help.",
                              "You may send them by email or post your feedback on the Velm Forum. "})
        EXPECT_TRUE(text.contains(QString::fromLatin1(words))) << words;

    // Both addresses add their links after the three fixed ones, which mid(3) skips because they
    // were compared above.
    const RichDocument linked = BuildWelcomeDocument({"feedback@example.org", "https://forum.example.org/"}, {});
    EXPECT_EQ(DocumentLinks(linked).mid(3),
              QStringList({"mailto:feedback@example.org", "https://forum.example.org/"}));
}

TEST(HomeItemHints, OneTableOfTargetsAndHints)
{
    // The rows cover three rules: an existing hint stays in front with a space ("Hint Left Click
    // ..."), a target without words of its own gets a two-part hint split by "|", and a picture's
    // own hint replaces even the words of a known target.
    struct Case {
        QString target, existing;
        bool picture;
        QString pictureHint, hint;
    } cases[] = {
        {"ztsys://opendb=/data/Office.zt3", "", false, "", "Left Click to open the database:\n/data/Office.zt3"},
        {"ztsys://ReadRoughGuide", "", false, "", "Left Click to open the Rough Guide"},
        {"ztsys://OpenSampleDatabase", "", false, "", "Left Click to Open Sample Database"},
        {"ztsys://CreateDatabase", "Hint", false, "", "Hint Left Click to Create New Database File"},
        {"ztsys://CheckForUpdates", "", false, "", "Left Click to Check for Updates"},
        {"ztsys://Settings", "", false, "",
         "Left Click to launch \nztsys://Settings|Left Click to launch: ztsys://Settings"},
        {"contact://12", "", false, "", "Left Click to go to this item"},
        {"zt:mindscape://3", "", false, "", "Left Click to go to this item"},
        {"https://example.org/", "", false, "",
         "Left Click to launch \nhttps://example.org/|Left Click to launch: https://example.org/"},
        {"ztsys://GetHomePageRandomQuotation", "", true, "Show another Random Quote", "Show another Random Quote"},
        {"", "", true, "alt text", "alt text"},
        {"", "plain", false, "", "plain"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ItemHint(c.target, c.existing, c.picture, c.pictureHint), c.hint) << c.target.toStdString();
}

TEST(HomeSidePicture, AFileAFolderOrNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The files are created empty, so the choice can only go by their names. EXPECT is used
    // because a gtest ASSERT returns without a value and would not compile in a function that
    // returns a path.
    const auto touch = [&dir](const QString& Name) {
        QFile file(dir.filePath(Name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return dir.filePath(Name);
    };
    const QString a = touch("a.png"), b = touch("b.jpg"), c = touch("c.jpeg");
    touch("d.PNG");
    touch("e.gif");
    touch("f.bmpx");
    const auto pick = [](int Index) { return [Index](int) { return Index; }; };
    EXPECT_EQ(ChooseSidePictureFile(a, pick(0)), a);
    EXPECT_EQ(ChooseSidePictureFile(dir.path(), pick(0)), a);
    EXPECT_EQ(ChooseSidePictureFile(dir.path(), pick(1)), b);
    EXPECT_EQ(ChooseSidePictureFile(dir.path(), pick(2)), c);
    // Only the three pictures are candidates.
    int candidates = 0;
    ChooseSidePictureFile(dir.path(), [&candidates](int Count) {
        candidates = Count;
        return 0;
    });
    EXPECT_EQ(candidates, 3);
    // This removal has to follow the count above, which needs all three pictures. Afterwards the
    // same path names no file and gives an empty result.
    QFile::remove(a);
    EXPECT_EQ(ChooseSidePictureFile(a, pick(0)), QString());
    EXPECT_EQ(ChooseSidePictureFile(QString(), pick(0)), QString());
    QDir(dir.path()).mkdir("empty");
    EXPECT_EQ(ChooseSidePictureFile(dir.filePath("empty"), pick(0)), QString());
}

TEST(HomeRefresh, TheContentTheLabelsAndTheSplitter)
{
    EXPECT_EQ(DecideHomeContent(false, false), THomeContent::Welcome);
    // Being signed in has no effect without a connection, so the connection decides first.
    EXPECT_EQ(DecideHomeContent(false, true), THomeContent::Welcome);
    EXPECT_EQ(DecideHomeContent(true, false), THomeContent::SignIn);
    EXPECT_EQ(DecideHomeContent(true, true), THomeContent::Dashboard);

    EXPECT_EQ(SignedInSinceText(false, 46000.5), QString());
    // A sign-in time of 0 counts as no time and gives an empty text even for a signed-in user.
    EXPECT_EQ(SignedInSinceText(true, 0), QString());
    // Only the start is compared, because the formatted time that follows depends on the locale.
    EXPECT_TRUE(SignedInSinceText(true, 46000.5).startsWith("Signed in since "));

    // Only the last extension goes, so "My.Office" keeps its dot, and for a local file the
    // database name passed along is ignored.
    EXPECT_EQ(DatabaseCaption("/data/My.Office.zt3", false, "Zentv", "", 0), "My.Office");
    EXPECT_EQ(DatabaseCaption("", true, "office", "127.0.0.1", 3307), "office on 127.0.0.1:3307");
    EXPECT_EQ(DatabaseCaption("", true, "office", "", 0), "office");

    // A step is 8 pixels and is refused when less than 8 would remain: 16 becomes 8, while 15
    // would become 7 and stays 15.
    EXPECT_EQ(ReducedSideWidth(16), 8);
    EXPECT_EQ(ReducedSideWidth(15), 15);
    EXPECT_EQ(IncreasedSideWidth(191, 500), 199);
    // It stays at least 30 pixels narrower than the panel behind it.
    EXPECT_EQ(IncreasedSideWidth(462, 500), 470);
    // The step is refused as a whole, not shortened: 463 + 8 is 471, above the limit of 500 - 30 =
    // 470, so the width stays 463.
    EXPECT_EQ(IncreasedSideWidth(463, 500), 463);
}

}  // namespace
