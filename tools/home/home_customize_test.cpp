// The home page customisation rules without a window: the panel list from
// the letters, the fixed order a changed set of panels takes, moving panels,
// the sections a user without the mail right is offered, what OK stores, and
// the check of picture files (missing, damaged, not a picture, a folder).
#include "tools/home/home_customize.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using home::THomePageChoices;

// Grants whatever permission number it is asked about, so the lists hold their full set of
// sections.
const auto kEveryRight = [](int) { return true; };
// Refuses permission 9 and grants the others, which takes exactly the mail entries out of both
// data lists.
const auto kNoMailRight = [](int Permission) { return Permission != 9; };

// Only PanelBlocks differs from a default state, so a test that needs another option set does it
// on the returned copy.
TDatabaseStateOptions stateWithBlocks(const QString& Letters)
{
    TDatabaseStateOptions state;
    state.PanelBlocks = Letters;
    return state;
}

// One string per entry in list order, with "*" after a ticked one ("Contacts*"), so a single
// comparison covers the sections offered, their order and their ticks.
QStringList entryTexts(const std::vector<home::TDataEntry>& Entries)
{
    QStringList list;
    for (const home::TDataEntry& entry : Entries)
        list << entry.Text + (entry.Checked ? QStringLiteral("*") : QString());
    return list;
}

// Finds an entry by its text, so the tests need not know its position. -1 means the section is not
// offered, which the mail test uses as its proof.
int entryIndex(const std::vector<home::TDataEntry>& Entries, const QString& Text)
{
    for (size_t i = 0; i < Entries.size(); ++i)
        if (Entries[i].Text == Text)
            return int(i);
    return -1;
}

TEST(HomePageChoices, ThePanelListFollowsTheStoredLetters)
{
    // Case counts in these letters: "b" is Tasks Due while "B" is Flagged SpreadSheets. The titles
    // follow the stored order, not the fixed one.
    const struct {
        const char* letters;
        QStringList titles;
    } cases[] = {
        {"ab", {"Appointments Due", "Tasks Due"}},
        {"ba", {"Tasks Due", "Appointments Due"}},
        // Unknown letters and "t" add nothing; a repeated letter adds a second entry.
        {"sbz", {"Flagged Appointments", "Tasks Due"}},
        {"tAa", {"Flagged Transactions", "Appointments Due"}},
        {"cc", {"Last Added Contacts", "Last Added Contacts"}},
        {"uDB", {"Recent ZtNote Documents", "Last Added SpreadSheets", "Flagged SpreadSheets"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        const THomePageChoices choices(stateWithBlocks(QString::fromLatin1(c.letters)), kEveryRight);
        EXPECT_EQ(choices.PanelTitles(), c.titles) << c.letters;
    }
}

TEST(HomePageChoices, ChangingTheSetOfPanelsGivesTheFixedOrder)
{
    // Both due options come from the letters being present, whatever their order in the string.
    THomePageChoices choices(stateWithBlocks("ba"), kEveryRight);
    EXPECT_TRUE(choices.ShowTasksDue());
    EXPECT_TRUE(choices.ShowAppointmentsDue());
    // Taking "b" out and putting it back gives "ab", not the stored "ba": a change builds the list
    // anew and does not remember the earlier order.
    choices.SetShowTasksDue(false);
    EXPECT_EQ(choices.Panels(), "a");
    choices.SetShowTasksDue(true);
    EXPECT_EQ(choices.Panels(), "ab");

    // Every entry of both lists ticked: due panels, flagged, then last added.
    for (size_t i = 0; i < choices.Flagged().size(); ++i)
        choices.SetFlaggedChecked(int(i), true);
    for (size_t i = 0; i < choices.LastAdded().size(); ++i)
        choices.SetLastAddedChecked(int(i), true);
    // "ab", then twelve flagged letters "s" to "B", then twelve last-added ones "c" to "D". The
    // panel order is not that of the check list: SpreadSheets is listed before Transactions, yet
    // its "B" comes after the "A" of Transactions.
    EXPECT_EQ(choices.Panels(), "absdfhjlnprvABcegikmoquwCD");
    // Drops "a" from the front. The next call drops "d", the letter of flagged Contacts, and the
    // others keep their places.
    choices.SetShowAppointmentsDue(false);
    choices.SetFlaggedChecked(entryIndex(choices.Flagged(), "Contacts"), false);
    EXPECT_EQ(choices.Panels(), "bsfhjlnprvABcegikmoquwCD");
}

TEST(HomePageChoices, TheListsOfferTheSectionsTheUserMayOpen)
{
    // "d" ticks Contacts in the flagged list and "c" ticks it in the last-added one. "a" and "b"
    // belong to the two due options and tick no entry in either list.
    const THomePageChoices all(stateWithBlocks("abdc"), kEveryRight);
    EXPECT_EQ(entryTexts(all.Flagged()),
              (QStringList{"Appointments", "Contacts*", "Journals", "Zire Bookmarks", "Mailer Messages", "Zurezuvid",
                           "Planners", "Resources", "Vuzezu Notes", "SpreadSheets", "Tasks", "Transactions"}));
    EXPECT_EQ(entryTexts(all.LastAdded()),
              (QStringList{"Contacts*", "ZtNotes", "Journals", "Zire Bookmarks", "Mailer Messages", "Zurezuvid",
                           "Planners", "Resources", "Vuzezu Notes", "SpreadSheets", "Tasks", "Transactions"}));
    // Nothing but the quick notes without any right.
    const THomePageChoices none(stateWithBlocks("ab"), [](int) { return false; });
    // Each flagged section depends on a permission, so refusing them all empties this list, while
    // ZtNotes stays in the other one.
    EXPECT_TRUE(none.Flagged().empty());
    EXPECT_EQ(entryTexts(none.LastAdded()), QStringList{"ZtNotes"});

    // Without the mail right: no mail entry, and the stored mail panels go
    // as soon as a panel check changes.
    THomePageChoices ann(stateWithBlocks("apbo"), kNoMailRight);
    EXPECT_EQ(entryIndex(ann.Flagged(), "Mailer Messages"), -1);
    EXPECT_EQ(entryIndex(ann.LastAdded(), "Mailer Messages"), -1);
    // Reading the state keeps "p" and "o" although the lists offer no entry for them; only a
    // rebuild removes them.
    EXPECT_EQ(ann.Panels(), "apbo");
    // The rebuild draws on the due options and the offered entries alone: "a" and "b" are still
    // on, "m" is the newly ticked Tasks, and nothing stands for "p" or "o" any more.
    ann.SetLastAddedChecked(entryIndex(ann.LastAdded(), "Tasks"), true);
    EXPECT_EQ(ann.Panels(), "abm");
}

TEST(HomePageChoices, MovingPanelsUpAndDown)
{
    THomePageChoices choices(stateWithBlocks("abc"), kEveryRight);
    // The entry swaps with its neighbour: "c" at 2 goes to 1, "abc" becomes "acb", and the result
    // is where the moved entry now stands.
    EXPECT_EQ(choices.MovePanelUp(2), 1);
    EXPECT_EQ(choices.Panels(), "acb");
    // The first entry cannot go up nor the last one down; both calls give the index back and leave
    // the list alone.
    EXPECT_EQ(choices.MovePanelUp(0), 0);
    EXPECT_EQ(choices.MovePanelDown(2), 2);
    EXPECT_EQ(choices.MovePanelDown(0), 1);
    EXPECT_EQ(choices.Panels(), "cab");
    // An index outside the list is returned unchanged too, and the order stays "cab".
    EXPECT_EQ(choices.MovePanelDown(-1), -1);
    EXPECT_EQ(choices.Panels(), "cab");
    // The order of a drop.
    choices.SetPanels("bzca");
    // "z" stands for no panel and is dropped, while the order of the remaining letters is kept.
    EXPECT_EQ(choices.Panels(), "bca");
    TDatabaseStateOptions state;
    choices.Store(state);
    EXPECT_EQ(state.PanelBlocks, "bca");
}

TEST(HomePageChoices, OKStoresTheChoices)
{
    // These values are set before the choices are made from the state, so they pass through the
    // working copy. IncludeSubfolders starts as true to show that Store turns it off.
    TDatabaseStateOptions state = stateWithBlocks("sbz");
    state.Home_TaskFilterProps.FolderId = -5;
    state.Home_TaskFilterProps.IncludeSubfolders = true;
    state.Home_AppointmentFilterProps.StatusClosed = true;
    state.ShowTasksIncludeNoDueDateOnHomePage = true;
    THomePageChoices choices(state, kEveryRight);
    choices.Values.HomePanelsDataColumns = 3;
    choices.Values.HideHomePanelsIfZeroItems = true;
    choices.Values.CustomHomePageImage2 = QStringLiteral("/pictures/back.png");
    choices.Values.CustomHomePageImage2Align = 3;
    choices.Values.Home_TaskFilterProps.Priority = 4;
    choices.Values.Home_AppointmentFilterProps.StatusBusy = false;
    choices.Values.NumOfLastItemsOnHomePage = 9;

    // Storing over a copy of the original state lets the checks below tell the edited fields from
    // those that must survive untouched.
    TDatabaseStateOptions stored = state;
    choices.Store(stored);
    // The unknown "z" is gone from the stored letters even though no panel was changed.
    EXPECT_EQ(stored.PanelBlocks, "sb");
    EXPECT_EQ(stored.Home_TaskFilterProps.FolderId, -5);
    EXPECT_FALSE(stored.Home_TaskFilterProps.IncludeSubfolders);
    EXPECT_EQ(stored.Home_TaskFilterProps.Priority, 4);
    EXPECT_FALSE(stored.Home_AppointmentFilterProps.StatusBusy);
    // What the dialog has no control for stays.
    EXPECT_TRUE(stored.Home_AppointmentFilterProps.StatusClosed);
    EXPECT_TRUE(stored.ShowTasksIncludeNoDueDateOnHomePage);
    EXPECT_EQ(stored.HomePanelsDataColumns, 3);
    EXPECT_TRUE(stored.HideHomePanelsIfZeroItems);
    EXPECT_EQ(stored.CustomHomePageImage2, "/pictures/back.png");
    EXPECT_EQ(stored.CustomHomePageImage2Align, 3);
    EXPECT_EQ(stored.NumOfLastItemsOnHomePage, 9);
    // The one number typed in the dialog becomes the item count of each panel.
    for (int count : stored.HomePanelItemCounts)
        EXPECT_EQ(count, 9);
}

TEST(HomePageChoices, ALastAddedCountOutsideTheRangeKeepsTheStoredOne)
{
    // Both ends of 0 .. 1000 are accepted. The 5 is what a default state holds, so 1001 and -1
    // show that the target keeps its own number.
    const struct {
        int typed;
        int stored;
    } cases[] = {{0, 0}, {1000, 1000}, {1001, 5}, {-1, 5}, {42, 42}};
    for (const auto& c : cases) {
        THomePageChoices choices(TDatabaseStateOptions{}, kEveryRight);
        choices.Values.NumOfLastItemsOnHomePage = c.typed;
        TDatabaseStateOptions stored;
        choices.Store(stored);
        EXPECT_EQ(stored.NumOfLastItemsOnHomePage, c.stored) << c.typed;
        EXPECT_EQ(stored.HomePanelItemCounts[0], c.stored) << c.typed;
    }
}

TEST(HomePageChoices, TheChoosersTexts)
{
    const QStringList ranges = home::DateRangeTexts();
    // Stops the test when the count is wrong, since the indexes below would otherwise reach past
    // the end of the list.
    ASSERT_EQ(ranges.size(), 18);
    EXPECT_EQ(ranges[0], "Any, including blank dates");
    EXPECT_EQ(ranges[5], "Today");
    EXPECT_EQ(ranges[17], "Today Plus or Minus 21 days");
    EXPECT_EQ(home::PriorityText(0), "Any");
    EXPECT_EQ(home::PriorityText(4), "Urgent");
    EXPECT_EQ(home::PriorityText(9), "Any");
    // value() gives an empty string for a missing entry, so a shorter list fails the comparison
    // instead of reading out of range.
    EXPECT_EQ(home::BackgroundLayoutTexts().value(3), "Stretched");
}

TEST(HomePageChoices, PictureFilesThatCannotBeShownAreSaid)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString good = dir.path() + "/good.png";
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(good));
    QFile source(good);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    // The bytes of a real PNG, from which the damaged file is cut.
    const QByteArray bytes = source.readAll();
    // Writes a file into the temporary folder and returns its path. The QFile closes when the
    // lambda ends, so the content is on disk before the check reads it.
    const auto write = [&dir](const QString& Name, const QByteArray& Content) {
        QFile file(dir.path() + "/" + Name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Content);
        return file.fileName();
    };
    // Half a PNG still begins like a real one, so a look at the first bytes alone would let it
    // pass.
    const QString cut = write("cut.png", bytes.left(bytes.size() / 2));
    // The suffix promises a picture and the content is plain text, so the name must not decide.
    const QString text = write("notes.jpg", "just some words, no picture at all");
    const QString empty = write("empty.png", {});
    QDir(dir.path()).mkdir("folder");
    QDir(dir.path()).mkdir("nothing");
    ASSERT_TRUE(picture.save(dir.path() + "/folder/one.png"));

    // The same folder stands here twice: it passes when folders are allowed and is refused when
    // they are not. An allowed folder without a picture is refused as well.
    const struct {
        QString file;
        bool folderAllowed;
        QString said;  // a part of the message; empty: no problem
    } cases[] = {
        {good, false, {}},
        {dir.path() + "/folder", true, {}},
        {dir.path() + "/gone.png", true, "cannot be found"},
        {cut, false, "is damaged or is not a picture"},
        {text, true, "is damaged or is not a picture"},
        {empty, false, "is damaged or is not a picture"},
        {dir.path() + "/folder", false, "must be a picture file"},
        {dir.path() + "/nothing", true, "holds no picture"},
    };
    for (const auto& c : cases) {
        const QString problem = home::PictureFileProblem(c.file, QStringLiteral("side logo image"), c.folderAllowed);
        if (c.said.isEmpty()) {
            EXPECT_TRUE(problem.isEmpty()) << c.file.toStdString() << ": " << problem.toStdString();
        } else {
            // Only a part of the message is compared, but it must also name the picture the caller
            // asked about.
            EXPECT_TRUE(problem.contains(c.said)) << c.file.toStdString() << ": " << problem.toStdString();
            EXPECT_TRUE(problem.contains("side logo image")) << problem.toStdString();
        }
    }
}

}  // namespace
