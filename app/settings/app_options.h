// TAppOptions: the program-wide options of the data module, kept in section
// "App" of "ZentavoSettings.ini". The catalogue (app_settings.h) holds each
// key with its type and default and binds it to a field here, so no key is
// spelt twice; the sections read the options from the data module, never the
// file. A few keys bind to options kept elsewhere: the launching switches
// (foundation/launch) and the values the start-up reads before the data
// module exists (foundation/appstate).
//
// Colours are 32-bit colour values (0x00BBGGRR, system colours 0xFF0000nn),
// kept signed as the file holds them. Times of day are day fractions.
#pragma once

#include "app/settings/recent_list.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

// "clNone": no colour of its own.
constexpr int32_t kColourNone = 0x1FFFFFFF;
constexpr int kPlannerEventTypeCount = 15;
constexpr int kFolderStyleSlotCount = 72;

// One event type of the year planner.
struct TPlannerEventType {
    QString Caption;
    int32_t Color = 0;
    int32_t FontColor = 0;
    bool operator==(const TPlannerEventType&) const = default;
};

// One default display style of navigator folders (one per style slot).
struct TFolderStyle {
    bool UseCustomColor = false;
    bool UseCustomFont = false;
    QString FontName;
    int32_t FontColor = kColourNone;
    int32_t FontSize = 0;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    int32_t BackColor = kColourNone;
    int32_t DividerStyle = 0;
    int32_t DividerColor = kColourNone;
    int32_t DividerHeight = 0;
    bool operator==(const TFolderStyle&) const = default;
};

// A single-note window open at exit, or one to reopen at start.
struct TOpenZtNote {
    QString FileName;
    bool Maximized = false;
    // Whether the placement below counts (a normal, not zoomed window).
    bool HasPlacement = false;
    int Left = 50;
    int Top = 50;
    int Width = 450;
    int Height = 430;
    bool operator==(const TOpenZtNote&) const = default;
};

// Every field is set by SetDefaultOptions (app_settings.h) from the catalogue.
struct TAppOptions {

    // Start-up, general and theme
    bool RunAtStartup{};
    bool OpenLastDatabase{};
    QString CurrentDatabaseFileName{};
    QString CurrentReportsFileName{};
    // The home page's feedback address and forum page (empty: no link).
    QString HomeFeedbackAddress{};
    QString HomeForumPage{};
    // The maker's addresses (no address is built in; empty turns the command
    // off): the web site, and the servers of the update check and of the
    // download page, which must be https.
    QString VelmWebSiteURL{};
    QString UpdateCheckURL{};
    QString UpdateDownloadURL{};
    int32_t StartInSection{};
    int32_t LastCurrentSection{};
    int32_t SysTrayClickAction{};
    bool showhints{};
    bool LockedAllToolbars{};
    bool DoNotDisturb{};
    int32_t IndexBuildMode{};
    bool SaveThemeColorPerDatabase{};
    int32_t MainThemeColor{};
    QString MainThemeFontName{};
    int32_t MainThemeFontSize{};
    QString MainThemeMenuFontName{};
    int32_t MainThemeMenuFontSize{};
    bool CanRecvLANNotes{};
    int32_t ShowRecdNoteMode{};
    bool CanReceiveVLM{};
    bool AskCloseBeforeStartingBackup{};
    int32_t HomePageQuoteFolderId{};
    int32_t CPFromMailFolderId{};
    bool AlwaysRefreshHomePageOnEntry{};

    // Confirmations and questions
    bool ConfirmZentvExit{};
    bool ConfirmSignOut{};
    bool ConfirmDeleteItem{};
    bool ConfirmMoveItem{};
    bool ConfirmSaveAttachments{};
    bool ConfirmWhiteList{};
    bool ConfirmBlackList{};
    bool ConfirmVaultPasswordIsNeeded{};
    bool AlwaysAskIfMindscapeChanged{};
    bool AlwaysAskIfNoteChanged{};

    // Browser and bookmarks
    bool RememberLastBrowserTabs{};
    int32_t Browser_PopupNewPageMode{};
    bool Browser_LoadPagesInBackground{};
    // The program's browser: the web search's host (an https address), the
    // home page and the address box's three preset entries (empty: none).
    QString Browser_SearchHost;
    QString Browser_HomePage;
    QString Browser_PresetURL1;
    QString Browser_PresetURL2;
    QString Browser_PresetURL3;
    int32_t GetBrowserImagefromWindowType{};
    int32_t JpgThumbnailCapQuality{};
    bool UseListRatingTextColor{};
    int32_t ListRatingTextColorDef{};

    // Calendar, overlays and chimes
    bool OverlayTasksOnCalendar{};
    int32_t OverlayTasksOnCalendarType{};
    bool OverlayTasksWithNoDueDate{};
    bool OverlayJournalsOnCalendar{};
    bool OverlayBirthdaysOnCalendar{};
    bool OverlayAnnivsOnCalendar{};
    bool UseBirthdayReminder{};
    bool UseAnnivsReminder{};
    double BirthdayReminderTime{};
    double AnnivsReminderTime{};
    bool AutoRefreshCalendar{};
    int32_t AutoRefreshCalendarMins{};
    bool dnShowWeekNumbers{};
    int32_t dnStartOfWeek{};
    int32_t dnFirstWeekOfYear{};
    bool CalUse24HourFormat{};
    bool PlayPreviewSound{};
    bool PlayChime_60{};
    bool PlayChime_15{};
    bool PlayChime_30{};
    bool PlayChime_45{};
    bool PlayChime_Custom{};
    int32_t PlayChime_Custom_intervalmins{};
    QString PlayChime_60_filename{};
    QString PlayChime_15_filename{};
    QString PlayChime_30_filename{};
    QString PlayChime_45_filename{};
    QString PlayChime_Custom_filename{};

    // Tasks, reminders and the alarm window
    bool TaskUse24HourFormat{};
    bool TaskAutoStartDate{};
    bool TaskAutoClosedOnComplete{};
    bool TaskAlarmDateAs{};
    bool TaskAlarmAsDueDate{};
    bool TaskAlarmAsStartDate{};
    bool TaskAlarmBestGuess{};
    bool TaskAlarmAsCustom{};
    double DefTaskReminderTime{};
    bool TasksShowSubFolderItems{};
    bool AlarmOnTop{};
    bool AlarmAlwaysOnTop{};
    int32_t AlarmActionOnClose{};
    bool ZtNoteAlwaysOnTop{};

    // Vault
    bool VaultLockAlways{};
    bool VaultLockTimed{};
    bool VaultLockMinimize{};
    int32_t VaultTimeout_value{};
    // The Keplar password files' own key text (16 characters) and the key
    // their stored password is scrambled with (0 .. 65535).
    QString KeplarKeyText{};
    int32_t KeplarPasswordKey{};
    // The key the Tidelo bookmark files' password is scrambled with (0 .. 65535).
    int32_t TideloPasswordKey{};

    // Mail: composing, checking and alerts
    bool UseMailer{};
    bool OpenMessOnDblClick{};
    bool ConfirmBestGuessAccount{};
    bool UseLastAddress{};
    QString LastFromAddress{};
    QString DefaultCC{};
    QString DefaultBCC{};
    QString DefaultSubject{};
    bool MailMessageFormat_Rich{};
    bool MailMessageFormat_Plain{};
    bool MailMessageIncludePlainMsg{};
    bool AutoCheckMail{};
    int32_t AutoCheckMailDurationMS{};
    bool HideMailCheckProgress{};
    int32_t POP3ConnectTimeout{};
    int32_t SMTPConnectTimeout{};
    bool CheckReceivedMailAgainstDNSBL{};
    bool GetMailerImagesAlways{};
    bool GetMailerImagesIfContact{};
    bool GetMailerImagesIfWhitelist{};
    bool AlwaysEmptyTrash{};
    QString LastStoreAttachPath{};
    int32_t AlertOnSendDisplayState{};
    int32_t AlertOnRecvDisplayState{};
    int32_t AlertOnRecvMsgCount{};
    bool PlaySoundOnAlert{};
    QString PlaySoundOnAlertFile{};

    // Mail: list and preview
    bool MailListShowOnlyTimeIfToday{};
    int32_t MailListShowAddType{};
    bool MailerShowSubFolderCumBold{};
    bool PreferRichPreview{};
    bool PreferPlainPreview{};
    int32_t MailPreviewDisplayType{};
    int32_t MailPreviewMsgReadTimeout{};
    bool MailPreviewMsgHeaderVisible{};
    bool MailPreviewMsgHdr_From{};
    bool MailPreviewMsgHdr_To{};
    bool MailPreviewMsgHdr_Subject{};
    bool MailPreviewMsgHdr_Date{};
    bool MailPreviewMsgHdr_Mailer{};
    bool MailPreviewMsgHdr_CharSet{};
    bool MailPreviewMsgHdr_CC{};
    bool MailPreviewMsgHdr_BCC{};
    bool MailPreviewAutoShowAttList{};
    int32_t MailPreviewAutoRemoveBlankLines{};
    bool MailPreviewAnimation{};

    // Links and navigator trees
    bool SmartLinksMailsToContacts{};
    bool SmartLinksContactsToMails{};
    bool SmartLinksContactTransactions{};
    bool SmartLinksResourceTransactions{};
    int32_t LinkListDblClickMode{};
    bool ShowFullPathnameofFileLinks{};
    bool ShowNavFlagMarkerIconBalloon{};
    bool ShowIconSelectorOnIconClick{};
    bool ShowEmptyFlagMarkerInTree{};
    bool FocuseDestinationFolderAfterDD{};
    QString DefNavName_NOTES_FOLDER{};
    QString DefNavName_NOTES_DOC{};
    QString DefNavName_Journals_DOC{};
    QString DefNavName_TASKS_FOLDER{};
    QString DefNavName_Mindscape_DOC{};
    QString DefNavName_PLANNER_DOC{};
    QString DefNavName_CONTACTS_FOLDER{};
    // Kept too, so that the vault's, bookmarks' and mailer's folder names
    // edited in the settings window outlast the program's run.
    QString DefNavName_VAULT_FOLDER{};
    QString DefNavName_BOOKMARKS_FOLDER{};
    QString DefNavName_MAILER_FOLDER{};

    // Rich text, notes and hyperlinks
    int32_t HyperlinkClickMode{};
    bool AutoScanDocForHyperLinks{};
    bool WantStrictDomains{};
    bool AutoRefreshHyperlinksList{};
    bool ShowHyperlinkURLhintasTitle{};
    QString DefURLFontName{};
    int32_t DefURLFontSize{};
    int32_t DefURLFontColor{};
    bool DefURLFontBold{};
    bool DefURLFontItalic{};
    bool DefURLFontStrikeout{};
    bool DefURLFontOverline{};
    bool DefURLFontUnderline{};
    QString DefScribFontName{};
    int32_t DefScribFontSize{};
    int32_t DefScribFontColor{};
    bool DefScribFontBold{};
    bool DefScribFontItalic{};
    bool DefScribFontUnderline{};
    bool DefScribFontStrikeout{};
    int32_t DefScribNoteBackColor{};
    QString DefScribFontBackTexture{};
    QString DefMailerPreviewFontName{};
    int32_t DefMailerPreviewFontSize{};
    int32_t DefMailerPreviewFontColor{};
    QString DefMailerMessageFontName{};
    int32_t DefMailerMessageFontSize{};
    int32_t DefMailerMessageFontColor{};
    QString DefMailerMessageFontNamePT{};
    int32_t DefMailerMessageFontSizePT{};
    int32_t DefMailerMessageFontColorPT{};
    bool PasteImagesAsJPG{};
    int32_t PasteImagesAsJPGQuality{};
    bool PasteImagesAsJPGProg{};
    bool AutoCorrectWords{};
    bool SpellAsYouType{};
    bool AutoCopyonSelect{};
    bool ShowHelperNoteMargins{};
    bool ShowTableGridGuides{};
    bool RememberLastGraphicBullet{};
    int32_t LastQuickBullet{};
    int32_t LastItemsTextColor{};
    int32_t LastItemsTextBackColor{};

    // Lists and year planner
    int32_t CurrentMailListViewMode{};
    int32_t CurrentContactListViewMode{};
    int32_t CurrentBookmarkListViewMode{};
    int32_t CurrentResourceListViewMode{};
    int32_t CurrentPasswordListViewMode{};
    int32_t defPlanGrid_EvenMonthColor{};
    int32_t defPlanGrid_OddMonthColor{};
    int32_t defPlanGrid_Color{};
    int32_t defPlanGrid_MonthBorderColor{};
    int32_t defPlanGrid_WeekEndColor{};
    int32_t defPlanGrid_WeekEndFontColor{};
    int32_t defPlanGrid_MonthHeadingColor{};
    int32_t defPlanGrid_HeadingColor{};

    // Folders and file dialogs (the folder each file dialog opens in, and the file-type filter last chosen)
    QString LastOpenDatabasePath{};
    QString LastBackupPath{};
    QString LastOpenReportsPath{};
    QString LastOpenZtNotesPath{};
    QString LastOpenSQLPath{};
    QString LastOpenPicturePath{};
    QString LastExportPicturePath{};
    QString LastImportTextPath{};
    QString LastAddLinkLocalFolder{};
    QString LastExportCSVListPath{};
    int32_t LastImportFilterIndex{};
    int32_t LastExportFilterIndex{};
    int32_t LastSaveFilterIndex{};

    // Indexed keys of the catalogue.
    std::array<int32_t, 10> ListRatingTextColor{};  // "ListRatingTextColor00" .. "09"
    std::array<bool, 4> UseHotkey{};                // "Use_hotkey1" .. "4"
    std::array<QString, 4> HotkeyText{};            // "_hotkeytext1" .. "4"
    std::array<int32_t, 4> HotkeyAction{};          // "_hotkey1action" .. "4"

    // The indexed lists of section "App".
    TRecentList mruDatabases{20, true, false};
    TRecentList MRUFromAddresses{500, false, false};
    TRecentList MRUZtNotes{20, true, true};
    QStringList CustomColors;  // "ColorA=F5E6D6", ... as the colour dialog keeps them
    std::array<TPlannerEventType, kPlannerEventTypeCount> PlannerEventTypes{};
    std::array<TFolderStyle, kFolderStyleSlotCount> FolderStyles{};

    // Worked out at loading: the section shown first (a "-s<n>" argument,
    // else "StartInSection" - 1, else "LastCurrentSection").
    int32_t StartSection = 0;
};
