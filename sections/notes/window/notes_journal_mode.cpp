// The journals window's date part (see notes_and_journals_form.h): the date
// navigator above the tree with its marked days and drawing, the date
// toolbar, the "Show" submenu, the journal view refresh and re-dating a page
// by dropping its node on a day. The range and its texts are
// journal_range.h, the marks' query journal_marks.h, the two-row date change
// journal_redate.h; this file wires them to the window.
#include "sections/notes/window/notes_and_journals_form.h"

#include "app/datamodule/dm.h"
#include "app/folders/nav_node_data.h"
#include "app/links/link_types.h"
#include "app/links/related_links_list.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/edits/velm_edit.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"
#include "platform/scheduler/date_navigator.h"
#include "sections/notes/window/journal_marks.h"
#include "sections/notes/window/journal_range.h"
#include "sections/notes/window/journal_redate.h"

#include <QAction>
#include <QActionGroup>
#include <QFont>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QToolBar>

#include <cmath>

namespace {

// Ties the date navigator to the journal tree: the shown months, the selected days and the view
// mode kept in the navigator's Tag together give the range that is listed. User actions change the
// date or mode and then either rebuild the view through RefreshJournalView or only reload the
// marks. FDateChangeGuard is shared by these paths, so date changes made by code do not start
// another refresh. Dropping a page on a day changes the database first, then the node, marks and
// tree.
const QString kJournalsSettings = QStringLiteral("Journals");
const QString kViewModeKey = QStringLiteral("JournalDateNavigator.viewmode");
const QString kLastDateKey = QStringLiteral("LastJournal.Date");

// The month backgrounds by quarter.
QColor quarterColour(int Month)
{
    // Integer division groups the months in threes: June gives 5 / 3 = 1, December 11 / 3 = 3 and
    // so the default.
    switch ((Month - 1) / 3) {
    case 0: return QColor(242, 242, 255);
    case 1: return QColor(239, 245, 240);
    case 2: return QColor(255, 240, 240);
    default: return QColor(255, 255, 236);
    }
}

// The fill with 5 % of a dark red in it: the month number's watermark.
QColor watermarkOf(const QColor& Fill)
{
    // For the first quarter's fill (242, 242, 255), red is 229.9 + 2.5 = 232.4 and becomes 232,
    // green 229.9 becomes 230 and blue 242.25 becomes 242: a shade just dark enough to read
    // against the fill.
    auto mix = [](int Channel, int Dark) { return int(std::lround(Channel * 0.95 + Dark * 0.05)); };
    return QColor(mix(Fill.red(), 50), mix(Fill.green(), 0), mix(Fill.blue(), 0));
}

// Yellow lowered or raised by 64 on each channel, clamped.
const QColor kMarkOuter(191, 191, 0);
const QColor kMarkInner(255, 255, 64);

}  // namespace

// Builds the controls whatever the mode; showJournalParts, called last, decides whether they are
// seen. FDateNavigator must exist already, as its callbacks are set here.
void TNotesAndJournalsForm::makeJournalParts()
{
    FDateNavigator->OnSelectionChanged = [this] { journalSelectionChanged(); };
    // The months moving by themselves change nothing else.
    FDateNavigator->OnPeriodChanged = nullptr;
    FDateNavigator->OnDragOver = [this](QObject* Source, const QPoint&) { return AcceptsJournalDrag(Source); };
    FDateNavigator->OnDragDrop = [this](QObject* Source, const QPoint& At) { DropOnJournalDate(Source, At); };
    FDateNavigator->OnCustomDrawContent = [this](TDateNavigatorContentDraw& Draw) { drawJournalMonth(Draw); };
    FDateNavigator->OnCustomDrawDayNumber = [this](TDateNavigatorDayDraw& Draw) { drawJournalDay(Draw); };

    tbJournalDate = new QToolBar(QStringLiteral("Date Toolbar"), MainWindow());
    tbJournalDate->setObjectName(QStringLiteral("tbJournalDate"));
    edDateFrom = new TvelmEdit(tbJournalDate);
    edDateFrom->setObjectName(QStringLiteral("edDateFrom"));
    edDateFrom->setMinimumWidth(90);
    edDateFrom->setMaximumWidth(120);
    tbJournalDate->addWidget(edDateFrom);
    actGoToDate = new QAction(QStringLiteral("Go To Date"), this);
    actGoToDate->setObjectName(QStringLiteral("actGoToDate"));
    actGoToDate->setToolTip(QStringLiteral("Go To Journal Date"));
    actGoToToday = new QAction(QStringLiteral("Go To Today"), this);
    actGoToToday->setObjectName(QStringLiteral("actGoToToday"));
    actGoToToday->setToolTip(QStringLiteral("Go To Today"));
    tbJournalDate->addAction(actGoToDate);
    tbJournalDate->addAction(actGoToToday);
    connect(actGoToDate, &QAction::triggered, this, [this] { GoToDate(); });
    connect(actGoToToday, &QAction::triggered, this, [this] { GoToToday(); });
    connect(edDateFrom, &QLineEdit::returnPressed, this, [this] { GoToDate(); });

    SpTBXSubmenuItem6 = new QMenu(QStringLiteral("Show"), this);
    SpTBXSubmenuItem6->setObjectName(QStringLiteral("SpTBXSubmenuItem6"));
    SpTBXSubmenuItem6->setToolTip(QStringLiteral("Filter Selective Items"));
    auto* group = new QActionGroup(SpTBXSubmenuItem6);
    const char* captions[3] = {"Show Journals for All Shown Dates", "Show Journals for Selected Dates",
                               "Show All Journals"};
    // The tag is the view mode itself: 0 lists all shown dates, 1 the selected dates, 2
    // everything. The order of the captions must therefore match the numbers stored in
    // FDateNavigator->Tag and in the settings.
    for (int tag = 0; tag < 3; ++tag) {
        QAction* item = SpTBXSubmenuItem6->addAction(QString::fromLatin1(captions[tag]));
        item->setObjectName(QStringLiteral("ShowJournals%1").arg(tag));
        item->setData(tag);
        item->setCheckable(true);
        group->addAction(item);
        ShowItems[tag] = item;
        connect(item, &QAction::triggered, this, [this, tag] { SetJournalViewMode(tag); });
    }
    // On opening, the item of the mode is the checked one.
    connect(SpTBXSubmenuItem6, &QMenu::aboutToShow, this, [this] {
        // setChecked does not emit triggered, so ticking the right item on opening does not run
        // SetJournalViewMode.
        for (QAction* item : ShowItems)
            item->setChecked(item->data().toInt() == FDateNavigator->Tag);
    });
    // The toolbar and the menu bar share this one menu action, so a single setVisible in
    // showJournalParts hides the submenu in both places.
    tbJournalDate->addAction(SpTBXSubmenuItem6->menuAction());
    tbMainMenu()->addMenu(SpTBXSubmenuItem6);
    // A row of its own, so the box never ends squeezed behind the others.
    MainWindow()->addToolBarBreak(Qt::TopToolBarArea);
    MainWindow()->addToolBar(Qt::TopToolBarArea, tbJournalDate);
    showJournalParts();
}

void TNotesAndJournalsForm::showJournalParts()
{
    // A null toolbar means makeJournalParts has not run, and the other controls made there do not
    // exist either.
    if (!tbJournalDate)
        return;
    FDateNavigator->setVisible(FJournalMode);
    tbJournalDate->setVisible(FJournalMode);
    SpTBXSubmenuItem6->menuAction()->setVisible(FJournalMode);
    actGoToToday->setVisible(FJournalMode);
    actGoToToday->setEnabled(FJournalMode);
    actGoToDate->setVisible(FJournalMode);
    actGoToDate->setEnabled(FJournalMode);
    if (!FJournalMode)
        return;
    if (dm)
        ApplyDateNavigatorOptions(dm->Options.dnStartOfWeek, dm->Options.dnFirstWeekOfYear,
                                  dm->Options.dnShowWeekNumbers);
}

// ---- Settings

void TNotesAndJournalsForm::loadJournalSettings()
{
    TDateTime last = 0;
    try {
        TvelmRegistry registry(MainSettingsFile());
        if (registry.OpenKey(kJournalsSettings, false)) {
            if (registry.ValueExists(kViewModeKey)) {
                const int mode = registry.ReadInteger(kViewModeKey);
                // Keeps Tag within the three modes: a stored 7 becomes 2, the view of all
                // journals. If the value is missing, Tag stays as it was.
                FDateNavigator->Tag = mode >= 0 && mode <= 2 ? mode : 2;
            }
            if (registry.ValueExists(kLastDateKey))
                last = registry.ReadDateTime(kLastDateKey);
        }
    } catch (const std::exception& error) {
        qWarning("The journals window's settings were not read: %s", error.what());
    }
    // Done outside the try block, so the box gets a date even when reading failed. A missing date
    // leaves last at 0 and gives today.
    edDateFrom->setAsdate(last > 1 ? last : Today());
}

void TNotesAndJournalsForm::saveJournalSettings()
{
    try {
        TvelmRegistry registry(MainSettingsFile());
        if (!registry.OpenKey(kJournalsSettings, true))
            return;
        registry.WriteInteger(kViewModeKey, FDateNavigator->Tag);
        const TDateTime date = ReadJournalDateText(edDateFrom->text());
        // Text that gives no date above 1 is not written, so the date stored earlier remains.
        if (date > 1)
            registry.WriteDateTime(kLastDateKey, date);
    } catch (const std::exception& error) {
        qWarning("The journals window's settings were not written: %s", error.what());
    }
}

// ---- The range

void TNotesAndJournalsForm::ApplyDateNavigatorOptions(int StartOfWeek, int FirstWeekOfYear, bool ShowWeekNumbers)
{
    if (!FDateNavigator)
        return;
    FDateNavigator->SetStartOfWeek(StartOfWeek);
    FDateNavigator->SetFirstWeekOfYear(FirstWeekOfYear);
    FDateNavigator->SetShowWeekNumbers(ShowWeekNumbers);
}

// Copies the navigator's mode, shown months and selection into State, for the range text, the
// marks and the range comparison. Outside journal mode it returns false and leaves State
// untouched.
bool TNotesAndJournalsForm::JournalDateNavigator(TJournalDateNavigator& State) const
{
    if (!FJournalMode)
        return false;
    State.Mode = FDateNavigator->Tag;
    State.FirstShown = FDateNavigator->FirstDate();
    State.LastShown = FDateNavigator->LastDate();
    State.Selected = FDateNavigator->Model().Selection();
    return true;
}

void TNotesAndJournalsForm::GetJournalRangeText(QString& Text) const
{
    // Cleared first, so outside journal mode the caller gets an empty text and not its old one.
    Text.clear();
    TJournalDateNavigator state;
    if (JournalDateNavigator(state))
        Text = JournalRangeText(state);
}

QString TNotesAndJournalsForm::JournalDateRangeDescription() const
{
    QString text;
    GetJournalRangeText(text);
    return text;
}

int TNotesAndJournalsForm::JournalViewMode() const
{
    return FDateNavigator->Tag;
}

// ---- The marks

void TNotesAndJournalsForm::LoadJournalDateMarks(double Until, double From)
{
    if (!FJournalMode || !dm || !dm->Zentv || !dm->Connected() || !dm->Folders || !dm->Folders->GetActive() ||
        !dm->DiaryProperties || !dm->DiaryProperties->GetActive())
        return;
    TJournalDateNavigator state;
    JournalDateNavigator(state);
    // A 0 for either end means the navigator's own shown end. Mind the parameter order: Until
    // comes before From.
    if (From == 0)
        From = state.FirstShown;
    if (Until == 0)
        Until = state.LastShown;
    // Written back so that the status text names the range actually read, also when the caller
    // gave its own ends.
    state.FirstShown = From;
    state.LastShown = Until;
    StatusBarCaption()->setText(JournalStatusText(state));
    try {
        // The query runs before the old marks are cleared, so if it throws, the navigator keeps
        // the marks it had.
        const std::vector<double> marks = ReadJournalDateMarks(*dm->Zentv, From, Until);
        FDateNavigator->Model().ClearMarks();
        for (double day : marks)
            FDateNavigator->Model().AddMark(day);
    } catch (const std::exception& error) {
        DynaMessOK(mkError, QString::fromLocal8Bit(error.what()));
    }
    FDateNavigator->LayoutChanged();
}

// ---- The view refresh

void TNotesAndJournalsForm::RefreshJournalView(bool AfterSelectionChange)
{
    // The guard makes this return at once if a step below leads back here.
    if (!FJournalMode || FDateChangeGuard)
        return;
    // A page that cannot be written stays open as it is.
    if (!SaveCurrentDocument())
        return;
    // Held while the page, tree and date box change, so that journalSelectionChanged ignores any
    // selection change they cause. It is raised only after the save, so a refused save leaves it
    // down.
    FDateChangeGuard = true;
    if (dm) {
        // From here on the id -1 stands for no page: the module's current journal, the folder, the
        // document and the related links are all reset before the tree is rebuilt.
        dm->CurrentJournalID = -1;
        dm->SetCurrentFolder(SectionCode(), dm->CurrentFolders[size_t(SectionCode())].Type, -1, QString());
    }
    LoadItemDocument(-1, 0);
    if (dm)
        dm->ShowRelatedLinks(vstNoteLinks, -1, ltJournal);
    if (TTabCollectionItem* first = RecordTabs->TabItems()->Count() > 0 ? RecordTabs->TabItems()->Items(0) : nullptr)
        first->SetCaption(QStringLiteral("All &Related Links"));
    UpdateTree();
    // The box follows the navigator only when the user picked days there. After GoToDate or a
    // change of mode it keeps what it shows.
    if (AfterSelectionChange)
        edDateFrom->setAsdate(FDateNavigator->Date());
    FDateChangeGuard = false;
}

void TNotesAndJournalsForm::journalSelectionChanged()
{
    if (FDateChangeGuard)
        return;
    // Only the selected-days view follows the selection.
    if (FDateNavigator->Tag == 1)
        RefreshJournalView(true);
}

void TNotesAndJournalsForm::SetJournalViewMode(int Mode)
{
    // Set before the refresh, because JournalDateNavigator reads the mode from Tag.
    FDateNavigator->Tag = Mode;
    RefreshJournalView(false);
}

// Moves the navigator without a refresh of its own; callers update the tree or the marks
// themselves. The floor drops the time of day, so 45000.75 becomes 45000.
void TNotesAndJournalsForm::SetJournalDate(double Date)
{
    // The former value is put back, not simply false, so a call made inside a guarded refresh does
    // not lift the outer guard.
    const bool guarded = FDateChangeGuard;
    FDateChangeGuard = true;
    FDateNavigator->SetDate(std::floor(Date));
    FDateChangeGuard = guarded;
}

namespace {

// The range the tree was built for, to tell whether a move changed it.
struct TShownRange {
    bool Valid = false;
    double From = 0, To = 0;
    // Valid is compared along with the ends, so losing or gaining a range counts as a change too.
    bool operator==(const TShownRange&) const = default;
};

// GoToToday and GoToDate call this on both sides of the move and compare the two results. Without
// a range, Valid stays false.
TShownRange shownRange(const TNotesAndJournalsForm& Window)
{
    TJournalDateNavigator state;
    TShownRange range;
    if (Window.JournalDateNavigator(state))
        range.Valid = state.Range(range.From, range.To);
    return range;
}

}  // namespace

void TNotesAndJournalsForm::GoToToday()
{
    if (!FJournalMode)
        return;
    // Must be taken before SetJournalDate, or the comparison would set the new range against
    // itself.
    const TShownRange before = shownRange(*this);
    SetJournalDate(Today());
    // The selected-days view always follows; the other views when the
    // months shown moved, so the tree never lists another range than the
    // navigator shows.
    if (FDateNavigator->Tag == 1 || !(shownRange(*this) == before))
        RefreshJournalView(false);
    else
        LoadJournalDateMarks();
}

void TNotesAndJournalsForm::GoToDate()
{
    if (!FJournalMode)
        return;
    const TDateTime date = ReadJournalDateText(edDateFrom->text());
    // Text that gives no date above 1 is ignored: navigator, tree and box stay as they are.
    if (date <= 1)
        return;
    const TShownRange before = shownRange(*this);
    SetJournalDate(date);
    // In the view of all shown dates, a day within months already on screen leaves the range
    // equal, so the open page and the tree stay and only the marks are read again.
    if (FDateNavigator->Tag == 1 || !(shownRange(*this) == before))
        RefreshJournalView(false);
    else
        LoadJournalDateMarks();
}

// ---- Re-dating by drag and drop

bool TNotesAndJournalsForm::AcceptsJournalDrag(QObject* Source) const
{
    // A Qt item view receives its mouse events on its viewport, so the drag's source may be either
    // object. The page that moves is the focused node, which is why one must exist.
    return FJournalMode && foldersOpen() && vstNJTree && vstNJTree->FocusedNode() &&
           (Source == vstNJTree || Source == vstNJTree->viewport());
}

// Returns true only once the page has its new day. The checks are repeated here, so the drop does
// not depend on an earlier OnDragOver.
bool TNotesAndJournalsForm::DropOnJournalDate(QObject* Source, const QPoint& At)
{
    if (!AcceptsJournalDrag(Source) || !dm->DiaryProperties)
        return false;
    // A drop that hits no day, or a day value of 0 or less, changes nothing.
    const std::optional<TDateTime> day = FDateNavigator->HitTest(At);
    if (!day || *day <= 0)
        return false;
    TNavNode* node = vstNJTree->FocusedNode();
    if (!node || !node->HasData())
        return false;
    // The open page keeps its text across the move.
    if (!SaveCurrentDocument())
        return false;
    // The transaction calls are handed over as functions, so that RedateJournalPage can change
    // both rows as one unit without knowing the data module.
    TNoteStoreCalls calls;
    calls.StartTransaction = [] { dm->StartTransaction(); };
    calls.Commit = [] { return dm->CommitTransaction(); };
    calls.Rollback = [] { dm->RollbackTransaction(); };
    const int id = node->Data()->Id;
    const TJournalRedate moved = RedateJournalPage(*dm->Folders, *dm->DiaryProperties, id, *day, calls);
    if (!moved.Error.isEmpty()) {
        DynaMessOK(mkError, QStringLiteral("The journal page could not be moved to another day.\n\n%1").arg(moved.Error));
        return false;
    }
    // Unlike an error, a folder row that was not found ends the drop without a message.
    if (!moved.FolderFound)
        return false;
    // Only reached after the database change succeeded. The node's data is copied, given the new
    // date and set back, so its other fields stay as they were.
    TNavNodeData data = *node->Data();
    data.CreationDate = *day;
    node->SetData(data);
    LoadJournalDateMarks();
    // This move is guarded and starts no refresh, so the tree is updated separately below and the
    // open page is not closed.
    SetJournalDate(*day);
    UpdateTree();
    vstNJTree->viewport()->update();
    return true;
}

// ---- Drawing

void TNotesAndJournalsForm::drawJournalMonth(TDateNavigatorContentDraw& Draw) const
{
    // With a dark theme the function returns before Done is set, so these light fills are not
    // painted.
    if (ThemePalette.DarkTheme)
        return;
    const int month = DecodeDate(Draw.Month).month;
    const QColor fill = quarterColour(month);
    Draw.Canvas->fillRect(Draw.Rect, fill);
    QFont font = FDateNavigator->font();
    // Qt rejects a pixel size of 0 or less with a warning, so a rectangle without height still
    // gets 1.
    font.setPixelSize(std::max(1, Draw.Rect.height()));
    Draw.Canvas->setFont(font);
    Draw.Canvas->setPen(watermarkOf(fill));
    Draw.Canvas->drawText(Draw.Rect, Qt::AlignCenter, QString::number(month));
    Draw.Done = true;
}

void TNotesAndJournalsForm::drawJournalDay(TDateNavigatorDayDraw& Draw) const
{
    if (ThemePalette.DarkTheme || !FDateNavigator->Model().IsMarked(Draw.Day))
        return;
    Draw.Canvas->fillRect(Draw.Rect, kMarkOuter);
    // Inset by one pixel on each side, which leaves the outer colour as a frame. A selected day
    // gets the highlight colour inside but keeps the frame, so it can still be told as marked.
    Draw.Canvas->fillRect(Draw.Rect.adjusted(1, 1, -1, -1),
                          Draw.Selected ? ToQColor(ThemePalette.Highlight) : kMarkInner);
    Draw.BackgroundDone = true;
}
