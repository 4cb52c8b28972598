// Section "App" of the settings file: the catalogue's defaults, every key
// written at a value other than its default and read back, the written file
// as Python's configparser reads it, and the loading rules (start section,
// mail check floor, recent lists, custom colours, quotes in texts).
#include "app/settings/app_settings.h"
#include "app/settings/settings_test_support.h"

#include "foundation/launch/launch_switches.h"
#include "foundation/settings/velm_registry.h"
#include "testing/support/python_reference.h"
#include "testing/support/scoped_environment.h"
#include "testing/support/temp_dir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace {

QString SettingsPath(const TestTempDir& dir)
{
    return QString::fromStdString(dir.file("ZentavoSettings.ini"));
}

// Puts the section into the file in the order it needs: open the key, write, close, then update
// the file. A failed ASSERT_TRUE returns from this helper alone, so the calling test still runs on
// and may report further failures.
void Save(const QString& path, const TAppOptions& options, const std::vector<TOpenZtNote>& notes = {})
{
    TvelmRegistry registry(path);
    ASSERT_TRUE(registry.OpenKey("App", true));
    SaveAppSection(registry, options, notes);
    registry.CloseKey();
    registry.UpdateFile();
}

// The defaults go in before the file is read because LoadAppSection leaves the option of an absent
// key as it finds it. Each call starts from a new TAppOptions, so nothing carries over from an
// earlier load except settings held outside that object.
TAppOptions Load(const QString& path, const QStringList& arguments = {}, std::vector<TOpenZtNote>* notes = nullptr)
{
    TAppOptions options;
    SetDefaultOptions(options);
    std::vector<TOpenZtNote> opened;
    TvelmRegistry registry(path);
    // EXPECT is used because ASSERT returns without a value and does not compile in a function
    // that returns one. The open is expected to succeed even when no settings file exists, which
    // the fresh start test relies on.
    EXPECT_TRUE(registry.OpenKey("App", false));
    LoadAppSection(registry, options, arguments, opened);
    // The caller's list is replaced, not extended, so a test can pass the same vector to several
    // loads and check each result by itself.
    if (notes)
        *notes = opened;
    return options;
}

// A value of the entry's type that differs from its default; salt keeps the
// values of neighbouring keys apart.
TOptionValue OtherValue(TOptionType type, const TOptionValue& def, int salt)
{
    switch (type) {
    case otBool:
        // A bool has just one other value, so salt plays no part here: two neighbouring switches
        // with equal defaults get equal values, and an exchange of the two goes unnoticed.
        return !std::get<bool>(def);
    case otInt:
        // With a salt of zero or more the value always moves upwards by at least 7. The mail check
        // interval therefore stays above its floor: 1800000 with salt 1 becomes 1800008.
        return std::get<int32_t>(def) + 7 + salt;
    case otColour:
        // XOR with a number other than zero changes at least one bit, whatever the default. The
        // salts used here are too small to carry into the top byte, so that byte of the default
        // survives: 0 with salt 1 gives 0x00102031.
        return int32_t(std::get<int32_t>(def) ^ (0x00102030 + salt));
    case otStr:
        // The added text takes both kinds of quote and two characters outside ASCII through the
        // file. The arg call binds to the literal before the addition, so a percent sign in the
        // default text is not taken for a placeholder.
        return std::get<QString>(def) + QStringLiteral("x \"quoted\" it's \u00e9\u4e2d %1").arg(salt);
    case otFloat:
        // A default of 0.5 gets 0.75 without the salt; other defaults get 0.5 plus the salt, so
        // salt 3 gives 3.5.
        return std::get<double>(def) == 0.5 ? 0.75 : 0.5 + salt;  // exact in the file's 15 digits
    case otDateTime:
        // Day 45123 is 16 July 2023 and the half is noon, so each step of salt moves the value one
        // whole day and keeps the time at 12:00:00.
        return 45123.5 + salt;  // whole seconds, as the file keeps them
    }
    // Reached only with a type outside the six listed. The unchanged default then fails the
    // read-back test, which demands a value that differs from it.
    return def;
}

// Options, launching switches and start-up values put back after a test.
class AppSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir_.path().empty());
        // This must come before any default is resolved: the data folder is looked up under this
        // variable, and the fresh start test expects its paths below the temporary folder.
        environment_.Set("ZENTAVO_HOME", dir_.path());
        ResetLaunchSwitches();
    }
    // The local options object is thrown away; what counts is that setters may also change state
    // outside it, such as the launching switches. SetDefaultOptions covers the options owned by
    // the data module, so the loop over the whole catalogue is needed to reach those owned by the
    // start-up.
    void TearDown() override
    {
        TAppOptions options;
        SetDefaultOptions(options);
        for (const TOptionEntry& entry : AppOptionCatalogue())
            entry.Set(options, OptionDefault(entry));
        ResetLaunchSwitches();
    }
    // Declared before environment_ and therefore destroyed after it, so the folder outlives the
    // object that pointed ZENTAVO_HOME at it.
    TestTempDir dir_;
    ScopedEnvironment environment_;
};

TEST_F(AppSettingsTest, CatalogueKeysAreUniqueAndCoverTheSection)
{
    std::set<QString> keys;
    for (const TOptionEntry& entry : AppOptionCatalogue()) {
        // Keys are compared in lower case because the file ignores case when it is read: two keys
        // that differ only in case would name the same line.
        EXPECT_TRUE(keys.insert(entry.Key.toLower()).second) << entry.Key.toStdString();
        // Checks that the default holds the variant alternative its type calls for. With a wrong
        // alternative, std::get inside OtherValue throws and the test fails that way.
        EXPECT_EQ(entry.Default.index(), OtherValue(entry.Type, entry.Default, 0).index());
    }
    // The catalogue's keys (the four hot keys and ten rating colours each
    // counted, the ten folder name templates among them), the two path-display switches of the recent lists and the
    // home page's two addresses, the browser's search host, home page
    // and three preset addresses, the maker's three addresses, and the Keplar
    // password files' key text and scramble key, and the Tidelo bookmark
    // files' scramble key.
    EXPECT_EQ(keys.size(), 270u);
    EXPECT_EQ(PlannerEventTypeFields().size(), 3u);
    EXPECT_EQ(FolderStyleFields().size(), 13u);
}

TEST_F(AppSettingsTest, AFreshStartGivesEveryDefault)
{
    // No settings file at all.
    TAppOptions options = Load(SettingsPath(dir_));
    const QString data = QString::fromStdString(dir_.path()) + "/Data Files";
    for (const TOptionEntry& entry : AppOptionCatalogue()) {
        if (entry.Key == "LastParams")
            continue;
        EXPECT_EQ(entry.Get(options), OptionDefault(entry)) << entry.Key.toStdString();
    }
    // The loop above compares the options with the catalogue itself, so a wrong default in the
    // table would pass it. These expected values are written out independently. Variants are equal
    // only when they hold the same alternative, hence the explicit int32_t and QString.
    const struct {
        const char* key;
        TOptionValue expected;
    } spotChecks[] = {
        {"MainThemeColor", int32_t(0xFF00000F)},
        {"CurrentReportsFileName", data + "/Reports/ReportSettings.ztr"},
        {"LastOpenZtNotesPath", data + "/ZtNotes"},
        {"LastOpenDatabasePath", data},
        {"DefNavName_NOTES_DOC", QString("\"Note ii\"")},
        {"AutoCheckMailDurationMS", int32_t(1800000)},
        {"DefTaskReminderTime", 0.333333333333333},
        {"ListRatingTextColor09", int32_t(0xFFA395)},
        {"_hotkeytext4", QString("None")},
        {"Browser.LaunchURLsInztBrowser", true},
        {"MRUZtNotes.HidePathExtension", true},
        {"ShowTableGridGuides", false},
    };
    for (const auto& check : spotChecks) {
        const auto& catalogue = AppOptionCatalogue();
        auto entry = std::find_if(catalogue.begin(), catalogue.end(),
                                  [&](const TOptionEntry& e) { return e.Key == check.key; });
        // Must be fatal, since the next line dereferences the iterator.
        ASSERT_NE(entry, catalogue.end()) << check.key;
        EXPECT_EQ(entry->Get(options), check.expected) << check.key;
    }
    EXPECT_TRUE(options.PlayChime_Custom_filename.endsWith("/Sounds/Default.wav"));
    EXPECT_EQ(options.StartSection, 0);
    EXPECT_EQ(options.CustomColors.size(), 16);
    EXPECT_EQ(options.PlannerEventTypes[8], (TPlannerEventType{"Research and Study", 0xFF9191, 0xFFFFFF}));
    EXPECT_EQ(options.PlannerEventTypes[14], (TPlannerEventType{"Unused 5", 0xD6D6D6, 0}));
    EXPECT_EQ(options.FolderStyles[71], TFolderStyle{});
    EXPECT_EQ(options.FolderStyles[0].FontColor, kColourNone);
}

TEST_F(AppSettingsTest, EveryKeyAtAnotherValueReadsBack)
{
    TAppOptions written;
    SetDefaultOptions(written);
    // One counter runs through the catalogue, the event types and the tree styles, so a value
    // stored under a neighbour's key shows up as a difference in all but the bool fields.
    int salt = 0;
    for (const TOptionEntry& entry : AppOptionCatalogue())
        entry.Set(written, OtherValue(entry.Type, OptionDefault(entry), ++salt));
    for (int i = 0; i < kPlannerEventTypeCount; ++i)
        for (const auto& field : PlannerEventTypeFields())
            field.Set(written.PlannerEventTypes[i],
                      OtherValue(field.Type, field.Get(written.PlannerEventTypes[i]), ++salt));
    for (int slot = 0; slot < kFolderStyleSlotCount; ++slot)
        for (const auto& field : FolderStyleFields())
            field.Set(written.FolderStyles[slot], OtherValue(field.Type, field.Get(written.FolderStyles[slot]), ++salt));
    // Two entries instead of the built-in 16, so the comparison after loading also shows that the
    // file's list replaces the defaults and is not added to them.
    written.CustomColors = QStringList{"ColorA=010203", "ColorB=A0B0C0"};
    written.mruDatabases.Add("/data/one.zt3");
    written.mruDatabases.Add("/data/two.zt3");
    written.MRUFromAddresses.Add("me@example.org");
    written.MRUZtNotes.Add("/notes/a.ztn");
    // A switch of the launching layer changed there is saved with the rest.
    Save(SettingsPath(dir_), written);

    ResetLaunchSwitches();
    // The saved value is the opposite of this one, so the false expected after loading can only
    // have come from the file.
    SetAskBeforeLaunchingFile(true);
    const TAppOptions read = Load(SettingsPath(dir_));
    for (const TOptionEntry& entry : AppOptionCatalogue()) {
        // SaveAppSection writes this key empty whatever the option holds, so the value set above
        // cannot come back.
        if (entry.Key == "LastParams")
            continue;
        EXPECT_EQ(entry.Get(read), entry.Get(written)) << entry.Key.toStdString();
        // The equality above says little about a switch held outside TAppOptions, because both Get
        // calls can see the same shared state. Differing from the default shows that the loaded
        // value really arrived.
        EXPECT_NE(entry.Get(read), OptionDefault(entry)) << entry.Key.toStdString();
    }
    EXPECT_FALSE(AskBeforeLaunchingFile());
    EXPECT_FALSE(read.OverlayAnnivsOnCalendar);
    for (int slot = 0; slot < kFolderStyleSlotCount; ++slot) {
        EXPECT_EQ(read.FolderStyles[slot], written.FolderStyles[slot]) << slot;
        EXPECT_TRUE(read.FolderStyles[slot].UseCustomFont) << slot;
    }
    EXPECT_EQ(read.PlannerEventTypes, written.PlannerEventTypes);
    EXPECT_EQ(read.CustomColors, written.CustomColors);
    // Add puts the newest entry on top, so two.zt3 comes first. Loading has to keep that order and
    // must not turn it round by adding the entries from top to bottom.
    EXPECT_EQ(read.mruDatabases.Items(), (QStringList{"/data/two.zt3", "/data/one.zt3"}));
    EXPECT_EQ(read.MRUFromAddresses.Items(), QStringList{"me@example.org"});
    EXPECT_EQ(read.MRUZtNotes.Items(), QStringList{"/notes/a.ztn"});
}

TEST_F(AppSettingsTest, PythonReadsTheWrittenFile)
{
    TAppOptions options;
    SetDefaultOptions(options);
    options.DefaultSubject = "Re: \"Budget\" isn't final";
    options.BirthdayReminderTime = 45123.75;  // 16 July 2023 18:00
    options.DefTaskReminderTime = 0.375;
    options.DefNavName_NOTES_DOC = QStringLiteral("\"\u00dcbersicht \u4e2d\" dd mmm");
    options.FolderStyles[70].FontName = QStringLiteral("\u0421\u0438\u043c\u0432\u043e\u043b");
    Save(SettingsPath(dir_), options);

    {
        // The inner block closes the stream at its end, so keys.txt is completely written before
        // Python opens it.
        std::ofstream keys(dir_.file("keys.txt"));
        for (const TOptionEntry& entry : AppOptionCatalogue())
            keys << entry.Key.toStdString() << "\n";
        for (int i = 0; i < kPlannerEventTypeCount; ++i)
            for (const auto& field : PlannerEventTypeFields())
                keys << PlannerEventTypeKey(i, field.Name).toStdString() << "\n";
        for (int slot = 0; slot < kFolderStyleSlotCount; ++slot)
            for (const auto& field : FolderStyleFields())
                keys << FolderStyleKey(slot, field.Name).toStdString() << "\n";
    }
    // With optionxform set to str the parser keeps the case of the names, so each key must be
    // found exactly as the tables spell it. Interpolation is off so that percent signs stay plain
    // text, and the parser's default strict mode raises an error on a key written twice.
    const std::string output = RunPython(dir_, R"(
import configparser, sys
parser = configparser.RawConfigParser(interpolation=None)
parser.optionxform = str
parser.read(sys.argv[1] + "/ZentavoSettings.ini", encoding="utf-8")
app = parser["App"]
keys = [k for k in open(sys.argv[1] + "/keys.txt", encoding="utf-8").read().split("\n") if k]
print(len(keys), len([k for k in keys if k not in app]))
for k in ["MainThemeColor", "defPlanGrid_MonthBorderColor", "ListRatingTextColorDef", "DefURLFontColor",
          "BirthdayReminderTime", "DefTaskReminderTime", "DefaultSubject", "DefNavName_NOTES_DOC",
          "DefTreeStyle.70.fldrfontname", "DefTreeStyle.3.fldrfontcolor", "LastParams", "OverlayAnnivsOnCalendar",
          "CustomColors.Count", "CustomColor.15", "mruDatabases.Count", "OpenZtNotes.Count"]:
    print(k, app[k])
)");
    // The 1251 keys are 270 from the catalogue, 15 event types with 3 fields (45) and 72 tree
    // styles with 13 fields (936); a new key or field changes this total. Colours with the top bit
    // set appear as negative numbers: 0xFF00000F is written as -16777201.
    EXPECT_EQ(output,
              "1251 0\n"
              "MainThemeColor -16777201\n"
              "defPlanGrid_MonthBorderColor -16777200\n"
              "ListRatingTextColorDef -16777208\n"
              "DefURLFontColor 16711680\n"
              "BirthdayReminderTime 16-07-2023 18:00:00\n"
              "DefTaskReminderTime 0.375\n"
              "DefaultSubject Re: |~quote~|Budget|~quote~| isn|~squote~|t final\n"
              "DefNavName_NOTES_DOC |~quote~|\u00dcbersicht \u4e2d|~quote~| dd mmm\n"
              "DefTreeStyle.70.fldrfontname \u0421\u0438\u043c\u0432\u043e\u043b\n"
              "DefTreeStyle.3.fldrfontcolor 536870911\n"
              "LastParams \n"
              "OverlayAnnivsOnCalendar 1\n"
              "CustomColors.Count 16\n"
              "CustomColor.15 ColorP=000000\n"
              "mruDatabases.Count 0\n"
              "OpenZtNotes.Count 0\n");
}

TEST_F(AppSettingsTest, LoadingRules)
{
    struct Case {
        const char* name;
        QByteArray file;
        QStringList arguments;
        std::function<void(const TAppOptions&)> check;
    };
    // The start section cases fix an order of precedence: a valid argument wins, then a
    // StartInSection above zero, lowered by one, then LastCurrentSection, and 0 when nothing is
    // given. In the first case -s7 therefore beats both the 3 that StartInSection=4 would give and
    // the 2 of LastCurrentSection.
    const Case cases[] = {
        {"-s3 then -s7 gives 7", "[App]\nStartInSection=4\nLastCurrentSection=2\n", {"zentavo", "-s3", "-s7"},
         [](const TAppOptions& o) { EXPECT_EQ(o.StartSection, 7); }},
        {"-S3 and -s13 are not recognised", "[App]\nLastCurrentSection=2\n", {"-S3", "-s13", "-s03", "s3"},
         [](const TAppOptions& o) { EXPECT_EQ(o.StartSection, 2); }},
        {"StartInSection 4 gives 3", "[App]\nStartInSection=4\nLastCurrentSection=9\n", {},
         [](const TAppOptions& o) { EXPECT_EQ(o.StartSection, 3); }},
        {"StartInSection 0 uses LastCurrentSection", "[App]\nStartInSection=0\nLastCurrentSection=9\n", {},
         [](const TAppOptions& o) { EXPECT_EQ(o.StartSection, 9); }},
        {"no section keys: home", "[App]\n", {}, [](const TAppOptions& o) { EXPECT_EQ(o.StartSection, 0); }},
        {"mail check below the floor", "[App]\nAutoCheckMailDurationMS=60000\n", {},
         [](const TAppOptions& o) { EXPECT_EQ(o.AutoCheckMailDurationMS, 300000); }},
        {"mail check absent", "[App]\n", {},
         [](const TAppOptions& o) { EXPECT_EQ(o.AutoCheckMailDurationMS, 1800000); }},
        {"recent list with a gap", "[App]\nmruDatabases.Count=3\nmruDatabases0=/a/zero.zt3\nmruDatabases2=/a/two.zt3\n",
         {},
         [](const TAppOptions& o) {
             // Entries are numbered from 0 up to the count less one. The missing number 1 is
             // passed over without ending the list, and the file's order is kept.
             EXPECT_EQ(o.mruDatabases.Items(), (QStringList{"/a/zero.zt3", "/a/two.zt3"}));
         }},
        {"recent list: blank entries and a repeat",
         "[App]\nMRUFromAddresses.Count=4\nMRUFromAddresses0=a@x.org\nMRUFromAddresses1=  \n"
         "MRUFromAddresses2=b@x.org\nMRUFromAddresses3=a@x.org\n",
         {},
         [](const TAppOptions& o) { EXPECT_EQ(o.MRUFromAddresses.Items(), (QStringList{"a@x.org", "b@x.org"})); }},
        {"custom colours count 0 keeps the built-in ones", "[App]\nCustomColors.Count=0\nCustomColor.0=ColorA=000000\n",
         {},
         [](const TAppOptions& o) {
             // The count decides: with 0, the CustomColor.0 line in the file is not looked at and
             // the built-in colours stay.
             EXPECT_EQ(o.CustomColors.size(), 16);
             EXPECT_EQ(o.CustomColors.first(), "ColorA=F5E6D6");
         }},
        {"custom colours replace", "[App]\nCustomColors.Count=2\nCustomColor.1=ColorB=111111\n", {},
         [](const TAppOptions& o) { EXPECT_EQ(o.CustomColors, QStringList{"ColorB=111111"}); }},
        {"missing grid guides hide the grid", "[App]\n", {},
         [](const TAppOptions& o) { EXPECT_FALSE(o.ShowTableGridGuides); }},
        {"grid guides on", "[App]\nShowTableGridGuides=1\n", {},
         [](const TAppOptions& o) { EXPECT_TRUE(o.ShowTableGridGuides); }},
        {"quotes and apostrophes", "[App]\nDefaultSubject=|~quote~|A|~quote~| it|~squote~|s\n", {},
         [](const TAppOptions& o) { EXPECT_EQ(o.DefaultSubject, "\"A\" it's"); }},
        {"wrong forms", "[App]\nStartInSection=x\nConfirmSignOut=yes\nBirthdayReminderTime=12:00\n", {},
         [](const TAppOptions& o) {
             // Values that do not fit their type give zero or off instead of stopping the load. A
             // time without its date is such a value: 12:00 gives 0.0 and not the half day 0.5.
             EXPECT_EQ(o.StartInSection, 0);
             EXPECT_FALSE(o.ConfirmSignOut);
             EXPECT_EQ(o.BirthdayReminderTime, 0.0);
         }},
        {"key case is ignored", "[App]\nSHOWHINTS=0\ndefurlfontsize=12\n", {},
         [](const TAppOptions& o) {
             EXPECT_FALSE(o.showhints);
             EXPECT_EQ(o.DefURLFontSize, 12);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case writes its own whole file before loading, so the cases do not depend on their
        // order.
        WriteFile(SettingsPath(dir_), c.file);
        c.check(Load(SettingsPath(dir_), c.arguments));
    }
}

TEST_F(AppSettingsTest, QuotesInATextRoundTrip)
{
    TAppOptions options;
    SetDefaultOptions(options);
    // The semicolon is there because many INI readers take it for the start of a comment; the text
    // must not be cut off at it.
    options.DefaultSubject = "\"Quarterly\" 'figures'; isn't it";
    Save(SettingsPath(dir_), options);
    EXPECT_EQ(Load(SettingsPath(dir_)).DefaultSubject, options.DefaultSubject);
}

TEST_F(AppSettingsTest, SingleNoteWindowsOpenAtExitReopen)
{
    const QString present = QString::fromStdString(dir_.file("present.ztn"));
    const QString maximized = QString::fromStdString(dir_.file("maximized.ztn"));
    WriteFile(present, "x");
    WriteFile(maximized, "x");
    TAppOptions options;
    SetDefaultOptions(options);
    TOpenZtNote normal{present, false, true, 10, 20, 300, 200};
    TOpenZtNote big{maximized, true, false};
    TOpenZtNote gone{QString::fromStdString(dir_.file("gone.ztn")), false, true, 1, 2, 3, 4};
    TOpenZtNote untitled{"untitled.ztn", false, true};
    // Loading goes backwards through this order: gone is skipped, big comes first, untitled is
    // skipped as there is no such file, and normal comes last.
    Save(SettingsPath(dir_), options, {normal, untitled, big, gone});

    std::vector<TOpenZtNote> reopened;
    Load(SettingsPath(dir_), {}, &reopened);
    // Read from the last window saved to the first; a missing file is skipped.
    TOpenZtNote bigReopened{maximized, true, false};
    ASSERT_EQ(reopened.size(), 2u);
    EXPECT_EQ(reopened[0], bigReopened);
    EXPECT_EQ(reopened[1], normal);

    // A window saved without placement (minimised) gets the default one.
    WriteFile(SettingsPath(dir_), ("[App]\nOpenZtNotes.Count=1\nOpenZtNotes1=" + present + "\n").toUtf8());
    // The open windows are numbered from 1, unlike the recent lists, so a count of 1 goes with
    // OpenZtNotes1.
    Load(SettingsPath(dir_), {}, &reopened);
    ASSERT_EQ(reopened.size(), 1u);
    EXPECT_EQ(reopened[0], (TOpenZtNote{present, false, true, 50, 50, 450, 430}));
}

TEST(RecentList, KeepsTheNewestOnTopWithinItsLength)
{
    // The list holds three entries. Adding one.zt3 again moves it to the top, the blank text is
    // ignored, three.db.zt3 fills the list, and four.zt3 pushes out two.zt3, by then the oldest.
    TRecentList files(3, true, true);
    files.Add("/a/one.zt3");
    files.Add("/a/two.zt3");
    files.Add("/a/one.zt3");
    files.Add("  ");
    files.Add("/a/three.db.zt3");
    files.Add("/a/four.zt3");
    EXPECT_EQ(files.Items(), (QStringList{"/a/four.zt3", "/a/three.db.zt3", "/a/one.zt3"}));
    // The display text loses the folder and the last extension only, so the inner ".db" stays.
    EXPECT_EQ(files.DisplayText(1), "three.db");
    files.HidePathExtension = false;
    EXPECT_EQ(files.DisplayText(1), "/a/three.db.zt3");
    files.Add("relative.zt3");
    EXPECT_EQ(files.Items().first(), QDir::current().absoluteFilePath("relative.zt3"));

    // With both flags off the text is kept as given and not turned into an absolute path, which
    // would spoil a mail address.
    TRecentList addresses(2, false, false);
    addresses.Add("Me <me@x.org>");
    EXPECT_EQ(addresses.Items(), QStringList{"Me <me@x.org>"});
}

// A server database in the recent databases: kept and shown as written,
// never made a path; its parts read back as Python's urllib splits them.
TEST(RecentList, KeepsServerDatabasesAsTheyAre)
{
    // The cases cover the parts that need care: the port is written even when it is 3306, an @ in
    // the user name and a space in the database name are percent-encoded, an IPv6 host gets
    // brackets, and an empty user leaves out the @ sign.
    const struct {
        TServerDatabaseEntry entry;
        const char* text;
    } cases[] = {
        {{"127.0.0.1", 3306, "ztuser", "zentavo_test"}, "mysql://ztuser@127.0.0.1:3306/zentavo_test"},
        {{"db.example", 13306, "an@ne", "Team Data"}, "mysql://an%40ne@db.example:13306/Team%20Data"},
        {{"::1", 3306, "", "Zentavo"}, "mysql://[::1]:3306/Zentavo"},
    };
    TRecentList databases(20, true, true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = ServerDatabaseEntryText(c.entry);
        EXPECT_EQ(text, c.text);
        EXPECT_TRUE(IsServerDatabaseEntry(text));
        const std::optional<TServerDatabaseEntry> parsed = ParseServerDatabaseEntry(text);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->Host, c.entry.Host);
        EXPECT_EQ(parsed->Port, c.entry.Port);
        EXPECT_EQ(parsed->User, c.entry.User);
        EXPECT_EQ(parsed->Database, c.entry.Database);
        // The text is placed inside a Python literal in single quotes, so a new case must not
        // produce an apostrophe or a backslash.
        const std::string python = RunPython(
            "from urllib.parse import urlsplit, unquote\n"
            "u = urlsplit('" + text.toStdString() + "')\n"
            "print(u.scheme, u.hostname, u.port, unquote(u.username or ''), unquote(u.path[1:]), sep='|')\n");
        // Python's hostname is in lower case and without the IPv6 brackets, so the host is lowered
        // before comparing.
        EXPECT_EQ(python, "mysql|" + c.entry.Host.toLower().toStdString() + "|" + std::to_string(c.entry.Port) + "|" +
                              c.entry.User.toStdString() + "|" + c.entry.Database.toStdString() + "\n");
        databases.Add(text);
        EXPECT_EQ(databases.Items().first(), text);
        EXPECT_EQ(databases.DisplayText(0), text);
    }
    // Rejected in turn: a password, an empty database name, a missing host, a second path part, a
    // query, and an ordinary file path.
    for (const char* bad : {"mysql://u:secret@h:3306/db", "mysql://h:3306/", "mysql:///db", "mysql://h/a/b",
                            "mysql://h/db?x=1", "/home/a/mysql.zt3"})
        EXPECT_FALSE(ParseServerDatabaseEntry(bad)) << bad;
    EXPECT_FALSE(IsServerDatabaseEntry("/home/a/mysql.zt3"));
}

TEST(StartSectionArgument, MatchesExactlyAndTheLastWins)
{
    EXPECT_EQ(StartSectionArgument({"-s0"}), 0);
    // The later argument wins, not the higher number.
    EXPECT_EQ(StartSectionArgument({"-s12", "-s1"}), 1);
    EXPECT_EQ(StartSectionArgument({"-s13", "-S3", "--s3", "-s3 "}), -1);
}

TEST(DoNotDisturbLook, FollowsTheState)
{
    EXPECT_EQ(DoNotDisturbLook(true).ImageIndex, 43);
    EXPECT_EQ(DoNotDisturbLook(true).Caption, "Re-Enable Alarms and Events");
    EXPECT_EQ(DoNotDisturbLook(false).ImageIndex, 41);
    EXPECT_EQ(DoNotDisturbLook(false).Hint, "Do Not Disturb - Reminder Alarms and Events are Enabled");
}

} // namespace
