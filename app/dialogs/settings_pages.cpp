// The settings window's page table, its bindings and the copying in and out
// of the options (see settings_pages.h).
#include "app/dialogs/settings_pages.h"

#include "app/sections/section_codes.h"
#include "app/settings/app_settings.h"
#include "app/users/permissions.h"

#include <QHash>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// When a page is listed.
enum class TListed { Always, SignedIn, IndexRight, SectionRight };

// One notebook page that the tree can list. Parent holds a page number, not a position in the
// table, and it has to name a top-level row, because SettingsPageTree looks for parents among the
// top nodes only.
struct TPageRow {
    int Page;
    const char* FormCaption;
    const char* TreeCaption;
    // Replaces TreeCaption alone; FormCaption stays the same in both states. Page 3 is "Note
    // Editors" signed out and "Vuzezu and Note Editors" signed in, which also moves it in the
    // sorted tree.
    const char* SignedInCaption;  // null: the same caption whoever is signed in
    int Image;
    int Parent;  // -1 top level
    TListed Listed;
    // Read only for SectionRight rows, the others carry 0. It has to be a number SectionInfo
    // knows, since listed() dereferences the result directly.
    int Section;  // the section whose right lists it (SectionRight)
};

// A child row has to stand below its parent's row, or the parent is not found and the child is
// left out. Otherwise the order matters only between equal captions, as the tree is sorted later.
// Pages 8 and 17 have no row, so they never appear in the tree and their captions come back empty.
const TPageRow kPages[] = {
    {0, "General", " General", nullptr, 0, -1, TListed::Always, 0},
    {13, "hot keys", "HotKeys", nullptr, -1, 0, TListed::Always, 0},
    {14, "alertmessage", "Alert Message", nullptr, -1, 0, TListed::SignedIn, 0},
    {20, "Confirmations", "Confirmations", nullptr, -1, 0, TListed::SignedIn, 0},
    {12, "gen navigator", "Navigator Tree", nullptr, -1, 0, TListed::SignedIn, 0},
    {18, "Reminder Window", "Reminder Alarm", nullptr, -1, 0, TListed::SignedIn, 0},
    {19, "Indexing", "Search Indexing", nullptr, -1, 0, TListed::IndexRight, 0},
    {21, "ztBrowser", "Browser", nullptr, 13, -1, TListed::Always, 0},
    {1, "Calendar", "Calendar", nullptr, 3, -1, TListed::SectionRight, 1},
    {2, "Contacts", "Contacts", nullptr, 4, -1, TListed::SectionRight, 2},
    {4, "Journals", "Journals", nullptr, 7, -1, TListed::SectionRight, 5},
    {3, "Vuzezu", "Note Editors", "Vuzezu and Note Editors", 5, -1, TListed::Always, 0},
    {15, "hyperlinks", "Note Hyperlinks", nullptr, 6, 3, TListed::Always, 0},
    {5, "Tasks", "Tasks", nullptr, 8, -1, TListed::SectionRight, 3},
    {6, "Zurezuvid", "Zurezuvid", nullptr, 9, -1, TListed::SectionRight, 6},
    {7, "Planners", "Planners", nullptr, 11, -1, TListed::SectionRight, 7},
    {9, "Vault", "Vault", nullptr, 12, -1, TListed::SectionRight, 11},
    {10, "Zire", "Zire", nullptr, 13, -1, TListed::SectionRight, 10},
    {11, "Mailer", "Mailer", nullptr, 14, -1, TListed::SectionRight, 9},
    {16, "mailmessage", "Mail Message", nullptr, 15, 11, TListed::SectionRight, 9},
};

bool listed(const TPageRow& row, const TSettingsAccess& access)
{
    // Calling an empty std::function throws, so an access record without a Permission callback
    // counts as holding no permission.
    const auto holds = [&access](int permission) { return access.Permission && access.Permission(permission); };
    switch (row.Listed) {
    case TListed::Always:
        return true;
    case TListed::SignedIn:
        return access.SignedIn;
    case TListed::IndexRight:
        return access.SignedIn && holds(users::kPermissionBuildIndex);
    case TListed::SectionRight:
        // SignedIn is tested first, so the permission callback is not asked at all while nobody is
        // signed in.
        return access.SignedIn && holds(SectionInfo(row.Section)->Permission);
    }
    return false;
}

// Sorts one level by caption, ignoring case, then each node's children the same way. The blank in
// front of " General" sorts before letters and so keeps page 0 at the top; removing it from the
// table would drop the page between its neighbours. Equal captions keep their table order.
void sortNodes(std::vector<TSettingsTreeNode>& nodes)
{
    std::stable_sort(nodes.begin(), nodes.end(), [](const TSettingsTreeNode& a, const TSettingsTreeNode& b) {
        return a.Caption.compare(b.Caption, Qt::CaseInsensitive) < 0;
    });
    for (TSettingsTreeNode& node : nodes)
        sortNodes(node.Children);
}

// Control characters are trimmed along with white space, which goes further than isSpace alone.
bool isTrimmed(QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; }

// The catalogue entry of Key; a key the catalogue lacks is a fault of the
// binding tables, found by the first test that loads them.
const TOptionEntry& option(const QString& key)
{
    // Built once, on the first lookup. The map holds pointers to the catalogue's entries, so those
    // entries have to stay where they are for the rest of the run.
    static const QHash<QString, const TOptionEntry*> byKey = [] {
        QHash<QString, const TOptionEntry*> map;
        // Inserting replaces, so if two entries shared a key the later one would be found.
        for (const TOptionEntry& entry : AppOptionCatalogue())
            map.insert(entry.Key, &entry);
        return map;
    }();
    const TOptionEntry* entry = byKey.value(key);
    if (!entry)
        throw std::logic_error("no option named " + key.toStdString());
    return *entry;
}

// Reads a boolean or an integer option as a number, true being 1, so one kind of binding can serve
// both types. An option of another type makes std::get throw.
int32_t readInt(const TSettingsSource& source, const QString& key)
{
    const TOptionValue value = option(key).Get(source.Options);
    if (const bool* b = std::get_if<bool>(&value))
        return *b ? 1 : 0;
    return std::get<int32_t>(value);
}

// The counterpart of readInt: the catalogue's type decides what is stored. For a boolean option
// every non-zero value becomes true, so 3 reads back as 1.
void writeInt(TSettingsSource& source, const QString& key, int32_t value)
{
    const TOptionEntry& entry = option(key);
    if (entry.Type == otBool)
        entry.Set(source.Options, TOptionValue(value != 0));
    else
        entry.Set(source.Options, TOptionValue(std::in_place_type<int32_t>, value));
}

// True as soon as one of the controls has a value. An empty control list gives false, so a binding
// that names no controls is never stored.
bool hasAny(const TSettingsValues& values, const QStringList& controls)
{
    return std::any_of(controls.begin(), controls.end(), [&values](const QString& c) { return values.contains(c); });
}

// A binding of Page over Controls, its Load and Store still to be given.
TSettingsBinding bindingOver(int page, TSettingsTaken taken, QStringList controls)
{
    TSettingsBinding b;
    b.Page = page;
    b.Taken = taken;
    b.Controls = std::move(controls);
    return b;
}

std::vector<TSettingsBinding>& registeredBindings()
{
    // Being local to the function, the list is constructed at its first use, so registering works
    // even from the initialisation of another file's static objects.
    static std::vector<TSettingsBinding> bindings;
    return bindings;
}


// An alert window value: its controls and how it reads and writes.
TSettingsBinding alertSetting(const QStringList& controls,
                              std::function<void(const TAlertLook&, TSettingsValues&)> load,
                              std::function<void(const TSettingsValues&, const TSettingsValues&, TAlertLook&)> store)
{
    TSettingsBinding b;
    b.Page = 14;
    b.Taken = TSettingsTaken::SignedIn;
    b.Controls = controls;
    // The inner functions get only the alert part of the source, so an alert binding cannot touch
    // the options. Store below narrows it in the same way.
    b.Load = [load](const TSettingsSource& s, TSettingsValues& v) { load(s.Alert, v); };
    b.Store = [store](const TSettingsValues& loaded, const TSettingsValues& edited, TSettingsSource& s) {
        store(loaded, edited, s.Alert);
    };
    return b;
}

// Builds the program-wide bindings anew on each call. Option keys are only captured here and
// looked up when a Load or Store runs, so a misspelt key throws then and not while this list is
// made.
std::vector<TSettingsBinding> programBindings()
{
    using T = TSettingsTaken;
    constexpr T A = T::Always;
    constexpr T S = T::SignedIn;
    const auto text = [](const char* s) { return QString::fromLatin1(s); };
    std::vector<TSettingsBinding> b;
    const auto check = [&](int page, T taken, const char* control, const char* key) {
        b.push_back(BoolSetting(page, taken, text(control), text(key)));
    };
    const auto choice = [&](int page, T taken, const char* key, std::vector<TSettingsChoice> choices) {
        b.push_back(ChoiceSetting(page, taken, text(key), std::move(choices)));
    };

    // Page 0, " General".
    check(0, A, "TeCheckBox1", "RunAtStartup");
    check(0, A, "TeCheckBox4", "WantSplashGraphic");
    // The choices give "None" the value 99, but every stored value from 20 up has to show as None.
    // A stored 50 matches no choice, so the wrapped Load checks rbSectionNone itself. Store is
    // left as it was: the button was already checked when loaded, so an untouched 50 is not
    // rewritten as 99.
    b.push_back([] {
        TSettingsBinding start = ChoiceSetting(0, TSettingsTaken::Always, QStringLiteral("StartInSection"),
                                               StartSectionChoices());
        // Copied before start.Load is replaced, as the new function still calls the old one.
        const auto plain = start.Load;
        start.Load = [plain](const TSettingsSource& s, TSettingsValues& v) {
            // Has to run first: it writes a value for every button, and would set rbSectionNone
            // back to false for 20 to 98.
            plain(s, v);
            if (s.Options.StartInSection >= 20)
                v.insert(QStringLiteral("rbSectionNone"), true);
        };
        return start;
    }());
    check(0, A, "cbShowMiniBar", "ShowOrganizerMiniBar");
    check(0, A, "cbOpenLastDatabase", "OpenLastDatabase");
    check(0, S, "cbSaveThemeColorPerDatabase", "SaveThemeColorPerDatabase");
    check(0, A, "cbShowEmptyFlagMarkers", "ShowEmptyFlagMarkerInTree");
    check(0, A, "TeCheckBox11", "mruDatabases.HidePathExtension");
    choice(0, A, "SysTrayClickAction",
           {{QStringLiteral("rbSysTrayClickAction1"), 0}, {QStringLiteral("rbSysTrayClickAction2"), 1}});

    // Page 12, "Navigator Tree".
    check(12, S, "TeCheckBox9", "ShowIconSelectorOnIconClick");
    check(12, S, "TeCheckBox10", "FocuseDestinationFolderAfterDD");
    check(12, S, "cbShowFullPathnameofFileLinks", "ShowFullPathnameofFileLinks");

    // Page 13, "HotKeys".
    for (int n = 1; n <= 4; ++n) {
        // Each hot-key row ties three controls to three options by its number: row 2 binds
        // cbHKActive2 to Use_hotkey2, HotKey2 to _hotkeytext2 and smHKAction2 to _hotkey2action. A
        // change to the row count has to be matched in the option catalogue.
        b.push_back(BoolSetting(13, A, QStringLiteral("cbHKActive%1").arg(n), QStringLiteral("Use_hotkey%1").arg(n)));
        b.push_back(TextSetting(13, A, QStringLiteral("HotKey%1").arg(n), QStringLiteral("_hotkeytext%1").arg(n)));
        b.push_back(IntSetting(13, A, QStringLiteral("smHKAction%1").arg(n), QStringLiteral("_hotkey%1action").arg(n)));
    }

    // Page 14, "Alert Message".
    {
        // Taken from the same table that Load and Store walk, so the control list cannot drift
        // from the buttons they handle.
        QStringList positions;
        for (const TSettingsChoice& c : AlertPositionChoices())
            positions << c.Control;
        b.push_back(alertSetting(
            positions,
            [](const TAlertLook& a, TSettingsValues& v) {
                // A position without a button, such as 4, leaves all of them clear.
                for (const TSettingsChoice& c : AlertPositionChoices())
                    v.insert(c.Control, a.WindowPosition == c.Value);
            },
            [](const TSettingsValues& loaded, const TSettingsValues& edited, TAlertLook& a) {
                // Only a button that was clear when loaded and is checked now changes the
                // position, so one that has no button survives until the user picks another.
                for (const TSettingsChoice& c : AlertPositionChoices())
                    if (edited.value(c.Control).toBool() && !loaded.value(c.Control).toBool())
                        a.WindowPosition = c.Value;
            }));
        b.push_back(alertSetting(
            {QStringLiteral("spAlertWindowDisplayTime")},
            [](const TAlertLook& a, TSettingsValues& v) {
                // Whole seconds, cut and not rounded up: 4500 ms shows as 4. If the field still
                // says 4 on storing, 4500 stays; a 6 becomes 6000.
                v.insert(QStringLiteral("spAlertWindowDisplayTime"), a.DisplayTime / 1000);
            },
            [](const TSettingsValues& loaded, const TSettingsValues& edited, TAlertLook& a) {
                const int seconds = edited.value(QStringLiteral("spAlertWindowDisplayTime")).toInt();
                // A time the field shows rounded keeps its milliseconds.
                if (seconds != loaded.value(QStringLiteral("spAlertWindowDisplayTime")).toInt())
                    a.DisplayTime = seconds * 1000;
            }));
        b.push_back(alertSetting(
            {QStringLiteral("cpStartGradientColor"), QStringLiteral("cpEndGradientColor")},
            [](const TAlertLook& a, TSettingsValues& v) {
                v.insert(QStringLiteral("cpStartGradientColor"), a.WindowColor);
                v.insert(QStringLiteral("cpEndGradientColor"), a.WindowColorTo);
            },
            [](const TSettingsValues&, const TSettingsValues& edited, TAlertLook& a) {
                // The two colours share one binding, which is stored when either control has a
                // value. The present colour is given as the default so that a missing control
                // leaves its colour alone instead of turning it into 0.
                a.WindowColor = edited.value(QStringLiteral("cpStartGradientColor"), a.WindowColor).toInt();
                a.WindowColorTo = edited.value(QStringLiteral("cpEndGradientColor"), a.WindowColorTo).toInt();
            }));
    }
    choice(14, S, "AlertOnSendDisplayState",
           {{QStringLiteral("rbAlertonSend"), 0}, {QStringLiteral("rbAlertonError"), 1},
            {QStringLiteral("velmRadioButton14"), 2}});
    choice(14, S, "AlertOnRecvDisplayState",
           {{QStringLiteral("velmRadioButton15"), 0}, {QStringLiteral("velmRadioButton16"), 1},
            {QStringLiteral("velmRadioButton17"), 2}, {QStringLiteral("velmRadioButton18"), 3}});
    b.push_back(IntSetting(14, S, QStringLiteral("TBXSpinEditItem1"), QStringLiteral("AlertOnRecvMsgCount")));
    check(14, S, "cbPlaySoundOnAlert", "PlaySoundOnAlert");
    b.push_back(TextSetting(14, S, QStringLiteral("cbSoundFile"), QStringLiteral("PlaySoundOnAlertFile")));

    // Page 15, "Note Hyperlinks".
    check(15, A, "cbAutoMarkURLs", "AutoScanDocForHyperLinks");
    choice(15, A, "WantStrictDomains", {{QStringLiteral("rbURLsAnyKind"), 0}, {QStringLiteral("rbURLsStrict"), 1}});
    check(15, A, "cbURLsBold", "DefURLFontBold");
    check(15, A, "cbURLsItalic", "DefURLFontItalic");
    check(15, A, "cbURLsUnderlined", "DefURLFontUnderline");
    check(15, A, "cbURLsOverlined", "DefURLFontOverline");
    b.push_back(IntSetting(15, A, QStringLiteral("cpURLsTextColor"), QStringLiteral("DefURLFontColor")));
    // The values skip 2. A stored 2 shows no button checked and is kept until the user chooses
    // one.
    choice(15, A, "HyperlinkClickMode",
           {{QStringLiteral("rbClickMethod1"), 0}, {QStringLiteral("rbClickMethod2"), 1},
            {QStringLiteral("rbClickMethod3"), 3}});

    // Page 18, "Reminder Alarm".
    check(18, S, "cbAlarmOnTop", "AlarmOnTop");
    choice(18, S, "AlarmActionOnClose",
           {{QStringLiteral("rbAlarmDismissAllOnClose"), 1}, {QStringLiteral("rbAlarmSnoozeAllOnClose"), 0}});

    // Page 19, "Search Indexing".
    choice(19, S, "IndexBuildMode", {{QStringLiteral("rbIndexingManual"), 0}, {QStringLiteral("rbIndexingAuto"), 1}});

    // Page 20, "Confirmations".
    check(20, A, "cbAskBeforeLaunchingURL", "AskBeforeLaunchingURL");
    check(20, A, "cbAskBeforeLaunchingMail", "AskBeforeLaunchingMail");
    check(20, A, "cbShowExitConfirm", "ConfirmZentvExit");
    check(20, A, "cbAskBeforeLaunchingFile", "AskBeforeLaunchingFile");
    // The one option of this page that is left alone when signed out. The others are stored in
    // that state too, although the tree lists the page only when signed in, because storing goes
    // by the binding's mark and not by the page's listing.
    check(20, S, "cbAskCloseBeforeStartingBackup", "AskCloseBeforeStartingBackup");
    check(20, A, "cbConfirmDeleteItem", "ConfirmDeleteItem");
    check(20, A, "cbConfirmMoveItem", "ConfirmMoveItem");

    // Page 21, "Browser": none of its options belongs to a database or a
    // user, so they are taken whoever is signed in. "WantGecko" stays in the
    // file as it is; there is one browser panel to choose.
    choice(21, A, "Browser.LaunchURLsInztBrowser",
           {{QStringLiteral("rbUseztBrowser"), 1}, {QStringLiteral("rbUseWindowsDefaultBrowser"), 0}});
    check(21, A, "cbRememberLastPageTabs", "RememberLastBrowserTabs");
    choice(21, A, "Browser.PopupNewPageMode",
           {{QStringLiteral("rbPopupAlwaysAsk"), 0}, {QStringLiteral("rbPopupNeverAllow"), 1},
            {QStringLiteral("rbPopupInNewTab"), 2}});
    return b;
}

}  // namespace

// Goes through the table once, keeps the rows the access allows and hangs children under their
// parents, then sorts. Signed out, that gives " General" with HotKeys, "Browser", and "Note
// Editors" with Note Hyperlinks. A child whose parent is not listed is dropped.
std::vector<TSettingsTreeNode> SettingsPageTree(const TSettingsAccess& Access)
{
    std::vector<TSettingsTreeNode> top;
    // Children follow their parents in the table, so a parent is placed
    // before any of its children is looked for.
    const auto find = [&top](int page) -> TSettingsTreeNode* {
        // Searches the top level only, so the tree is at most two levels deep. The pointer
        // returned is good only until the next push_back into top, which may move the nodes; the
        // caller uses it at once.
        for (TSettingsTreeNode& node : top)
            if (node.Page == page)
                return &node;
        return nullptr;
    };
    for (const TPageRow& row : kPages) {
        if (!listed(row, Access))
            continue;
        TSettingsTreeNode node;
        node.Page = row.Page;
        // The caption keeps the table's leading blank because the sort depends on it;
        // SettingsTreeText takes it off.
        node.Caption = QString::fromLatin1(Access.SignedIn && row.SignedInCaption ? row.SignedInCaption : row.TreeCaption);
        node.Image = row.Image;
        if (row.Parent < 0)
            top.push_back(std::move(node));
        else if (TSettingsTreeNode* parent = find(row.Parent))
            parent->Children.push_back(std::move(node));
    }
    // Sorting waits until every row is placed, since rows added afterwards would stand unsorted at
    // the end.
    sortNodes(top);
    return top;
}

QString SettingsPageCaption(int Page)
{
    for (const TPageRow& row : kPages)
        if (row.Page == Page)
            return QString::fromLatin1(row.FormCaption);
    return {};
}

// Follows the same caption rule as SettingsPageTree but asks for no permission, so it also answers
// for pages the tree leaves out. The text is not trimmed.
QString SettingsTreeCaption(int Page, bool SignedIn)
{
    for (const TPageRow& row : kPages)
        if (row.Page == Page)
            return QString::fromLatin1(SignedIn && row.SignedInCaption ? row.SignedInCaption : row.TreeCaption);
    return {};
}

QString SettingsTreeText(const QString& Caption)
{
    // Moves two bounds inwards over the trimmed characters. " General" has 8 characters: first
    // stops at 1, last stays at 8, and the 7 characters between them remain. In a text of blanks
    // only, first reaches last and the result is empty.
    qsizetype first = 0;
    qsizetype last = Caption.size();
    while (first < last && isTrimmed(Caption.at(first)))
        ++first;
    while (last > first && isTrimmed(Caption.at(last - 1)))
        --last;
    return Caption.mid(first, last - first);
}

// The codes are what the _hotkey1action to _hotkey4action options hold, so a code must keep its
// meaning, while rows may be moved freely. Rows with code 0 have null captions and merely divide
// the groups, so a reader has to test the code before using a caption.
const std::vector<THotKeyAction>& HotKeyActions()
{
    static const std::vector<THotKeyAction> actions = {
        {1, "Add a new Bookmark", "Add Bookmark"},
        {2, "Create a new ZtNote", "Create a New ZtNote"},
        {4, "Compose a New Mail", "Compose a New Mail"},
        {5, "Add a New Contact", "Add a New Contact"},
        {6, "Add a New Appointment", "Add a New Appointment"},
        {7, "Add a New Task", "Add a New Task"},
        {0, nullptr, nullptr},
        {10, "Restore or minimize main window", "Restore or minimize main window"},
        {0, nullptr, nullptr},
        {28, "Go to Home", "Go to Home"},
        {20, "Go to Calendar", "Go to Calendar"},
        {21, "Go to Contacts", "Go to Contacts"},
        {22, "Go to Tasks", "Go to Tasks"},
        {23, "Go to Vuzezu", "Go to Vuzezu"},
        {30, "Go to Bookmarks", "Go to Bookmarks"},
        {24, "Go to Journal", "Go to Journal"},
        {25, "Go to Zurezuvid", "Go to Zurezuvid"},
        {27, "Go to Mailer", "Go to Mailer"},
        {29, "Go to Vault", "Go to Vault"},
        {26, "Go to Planner", "Go to Planner"},
        {42, "Go to Resources", "Go to Resources"},
        {43, "Go to Finance", "Go to Finance"},
        {0, nullptr, nullptr},
        {3, "Show ZtNote Menu", "Show ZtNotes Menu"},
        {41, "Show Tools Menu", "Show Tools Menu"},
        {40, "Show Bookmarks Menu", "Show Bookmarks Menu"},
        {0, nullptr, nullptr},
        {50, "Check All Accounts for New Messages", "Check All Accounts for New Messages"},
    };
    return actions;
}

QString HotKeyActionCaption(int Code)
{
    // Without the test for 0, a stored 0 would match the first dividing row and give an empty
    // caption instead of the prompt.
    for (const THotKeyAction& action : HotKeyActions())
        if (action.Code != 0 && action.Code == Code)
            return QString::fromLatin1(action.ChosenCaption);
    return QStringLiteral("Choose an action");
}

// Load shows every non-zero value as checked, and Store writes 1 or 0 without comparing with what
// was loaded. It therefore fits options that know only those two values; CheckValueSetting serves
// other pairs.
TSettingsBinding BoolSetting(int Page, TSettingsTaken Taken, const QString& Control, const QString& Key)
{
    TSettingsBinding b;
    b.Page = Page;
    b.Taken = Taken;
    b.Controls = {Control};
    b.Load = [Control, Key](const TSettingsSource& s, TSettingsValues& v) { v.insert(Control, readInt(s, Key) != 0); };
    b.Store = [Control, Key](const TSettingsValues&, const TSettingsValues& edited, TSettingsSource& s) {
        writeInt(s, Key, edited.value(Control).toBool() ? 1 : 0);
    };
    return b;
}

// Shows the option divided by Scale, which must not be 0. With a Scale of 60, a stored 150 shows
// as 2; leaving the 2 keeps 150, and entering 3 writes 180.
TSettingsBinding IntSetting(int Page, TSettingsTaken Taken, const QString& Control, const QString& Key, int Scale)
{
    TSettingsBinding b;
    b.Page = Page;
    b.Taken = Taken;
    b.Controls = {Control};
    b.Load = [Control, Key, Scale](const TSettingsSource& s, TSettingsValues& v) {
        v.insert(Control, readInt(s, Key) / Scale);
    };
    b.Store = [Control, Key, Scale](const TSettingsValues& loaded, const TSettingsValues& edited, TSettingsSource& s) {
        const int shown = edited.value(Control).toInt();
        // A value the field shows rounded keeps what it was unless edited.
        if (Scale != 1 && shown == loaded.value(Control).toInt())
            return;
        // The product is computed in 32 bits, so the field's upper limit times Scale has to fit.
        writeInt(s, Key, int32_t(shown) * Scale);
    };
    return b;
}

// Key has to name a text option, or std::get throws on loading. Store writes the text as it
// stands, so clearing the field stores an empty string.
TSettingsBinding TextSetting(int Page, TSettingsTaken Taken, const QString& Control, const QString& Key)
{
    TSettingsBinding b;
    b.Page = Page;
    b.Taken = Taken;
    b.Controls = {Control};
    b.Load = [Control, Key](const TSettingsSource& s, TSettingsValues& v) {
        v.insert(Control, std::get<QString>(option(Key).Get(s.Options)));
    };
    b.Store = [Control, Key](const TSettingsValues&, const TSettingsValues& edited, TSettingsSource& s) {
        option(Key).Set(s.Options, TOptionValue(edited.value(Control).toString()));
    };
    return b;
}

// Spreads one option over a group of buttons, each standing for one value.
TSettingsBinding ChoiceSetting(int Page, TSettingsTaken Taken, const QString& Key, std::vector<TSettingsChoice> Choices)
{
    TSettingsBinding b;
    b.Page = Page;
    b.Taken = Taken;
    for (const TSettingsChoice& c : Choices)
        b.Controls << c.Control;
    b.Load = [Choices, Key](const TSettingsSource& s, TSettingsValues& v) {
        // A stored value that no choice carries leaves every button clear.
        const int32_t stored = readInt(s, Key);
        for (const TSettingsChoice& c : Choices)
            v.insert(c.Control, c.Value == stored);
    };
    b.Store = [Choices, Key](const TSettingsValues& loaded, const TSettingsValues& edited, TSettingsSource& s) {
        for (const TSettingsChoice& c : Choices)
            if (edited.value(c.Control).toBool()) {
                // The first checked button in table order decides, and it writes only if it was
                // clear when loaded. That keeps a stored value which Load showed on a button of
                // another value, as StartInSection's does. With no button checked nothing is
                // written.
                if (!loaded.value(c.Control).toBool())
                    writeInt(s, Key, c.Value);
                return;
            }
    };
    return b;
}

// A check box for an option whose two states are numbers of its own. Only On shows as checked.
// With On 2 and Off 0, a stored 1 shows clear and becomes 0 on storing.
TSettingsBinding CheckValueSetting(int Page, TSettingsTaken Taken, const QString& Control, const QString& Key, int On,
                                   int Off)
{
    TSettingsBinding b = bindingOver(Page, Taken, {Control});
    b.Load = [Control, Key, On](const TSettingsSource& s, TSettingsValues& v) {
        v.insert(Control, readInt(s, Key) == On);
    };
    b.Store = [Control, Key, On, Off](const TSettingsValues&, const TSettingsValues& edited, TSettingsSource& s) {
        writeInt(s, Key, edited.value(Control).toBool() ? On : Off);
    };
    return b;
}

// One field that feeds two options. It shows Key alone; OtherKey is never read, only overwritten
// with the same value.
TSettingsBinding TwinIntSetting(int Page, TSettingsTaken Taken, const QString& Control, const QString& Key,
                                const QString& OtherKey, int Scale)
{
    TSettingsBinding b = bindingOver(Page, Taken, {Control});
    b.Load = [Control, Key, Scale](const TSettingsSource& s, TSettingsValues& v) {
        v.insert(Control, readInt(s, Key) / Scale);
    };
    b.Store = [Control, Key, OtherKey, Scale](const TSettingsValues& loaded, const TSettingsValues& edited,
                                              TSettingsSource& s) {
        const int shown = edited.value(Control).toInt();
        // An unedited field takes Key's exact value instead of the rounded one. With a Scale of
        // 60, Key at 150 and OtherKey at 90, the field shows 2; left alone it makes both 150, and
        // changed to 3 it makes both 180.
        const int32_t value = shown == loaded.value(Control).toInt() ? readInt(s, Key) : int32_t(shown) * Scale;
        writeInt(s, Key, value);
        writeInt(s, OtherKey, value);
    };
    return b;
}

// A group of buttons over separate flag options, of which Store leaves at most one on, plus a
// button for none of them.
TSettingsBinding OneOfFlagsSetting(int Page, TSettingsTaken Taken, std::vector<TSettingsFlag> Flags,
                                   const QString& NoneControl)
{
    QStringList controls;
    for (const TSettingsFlag& f : Flags)
        controls << f.Control;
    controls << NoneControl;
    TSettingsBinding b = bindingOver(Page, Taken, controls);
    b.Load = [Flags, NoneControl](const TSettingsSource& s, TSettingsValues& v) {
        bool any = false;
        for (const TSettingsFlag& f : Flags) {
            const bool on = readInt(s, f.Key) != 0;
            v.insert(f.Control, on);
            any |= on;
        }
        // The none button has no option behind it; it is derived from the flags all being off.
        v.insert(NoneControl, !any);
    };
    b.Store = [Flags, NoneControl](const TSettingsValues&, const TSettingsValues& edited, TSettingsSource& s) {
        const auto chosen = std::find_if(Flags.begin(), Flags.end(), [&edited](const TSettingsFlag& f) {
            return edited.value(f.Control).toBool();
        });
        // No flag button checked means "none" only if the none button is checked. Otherwise
        // nothing was chosen and the flags stay as they are.
        if (chosen == Flags.end() && !edited.value(NoneControl).toBool())
            return;
        // Writes all flags, so the one that was on before is cleared. The addresses can be
        // compared because chosen points into this same vector, and the end test comes first since
        // the end iterator must not be dereferenced.
        for (const TSettingsFlag& f : Flags)
            writeInt(s, f.Key, chosen != Flags.end() && &f == &*chosen ? 1 : 0);
    };
    return b;
}

// Edits the time within a number that counts days and carries the time of day in its fraction:
// 45000.5 shows as 12:00. The day part is kept when the time changes.
TSettingsBinding TimeOfDaySetting(int Page, TSettingsTaken Taken, const QString& Control, const QString& Key)
{
    TSettingsBinding b = bindingOver(Page, Taken, {Control});
    constexpr double msPerDay = 86400000.0;
    b.Load = [Control, Key](const TSettingsSource& s, TSettingsValues& v) {
        const double stored = std::get<double>(option(Key).Get(s.Options));
        // The fraction counts forwards even for negative numbers: -2.25 is day -2 at 06:00.
        const double fraction = std::abs(stored - std::trunc(stored));
        // Rounding a fraction just below 1 can give the full 86400000, which is no valid time of
        // day; the remainder turns it into 00:00.
        const int ms = int(std::lround(fraction * msPerDay)) % int(msPerDay);
        // Cut to the whole minute, so 08:30:45 shows as 08:30.
        v.insert(Control, QTime::fromMSecsSinceStartOfDay(ms - ms % 60000));
    };
    b.Store = [Control, Key](const TSettingsValues& loaded, const TSettingsValues& edited, TSettingsSource& s) {
        const QTime shown = edited.value(Control).toTime();
        // An unchanged time is not written, which preserves the seconds cut off in Load. An
        // invalid time, such as that of an empty value, is ignored.
        if (!shown.isValid() || shown == loaded.value(Control).toTime())
            return;
        const double stored = std::get<double>(option(Key).Get(s.Options));
        const double day = std::trunc(stored);
        const double time = shown.msecsSinceStartOfDay() / msPerDay;
        // Below zero the time has to be subtracted for Load to read it back: day -2 at 06:00 is
        // -2.25, whereas adding would give -1.75, read as day -1 at 18:00.
        option(Key).Set(s.Options, TOptionValue(day < 0 ? day - time : day + time));
    };
    return b;
}

// Gathers the program-wide, the section and then the registered bindings into a new list. Bindings
// registered later are not in a list already taken.
std::vector<TSettingsBinding> SettingsBindings()
{
    std::vector<TSettingsBinding> all = programBindings();
    const std::vector<TSettingsBinding> sections = SectionSettingsBindings();
    all.insert(all.end(), sections.begin(), sections.end());
    const std::vector<TSettingsBinding>& more = registeredBindings();
    all.insert(all.end(), more.begin(), more.end());
    return all;
}

// Appends without looking for duplicates; a set registered twice is loaded and stored twice.
void RegisterSettingsBindings(std::vector<TSettingsBinding> Bindings)
{
    std::vector<TSettingsBinding>& all = registeredBindings();
    all.insert(all.end(), std::make_move_iterator(Bindings.begin()), std::make_move_iterator(Bindings.end()));
}

// Runs every binding's Load, also those marked for the signed-in state. Where two bindings name
// the same control, the later one's value stays.
TSettingsValues LoadSettingsValues(const std::vector<TSettingsBinding>& Bindings, const TSettingsSource& Source)
{
    TSettingsValues values;
    for (const TSettingsBinding& binding : Bindings)
        binding.Load(Source, values);
    return values;
}

// Loaded has to be what LoadSettingsValues gave for the controls before editing, because several
// bindings compare it with Edited to tell whether the user changed anything.
void StoreSettingsValues(const std::vector<TSettingsBinding>& Bindings, const TSettingsValues& Loaded,
                         const TSettingsValues& Edited, bool SignedIn, TSettingsSource& Source)
{
    for (const TSettingsBinding& binding : Bindings) {
        if (binding.Taken == TSettingsTaken::SignedIn && !SignedIn)
            continue;
        // A control that does not exist has no entry in Edited, and reading it would give false, 0
        // or an empty text. Skipping the binding keeps such defaults from overwriting the stored
        // option.
        if (!hasAny(Edited, binding.Controls))
            continue;
        binding.Store(Loaded, Edited, Source);
    }
}

const std::vector<TSettingsChoice>& StartSectionChoices()
{
    // The numbers are the values stored in StartInSection, so they must not be renumbered to close
    // the gap at 9. The binding in programBindings shows everything from 20 up as rbSectionNone,
    // so a new section's value has to stay below 20.
    static const std::vector<TSettingsChoice> choices = {
        {QStringLiteral("rbSectionLast"), 0},      {QStringLiteral("rbSectionHome"), 1},
        {QStringLiteral("rbSectionCalendar"), 2},  {QStringLiteral("rbSectionContacts"), 3},
        {QStringLiteral("rbSectionTasks"), 4},     {QStringLiteral("rbSectionNotes"), 5},
        {QStringLiteral("rbSectionJournal"), 6},   {QStringLiteral("rbSectionMindscape"), 7},
        {QStringLiteral("rbSectionPlanner"), 8},   {QStringLiteral("rbSectionMails"), 10},
        {QStringLiteral("rbSectionURLs"), 11},     {QStringLiteral("rbSectionVault"), 12},
        {QStringLiteral("rbSectionNone"), 99}};
    return choices;
}

const std::vector<TSettingsChoice>& AlertPositionChoices()
{
    // Each number is the alert window's position value, in the order of the buttons and not of the
    // values. Both the page 14 binding and its control list are made from this table.
    static const std::vector<TSettingsChoice> choices = {
        {QStringLiteral("velmRadioButton7"), 3}, {QStringLiteral("velmRadioButton8"), 2},
        {QStringLiteral("velmRadioButton9"), 1}, {QStringLiteral("velmRadioButton10"), 0},
        {QStringLiteral("velmRadioButton11"), 5}};
    return choices;
}
