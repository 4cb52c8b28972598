// Pictures for toolbar commands without one (see command_pictures.h).
#include "foundation/controls/command_pictures.h"

#include "foundation/controls/program_resources.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>

namespace {

// One row of either table below. A row in kByName is matched against an object name, one in
// kByCaption against a caption without its ampersands. Many keys may share a picture, as the
// delete commands share 29, but a key should stand once in its table, since the search stops at
// the first match.
struct TCommandPicture {
    const char* Key;
    int Picture;  // the number of "CMD_nnnn"
};

// By the command's object name.
constexpr TCommandPicture kByName[] = {
    {"actHelp", 0},
    {"actNavAddFolder", 1},
    {"actAddNewFolder", 1},
    {"actAddNewNotebook", 1},
    {"actNavAddSubFolder", 2},
    {"actAddSubFolder", 2},
    {"tbiFindQuickSearch", 3},
    {"tbiFindFirst", 3},
    {"actFindFirst", 3},
    {"actFindNext", 4},
    {"actListView", 5},
    {"actCardView", 6},
    {"actSaveNoteToDB", 7},
    {"actSaveMindscapeToDB", 7},
    {"actResourceRating", 8},
    {"actBookmarkRating", 8},
    {"actPrintPreview", 9},
    {"InsertTable", 10},
    {"TableInsertRowsBelow", 11},
    {"TableInsertRowsAbove", 12},
    {"TableInsertColLeft", 13},
    {"AlignLeft", 14},
    {"AlignCenter", 15},
    {"FontBold", 16},
    {"InsertPicture", 17},
    {"smfNotStarted", 18},
    {"smfInProgress", 19},
    {"smfCompleted", 20},
    {"actTogglePanel_Nav", 21},
    {"actTogglePanel_DetailsFull", 22},
    {"actSaveSearchAs", 23},
    {"actSaveSearch", 7},
    {"actOpenSearch", 24},
    {"actClearSearch", 25},
    {"actBeginSearch", 26},
    {"actExportResults", 27},
    {"actLocateRecord", 28},
    {"actRemoveReport", 29},
    {"actDuplicateReport", 30},
    {"actAddReport", 31},
    {"actRemoveColumn", 32},
    {"actAddColumn", 33},
    {"actMovePasswords", 34},
    {"actMoveContacts", 34},
    {"actMarkAsOpen", 18},
    {"actMarkAsClosed", 20},
    {"actHidePasswords", 35},
    {"actGoToToday", 36},
    {"actGoToDate", 37},
    {"actFinanceMenu", 38},
    {"actEditEvent", 39},
    {"actEditContact", 39},
    {"actDeleteEvent", 29},
    {"actDeleteContact", 29},
    {"actComposeMail", 40},
    {"actAddTodo", 18},
    {"actAddResource", 41},
    {"actAddPassword", 42},
    {"actAddFinance", 43},
    {"actAddEvent", 44},
    {"actAddContact", 45},
    {"AddNewAppointment", 44},
    {"actNavRename", 49},
    {"smfWaitingSomeone", 50},
    {"actnavAddSubFolder", 2},
    {"actTaskDelete", 29},
    {"actNavMoveUp", 51},
    {"actNavMoveDown", 52},
    {"actNavDelete", 29},
    {"actNavProperties", 53},
    {"actNavAddNewPlanner", 54},
    {"actLaunchURL", 55},
    {"actEditPassword", 39},
    {"actDeletePassword", 29},
    {"actAddMindscape", 56},
    {"actAddBookmark", 57},
    {"TableInsertColRight", 33},
    {"TableDeleteRows", 58},
    {"TableDeleteCols", 32},
    {"InsertHyperlink", 59},
    {"FontItalic", 60},
    {"FontUnderline", 61},
    {"AlignRight", 62},
    {"AlignJustify", 63},
    {"actAddAllDayAppointment", 100},
    {"actFullRefresh", 101},
    {"actCutAppointment", 102},
    {"actCopyAppointment", 103},
    {"Show1DayCalendar", 104},
    {"Show5DayCalendar", 105},
    {"ShowWeekCalendar", 106},
    {"ShowMonthCalendar", 107},
    {"btnShowCalendarResources", 108},
    {"btnCalendarViewOptions", 109},
    {"TBXSubmenuItem31", 112},
    {"cbQuickSearchField", 114},
    {"cbTaskGridSearchField", 114},
    {"smiQuickSearchOperator", 115},
    {"cbTaskGridSearchOperator", 115},
    {"smiQuickSearchHistory", 116},
    {"smiSearchHistory", 116},
    {"tbiFindNext", 4},
    {"tbiFindNextQuickSearch", 4},
    {"actAddNote", 117},
    {"actRename", 49},
    {"actMoveUp", 51},
    {"actMoveDown", 52},
    {"actDelete", 29},
    {"actPrintPreviewNote", 9},
    {"actExportNote", 27},
    {"actSendNoteToNetwork", 118},
    {"actDocStats", 119},
    {"actAddNoteBlock", 120},
    {"actAddLinkedNoteBlock", 121},
    {"actPasteAsNewBlock", 122},
    {"actDeleteBlock", 29},
    {"Fonts", 123},
    {"FontStrikeout", 124},
    {"FontColor", 125},
    {"FontBackColor", 126},
    {"IndentDec", 127},
    {"IndentInc", 128},
    {"ParaBullets", 129},
    {"ParaNumbering", 130},
    {"ParaList", 131},
    {"TableDeleteTable", 132},
    {"TableMergeCells", 133},
    {"TableSplitCells", 134},
    {"TableSelectTable", 135},
    {"TableSelectRows", 136},
    {"TableProperties", 53},
    {"actLinkEventToDB", 59},
    {"actMoveColumnUp", 51},
    {"actMoveColumnDown", 52},
    {"btnRunReport", 138},
    {"actCompileReport", 138},
    {"actPrintReport", 139},
    {"actReplyAll", 140},
    {"actForwardMail", 141},
    {"actDeleteBookmark", 29},
    {"actMoveBookmarks", 34},
    {"actPasteAppointment", 122},
    {"btnAddOtherLinkedItem", 137},
    {"ShowTimeGridCalendar", 143},
    {"ShowYearCalendar", 144},
    {"actGoToOtherDate", 37},
    {"actPreviousDay", 46},
    {"actNextDay", 47},
    {"actLinkToDatabaseItem", 59},
    {"actAddCondition", 145},
    {"actExportReport", 27},
    {"FontGrow", 146},
    {"FontShrink", 147},
    {"TableCellVAlignTop", 148},
    {"TableCellVAlignMiddle", 149},
    {"TableCellVAlignBottom", 150},
    {"TableSelectCell", 151},
    {"TableSelectCols", 152},
    {"actCheckStatus", 153},
    {"actEditSelectedUser", 39},
    {"NewPageTabButton", 155},
    {"actCustomizePlanner", 157},
    {"actGoToCalendarDate", 37},
    {"actNextPeriodView", 47},
    {"actPreviousPeriodView", 46},
    {"actShowLegends", 158},
    {"actAddTask", 18},
    {"actMarkTaskAsDone", 20},
    {"actMarkTaskAsNotDone", 18},
    {"btnShowTasks", 160},
    {"btnTaskPadFolder", 161},
    {"btnOverlayTasksOnCalendar", 156},
    {"actBringToFront", 162},
    {"actSendToBack", 163},
    {"actConnectBlock", 164},
    {"actCancelConnectionLine", 165},
    {"actDeleteConnectorLine", 166},
    {"actRotateAroundBlock", 167},
    {"actScatterAll", 168},
    {"actScatterSelected", 169},
    {"actDeleteFinance", 29},
    {"actEditFinance", 39},
    {"actFinanceRating", 8},
    {"actMoveFinance", 34},
    {"tbiFlagTransactions", 112},
    {"tnaFillHyperlinksList", 101},
    {"tnaHCopyHyperlink", 103},
    {"tnaHFindHyperlink", 3},
    {"tnaHLaunch", 55},
    {"actAllowDownloadImages", 173},
    {"InsertFile", 174},
    {"actNavAddSpreadsheet", 175},
    {"actNavRefresh", 101},
    {"actTogglePanel_Both", 176},
    {"actTogglePanel_Details", 177},
    {"actRemoveCondition", 178},
    {"actClearSearchHistory", 179},
    {"actFindNextMatch", 4},
    {"actPasteAndSearch", 180},
    {"actEditWithZtNote", 39},
    {"actAutoFitColumns", 181},
    {"actPrint", 139},
    {"tbiSum", 182},
    {"smfDeferred", 183},
    {"smfWaitingSomething", 184},
    {"actRefreshList", 101},
    {"actSwitchOffFilter", 185},
    {"actSwitchOnFilter", 114},
    {"InsertHLine", 187},
    {"InsertPageBreak", 188},
    {"InsertSymbol", 189},
    {"tbQuickBullet", 129},
    {"TableCellAllBorders", 190},
    {"TableCellBottomBorder", 191},
    {"TableCellLeftBorder", 192},
    {"TableCellNoBorders", 193},
    {"TableCellRightBorder", 194},
    {"TableCellTopBorder", 195},
    {"TableCellVAlignDefault", 196},
    {"TableGrid", 197},
    {"actLockVault", 198},
};

// By caption, for commands that carry no object name.
constexpr TCommandPicture kByCaption[] = {
    {"Previous", 46},
    {"Next", 47},
    {"Today", 36},
    {"Show", 48},
    {"x", 25},
    {"Set Selected Tasks...", 39},
    {"Passwords Menu", 38},
    {"Contacts Menu", 38},
    {"Mail", 64},
    {"Launch URL", 55},
    {"Time Bar Intervals", 110},
    {"Tabs", 111},
    {"Flag", 112},
    {"Dial", 113},
    {"Add Other Linked Item...", 137},
    {"Change image below:", 142},
    {"Add Other Linked Item", 137},
    {"Planner Layout", 154},
    {"Filter Events on Category", 114},
    {"Overlay", 156},
    {"Filter Messages by", 114},
    {"Group Messages by", 170},
    {"Sort Messages by", 171},
    {"Group By", 170},
    {"Date", 104},
    {"Category", 172},
};

// The picture of a command by its object name or, when it has no name of
// the program's own ("act..."), by its caption; -1 when the table has none.
int pictureOf(const QString& Name, const QString& Text)
{
    // The comparison is exact and case-sensitive, which is why actNavAddSubFolder and
    // actnavAddSubFolder each have a row. It is a linear search, run only for commands and buttons
    // that still lack an icon.
    if (!Name.isEmpty())
        for (const TCommandPicture& entry : kByName)
            if (Name == QLatin1String(entry.Key))
                return entry.Picture;
    // A name that begins with "act" and is not in the table ends with -1, even when its caption is
    // listed: an unlisted act name with the caption "Next" gets no picture. An unnamed command, or
    // one with another kind of name, goes on to the captions.
    if (Name.isEmpty() || !Name.startsWith(QLatin1String("act"))) {
        // Drops the mnemonic marks, so "&Today" matches "Today" and gives 36. The keys in
        // kByCaption must therefore be written without ampersands. The match is on the text as
        // displayed, so a caption that is changed or translated no longer finds its row.
        const QString caption = QString(Text).remove(QLatin1Char('&'));
        for (const TCommandPicture& entry : kByCaption)
            if (caption == QLatin1String(entry.Key))
                return entry.Picture;
    }
    // -1 and not 0 stands for no picture, because 0 is a real picture number, that of actHelp.
    // Callers must test for a negative value.
    return -1;
}

// The icon is null when the resource cannot be loaded. Setting it then changes nothing visible,
// and the command is looked up again at the next pass.
QIcon commandPicture(int Picture)
{
    return ProgramPictureIcon(QStringLiteral("PNGICON"), NumberedResourceName(QStringLiteral("CMD_"), Picture));
}

// A button a window put on the toolbar itself (a chooser, a menu button):
// it goes by its own name and caption. A chooser whose caption is the choice
// made keeps the caption beside its picture; any other caption becomes the
// button's tooltip.
void giveButtonPicture(QToolButton* Button)
{
    // An icon already there is kept. This also makes repeated passes harmless: once a button has
    // its picture, later calls return here and leave its style and tooltip alone. A button without
    // text is skipped even if its name is in the table.
    if (!Button->icon().isNull() || Button->text().isEmpty())
        return;
    const int picture = pictureOf(Button->objectName(), Button->text());
    if (picture < 0)
        return;
    // A button that shows a command of its own takes the picture on the
    // command, which would otherwise take it off again at its next change.
    if (QAction* command = Button->defaultAction())
        command->setIcon(commandPicture(picture));
    else
        Button->setIcon(commandPicture(picture));
    // ShowsChoice is a dynamic property that the code creating the button has to set; when it is
    // not set, property gives an invalid value that reads as false. An icon-only button stops
    // showing its text once it has an icon, so the caption has to stay beside the icon or move to
    // the tooltip. A tooltip already set is kept.
    if (Button->property("ShowsChoice").toBool())
        Button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    else if (Button->toolTip().isEmpty())
        Button->setToolTip(QString(Button->text()).remove(QLatin1Char('&')));
}

// Watches the whole application, so windows need not call GiveCommandPictures for their toolbars.
// A toolbar is handled when it is shown and again whenever an action is added to it. Each added
// action queues a pass over the entire toolbar; that is harmless, since anything that already has
// an icon is skipped.
class TToolbarWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        // As a filter on the application object this runs for the events of all kinds of objects,
        // so anything that is not a toolbar has to leave as early as possible.
        auto* toolbar = qobject_cast<QToolBar*>(Watched);
        if (!toolbar)
            return false;
        // Show can be handled at once, because the buttons for the actions present already exist.
        // An added action has to wait for the event loop. The toolbar may be destroyed before the
        // queued call runs, so the lambda holds a QPointer, and GiveCommandPictures accepts null.
        if (Event->type() == QEvent::Show)
            GiveCommandPictures(toolbar);
        // The toolbar makes the button of an added action only after this
        // event, so the button's picture is given once that is done.
        else if (Event->type() == QEvent::ActionAdded)
            QMetaObject::invokeMethod(
                toolbar, [bar = QPointer<QToolBar>(toolbar)] { GiveCommandPictures(bar); }, Qt::QueuedConnection);
        // The event is only observed. Returning true would stop it from reaching the toolbar,
        // which then would not create the button for the added action.
        return false;
    }
};

}  // namespace

QIcon ProgramPictureIcon(const QString& Type, const QString& Name)
{
    // A QPixmap needs a running GUI application, so no icon can be made before QApplication
    // exists.
    QPixmap picture;
    // Fails for empty data as well as for data that is not a readable image, so a missing resource
    // and a damaged one both give a null icon.
    if (!picture.loadFromData(FindProgramResource(Type, Name)))
        return {};
    QIcon icon(picture);
    // The cache key identifies the icon's content and is shared by its copies, so the origin can
    // still be looked up from the icon a command or button holds. It has to be taken from the
    // finished icon. Every call decodes the resource anew and records a new key.
    RecordPictureOrigin(icon.cacheKey(), FindProgramResourceEntry(Type, Name));
    return icon;
}

// Fills in what is missing and replaces nothing, so it may be called any number of times on the
// same toolbar. Icons a window has set itself stay as they are.
void GiveCommandPictures(QToolBar* Toolbar)
{
    // Null is an expected argument here: the watcher's queued call passes a QPointer that may have
    // been cleared in the meantime.
    if (!Toolbar)
        return;
    for (QAction* action : Toolbar->actions()) {
        if (action->isSeparator())
            continue;
        auto* button = qobject_cast<QToolButton*>(Toolbar->widgetForAction(action));
        // For an ordinary action the toolbar creates a button whose default action is that same
        // action. A different default action, or none, means that the window put its own button
        // there, and the action in the list is only its wrapper. Name and caption must then come
        // from the button. Widgets that are not tool buttons give null and go on as plain actions.
        if (button && button->defaultAction() != action) {
            giveButtonPicture(button);
            continue;
        }
        if (!action->icon().isNull())
            continue;
        const int picture = pictureOf(action->objectName(), action->text());
        // The icon goes on the action and not on its button, so menus and other toolbars that show
        // the same action get it too. This changes an action without adding one, so it does not
        // set off the watcher again.
        if (picture >= 0)
            action->setIcon(commandPicture(picture));
    }
}

// Needs to run once, after the QApplication is created. Toolbars already visible at that moment
// are not visited; they get their pictures when they are next shown or given an action.
void InstallCommandPictures()
{
    static TToolbarWatcher* watcher = nullptr;
    // A second call does nothing, so pictures are not handed out by two filters. A call made
    // before the application exists leaves watcher null, and a later call can still install it.
    if (watcher || !qApp)
        return;
    // The application object is the parent and deletes the watcher with itself, so nothing else
    // has to free it.
    watcher = new TToolbarWatcher(qApp);
    qApp->installEventFilter(watcher);
}
