// The home page's dashboard without a window: which information panels the
// per-database home options ask for, in their order and with the user's
// rights, and what each panel holds (its title, section picture and lines:
// the appointments of the calendar's store, the tasks due, the records last
// added and flagged in each section, the recent single-note documents). The
// queries run over the data front with every value bound; a panel lists only
// the records whose folder the signed-in user may see, and asks the database
// for the first rows only. THomeForm (home_form.h) puts the cards into its
// card grid; home_probe prints them; the tests need no screen.
#pragma once

#include "app/settings/database_state.h"
#include "foundation/controls/palette.h"
#include "platform/richtext/document/style_sheet.h"
#include "base/datetime/datetime.h"
#include "tools/home/home_ranges.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TSchedulerStorage;
struct TSchedulerEventData;
class TVelmDB;

namespace home {

// The picture lists a line's icon comes from.
enum class TLinePictures { None, Small, FlagMarkers };

// One line of a panel: kind 0 plain text, 1 a link line, 2 a date line.
struct THomeLine {
    int Kind = 0;
    QString Text;
    QString Link;
    TLinePictures Pictures = TLinePictures::None;
    int Picture = -1;
    TColor TextColor = clNone;  // a palette entry or an RGB value
    TColor BackColor = clNone;  // clNone: no background
    bool Rule = false;          // a one-pixel rule below the line
    bool Red = false;           // the line is in the palette's red
};

// One panel: its letter of PanelBlocks, title, picture of the medium
// section pictures, the number of items it lists, and its lines.
struct THomeCard {
    QChar Letter;
    QString Title;
    int SectionImage = -1;
    int Items = 0;
    std::vector<THomeLine> Lines;
};

// The colours the lines are built in (the palette's when shown).
struct THomeLineColors {
    TColor Text = clWindowText;
    TColor Link = RGBColor(0, 0, 255);
    TColor Grey = clGrayText;
    TColor Red = RGBColor(255, 0, 0);
    TColor DarkShadow = SystemColorReference(COLOR_3DDKSHADOW);
};

// Who looks and what the panels read.
struct THomeContext {
    TVelmDB* Database = nullptr;
    const TDatabaseStateOptions* Options = nullptr;
    TDateTime Now = 0;
    TCalendarDays Calendar;
    int WeekStart = 1;  // the locale's first day, 1 Monday .. 7 Sunday

    // The signed-in user.
    bool Administrator = false;
    QString ResourceID;
    int MailGroup = 0;  // the bit of HasReadMU that marks a message read
    std::function<bool(int Permission)> HasPermission;
    QList<int> AllowedFolders;

    // The calendar's store (null: the appointments panel lists nothing).
    TSchedulerStorage* Storage = nullptr;
    // The flag marker's picture in the flag-marker list (-1 none).
    std::function<int(int FlagId)> FlagImage;
    // The special mail folders (0: none).
    int DeletedItemsFolderId = 0;
    int SpamFolderId = 0;
    // The recent single-note documents, newest first.
    QStringList RecentZtNotes;
    THomeLineColors Colors;
};

// A panel letter's place in the table of panels, or null for a letter that
// builds nothing.
struct THomePanelKind {
    char Letter;
    enum TBuild { Appointments, Tasks, LastAdded, Flagged, RecentZtNotes } Build;
    int Section;    // the section whose right opens it (-1: none needed)
    bool Counted;   // built only with NumOfLastItemsOnHomePage in 1 .. 100
    int RecordKind; // 602, 102, ... for the list panels
    const char* TitleWord;
    int Image;      // index in the medium section pictures
};
const THomePanelKind* HomePanelKindOf(QChar Letter);

// The panels of Options.PanelBlocks the user may see, in order, each
// filled. The engine's errors reach the caller (a server's refusal is
// thrown as an ERUVException too).
std::vector<THomeCard> BuildDashboard(const THomeContext& Context);
// One panel.
THomeCard BuildHomePanel(const THomePanelKind& Kind, const THomeContext& Context);

// The date line of an appointment's event on Today (a whole day), without
// its duration.
QString AppointmentDateLine(const TSchedulerEventData& Event, TDateTime Today);

// The title's count prefix: "No ", "1 " or the number and a blank.
QString CountPrefix(int Count);
// The due-day words of a task date line: the due day minus today, in the
// tasks panel's capitals (" Due Today.") or the flagged panel's (" Due today.").
QString DueDayText(int Days, bool Capitals);

}  // namespace home
