// The catalogue of section "App" and its loading and saving (see
// app_settings.h).
#include "app/settings/app_settings.h"

#include "foundation/appstate/app_state.h"
#include "foundation/launch/launch_switches.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"

#include <QFileInfo>

namespace {

// Loads and saves the program's options through a table of entries, each pairing a stored key and
// a value type with a default, a getter and a setter. AppOptionCatalogue builds that table once;
// SetDefaultOptions, LoadAppSection and SaveAppSection walk it, with readValue and writeValue
// choosing the registry call from the type. Recent lists, open notes, custom colours, planner
// event types and folder styles have numbered keys and are handled by loops of their own. Loading
// overwrites just what is stored, so SetDefaultOptions has to run first. Some entries reach
// switches outside TAppOptions, so loading also changes program-wide state.
template <class T>
TOptionValue value(const T& v)
{
    // in_place_type names the alternative outright, so the variant is not left to choose one by
    // conversion. The setters take the value out with std::get<T>, which throws when another
    // alternative is held.
    return TOptionValue(std::in_place_type<T>, v);
}

// An option kept in a field of TAppOptions.
template <class T, class D>
TOptionEntry Member(const char* key, TOptionType type, D defaultValue, T TAppOptions::*field,
                    TDefaultBase base = dbNone)
{
    TOptionEntry e;
    e.Key = QString::fromLatin1(key);
    e.Type = type;
    // A text default arrives as a UTF-8 literal and needs decoding, while numbers and switches are
    // cast to the field's type. if constexpr drops the branch that does not fit at compile time,
    // since fromUtf8 could not take a bool or a number.
    if constexpr (std::is_same_v<T, QString>)
        e.Default = QString::fromUtf8(defaultValue);
    else
        e.Default = value<T>(T(defaultValue));
    // The base is just noted here. OptionDefault puts the folder in front when the default is
    // asked for, so for an entry with a base, Default on its own is an incomplete path.
    e.Base = base;
    // The lambdas hold a pointer to the member and not to an options object, so one catalogue
    // entry serves whichever TAppOptions it is handed.
    e.Get = [field](const TAppOptions& o) { return value<T>(o.*field); };
    // The value must hold exactly T, or std::get throws std::bad_variant_access. The entry's Type
    // therefore has to fit the field: otBool with bool, otInt and otColour with int32_t, otStr
    // with QString, otFloat and otDateTime with double.
    e.Set = [field](TAppOptions& o, const TOptionValue& v) { o.*field = std::get<T>(v); };
    return e;
}

// An element of an indexed option of TAppOptions.
template <class T, size_t N, class D>
TOptionEntry Element(const QString& key, TOptionType type, D defaultValue, std::array<T, N> TAppOptions::*field,
                     size_t index)
{
    TOptionEntry e;
    e.Key = key;
    e.Type = type;
    e.Default = value<T>(T(defaultValue));
    // index is copied into both lambdas, so the caller's loop variable may change afterwards. The
    // array access is unchecked, and the caller has to keep index below N.
    e.Get = [field, index](const TAppOptions& o) { return value<T>((o.*field)[index]); };
    e.Set = [field, index](TAppOptions& o, const TOptionValue& v) { (o.*field)[index] = std::get<T>(v); };
    return e;
}

// A switch kept outside the options, reached through its getter and setter.
TOptionEntry Switch(const char* key, bool defaultValue, std::function<bool()> get, std::function<void(bool)> set,
                    TOptionOwner owner = ooDataModule)
{
    TOptionEntry e;
    e.Key = QString::fromLatin1(key);
    e.Type = otBool;
    e.Default = defaultValue;
    e.Owner = owner;
    // The options argument is ignored in both lambdas, because the value lives outside
    // TAppOptions. Two options objects therefore report the same state here, and setting the entry
    // on one of them changes the switch for the whole program.
    e.Get = [get](const TAppOptions&) { return TOptionValue(get()); };
    e.Set = [set](TAppOptions&, const TOptionValue& v) { set(std::get<bool>(v)); };
    return e;
}

// A start-up switch of foundation/appstate.
TOptionEntry StartUpSwitch(const char* key, bool defaultValue, bool* variable)
{
    // The pointer is copied into lambdas that the static catalogue keeps, so the variable has to
    // exist for the rest of the run. The owner ooStartUp makes SetDefaultOptions pass the entry
    // over, while loading and saving still include it.
    return Switch(
        key, defaultValue, [variable] { return *variable; }, [variable](bool v) { *variable = v; }, ooStartUp);
}

// A recent list's path display.
TOptionEntry HidePathExtension(const char* key, bool defaultValue, TRecentList TAppOptions::*list)
{
    TOptionEntry e;
    e.Key = QString::fromLatin1(key);
    e.Type = otBool;
    e.Default = defaultValue;
    // The setting is a flag inside the TRecentList, so the entry goes through the list member to
    // reach it. The list's contents are stored apart from the catalogue, by loadRecentList and
    // saveRecentList.
    e.Get = [list](const TAppOptions& o) { return TOptionValue((o.*list).HidePathExtension); };
    e.Set = [list](TAppOptions& o, const TOptionValue& v) { (o.*list).HidePathExtension = std::get<bool>(v); };
    return e;
}

// Builds the entries in three stages: a fixed list, the numbered keys made in loops, and a second
// fixed list. The order of the vector is the order in which LoadAppSection applies the keys and
// SaveAppSection writes them. A plain option takes a field in TAppOptions and one entry here; its
// default, loading and saving then follow without further code.
std::vector<TOptionEntry> makeCatalogue()
{
    // The key strings are what the settings hold, so changing one makes LoadAppSection miss a
    // value saved under the old spelling and keep the default. A key can differ from its field's
    // name, as "Browser.HomePage" does from Browser_HomePage.
    std::vector<TOptionEntry> c = {

        // Start-up, general and theme
        Member("RunAtStartup", otBool, false, &TAppOptions::RunAtStartup),
        StartUpSwitch("WantSplashGraphic", true, &WantSplashGraphic),
        StartUpSwitch("ShowOrganizerMiniBar", true, &ShowOrganizerMiniBar),
        Member("OpenLastDatabase", otBool, true, &TAppOptions::OpenLastDatabase),
        Member("CurrentDatabaseFileName", otStr, "", &TAppOptions::CurrentDatabaseFileName),
        Member("CurrentReportsFileName", otStr, "/Reports/ReportSettings.ztr", &TAppOptions::CurrentReportsFileName, dbDataFolder),
        Member("HomeFeedbackAddress", otStr, "", &TAppOptions::HomeFeedbackAddress),
        Member("HomeForumPage", otStr, "", &TAppOptions::HomeForumPage),
        Member("VelmWebSiteURL", otStr, "", &TAppOptions::VelmWebSiteURL),
        Member("UpdateCheckURL", otStr, "", &TAppOptions::UpdateCheckURL),
        Member("UpdateDownloadURL", otStr, "", &TAppOptions::UpdateDownloadURL),
        Member("StartInSection", otInt, 0, &TAppOptions::StartInSection),
        Member("LastCurrentSection", otInt, 0, &TAppOptions::LastCurrentSection),
        Member("SysTrayClickAction", otInt, 1, &TAppOptions::SysTrayClickAction),
        Member("showhints", otBool, true, &TAppOptions::showhints),
        Member("LockedAllToolbars", otBool, false, &TAppOptions::LockedAllToolbars),
        Member("DoNotDisturb", otBool, false, &TAppOptions::DoNotDisturb),
        Member("IndexBuildMode", otInt, 0, &TAppOptions::IndexBuildMode),
        Member("SaveThemeColorPerDatabase", otBool, false, &TAppOptions::SaveThemeColorPerDatabase),
        Member("MainThemeColor", otColour, int32_t(0xFF00000F), &TAppOptions::MainThemeColor),
        Member("MainThemeFontName", otStr, "MS Shell Dlg 2", &TAppOptions::MainThemeFontName),
        Member("MainThemeFontSize", otInt, 8, &TAppOptions::MainThemeFontSize),
        Member("MainThemeMenuFontName", otStr, "", &TAppOptions::MainThemeMenuFontName),
        Member("MainThemeMenuFontSize", otInt, 0, &TAppOptions::MainThemeMenuFontSize),
        StartUpSwitch("CheckDefaultMailClient", false, &CheckDefaultMailClient),
        StartUpSwitch("WantGecko", false, &WantGecko),
        Member("CanRecvLANNotes", otBool, false, &TAppOptions::CanRecvLANNotes),
        Member("ShowRecdNoteMode", otInt, 1, &TAppOptions::ShowRecdNoteMode),
        Member("CanReceiveVLM", otBool, true, &TAppOptions::CanReceiveVLM),
        Member("AskCloseBeforeStartingBackup", otBool, true, &TAppOptions::AskCloseBeforeStartingBackup),
        Member("HomePageQuoteFolderId", otInt, 2, &TAppOptions::HomePageQuoteFolderId),
        Member("CPFromMailFolderId", otInt, 0, &TAppOptions::CPFromMailFolderId),
        Member("AlwaysRefreshHomePageOnEntry", otBool, false, &TAppOptions::AlwaysRefreshHomePageOnEntry),
        // Written by a second start, read by the MiniBar; always saved empty.
        {QStringLiteral("LastParams"), otStr, QString(), dbNone, ooDataModule,
         [](const TAppOptions&) { return TOptionValue(QString()); }, [](TAppOptions&, const TOptionValue&) {}},

        // Confirmations and questions
        Member("ConfirmZentvExit", otBool, true, &TAppOptions::ConfirmZentvExit),
        Member("ConfirmSignOut", otBool, true, &TAppOptions::ConfirmSignOut),
        Member("ConfirmDeleteItem", otBool, true, &TAppOptions::ConfirmDeleteItem),
        Member("ConfirmMoveItem", otBool, true, &TAppOptions::ConfirmMoveItem),
        Member("ConfirmSaveAttachments", otBool, true, &TAppOptions::ConfirmSaveAttachments),
        Member("ConfirmWhiteList", otBool, true, &TAppOptions::ConfirmWhiteList),
        Member("ConfirmBlackList", otBool, true, &TAppOptions::ConfirmBlackList),
        Member("ConfirmVaultPasswordIsNeeded", otBool, true, &TAppOptions::ConfirmVaultPasswordIsNeeded),
        Member("AlwaysAskIfMindscapeChanged", otBool, true, &TAppOptions::AlwaysAskIfMindscapeChanged),
        Member("AlwaysAskIfNoteChanged", otBool, false, &TAppOptions::AlwaysAskIfNoteChanged),
        Switch("AskBeforeLaunchingURL", true, AskBeforeLaunchingURL, SetAskBeforeLaunchingURL),
        Switch("AskBeforeLaunchingMail", true, AskBeforeLaunchingMail, SetAskBeforeLaunchingMail),
        Switch("AskBeforeLaunchingFile", true, AskBeforeLaunchingFile, SetAskBeforeLaunchingFile),
        Switch("AskBeforeStartingDialer", true, AskBeforeStartingDialer, SetAskBeforeStartingDialer),
        Switch("UseSystemDefaultDialer", true, UseSystemDefaultDialer, SetUseSystemDefaultDialer),

        // Browser and bookmarks
        Member("RememberLastBrowserTabs", otBool, true, &TAppOptions::RememberLastBrowserTabs),
        Switch("Browser.LaunchURLsInztBrowser", true, LaunchURLsInOwnBrowser, SetLaunchURLsInOwnBrowser),
        Member("Browser.PopupNewPageMode", otInt, 0, &TAppOptions::Browser_PopupNewPageMode),
        Member("Browser.LoadPagesInBackground", otBool, false, &TAppOptions::Browser_LoadPagesInBackground),
        Member("Browser.SearchHost", otStr, "https://www.google.com", &TAppOptions::Browser_SearchHost),
        Member("Browser.HomePage", otStr, "about:blank", &TAppOptions::Browser_HomePage),
        Member("Browser.PresetURL1", otStr, "", &TAppOptions::Browser_PresetURL1),
        Member("Browser.PresetURL2", otStr, "", &TAppOptions::Browser_PresetURL2),
        Member("Browser.PresetURL3", otStr, "", &TAppOptions::Browser_PresetURL3),
        Member("GetBrowserImagefromWindowType", otInt, 3, &TAppOptions::GetBrowserImagefromWindowType),
        Member("JpgThumbnailCapQuality", otInt, 35, &TAppOptions::JpgThumbnailCapQuality),
        Member("UseListRatingTextColor", otBool, false, &TAppOptions::UseListRatingTextColor),
        Member("ListRatingTextColorDef", otColour, int32_t(0xFF000008), &TAppOptions::ListRatingTextColorDef),
    };
    // Element i is the default for rating key i. The channels run blue, green, red from the high
    // byte down, so 0xF5E6D6 is blue F5, green E6 and red D6.
    const int32_t ratingColours[10] = {0xF5E6D6, 0xF8F8F8, 0xC1C5D0, 0xC0D1C0, 0x80FFFF,
                                       0x80FF80, 0xFFFFB3, 0xFFC1FF, 0xCECEFF, 0xFFA395};
    // The number is padded to two decimal digits: i = 3 gives "ListRatingTextColor03". Without the
    // padding it would be "ListRatingTextColor3", a different key.
    for (size_t i = 0; i < 10; ++i)
        c.push_back(Element(QStringLiteral("ListRatingTextColor%1").arg(i, 2, 10, QLatin1Char('0')), otColour,
                            ratingColours[i], &TAppOptions::ListRatingTextColor, i));
    // Keys count from 1 while the arrays count from 0, so i = 0 fills "Use_hotkey1",
    // "_hotkeytext1" and "_hotkey1action", and i = 3 fills the set numbered 4.
    for (size_t i = 0; i < 4; ++i) {
        const int n = int(i) + 1;
        c.push_back(Element(QStringLiteral("Use_hotkey%1").arg(n), otBool, false, &TAppOptions::UseHotkey, i));
        c.push_back(Element(QStringLiteral("_hotkeytext%1").arg(n), otStr, QStringLiteral("None"),
                            &TAppOptions::HotkeyText, i));
        c.push_back(Element(QStringLiteral("_hotkey%1action").arg(n), otInt, 0, &TAppOptions::HotkeyAction, i));
    }
    // A separate list, so that the numbered keys stand between the two fixed ones. The double
    // quotes in the DefNavName defaults are part of the text. DefTaskReminderTime is a day
    // fraction, so 0.333333333333333 is eight in the morning.
    const std::vector<TOptionEntry> rest = {

        // Calendar, overlays and chimes
        Member("OverlayTasksOnCalendar", otBool, true, &TAppOptions::OverlayTasksOnCalendar),
        Member("OverlayTasksOnCalendarType", otInt, 2, &TAppOptions::OverlayTasksOnCalendarType),
        Member("OverlayTasksWithNoDueDate", otBool, true, &TAppOptions::OverlayTasksWithNoDueDate),
        Member("OverlayJournalsOnCalendar", otBool, true, &TAppOptions::OverlayJournalsOnCalendar),
        Member("OverlayBirthdaysOnCalendar", otBool, true, &TAppOptions::OverlayBirthdaysOnCalendar),
        Member("OverlayAnnivsOnCalendar", otBool, true, &TAppOptions::OverlayAnnivsOnCalendar),
        Member("UseBirthdayReminder", otBool, true, &TAppOptions::UseBirthdayReminder),
        Member("UseAnnivsReminder", otBool, true, &TAppOptions::UseAnnivsReminder),
        Member("BirthdayReminderTime", otDateTime, 0.0, &TAppOptions::BirthdayReminderTime),
        Member("AnnivsReminderTime", otDateTime, 0.0, &TAppOptions::AnnivsReminderTime),
        Member("AutoRefreshCalendar", otBool, false, &TAppOptions::AutoRefreshCalendar),
        Member("AutoRefreshCalendarMins", otInt, 30, &TAppOptions::AutoRefreshCalendarMins),
        Member("dnShowWeekNumbers", otBool, true, &TAppOptions::dnShowWeekNumbers),
        Member("dnStartOfWeek", otInt, 2, &TAppOptions::dnStartOfWeek),
        Member("dnFirstWeekOfYear", otInt, 0, &TAppOptions::dnFirstWeekOfYear),
        Member("CalUse24HourFormat", otBool, true, &TAppOptions::CalUse24HourFormat),
        Member("PlayPreviewSound", otBool, true, &TAppOptions::PlayPreviewSound),
        Member("PlayChime_60", otBool, false, &TAppOptions::PlayChime_60),
        Member("PlayChime_15", otBool, false, &TAppOptions::PlayChime_15),
        Member("PlayChime_30", otBool, false, &TAppOptions::PlayChime_30),
        Member("PlayChime_45", otBool, false, &TAppOptions::PlayChime_45),
        Member("PlayChime_Custom", otBool, false, &TAppOptions::PlayChime_Custom),
        Member("PlayChime_Custom_intervalmins", otInt, 5, &TAppOptions::PlayChime_Custom_intervalmins),
        Member("PlayChime_60_filename", otStr, "/Sounds/Default.wav", &TAppOptions::PlayChime_60_filename, dbProgramFolder),
        Member("PlayChime_15_filename", otStr, "/Sounds/Default.wav", &TAppOptions::PlayChime_15_filename, dbProgramFolder),
        Member("PlayChime_30_filename", otStr, "/Sounds/Default.wav", &TAppOptions::PlayChime_30_filename, dbProgramFolder),
        Member("PlayChime_45_filename", otStr, "/Sounds/Default.wav", &TAppOptions::PlayChime_45_filename, dbProgramFolder),
        Member("PlayChime_Custom_filename", otStr, "/Sounds/Default.wav", &TAppOptions::PlayChime_Custom_filename, dbProgramFolder),

        // Tasks, reminders and the alarm window
        Member("TaskUse24HourFormat", otBool, true, &TAppOptions::TaskUse24HourFormat),
        Member("TaskAutoStartDate", otBool, true, &TAppOptions::TaskAutoStartDate),
        Member("TaskAutoClosedOnComplete", otBool, true, &TAppOptions::TaskAutoClosedOnComplete),
        Member("TaskAlarmDateAs", otBool, true, &TAppOptions::TaskAlarmDateAs),
        Member("TaskAlarmAsDueDate", otBool, false, &TAppOptions::TaskAlarmAsDueDate),
        Member("TaskAlarmAsStartDate", otBool, false, &TAppOptions::TaskAlarmAsStartDate),
        Member("TaskAlarmBestGuess", otBool, false, &TAppOptions::TaskAlarmBestGuess),
        Member("TaskAlarmAsCustom", otBool, true, &TAppOptions::TaskAlarmAsCustom),
        Member("DefTaskReminderTime", otFloat, 0.333333333333333, &TAppOptions::DefTaskReminderTime),
        Member("TasksShowSubFolderItems", otBool, false, &TAppOptions::TasksShowSubFolderItems),
        Member("AlarmOnTop", otBool, true, &TAppOptions::AlarmOnTop),
        Member("AlarmAlwaysOnTop", otBool, true, &TAppOptions::AlarmAlwaysOnTop),
        Member("AlarmActionOnClose", otInt, 0, &TAppOptions::AlarmActionOnClose),
        Member("ZtNoteAlwaysOnTop", otBool, false, &TAppOptions::ZtNoteAlwaysOnTop),

        // Vault
        Member("VaultLockAlways", otBool, true, &TAppOptions::VaultLockAlways),
        Member("VaultLockTimed", otBool, false, &TAppOptions::VaultLockTimed),
        Member("VaultLockMinimize", otBool, false, &TAppOptions::VaultLockMinimize),
        Member("VaultTimeout_value", otInt, 30, &TAppOptions::VaultTimeout_value),
        Member("KeplarKeyText", otStr, "Velm Keplar 2003", &TAppOptions::KeplarKeyText),
        Member("KeplarPasswordKey", otInt, 47711, &TAppOptions::KeplarPasswordKey),
        Member("TideloPasswordKey", otInt, 31029, &TAppOptions::TideloPasswordKey),

        // Mail: composing, checking and alerts
        Member("UseMailer", otBool, true, &TAppOptions::UseMailer),
        Member("OpenMessOnDblClick", otBool, false, &TAppOptions::OpenMessOnDblClick),
        Member("ConfirmBestGuessAccount", otBool, true, &TAppOptions::ConfirmBestGuessAccount),
        Member("UseLastAddress", otBool, true, &TAppOptions::UseLastAddress),
        Member("LastFromAddress", otStr, "", &TAppOptions::LastFromAddress),
        Member("DefaultCC", otStr, "", &TAppOptions::DefaultCC),
        Member("DefaultBCC", otStr, "", &TAppOptions::DefaultBCC),
        Member("DefaultSubject", otStr, "", &TAppOptions::DefaultSubject),
        Member("MailMessageFormat_Rich", otBool, true, &TAppOptions::MailMessageFormat_Rich),
        Member("MailMessageFormat_Plain", otBool, false, &TAppOptions::MailMessageFormat_Plain),
        Member("MailMessageIncludePlainMsg", otBool, false, &TAppOptions::MailMessageIncludePlainMsg),
        Member("AutoCheckMail", otBool, false, &TAppOptions::AutoCheckMail),
        Member("AutoCheckMailDurationMS", otInt, 1800000, &TAppOptions::AutoCheckMailDurationMS),
        Member("HideMailCheckProgress", otBool, false, &TAppOptions::HideMailCheckProgress),
        Member("POP3ConnectTimeout", otInt, 10000, &TAppOptions::POP3ConnectTimeout),
        Member("SMTPConnectTimeout", otInt, 10000, &TAppOptions::SMTPConnectTimeout),
        Member("CheckReceivedMailAgainstDNSBL", otBool, true, &TAppOptions::CheckReceivedMailAgainstDNSBL),
        Member("GetMailerImagesAlways", otBool, false, &TAppOptions::GetMailerImagesAlways),
        Member("GetMailerImagesIfContact", otBool, false, &TAppOptions::GetMailerImagesIfContact),
        Member("GetMailerImagesIfWhitelist", otBool, false, &TAppOptions::GetMailerImagesIfWhitelist),
        Member("AlwaysEmptyTrash", otBool, false, &TAppOptions::AlwaysEmptyTrash),
        Member("LastStoreAttachPath", otStr, "", &TAppOptions::LastStoreAttachPath),
        Member("AlertOnSendDisplayState", otInt, 0, &TAppOptions::AlertOnSendDisplayState),
        Member("AlertOnRecvDisplayState", otInt, 3, &TAppOptions::AlertOnRecvDisplayState),
        Member("AlertOnRecvMsgCount", otInt, 1, &TAppOptions::AlertOnRecvMsgCount),
        Member("PlaySoundOnAlert", otBool, false, &TAppOptions::PlaySoundOnAlert),
        Member("PlaySoundOnAlertFile", otStr, "", &TAppOptions::PlaySoundOnAlertFile),

        // Mail: list and preview
        Member("MailListShowOnlyTimeIfToday", otBool, true, &TAppOptions::MailListShowOnlyTimeIfToday),
        Member("MailListShowAddType", otInt, 0, &TAppOptions::MailListShowAddType),
        Member("MailerShowSubFolderCumBold", otBool, false, &TAppOptions::MailerShowSubFolderCumBold),
        Member("PreferRichPreview", otBool, true, &TAppOptions::PreferRichPreview),
        Member("PreferPlainPreview", otBool, false, &TAppOptions::PreferPlainPreview),
        Member("MailPreviewDisplayType", otInt, 0, &TAppOptions::MailPreviewDisplayType),
        Member("MailPreviewMsgReadTimeout", otInt, 100, &TAppOptions::MailPreviewMsgReadTimeout),
        Member("MailPreviewMsgHeaderVisible", otBool, true, &TAppOptions::MailPreviewMsgHeaderVisible),
        Member("MailPreviewMsgHdr_From", otBool, true, &TAppOptions::MailPreviewMsgHdr_From),
        Member("MailPreviewMsgHdr_To", otBool, true, &TAppOptions::MailPreviewMsgHdr_To),
        Member("MailPreviewMsgHdr_Subject", otBool, true, &TAppOptions::MailPreviewMsgHdr_Subject),
        Member("MailPreviewMsgHdr_Date", otBool, true, &TAppOptions::MailPreviewMsgHdr_Date),
        Member("MailPreviewMsgHdr_Mailer", otBool, false, &TAppOptions::MailPreviewMsgHdr_Mailer),
        Member("MailPreviewMsgHdr_CharSet", otBool, false, &TAppOptions::MailPreviewMsgHdr_CharSet),
        Member("MailPreviewMsgHdr_CC", otBool, false, &TAppOptions::MailPreviewMsgHdr_CC),
        Member("MailPreviewMsgHdr_BCC", otBool, false, &TAppOptions::MailPreviewMsgHdr_BCC),
        Member("MailPreviewAutoShowAttList", otBool, true, &TAppOptions::MailPreviewAutoShowAttList),
        Member("MailPreviewAutoRemoveBlankLines", otInt, 2, &TAppOptions::MailPreviewAutoRemoveBlankLines),
        Member("MailPreviewAnimation", otBool, true, &TAppOptions::MailPreviewAnimation),

        // Links and navigator trees
        Member("SmartLinksMailsToContacts", otBool, true, &TAppOptions::SmartLinksMailsToContacts),
        Member("SmartLinksContactsToMails", otBool, true, &TAppOptions::SmartLinksContactsToMails),
        Member("SmartLinksContactTransactions", otBool, true, &TAppOptions::SmartLinksContactTransactions),
        Member("SmartLinksResourceTransactions", otBool, true, &TAppOptions::SmartLinksResourceTransactions),
        Member("LinkListDblClickMode", otInt, 1, &TAppOptions::LinkListDblClickMode),
        Member("ShowFullPathnameofFileLinks", otBool, true, &TAppOptions::ShowFullPathnameofFileLinks),
        Member("ShowNavFlagMarkerIconBalloon", otBool, true, &TAppOptions::ShowNavFlagMarkerIconBalloon),
        Member("ShowIconSelectorOnIconClick", otBool, false, &TAppOptions::ShowIconSelectorOnIconClick),
        Member("ShowEmptyFlagMarkerInTree", otBool, true, &TAppOptions::ShowEmptyFlagMarkerInTree),
        Member("FocuseDestinationFolderAfterDD", otBool, false, &TAppOptions::FocuseDestinationFolderAfterDD),
        Member("DefNavName_NOTES_FOLDER", otStr, "\"New Notebook ii\"", &TAppOptions::DefNavName_NOTES_FOLDER),
        Member("DefNavName_NOTES_DOC", otStr, "\"Note ii\"", &TAppOptions::DefNavName_NOTES_DOC),
        Member("DefNavName_Journals_DOC", otStr, "\"Journal ii\"", &TAppOptions::DefNavName_Journals_DOC),
        Member("DefNavName_TASKS_FOLDER", otStr, "\"New Folder ii\"", &TAppOptions::DefNavName_TASKS_FOLDER),
        Member("DefNavName_Mindscape_DOC", otStr, "\"Zurezuvid ii\"", &TAppOptions::DefNavName_Mindscape_DOC),
        Member("DefNavName_PLANNER_DOC", otStr, "\"Planner ii\"", &TAppOptions::DefNavName_PLANNER_DOC),
        Member("DefNavName_CONTACTS_FOLDER", otStr, "\"New Folder ii\"", &TAppOptions::DefNavName_CONTACTS_FOLDER),
        Member("DefNavName_VAULT_FOLDER", otStr, "\"New Folder ii\"", &TAppOptions::DefNavName_VAULT_FOLDER),
        Member("DefNavName_BOOKMARKS_FOLDER", otStr, "\"New Folder ii\"", &TAppOptions::DefNavName_BOOKMARKS_FOLDER),
        Member("DefNavName_MAILER_FOLDER", otStr, "\"New Folder ii\"", &TAppOptions::DefNavName_MAILER_FOLDER),

        // Rich text, notes and hyperlinks
        Member("HyperlinkClickMode", otInt, 0, &TAppOptions::HyperlinkClickMode),
        Member("AutoScanDocForHyperLinks", otBool, false, &TAppOptions::AutoScanDocForHyperLinks),
        Member("WantStrictDomains", otBool, false, &TAppOptions::WantStrictDomains),
        Member("AutoRefreshHyperlinksList", otBool, false, &TAppOptions::AutoRefreshHyperlinksList),
        Member("ShowHyperlinkURLhintasTitle", otBool, true, &TAppOptions::ShowHyperlinkURLhintasTitle),
        Member("DefURLFontName", otStr, "Verdana", &TAppOptions::DefURLFontName),
        Member("DefURLFontSize", otInt, 8, &TAppOptions::DefURLFontSize),
        Member("DefURLFontColor", otColour, int32_t(0xFF0000), &TAppOptions::DefURLFontColor),
        Member("DefURLFontBold", otBool, false, &TAppOptions::DefURLFontBold),
        Member("DefURLFontItalic", otBool, false, &TAppOptions::DefURLFontItalic),
        Member("DefURLFontStrikeout", otBool, false, &TAppOptions::DefURLFontStrikeout),
        Member("DefURLFontOverline", otBool, false, &TAppOptions::DefURLFontOverline),
        Member("DefURLFontUnderline", otBool, true, &TAppOptions::DefURLFontUnderline),
        Member("DefScribFontName", otStr, "Verdana", &TAppOptions::DefScribFontName),
        Member("DefScribFontSize", otInt, 8, &TAppOptions::DefScribFontSize),
        Member("DefScribFontColor", otColour, int32_t(0x000000), &TAppOptions::DefScribFontColor),
        Member("DefScribFontBold", otBool, false, &TAppOptions::DefScribFontBold),
        Member("DefScribFontItalic", otBool, false, &TAppOptions::DefScribFontItalic),
        Member("DefScribFontUnderline", otBool, false, &TAppOptions::DefScribFontUnderline),
        Member("DefScribFontStrikeout", otBool, false, &TAppOptions::DefScribFontStrikeout),
        Member("DefScribNoteBackColor", otColour, int32_t(0xFFFFFF), &TAppOptions::DefScribNoteBackColor),
        Member("DefScribFontBackTexture", otStr, "", &TAppOptions::DefScribFontBackTexture),
        Member("DefMailerPreviewFontName", otStr, "Verdana", &TAppOptions::DefMailerPreviewFontName),
        Member("DefMailerPreviewFontSize", otInt, 8, &TAppOptions::DefMailerPreviewFontSize),
        Member("DefMailerPreviewFontColor", otColour, int32_t(0x000000), &TAppOptions::DefMailerPreviewFontColor),
        Member("DefMailerMessageFontName", otStr, "Verdana", &TAppOptions::DefMailerMessageFontName),
        Member("DefMailerMessageFontSize", otInt, 8, &TAppOptions::DefMailerMessageFontSize),
        Member("DefMailerMessageFontColor", otColour, int32_t(0x000000), &TAppOptions::DefMailerMessageFontColor),
        Member("DefMailerMessageFontNamePT", otStr, "Courier New", &TAppOptions::DefMailerMessageFontNamePT),
        Member("DefMailerMessageFontSizePT", otInt, 8, &TAppOptions::DefMailerMessageFontSizePT),
        Member("DefMailerMessageFontColorPT", otColour, int32_t(0x000000), &TAppOptions::DefMailerMessageFontColorPT),
        Member("PasteImagesAsJPG", otBool, true, &TAppOptions::PasteImagesAsJPG),
        Member("PasteImagesAsJPGQuality", otInt, 75, &TAppOptions::PasteImagesAsJPGQuality),
        Member("PasteImagesAsJPGProg", otBool, true, &TAppOptions::PasteImagesAsJPGProg),
        Member("AutoCorrectWords", otBool, true, &TAppOptions::AutoCorrectWords),
        Member("SpellAsYouType", otBool, true, &TAppOptions::SpellAsYouType),
        Member("AutoCopyonSelect", otBool, false, &TAppOptions::AutoCopyonSelect),
        Member("ShowHelperNoteMargins", otBool, false, &TAppOptions::ShowHelperNoteMargins),
        Member("ShowTableGridGuides", otBool, false, &TAppOptions::ShowTableGridGuides),
        Member("RememberLastGraphicBullet", otBool, true, &TAppOptions::RememberLastGraphicBullet),
        Member("LastQuickBullet", otInt, 0, &TAppOptions::LastQuickBullet),
        Member("LastItemsTextColor", otColour, int32_t(0), &TAppOptions::LastItemsTextColor),
        Member("LastItemsTextBackColor", otColour, int32_t(0), &TAppOptions::LastItemsTextBackColor),

        // Lists and year planner
        Member("CurrentMailListViewMode", otInt, 1, &TAppOptions::CurrentMailListViewMode),
        Member("CurrentContactListViewMode", otInt, 0, &TAppOptions::CurrentContactListViewMode),
        Member("CurrentBookmarkListViewMode", otInt, 0, &TAppOptions::CurrentBookmarkListViewMode),
        Member("CurrentResourceListViewMode", otInt, 0, &TAppOptions::CurrentResourceListViewMode),
        Member("CurrentPasswordListViewMode", otInt, 0, &TAppOptions::CurrentPasswordListViewMode),
        Member("defPlanGrid_EvenMonthColor", otColour, int32_t(0xCCFFFF), &TAppOptions::defPlanGrid_EvenMonthColor),
        Member("defPlanGrid_OddMonthColor", otColour, int32_t(0x97E8FF), &TAppOptions::defPlanGrid_OddMonthColor),
        Member("defPlanGrid_Color", otColour, int32_t(0xFF00000F), &TAppOptions::defPlanGrid_Color),
        Member("defPlanGrid_MonthBorderColor", otColour, int32_t(0xFF000010), &TAppOptions::defPlanGrid_MonthBorderColor),
        Member("defPlanGrid_WeekEndColor", otColour, int32_t(0xADDAEF), &TAppOptions::defPlanGrid_WeekEndColor),
        Member("defPlanGrid_WeekEndFontColor", otColour, int32_t(0x8C9DA2), &TAppOptions::defPlanGrid_WeekEndFontColor),
        Member("defPlanGrid_MonthHeadingColor", otColour, int32_t(0xD5EDFF), &TAppOptions::defPlanGrid_MonthHeadingColor),
        Member("defPlanGrid_HeadingColor", otColour, int32_t(0xE0E1CE), &TAppOptions::defPlanGrid_HeadingColor),

        // Folders and file dialogs (the folder each file dialog opens in, and the file-type filter last chosen)
        Member("LastOpenDatabasePath", otStr, "", &TAppOptions::LastOpenDatabasePath, dbDataFolder),
        Member("LastBackupPath", otStr, "", &TAppOptions::LastBackupPath, dbDataFolder),
        Member("LastOpenReportsPath", otStr, "/Reports", &TAppOptions::LastOpenReportsPath, dbDataFolder),
        Member("LastOpenZtNotesPath", otStr, "/ZtNotes", &TAppOptions::LastOpenZtNotesPath, dbDataFolder),
        Member("LastOpenSQLPath", otStr, "", &TAppOptions::LastOpenSQLPath, dbDataFolder),
        Member("LastOpenPicturePath", otStr, "", &TAppOptions::LastOpenPicturePath, dbProgramFolder),
        Member("LastExportPicturePath", otStr, "", &TAppOptions::LastExportPicturePath),
        Member("LastImportTextPath", otStr, "", &TAppOptions::LastImportTextPath, dbProgramFolder),
        Member("LastAddLinkLocalFolder", otStr, "", &TAppOptions::LastAddLinkLocalFolder),
        Member("LastExportCSVListPath", otStr, "", &TAppOptions::LastExportCSVListPath),
        Member("LastImportFilterIndex", otInt, 1, &TAppOptions::LastImportFilterIndex),
        Member("LastExportFilterIndex", otInt, 1, &TAppOptions::LastExportFilterIndex),
        Member("LastSaveFilterIndex", otInt, 0, &TAppOptions::LastSaveFilterIndex),
        HidePathExtension("mruDatabases.HidePathExtension", false, &TAppOptions::mruDatabases),
        HidePathExtension("MRUZtNotes.HidePathExtension", true, &TAppOptions::MRUZtNotes),
    };
    c.insert(c.end(), rest.begin(), rest.end());
    return c;
}

} // namespace

// Built on the first call and kept until the program ends, so callers may hold the reference and
// later calls build nothing. As a function-local static it does not depend on the order in which
// globals of different files are initialised, and C++ makes that first initialisation thread-safe.
const std::vector<TOptionEntry>& AppOptionCatalogue()
{
    static const std::vector<TOptionEntry> catalogue = makeCatalogue();
    return catalogue;
}

namespace {

// Describes one member of a numbered record the way Member describes one of TAppOptions, but
// without a default: the records get theirs from SetDefaultOptions. The name is just the last part
// of the key; PlannerEventTypeKey or FolderStyleKey puts the number in front.
template <class Record, class T>
TRecordField<Record> Field(const char* name, TOptionType type, T Record::*field)
{
    return {QString::fromLatin1(name), type, [field](const Record& r) { return value<T>(r.*field); },
            [field](Record& r, const TOptionValue& v) { r.*field = std::get<T>(v); }};
}

} // namespace

// readRecord and writeRecord both walk this table, so a member added to TPlannerEventType is
// neither loaded nor saved until it has a row here. With 15 event types, the three rows come to 45
// stored values.
const std::vector<TRecordField<TPlannerEventType>>& PlannerEventTypeFields()
{
    using R = TPlannerEventType;
    static const std::vector<TRecordField<R>> fields = {
        Field("Caption", otStr, &R::Caption),
        Field("Color", otColour, &R::Color),
        Field("FontColor", otColour, &R::FontColor),
    };
    return fields;
}

// The rows tie the members of TFolderStyle to their stored names, and the two can differ:
// BackColor is kept as "fldrBackgroundColor" and DividerStyle as "fldrDividerType". The uneven
// capitals belong to the stored names. The 13 rows for 72 slots come to 936 stored values.
const std::vector<TRecordField<TFolderStyle>>& FolderStyleFields()
{
    using R = TFolderStyle;
    static const std::vector<TRecordField<R>> fields = {
        Field("fldrUseCustomColor", otBool, &R::UseCustomColor),
        Field("fldrusecustomfont", otBool, &R::UseCustomFont),
        Field("fldrfontname", otStr, &R::FontName),
        Field("fldrfontcolor", otColour, &R::FontColor),
        Field("fldrfontsize", otInt, &R::FontSize),
        Field("fldrfontbold", otBool, &R::Bold),
        Field("fldrfontitalic", otBool, &R::Italic),
        Field("fldrfontunderline", otBool, &R::Underline),
        Field("fldrfontstrikeout", otBool, &R::StrikeOut),
        Field("fldrBackgroundColor", otColour, &R::BackColor),
        Field("fldrDividerType", otInt, &R::DividerStyle),
        Field("fldrDividerColor", otColour, &R::DividerColor),
        Field("fldrDividerHeight", otInt, &R::DividerHeight),
    };
    return fields;
}

// The index counts from 0, so the first event type's caption is "defPlanGrid_EventTypes_0.Caption"
// and the last one's is "defPlanGrid_EventTypes_14.Caption". Loading and saving both build their
// keys here, which keeps them in step.
QString PlannerEventTypeKey(int index, const QString& field)
{
    return QStringLiteral("defPlanGrid_EventTypes_%1.%2").arg(index).arg(field);
}

// Slots count from 0 to 71: slot 5 with "fldrfontsize" gives "DefTreeStyle.5.fldrfontsize".
QString FolderStyleKey(int slot, const QString& field)
{
    return QStringLiteral("DefTreeStyle.%1.%2").arg(slot).arg(field);
}

// The result has no closing slash, so whatever is appended has to begin with one, as the
// catalogue's "/Reports" does.
QString DataFilesFolder()
{
    return DataFolder() + QStringLiteral("/Data Files");
}

// Turns an entry's default into the value to use, asking for the folder at the time of the call
// and not when the catalogue was built. "/Reports" with dbDataFolder becomes the data folder
// followed by "/Data Files/Reports"; an empty default gives the base folder itself.
TOptionValue OptionDefault(const TOptionEntry& entry)
{
    // An entry with a base must have a QString default, since std::get<QString> throws for other
    // types. In the catalogue, bases are given to otStr entries only.
    switch (entry.Base) {
    case dbDataFolder:
        return DataFilesFolder() + std::get<QString>(entry.Default);
    case dbProgramFolder:
        return ProgramFolder() + std::get<QString>(entry.Default);
    case dbNone:
        break;
    }
    return entry.Default;
}

// Brings options to a full set of defaults, over which LoadAppSection then lays the stored values.
// Catalogue entries come first, then what the catalogue does not hold: list contents, custom
// colours, event types, folder styles and the start section. The launching switches outside
// options are reset as well, since their entries belong to ooDataModule.
void SetDefaultOptions(TAppOptions& options)
{
    // Start-up entries are skipped because their variables are in use before the options exist,
    // and a reset here would undo what the start-up read.
    for (const TOptionEntry& entry : AppOptionCatalogue())
        if (entry.Owner == ooDataModule)
            entry.Set(options, OptionDefault(entry));
    options.mruDatabases.Clear();
    options.MRUFromAddresses.Clear();
    options.MRUZtNotes.Clear();
    // Each entry is a letter name and a hexadecimal colour in one string, 16 in all, from A to P.
    // The first ten carry the same values as the rating colours in makeCatalogue, in the same
    // order; the two tables are separate, so a change to one does not reach the other.
    options.CustomColors = {QStringLiteral("ColorA=F5E6D6"), QStringLiteral("ColorB=F8F8F8"),
                            QStringLiteral("ColorC=C1C5D0"), QStringLiteral("ColorD=C0D1C0"),
                            QStringLiteral("ColorE=80FFFF"), QStringLiteral("ColorF=80FF80"),
                            QStringLiteral("ColorG=FFFFB3"), QStringLiteral("ColorH=FFC1FF"),
                            QStringLiteral("ColorI=CECEFF"), QStringLiteral("ColorJ=FFA395"),
                            QStringLiteral("ColorK=79A5FF"), QStringLiteral("ColorL=E0D0C8"),
                            QStringLiteral("ColorM=555555"), QStringLiteral("ColorN=AAAAAA"),
                            QStringLiteral("ColorO=FFFFFF"), QStringLiteral("ColorP=000000")};
    // Caption, colour and font colour of the first ten slots. The channels run blue, green, red,
    // so 0xFF9191 is a light blue and not a light red.
    const TPlannerEventType eventTypes[10] = {
        {QStringLiteral("Marketing"), 0x97601C, 0xFFFFFF},
        {QStringLiteral("Production"), 0xCADCAF, 0x000000},
        {QStringLiteral("Development"), 0xE4CFF3, 0x000000},
        {QStringLiteral("Distribution"), 0x00CC99, 0x000000},
        {QStringLiteral("Work"), 0xDDB5C7, 0x000000},
        {QStringLiteral("Trade Show"), 0xFFDFBF, 0x000000},
        {QStringLiteral("Social Event"), 0x008000, 0xFFFFFF},
        {QStringLiteral("Travel"), 0x91C8FF, 0x000000},
        {QStringLiteral("Research and Study"), 0xFF9191, 0xFFFFFF},
        {QStringLiteral("Vacation"), 0x2EDFFE, 0x000000},
    };
    // The remaining slots get grey fillers numbered from 1: i = 10 gives "Unused 1" and i = 14
    // gives "Unused 5". The i < 10 test also keeps eventTypes from being read past its end, as
    // just the chosen side of the conditional is evaluated.
    for (int i = 0; i < kPlannerEventTypeCount; ++i)
        options.PlannerEventTypes[i] =
            i < 10 ? eventTypes[i] : TPlannerEventType{QStringLiteral("Unused %1").arg(i - 9), 0xD6D6D6, 0x000000};
    options.FolderStyles.fill(TFolderStyle{});
    // Not a catalogue entry, so it is reset by hand. LoadAppSection leaves this 0 in place when
    // neither an argument nor a stored value picks a section.
    options.StartSection = 0;
}

namespace {

// Picks the registry call from the type, and with it the alternative the variant will hold; the
// entry's setter relies on that match. It does not look whether the key exists, so callers ask
// ValueExists first and keep their present value when the key is missing.
TOptionValue readValue(TvelmRegistry& registry, const QString& key, TOptionType type)
{
    switch (type) {
    case otBool:
        return registry.ReadBool(key);
    case otInt:
    case otColour:
        // The cast fixes the alternative at int32_t, which the setters expect. System colours come
        // out negative this way: 0xFF00000F is held as -16777201.
        return int32_t(registry.ReadInteger(key));
    case otStr:
        return registry.ReadString(key);
    case otFloat:
        return registry.ReadFloat(key);
    // Held as a double like otFloat, but with its own registry call, so a key has to be read and
    // written under the same type.
    case otDateTime:
        return registry.ReadDateTime(key);
    }
    return {};
}

// The counterpart of readValue: the two switches have to pair the same registry calls with a type,
// or a saved value would be read back in another form. std::get throws when v holds a different
// alternative from the one the type stands for.
void writeValue(TvelmRegistry& registry, const QString& key, TOptionType type, const TOptionValue& v)
{
    switch (type) {
    case otBool:
        registry.WriteBool(key, std::get<bool>(v));
        break;
    case otInt:
    case otColour:
        registry.WriteInteger(key, std::get<int32_t>(v));
        break;
    case otStr:
        registry.WriteString(key, std::get<QString>(v));
        break;
    case otFloat:
        registry.WriteFloat(key, std::get<double>(v));
        break;
    case otDateTime:
        registry.WriteDateTime(key, std::get<double>(v));
        break;
    }
}

// Lays stored values over a record that already has its defaults: a field without a key keeps what
// it had, so a partly stored record is completed from the defaults. keyOf turns the field name
// into the full key, which lets one function serve event types and folder styles.
template <class Record>
void readRecord(TvelmRegistry& registry, Record& record, const std::vector<TRecordField<Record>>& fields,
                const std::function<QString(const QString&)>& keyOf)
{
    for (const auto& field : fields) {
        const QString key = keyOf(field.Name);
        if (registry.ValueExists(key))
            field.Set(record, readValue(registry, key, field.Type));
    }
}

// Writes the fields without comparing them with the defaults, so after a save readRecord finds a
// key for every field of the record.
template <class Record>
void writeRecord(TvelmRegistry& registry, const Record& record, const std::vector<TRecordField<Record>>& fields,
                 const std::function<QString(const QString&)>& keyOf)
{
    for (const auto& field : fields)
        writeValue(registry, keyOf(field.Name), field.Type, field.Get(record));
}

// Empties the list and refills it from numbered keys, from the highest number down, so the entry
// stored as number 0 is added last. With a count of 3 the order is 2, 1, 0; a count of zero or
// less leaves the list empty.
void loadRecentList(TvelmRegistry& registry, const QString& name, TRecentList& list)
{
    const int count = registry.ReadInteger(name + QStringLiteral(".Count"));
    list.Clear();
    for (int i = count - 1; i >= 0; --i) {
        const QString key = name + QString::number(i);
        // A number without a key is passed over; saveRecentList can leave such gaps for the
        // entries it skips.
        if (!registry.ValueExists(key))
            continue;
        const QString entry = registry.ReadString(key);
        if (!entry.trimmed().isEmpty())
            list.Add(entry);
    }
}

// Entry i goes under the list's name followed by i, so "mruDatabases0" is the first. Entries that
// are skipped still use up their number and are included in Count, so the ones after them keep
// their places.
void saveRecentList(TvelmRegistry& registry, const QString& name, const TRecentList& list, bool skipBlank)
{
    registry.WriteInteger(name + QStringLiteral(".Count"), list.Count());
    for (int i = 0; i < list.Count(); ++i) {
        const QString& entry = list.Items().at(i);
        // Empty entries are never written. One made of spaces is dropped as well when skipBlank is
        // set, which SaveAppSection does for MRUFromAddresses and not for the other two lists.
        if (entry.isEmpty() || (skipBlank && entry.trimmed().isEmpty()))
            continue;
        registry.WriteString(name + QString::number(i), entry);
    }
}

// Collects the notes to reopen, from the highest number down to 1; the numbering starts at 1 here,
// unlike that of the recent lists. With notes 1 to 3 stored, the result begins with note 3. An
// entry is dropped when its key is missing, its name is blank or its file no longer exists.
std::vector<TOpenZtNote> loadOpenZtNotes(TvelmRegistry& registry)
{
    std::vector<TOpenZtNote> notes;
    for (int n = registry.ReadInteger(QStringLiteral("OpenZtNotes.Count")); n >= 1; --n) {
        const QString key = QStringLiteral("OpenZtNotes%1").arg(n);
        if (!registry.ValueExists(key))
            continue;
        TOpenZtNote note;
        note.FileName = registry.ReadString(key);
        if (note.FileName.trimmed().isEmpty() || !QFileInfo::exists(note.FileName))
            continue;
        note.Maximized = registry.ReadBool(key + QStringLiteral(".Maximized"));
        // A maximised note takes no stored bounds: HasPlacement stays false and the bounds keep
        // their initial values.
        if (!note.Maximized) {
            // Set even when no bound is stored; a missing one keeps its initial value from
            // TOpenZtNote: 50, 50, 450 and 430 for left, top, width and height.
            note.HasPlacement = true;
            // Pairs each key suffix with the field it fills. The pointers refer to the local note,
            // so the loop has to finish before push_back copies it.
            const struct {
                const char* suffix;
                int* field;
            } placement[] = {{".Left", &note.Left}, {".Top", &note.Top}, {".Width", &note.Width},
                             {".Height", &note.Height}};
            for (const auto& p : placement)
                if (registry.ValueExists(key + QLatin1String(p.suffix)))
                    *p.field = registry.ReadInteger(key + QLatin1String(p.suffix));
        }
        notes.push_back(note);
    }
    return notes;
}

// Numbers the notes from 1 in the order given and counts just those written. For a.ztn,
// untitled.ztn and b.ztn, the first becomes OpenZtNotes1, the third OpenZtNotes2, and the count is
// 2.
void saveOpenZtNotes(TvelmRegistry& registry, const std::vector<TOpenZtNote>& notes)
{
    int n = 0;
    for (const TOpenZtNote& note : notes) {
        if (note.FileName == QLatin1String("untitled.ztn"))
            continue;
        const QString key = QStringLiteral("OpenZtNotes%1").arg(++n);
        registry.WriteString(key, note.FileName);
        registry.WriteBool(key + QStringLiteral(".Maximized"), note.Maximized);
        if (note.HasPlacement) {
            registry.WriteInteger(key + QStringLiteral(".Top"), note.Top);
            registry.WriteInteger(key + QStringLiteral(".Left"), note.Left);
            registry.WriteInteger(key + QStringLiteral(".Width"), note.Width);
            registry.WriteInteger(key + QStringLiteral(".Height"), note.Height);
        } else {
            // Bounds an earlier run wrote for this number are not this window's.
            for (const char* bound : {".Top", ".Left", ".Width", ".Height"})
                registry.DeleteValue(key + QString::fromLatin1(bound));
        }
    }
    // Written last, when n is final. Keys with higher numbers from an earlier, longer list may
    // remain, but loadOpenZtNotes starts at this count and does not read them.
    registry.WriteInteger(QStringLiteral("OpenZtNotes.Count"), n);
}

} // namespace

// Returns the section code of the last argument that matches, so "-s3" followed by "-s7" gives 7,
// or -1 when none does, since 0 is a valid section. Whole arguments are compared with "-s0" to
// "-s12", so "-s05" or "-s3x" is ignored and not read in part.
int StartSectionArgument(const QStringList& arguments)
{
    int section = -1;
    for (const QString& argument : arguments)
        for (int code = 0; code <= 12; ++code)
            if (argument == QStringLiteral("-s%1").arg(code))
                section = code;
    return section;
}

// Both results pair a number with two texts: the first describes the present state, the second
// names the command that would change it. That is why the second text speaks of re-enabling while
// the mode is on.
TDoNotDisturbLook DoNotDisturbLook(bool on)
{
    if (on)
        return {43, QStringLiteral("Do Not Disturb - Alarms and Events are currently Disabled"),
                QStringLiteral("Re-Enable Alarms and Events")};
    return {41, QStringLiteral("Do Not Disturb - Reminder Alarms and Events are Enabled"),
            QStringLiteral("Do Not Disturb")};
}

// Lays the stored section over options, which must already hold the defaults from
// SetDefaultOptions, since a missing catalogue key changes nothing. The catalogue is read first
// because the start section depends on StartInSection and LastCurrentSection. notesToOpen is
// replaced as a whole, not added to.
void LoadAppSection(TvelmRegistry& registry, TAppOptions& options, const QStringList& arguments,
                    std::vector<TOpenZtNote>& notesToOpen)
{
    // The owner is not looked at here, so stored start-up switches are applied too.
    for (const TOptionEntry& entry : AppOptionCatalogue())
        if (registry.ValueExists(entry.Key))
            entry.Set(options, readValue(registry, entry.Key, entry.Type));
    // Raises a shorter interval to the minimum. This stands after the loop so that a stored value
    // is checked and not just the default; a later save writes the raised value back.
    if (options.AutoCheckMailDurationMS < kMinMailCheckInterval)
        options.AutoCheckMailDurationMS = kMinMailCheckInterval;

    // An argument wins over the stored settings: with "-s4" the result is 4 whatever is stored.
    // StartInSection counts from 1, and 0 means no fixed section, so 3 starts section 2 while 0
    // falls through to LastCurrentSection. That one counts when its key is stored; otherwise
    // StartSection is left as it was.
    const int argumentSection = StartSectionArgument(arguments);
    if (argumentSection >= 0)
        options.StartSection = argumentSection;
    else if (options.StartInSection != 0)
        options.StartSection = options.StartInSection - 1;
    else if (registry.ValueExists(QStringLiteral("LastCurrentSection")))
        options.StartSection = options.LastCurrentSection;

    // Each call clears its list before reading, so entries already in options are lost even if
    // nothing is stored.
    loadRecentList(registry, QStringLiteral("mruDatabases"), options.mruDatabases);
    loadRecentList(registry, QStringLiteral("MRUFromAddresses"), options.MRUFromAddresses);
    loadRecentList(registry, QStringLiteral("MRUZtNotes"), options.MRUZtNotes);
    notesToOpen = loadOpenZtNotes(registry);

    // A count of zero or less keeps the colours already in options. With a higher count the list
    // is cleared first, so the stored colours replace the defaults and do not follow them; a
    // missing number makes the list shorter.
    const int colourCount = registry.ReadInteger(QStringLiteral("CustomColors.Count"));
    if (colourCount > 0) {
        options.CustomColors.clear();
        for (int i = 0; i < colourCount; ++i) {
            const QString key = QStringLiteral("CustomColor.%1").arg(i);
            if (registry.ValueExists(key))
                options.CustomColors.append(registry.ReadString(key));
        }
    }

    // The lambda holds i, so each field name gets this record's number: i = 2 with "Color" gives
    // "defPlanGrid_EventTypes_2.Color".
    for (int i = 0; i < kPlannerEventTypeCount; ++i)
        readRecord(registry, options.PlannerEventTypes[i], PlannerEventTypeFields(),
                   [i](const QString& field) { return PlannerEventTypeKey(i, field); });
    for (int slot = 0; slot < kFolderStyleSlotCount; ++slot)
        readRecord(registry, options.FolderStyles[slot], FolderStyleFields(),
                   [slot](const QString& field) { return FolderStyleKey(slot, field); });
}

// Writes the whole section, values equal to their defaults included. The catalogue keys then
// exist, so a default changed later in the code does not reach settings that were already saved,
// and default paths are stored with their folder in front. StartSection itself is not stored, as
// it is worked out at each load.
void SaveAppSection(TvelmRegistry& registry, const TAppOptions& options, const std::vector<TOpenZtNote>& openNotes)
{
    for (const TOptionEntry& entry : AppOptionCatalogue())
        writeValue(registry, entry.Key, entry.Type, entry.Get(options));

    saveRecentList(registry, QStringLiteral("mruDatabases"), options.mruDatabases, false);
    saveRecentList(registry, QStringLiteral("MRUFromAddresses"), options.MRUFromAddresses, true);
    saveRecentList(registry, QStringLiteral("MRUZtNotes"), options.MRUZtNotes, false);
    saveOpenZtNotes(registry, openNotes);

    // LoadAppSection reads numbers 0 to this count less 1, so colours left over from a longer list
    // are not read.
    registry.WriteInteger(QStringLiteral("CustomColors.Count"), int(options.CustomColors.size()));
    for (int i = 0; i < options.CustomColors.size(); ++i)
        registry.WriteString(QStringLiteral("CustomColor.%1").arg(i), options.CustomColors.at(i));

    // All 15 slots are written, the unused ones included, with the field table and key function
    // that loading uses.
    for (int i = 0; i < kPlannerEventTypeCount; ++i)
        writeRecord(registry, options.PlannerEventTypes[i], PlannerEventTypeFields(),
                    [i](const QString& field) { return PlannerEventTypeKey(i, field); });
    // A change to FolderStyleKey or to a name in FolderStyleFields would leave styles saved before
    // it unread, and those slots would show their defaults.
    for (int slot = 0; slot < kFolderStyleSlotCount; ++slot)
        writeRecord(registry, options.FolderStyles[slot], FolderStyleFields(),
                    [slot](const QString& field) { return FolderStyleKey(slot, field); });
}
