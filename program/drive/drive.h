// zentavo_drive: the program run by a script, for checks of whole user paths.
//
//   build/devtools/zentavo_drive SCRIPT [program arguments...]
//
// It runs the real start-up (ZentavoMain) on the offscreen platform (unless
// QT_QPA_PLATFORM names another) with the program folder build/bin, and once
// the MiniBar exists reads SCRIPT ("-": standard input) one command a line:
// the first word names the command, the rest of the line is its argument.
// Blank lines and lines starting with "#" are skipped. ZENTAVO_HOME must name
// a private folder (settings and state go there); give XDG_RUNTIME_DIR a
// private folder too, or a running Zentavo takes the start over.
//
// Every message dialog prints "DIALOG: <caption>|<text>" (line breaks of the
// text as "\n") and returns the slot queued by "answer", else its first
// visible button. The open and save dialogs print "FILE: <title>|<answer>"
// and the password window "PASSWORD: <caption>|<file name>"; a password-change
// window that no command answers prints "PASSWORD DIALOG: <caption>|cancel"
// and is cancelled. An unknown
// command or a bad argument prints "ERROR: ..." and ends the run with exit
// code 2; the end of the script closes the MiniBar as "quit" does. When the
// program ends on its own before the script does (a command closed the
// MiniBar), the driver prints "EXIT".
//
// The commands of the start-up (drive_basic_commands.cpp):
//   wait MS             let the program run MS milliseconds before the next command
//   quit                close the MiniBar as a user does
//   screenshot NAME     the active window into $ZENTAVO_SCREENSHOTS/NAME.png,
//                       else build/screenshots/NAME.png; prints "SCREENSHOT <path>"
//   state               "STATE database=<file> connected=<0|1> open=<0|1>
//                       signedin=<0|1> section=<code> user=<display name>"
//   action NAME         runs the data module's action updates, prints
//                       "ACTION NAME enabled|disabled|missing", triggers it when enabled
//   answer N            the button slot (6, 7, 2) the next message dialog returns
//   file PATH|cancel    the answer of the next open or save dialog
//   password TEXT|cancel  the answer of the next password window
// Commands of later slices, each in its file of this folder:
//   signin USER PASSWORD  (drive_users.cpp) "SIGNIN ok" or "SIGNIN refused"
//   tree, select ID, expand ID, newfolder NAME  (drive_navigator.cpp) on the
//                       current section's folder tree
//   home [signin USER PASSWORD|intro|introclick TEXT]  (drive_home.cpp) the home
//                       window's content and header, the page without a database
//   homepage open|panels|set|check|select|up|down|page|ok|cancel|look
//                       (drive_homepage.cpp) the "Customize Home Page" dialog
//   clock YYYY-MM-DD HH:MM[:SS] | real  (drive_clock.cpp) the test clock Now() answers
//   rename TEXT, flag ID, newflag NAME  (drive_navigator_edit.cpp) on the
//                       selected node of the current section's folder tree
//   tick, calendar ..., reminders, reminder ..., recurrence ..., occurrence ...
//                       (drive_calendar.cpp) the calendar window, the
//                       appointment editor, series and reminders
//   taskreminders, taskreminder open|locate|dismiss|snooze|snoozeall|dismissall|close,
//   sounds              (drive_task_reminders.cpp) the task reminder window's
//                       entries and commands; the sound files played so far
//   loadcheck NAME      (drive_load_progress.cpp) a stand-in long load in the
//                       current section's window: its status bar and a key kept
//   link URL, back, forward, restart ARGS  (drive_links.cpp) links followed, the
//                       history stepped and a second start handing over
//   mail list|select|preview|tick|check|folders|password|reply|store|formatted  (drive_mail.cpp) the mail window
//   mailpreview pictures|waitpictures|start|stop|warning|allowimages|whitelist|trust|attachments|save|saveall|view|open|vcard|source|header|encoding|plain|links|balloon
//                       (drive_mail_preview.cpp) the preview's web pictures,
//                       attachments and display commands
//   textview state|links|click|key|command|menu|shot|close  (drive_text_viewer.cpp)
//                       the plain-text viewer the mail window opened
//   mailbox show|mark|markall|next|previous|duplicates|drag|spam|delete|empty|strip|colour|flag|newflag|automark|rows|counts|folder
//                       (drive_mail_commands.cpp) marking, moving, deleting and
//                       emptying messages, flags, colours and the mail folders
//   mailsearch field|match|find|next|paste|history|pick|clearhistory|selection,
//   mailcards view|showpart|arrange|spacing|list|select|rows,
//   maillayout horizontal|vertical|nav|details|both|full|sizes
//                       (drive_mail_arrange.cpp) the mail window's quick search,
//                       card view and panel arrangements
//   compose new|draft|open|field|body|picture|attach|priority|charset|state|drafts|outbox|send|sendselected
//                       (drive_mail_compose.cpp) the message window composing
//   message compose|open|forward|reply|forwardwindow|delete|spam|move|print|preview|attachment|templates|template|insert|replace|state|to|send|shot
//                       (drive_mail_message.cpp) the message window on stored
//                       messages and its templates panel
//   mailout contacts|locate|marks|contactswindow|header|print|printmarks|export
//                       (drive_mail_out.cpp) senders made contacts, printing
//                       and exporting the list and the selected messages
//   mailrules open|list|select|add|edit|name|match|condition|target|choosefolder|flag|flagmenu|alert|colour|save|cancel|delete|up|down|switch|checking|state|details|close
//                       (drive_mail_rules.cpp) the mail rules window
//   mailaccounts route|open|list|add|edit|switch|delete|help|screenshot|close
//                       (drive_mail_accounts.cpp) the mail accounts window
//   mailtabs [select N|toggle N|position N]  (drive_mail_links.cpp) the mail
//                       window's record tabs, its current folder and message
//   links ...           (drive_related_links.cpp) the current section's related links
//   actions, choosefolder ID [NAME]|cancel, appointment save SUBJECT|cancel
//                       (drive_commands.cpp) every data-module action as
//                       "ACTION <name> enabled=<0|1> visible=<0|1> checked=<0|1>";
//                       the answers of the next folder chooser and appointment editor
//   index, indexshot NAME  (drive_fulltext.cpp) the counts of the open database's
//                       full-text index; the index window mid-pass as a picture
//   noteserver on PORT ADDRESS|off, send-note HOST PORT TITLE rich|plain|sticky
//                       [SENDER], received [N]  (drive_note_transfer.cpp) notes
//                       between computers
//   alert, notereceived, alertclick, alertshot, minibarmenu [TEXT]  (drive_minibar.cpp)
//                       the MiniBar's alert window, received notes and main menu
//   remote ..., connection HOST PORT DATABASE USER [PASSWORD]|cancel  (drive_remote.cpp)
//                       a remote open; the answer of the next connection dialog
//   contacts ...        (drive_contacts_window.cpp) the contacts window's folders,
//                       entries, views, sort, options and listing
//   vault ...           (drive_vault.cpp) the vault window: unlock, lock, password,
//                       stars, view, select-folder, add-folder, list, import; and
//                       (drive_vault_items.cpp) select, new, new-item, edit,
//                       delete, move, flag, colour, copy, card, comments
//   bookmarks new|edit|delete|move|paste|open-all|check|add-from-browser
//                       (drive_bookmark_commands.cpp) the bookmark commands;
//                       (drive_bookmarks.cpp) import KIND, list and the rest;
//                       "editor" takes the newest bookmark editor too
//   editor ...          (drive_contacts.cpp) the newest contact editor (vcard
//                       FILE makes one from a vCard), or
//                       the vault item editor (drive_vault_items.cpp) or the
//                       resource editor (drive_resource_editor.cpp) when it
//                       is the active window or no contact editor is open;
//                       the resource editor's permissions, access, right and
//                       assign-folder too
//   resource new|linked KIND ID|edit ID|card ID  (drive_resource_editor.cpp)
//                       the resource editor opened by the data module's
//                       commands, and a resource's card
//   resources ... delete|move FOLDER-ID  (drive_resources.cpp) the resources
//                       window, its delete and move commands among them
//   chooseitem SECTION|NODE[|ROW[|SHOT]] | cancel, sectionaction NAME
//                       (drive_chooser.cpp) the answer of the next "Choose an
//                       item" dialog; an action of the current section window
//   task new|edit SUBJECT|set COLUMN VALUE|save|cancel|show|tab N|dump SUBJECT
//                       (drive_task_editor.cpp) the task editor and a task's row
//   journals view|select-days|goto|add-page|drop-on|marks|range  (drive_journals.cpp)
//                       the journals window's date navigator, range, pages and marks
//   browser [navigate URL|wait|close]  (drive_browser.cpp) the newest stand-alone
//                       browser window's tabs and caption
//   downloads URL...|cache  (drive_downloads.cpp) the download window run in its
//                       automatic mode over the addresses; the download cache's files
//   flags add|rename|delete|up|down|list|save  (drive_flag_markers.cpp) the
//                       flag markers editor, open offscreen until saved
//   finance select-folder|add-sub-folder|group|filter|letter|category|command|list
//                       (drive_finance.cpp) the finance window's folders, list and commands;
//   finance select|delete|move|flag|importance|colour|recalc|contact|card|lines|tab
//                       (drive_finance_records.cpp) the selected rows and the record card
//   settings PAGE, settings-set NAME VALUE, settings-ok, settings-cancel
//                       (drive_settings.cpp) the settings window opened on a
//                       page, a control changed, and closed
//   ztnote new|open|recent|save|save-as|close|type|front|windows  (drive_ztnote.cpp)
//                       the single-note windows
//   tools record|menu|reports|report|reportswindow|starter|app|defaults|shot
//                       (drive_tools.cpp) recording tool windows, the Tools
//                       menu's entries, "Run Report..." and the other
//                       installed programs, the menu as a picture
//   sectionframe CODE   (drive_sections.cpp) the window registered for CODE
//                       forgotten: the common section frame stands in
//   sectionactions, trysectionactions [SKIP...], handover ARGS, closemodal
//                       (drive_try_actions.cpp) the current section window's
//                       commands listed or all run once; a second start not
//                       waited for; the open modal window cancelled
//   passwordwindow keep (drive_try_actions.cpp) the next password-change
//                       window nothing answers stays open, modal, until a
//                       command closes it
//   mindmaps map|block|connect|pick|title|find|list|save  (drive_mindmaps.cpp)
//                       the mind maps window's maps, blocks, title editing,
//                       quick search and cells list
//   editor scan-links|clear-links|hint X Y|hint item N|links  (drive_editor_links.cpp)
//                       the focused rich-text editor's link scan, hints and
//                       Hyperlinks page
//   editor action|menu|context|text|pictures|picture-file, capture-source,
//   pasteas, hyperlink  (drive_editor_commands.cpp) the rich-text editor
//                       window's own commands, menus and dialogs
//   richview NAME menu|select-all|select|run|export  (drive_richview.cpp) the
//                       rich-text popup menu over the read-only pane NAME
//   sheet open|save|select|type|key|page|formulas|recalc|cell|selection|close
//                       (drive_spreadsheet.cpp) a grid of its own on a workbook
//                       file; without one, sheet new|set|select|command|page|
//                       import|export|dump|cell|selection|type|key|state
//                       (drive_finance_sheet.cpp) on the finance window's
//                       spreadsheet pane
//   iconlib folders|folder|add|list|select|style|command|shot|close
//                       (drive_iconlib.cpp) the icon library window of
//                       "Manage Icon Library", opened by its first command
//   holdtasks begin|end  (drive_locks.cpp) this run holds the TaskEvents
//                       table in an open transaction, as a second writer
//   backup [--keep] PATH (drive_maintenance.cpp) the open database copied into
//                       PATH as the backup does, without its question;
//                       --keep leaves its report window open
//   passgen open|option|min|max|generate|copy|close, calc open|eval|type|immediate|put|clear|copy|insert|close
//                       (drive_passcalc.cpp) the Password Generator (F8) and
//                       the Expression Calculator (F7)
//   docstats open|show|filter|sort|copy|copylines|close, csvtable FILE|open|show|set|move|ok|cancel
//                       (drive_docstats.cpp) the notes editor's statistics
//                       window and its CSV file inserted as a table
//   merge open|tab|choose|template|range|margins|orientation|paper|print|preview|state|sample|shot|close
//                       (drive_merge.cpp) "Print Address Labels and Letters",
//                       opened from the contacts window
//   files open|folder|list|select|command|rename|openitem|sort|splitter|tab|links|close
//                       (drive_files.cpp) the Files Explorer (F10)
//   pictures [all]      (drive_pictures.cpp) every picture the shown window
//                       shows in its toolbars, menus, trees, lists and
//                       headers, with its role and source, and their counts
//   menus, toolbars, windowsize W H, header, shortcuts  (drive_frame.cpp) the window's
//                       menu bar titles, its toolbars' commands in view or in
//                       the overflow, its size, the section header's title
//
// Adding a command: put it in a file of your own in this folder (say
// drive_sections.cpp; keep its local names distinct, the folder compiles in
// unity batches) and add the library it calls to DEPS in CMakeLists.txt:
//
//   #include "program/drive/drive.h"
//   ZT_DRIVE_COMMAND(section)
//   {
//       bool ok = false;
//       const int code = Argument.toInt(&ok);
//       if (!ok)
//           return Context.Fail(QStringLiteral("section needs a number"));
//       ...
//       Context.Print(QStringLiteral("SECTION %1").arg(code));
//   }
//
// The command's name is the macro's argument (an identifier). Tests run the
// driver through RunDrive (drive_test_support.h).
#pragma once

#include <QString>

#include <deque>
#include <functional>
#include <optional>

class TSmallMain;

// What a command sees of the run.
class TDriveContext {
public:
    // One line on standard output, flushed at once.
    void Print(const QString& Line);
    // Prints "ERROR: <Message>", closes the MiniBar and makes the exit code 2.
    void Fail(const QString& Message);
    // The next command runs Ms milliseconds later, the program running meanwhile.
    void Wait(int Ms) { DelayMs = Ms; }
    // The MiniBar; null once it is gone.
    TSmallMain* MainForm() const;

    // The answers queued for the next dialogs, oldest first. A file answer
    // or password without a value means Cancel.
    std::deque<int> Answers;
    std::deque<std::optional<QString>> Files;
    std::deque<std::optional<QString>> Passwords;
    // "passwordwindow keep": the next password-change window nothing answers
    // opens for real (modal) instead of being cancelled.
    bool KeepPasswordWindow = false;

    int DelayMs = 0;
    int ExitCode = 0;
    bool Finished = false;  // no further command runs
    TSmallMain* Form = nullptr;
};

// The window a user looks at now: the open modal window, else the active
// window when it is not the MiniBar, else the current section's window, else
// the MiniBar ("screenshot" and "pictures" take it).
class QWidget;
QWidget* DriveShownWindow(TDriveContext& Context);

using TDriveHandler = std::function<void(TDriveContext& Context, const QString& Argument)>;

// Adds a command; False (and nothing changes) when the name is taken.
bool RegisterDriveCommand(const QString& Name, TDriveHandler Handler);
// The handler of Name, or an empty one.
TDriveHandler FindDriveCommand(const QString& Name);

// Editors beside the contact editor that take the "editor" commands. A
// handler answers True when it took the command: with OnlyWhenActive only
// while its editor is the active window (asked before the contact editor is
// looked for), else whenever one of its editors is open (asked when no
// contact editor is).
using TDriveEditorHandler = std::function<bool(TDriveContext& Context, const QString& Argument, bool OnlyWhenActive)>;
bool RegisterDriveEditorHandler(TDriveEditorHandler Handler);
bool RunDriveEditorHandlers(TDriveContext& Context, const QString& Argument, bool OnlyWhenActive);

// The driver's whole run (program/main.cpp calls it).
int ZentavoDriveMain(int argc, char** argv);

#define ZT_DRIVE_COMMAND(name)                                                                          \
    static void ztDriveCommand_##name(TDriveContext& Context, const QString& Argument);                  \
    [[maybe_unused]] static const bool ztDriveRegistered_##name =                                        \
        RegisterDriveCommand(QStringLiteral(#name), ztDriveCommand_##name);                              \
    static void ztDriveCommand_##name([[maybe_unused]] TDriveContext& Context,                           \
                                      [[maybe_unused]] const QString& Argument)
