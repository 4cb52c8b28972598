// The settings window's pages without a screen: which pages the page tree
// lists and where, what each control of a page edits, and the copying of the
// options into the controls' values and back. TSettingsForm
// (settings_form.h) builds the controls and moves these values in and out of
// them by the controls' object names; a page of a later section adds its
// bindings here through RegisterSettingsBindings, and its controls through
// RegisterSettingsPage (settings_form.h), without a change to the frame.
//
// Options are named by their keys in section "App" (app/settings); the
// alert window's four values, which the MiniBar keeps, travel beside them.
#pragma once

#include "app/settings/app_options.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <vector>

// The notebook's page count; numbers 8 and 17 name no page.
constexpr int kSettingsPageCount = 22;
constexpr int kSettingsTreeImageCount = 19;  // "SettingsTree_0000" .. "0018"

// The MiniBar's alert window as the settings window edits it: where it
// shows (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right, 5 centred),
// how long (milliseconds) and its gradient (colour values 0x00BBGGRR).
struct TAlertLook {
    int WindowPosition = 3;
    int DisplayTime = 30000;
    int32_t WindowColor = 0xDCFFFF;
    int32_t WindowColorTo = 0xBAE3F8;
    bool operator==(const TAlertLook&) const = default;
};
// "&Reset default"'s colours.
constexpr int32_t kAlertDefaultColor = 0xDCFFFF;
constexpr int32_t kAlertDefaultColorTo = 0xBAE3F8;

// Who is at the program when the window opens: signed in means the main
// database is connected and a user is signed in; Permission answers the
// signed-in user's permissions (1 .. 113).
struct TSettingsAccess {
    bool SignedIn = false;
    std::function<bool(int Permission)> Permission;
};

// One node of the page tree. Caption is kept as the table writes it (the
// tree sorts by it); the tree shows it trimmed.
struct TSettingsTreeNode {
    int Page = 0;
    QString Caption;
    int Image = -1;  // -1: none
    std::vector<TSettingsTreeNode> Children;
};

// The pages listed for Access, in tree order: top-level nodes and each
// node's children sorted by their untrimmed captions, case ignored.
std::vector<TSettingsTreeNode> SettingsPageTree(const TSettingsAccess& Access);
// The page's caption on the form ("General", "hot keys", ...); empty for
// numbers that name no page.
QString SettingsPageCaption(int Page);
// The tree caption of Page as the tree would list it for SignedIn (empty
// for numbers that name no page).
QString SettingsTreeCaption(int Page, bool SignedIn);
// A caption as the tree shows it: blanks and control characters removed at
// both ends.
QString SettingsTreeText(const QString& Caption);
// The group box caption of a focused node.
inline QString SettingsGroupCaption(const QString& Caption)
{
    return QStringLiteral(" ") + SettingsTreeText(Caption) + QStringLiteral(" Settings ");
}

// The hot-key action codes in menu order; a code of 0 marks a separator.
struct THotKeyAction {
    int Code;
    const char* MenuCaption;
    const char* ChosenCaption;
};
const std::vector<THotKeyAction>& HotKeyActions();
// The caption a row's action menu shows for Code ("Choose an action" for a
// code the menu does not offer).
QString HotKeyActionCaption(int Code);

// What the window edits: the options and the alert window's values.
struct TSettingsSource {
    TAppOptions& Options;
    TAlertLook& Alert;
};

// The controls' values by object name: check boxes and radio buttons bool,
// number fields int (as shown), colour buttons int (colour value), text
// fields and choosers QString.
using TSettingsValues = QVariantMap;

// When OK copies a control back: always, or only while signed in.
enum class TSettingsTaken { Always, SignedIn };

// What one option (or a few that go together) does on a page: Load puts the
// option into the values of its controls; Store writes the edited values
// back. Loaded is what Load gave, so a choice left as it was keeps a stored
// value that no control shows.
struct TSettingsBinding {
    int Page = 0;
    TSettingsTaken Taken = TSettingsTaken::Always;
    QStringList Controls;
    std::function<void(const TSettingsSource& Source, TSettingsValues& Values)> Load;
    std::function<void(const TSettingsValues& Loaded, const TSettingsValues& Edited, TSettingsSource& Source)> Store;
};

// The ready-made bindings over keys of section "App" (the catalogue of
// app/settings gives the type). A check box or any bool control.
TSettingsBinding BoolSetting(int Page, TSettingsTaken Taken, const QString& Control, const QString& Key);
// A number field showing the stored value divided by Scale; Store writes
// the shown value times Scale. Colour buttons and colour keys use it too.
TSettingsBinding IntSetting(int Page, TSettingsTaken Taken, const QString& Control, const QString& Key,
                            int Scale = 1);
TSettingsBinding TextSetting(int Page, TSettingsTaken Taken, const QString& Control, const QString& Key);
// Radio buttons, one stored value each (a bool key takes 0 and 1). The
// button whose value is stored is checked, none when no button has it;
// Store writes the checked button's value unless it is the one Load
// checked, so a value without a button survives.
struct TSettingsChoice {
    QString Control;
    int Value;
};
TSettingsBinding ChoiceSetting(int Page, TSettingsTaken Taken, const QString& Key,
                               std::vector<TSettingsChoice> Choices);
// A check box over a number key: checked stores On, unchecked Off; it shows
// checked only while the key holds On.
TSettingsBinding CheckValueSetting(int Page, TSettingsTaken Taken, const QString& Control, const QString& Key,
                                   int On, int Off);
// A time field over a date-time key: it shows the time of day of the stored
// value (a QTime); Store keeps the stored date and writes the shown time
// unless it is the one Load gave, so a value finer than the field survives.
// One number field over two keys that always go together: it shows the
// first divided by Scale; Store writes the shown value times Scale to both
// (the first's own value when the field was left as it was).
TSettingsBinding TwinIntSetting(int Page, TSettingsTaken Taken, const QString& Control, const QString& Key,
                                const QString& OtherKey, int Scale);
// Radio buttons over Boolean keys of which at most one is on: each keyed
// button shows its key, NoneControl shows when none is on; Store turns on
// the chosen button's key and off the others (all off for NoneControl).
struct TSettingsFlag {
    QString Control;
    QString Key;
};
TSettingsBinding OneOfFlagsSetting(int Page, TSettingsTaken Taken, std::vector<TSettingsFlag> Flags,
                                   const QString& NoneControl);
TSettingsBinding TimeOfDaySetting(int Page, TSettingsTaken Taken, const QString& Control, const QString& Key);

// The bindings of every page: the program-wide pages (0, 12 to 15 and 18 to
// 21) and those registered for the section pages.
std::vector<TSettingsBinding> SettingsBindings();
// The bindings of the section pages made from one table
// (settings_section_pages.cpp); SettingsBindings includes them.
std::vector<TSettingsBinding> SectionSettingsBindings();
// Adds the bindings of a page of a section.
void RegisterSettingsBindings(std::vector<TSettingsBinding> Bindings);

// Options into values: every binding's Load.
TSettingsValues LoadSettingsValues(const std::vector<TSettingsBinding>& Bindings, const TSettingsSource& Source);
// Values back into the options: every binding marked Always, and those
// marked SignedIn only when SignedIn. A binding none of whose controls has
// an edited value is skipped.
void StoreSettingsValues(const std::vector<TSettingsBinding>& Bindings, const TSettingsValues& Loaded,
                         const TSettingsValues& Edited, bool SignedIn, TSettingsSource& Source);

// The alert window's position buttons and the position each stands for.
const std::vector<TSettingsChoice>& AlertPositionChoices();

// The "StartInSection" buttons and the value each stores; stored values of
// 20 or more show "None".
const std::vector<TSettingsChoice>& StartSectionChoices();
