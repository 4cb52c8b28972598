// The calendar window's settings (see calendar_form.h): section "Calendar"
// of the settings file, each key read only when it is there (a missing key
// leaves the value the window has), in the order of the window's table, and
// every key written at each close query. A file that cannot be opened
// leaves every value as it is, without a word; so does a navigator layout
// outside 1 to 5 months.
#include "sections/calendar/window/calendar_form.h"
#include "sections/calendar/window/calendar_task_pad.h"

#include "app/datamodule/dm.h"
#include "app/links/related_links_list.h"
#include "foundation/controls/panel.h"
#include "foundation//controls/tabset/tabset.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"
#include "platform/scheduler/date_navigator.h"
#include "platform/scheduler/scheduler_storage.h"

#include <QAction>
#include <QHeaderView>
#include <QMainWindow>
#include <QStatusBar>
#include <QToolBar>

namespace {

// Carries the calendar window's layout and options between the live widgets and the settings
// store. LoadSettings works in stages: toolbar places, resource states, the main section, then the
// view to show, which runs last so that it meets the restored options. Some values go straight
// into the scheduler, the navigator or an action; others wait in Kept, from where SaveSettings
// writes most of them back. The two methods share key names and number codes, so a key changed in
// one has to be changed in the other. Both open the toolbar keys before the section, because reads
// and writes go to the key opened last.
const QString kSection = QStringLiteral("Calendar");
// Caps the column loops in both directions. They also stop at the header's own count, so a list
// with two columns uses suffixes 0 and 1 only.
constexpr int kLinkColumns = 3;

// The toolbars' docks by number, as they are kept.
Qt::ToolBarArea areaOf(int Value)
{
    // The inverse of numberOf. Number 0 and unknown numbers both land at the top, so a stored 7
    // still gives a usable dock.
    switch (Value) {
    case 1:
        return Qt::LeftToolBarArea;
    case 2:
        return Qt::RightToolBarArea;
    case 3:
        return Qt::BottomToolBarArea;
    default:
        return Qt::TopToolBarArea;
    }
}

int numberOf(Qt::ToolBarArea Area)
{
    // The top area, and a bar that is in no area, are stored as 0, which areaOf turns back into
    // the top.
    switch (Area) {
    case Qt::LeftToolBarArea:
        return 1;
    case Qt::RightToolBarArea:
        return 2;
    case Qt::BottomToolBarArea:
        return 3;
    default:
        return 0;
    }
}

}  // namespace

// The key is built from the bar's object name, so a bar named X reads Calendar\Toolbar_X; renaming
// the object loses its stored place. Without a main window, a bar or the key, the bar stays where
// it is. Dock and Visible are tested separately, so either may be missing.
void TCalendarForm::RestoreToolbarPlace(TvelmRegistry& Registry, QToolBar* Bar)
{
    if (!MainWindow() || !Bar || !Registry.OpenKey(kSection + QStringLiteral("\\Toolbar_") + Bar->objectName(), false))
        return;
    // A dock of another tag never takes the toolbar; every dock of the window has the calendar's.
    if (Registry.ValueExists(QStringLiteral("Dock")))
        MainWindow()->addToolBar(areaOf(Registry.ReadInteger(QStringLiteral("Dock"))), Bar);
    if (Registry.ValueExists(QStringLiteral("Visible")))
        Bar->setVisible(Registry.ReadBool(QStringLiteral("Visible")));
}

// The toolbars and resource states come before the test for the section, so they are restored even
// when the section is missing. In that case the method returns early, and neither the selected
// resource nor the view is set here.
void TCalendarForm::LoadSettings()
{
    TvelmRegistry registry(MainSettingsFile());
    // 1. The toolbars' docks and visibility.
    for (QToolBar* bar : {FViewToolbar, FAppToolbar})
        RestoreToolbarPlace(registry, bar);
    // 3. The resource states, for those who keep them.
    if (dm && (dm->CurrentUser.IsAdministrator || dm->CurrentUser.IsManager))
        dm->RestoreSchedulerResourceStates(QStringLiteral("Resources"));
    // 4. The first resource of the store stands for a missing key.
    QString firstResource;
    // With no storage or an empty resource list the string stays empty, and that empty string is
    // then the fallback for the selected resource.
    if (TSchedulerStorage* storage = cxScheduler1->Storage(); storage && storage->Resources().Count() > 0)
        firstResource = storage->Resources().Item(0).ResourceID;
    // 5. The section.
    if (!registry.KeyExists(kSection) || !registry.OpenKey(kSection, false))
        return;
    auto has = [&registry](const char* Name) { return registry.ValueExists(QLatin1String(Name)); };
    auto readInt = [&registry](const char* Name) { return registry.ReadInteger(QLatin1String(Name)); };
    auto readBool = [&registry](const char* Name) { return registry.ReadBool(QLatin1String(Name)); };
    // Value is both the default and the result: a missing key leaves it untouched, so callers fill
    // it with the current state first.
    auto keep = [&](const char* Name, bool& Value) {
        if (has(Name))
            Value = readBool(Name);
    };
    auto keepInt = [&](const char* Name, int& Value) {
        if (has(Name))
            Value = readInt(Name);
    };
    // Setting a new tick makes the action emit toggled, but not triggered, so only slots connected
    // to toggled run during loading.
    auto tick = [&](const char* Name, QAction* Action) {
        if (has(Name))
            Action->setChecked(readBool(Name));
    };

    // Position and size belong to the form only while it is a top-level window; embedded in a
    // parent, the parent's layout decides them. A stored maximized state wins, and the stored
    // rectangle is then not applied. Width stands for all four numbers, which SaveSettings writes
    // together.
    const bool bordered = isWindow();
    if (bordered && has("Maximized") && readBool("Maximized"))
        setWindowState(windowState() | Qt::WindowMaximized);
    else if (bordered && has("Width"))
        setGeometry(readInt("Left"), readInt("Top"), readInt("Width"), readInt("Height"));
    // The fallback applies only when the key is missing; a key that is there with an empty text is
    // taken as it is.
    FSelectedResourceID = has("SelectedResourceID") ? registry.ReadString(QStringLiteral("SelectedResourceID")) : firstResource;
    if (has("PanelSectionHeader.visible"))
        PanelSectionHeader()->setVisible(readBool("PanelSectionHeader.visible"));
    if (has("StatusBar.visible"))
        tbStatusBar()->setVisible(readBool("StatusBar.visible"));
    keepInt("RecordTabs.index", RecordTabsTag);
    // The stored index may come from a window with more tabs. With three tabs, a stored 7 becomes
    // 2 and a stored -1 becomes 0. The change handler then runs even without a key, so the page
    // shown agrees with the tag.
    RecordTabsTag = std::clamp(RecordTabsTag, 0, static_cast<int>(PanelTabs.size()) - 1);
    RecordTabsChange(RecordTabsTag);
    keepInt("TBXSubmenuItem31.tag", Kept.FlagTag);
    keep("ShowEventBalloon", Kept.ShowEventBalloon);
    keep("ShowTaskBalloon", Kept.ShowTaskBalloon);
    // One setter takes both zone and visibility, so both start from the scheduler's present
    // values. If only one key is there, the other half is handed back unchanged.
    int zone = cxScheduler1->AdditionalTimeZone();
    bool showZone = cxScheduler1->ShowAdditionalTimeZone();
    keepInt("AdditionalTimeZone", zone);
    keep("ShowAdditionalTimeZone", showZone);
    cxScheduler1->SetAdditionalTimeZone(zone, showZone);
    int columns = DateNavigator->Model().Columns();
    int rows = DateNavigator->Model().Rows();
    keepInt("DateNavigator.ColCount", columns);
    keepInt("DateNavigator.RowCount", rows);
    // The grid is accepted or refused as a pair: 2 columns with a missing row key keeps the
    // present rows, while 6 columns by 1 row changes neither number. The minimum width is taken
    // after the grid is set, since the size hint has to be that of the new grid.
    if (columns >= 1 && columns <= 5 && rows >= 1 && rows <= 5) {
        DateNavigator->SetFixedGrid(columns, rows);
        ControlBox->setMinimumWidth(DateNavigator->sizeHint().width());
    }
    if (has("DateNavigator.Visible"))
        DateNavigator->setVisible(readBool("DateNavigator.Visible"));
    // This key governs PanelAppsDet, not the ControlBox widget whose name it bears; SaveSettings
    // reads the same panel.
    if (has("ControlBox.Visible"))
        PanelAppsDet->setVisible(readBool("ControlBox.Visible"));
    // The value goes into the field without inversion and is saved the same way, so both sides
    // must keep the same sense. The box is placed only after the field is known.
    if (has("DateNavigator.ViewPositionRight"))
        FNavigatorLeft = readBool("DateNavigator.ViewPositionRight");
    placeControlBox();
    // Written, but the global week setting replaces it at creation.
    keepInt("StartOfTheWeek", Kept.StartOfTheWeek);
    if (has("TimeBarIntervals"))
        cxScheduler1->SetTimeScale(readInt("TimeBarIntervals"));
    if (has("Week.CompressWeekends"))
        cxScheduler1->SetWeekCompressWeekends(readBool("Week.CompressWeekends"));
    if (has("Month.CompressWeekends"))
        cxScheduler1->SetMonthCompressWeekends(readBool("Month.CompressWeekends"));
    const std::pair<const char*, TSchedulerViewMode> groupings[] = {
        {"Day.GroupingKind", TSchedulerViewMode::Day},
        {"Week.GroupingKind", TSchedulerViewMode::Week},
        {"Month.GroupingKind", TSchedulerViewMode::Month}};
    for (const auto& [name, view] : groupings)
        if (has(name))
            cxScheduler1->SetGrouping(view, GroupingFromInt(readInt(name)));
    keep("Week.ShowTimeAsClock", Kept.WeekShowTimeAsClock);
    keep("Month.ShowTimeAsClock", Kept.MonthShowTimeAsClock);
    // The single action shows the month's value; the week's value lives only in Kept and is saved
    // from there.
    actShowTimeAsClock->setChecked(Kept.MonthShowTimeAsClock);
    // The view keeps it; the tick is not restored from it.
    if (has("Day.AlwaysShowEventTime"))
        cxScheduler1->SetAlwaysShowEventTime(readBool("Day.AlwaysShowEventTime"));
    tick("ShowAppTypeOnEvent", actShowAppTypeOnEvent);
    tick("ShowWorkTimeOnly", actWorkTimeOnly);
    // Both views are set from the action rather than from the key, so they agree with the tick
    // even when the key is missing.
    cxScheduler1->SetDayWorkTimeOnly(actWorkTimeOnly->isChecked());
    cxScheduler1->SetTimeGridWorkTimeOnly(actWorkTimeOnly->isChecked());
    if (has("TG.MajorUnit"))
        cxScheduler1->SetTimeGridMajorUnit(TimeGridUnitFromInt(readInt("TG.MajorUnit")));
    if (has("ResourceHeaders.ImagePosition")) {
        const int place = readInt("ResourceHeaders.ImagePosition");
        // The range is checked before the cast, so a number outside 0 to 3 never becomes an
        // enumerator and the present position stays.
        if (place >= 0 && place <= 3)
            cxScheduler1->SetResourceImagePosition(static_cast<TResourceImagePosition>(place));
    }
    if (has("ResourceHeaders.RotateCaptions"))
        cxScheduler1->SetRotateResourceCaptions(readBool("ResourceHeaders.RotateCaptions"));
    tick("EventGradients", actEventGradients);
    keep("ShowTasksOtherColor", Kept.ShowTasksOtherColor);
    keepInt("OverlayTaskColor", Kept.OverlayTaskColor);
    keep("ShowOverlayTaskIcons_OpenClosed", Kept.IconsOpenClosed);
    keep("ShowOverlayTaskIcons_Priority", Kept.IconsPriority);
    keep("ShowOverlayTaskIcons_Status", Kept.IconsStatus);
    keep("ShowOverlayTaskGauge", Kept.OverlayTaskGauge);
    if (has("ResourcesPerPage"))
        cxScheduler1->SetResourcesPerPage(readInt("ResourcesPerPage"));
    if (has("SelectedDays.Count"))
        FSelectedDaysCount = std::max(0, readInt("SelectedDays.Count"));
    // Read while the section is still open but used only at the end. A missing key counts as mode
    // 0.
    const int mode = has("CalendarViewMode") ? readInt("CalendarViewMode") : 0;

    // The related-links list's columns.
    keepInt("vstAppLinks.Header.SortColumn", Kept.LinksSortColumn);
    keepInt("vstAppLinks.Header.SortDirection", Kept.LinksSortDirection);
    QHeaderView* header = vstAppLinks->header();
    std::vector<std::pair<int, int>> positions;
    for (int n = 0; n < kLinkColumns && n < header->count(); ++n) {
        const QString suffix = QString::number(n);
        // The floor of 8 pixels keeps a column wide enough to be seen and grabbed: a stored 0
        // becomes 8, a stored 120 stays.
        if (registry.ValueExists(QStringLiteral("vstAppLinks.ListViewColWid.") + suffix))
            header->resizeSection(n, std::max(8, registry.ReadInteger(QStringLiteral("vstAppLinks.ListViewColWid.") + suffix)));
        if (registry.ValueExists(QStringLiteral("vstAppLinks.ListViewColVis.") + suffix))
            vstAppLinks->setColumnHidden(n, !registry.ReadBool(QStringLiteral("vstAppLinks.ListViewColVis.") + suffix));
        if (registry.ValueExists(QStringLiteral("vstAppLinks.ListViewColPos.") + suffix))
            positions.emplace_back(registry.ReadInteger(QStringLiteral("vstAppLinks.ListViewColPos.") + suffix), n);
    }
    // Moving columns in ascending target order keeps those already placed where they are. With
    // stored positions 2, 0, 1 for columns 0, 1, 2, column 1 goes to place 0, column 2 to place 1,
    // and column 0 is then already at 2.
    std::sort(positions.begin(), positions.end());
    for (const auto& [position, column] : positions)
        if (position >= 0 && position < header->count())
            header->moveSection(header->visualIndex(column), position);
    // The sort column is a logical index, so the moves above do not affect it. An index outside
    // the header, such as -1, leaves the list unsorted here. Direction 0 is ascending; other
    // numbers are descending.
    if (Kept.LinksSortColumn >= 0 && Kept.LinksSortColumn < header->count())
        vstAppLinks->sortByColumn(Kept.LinksSortColumn, Kept.LinksSortDirection == 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
    keepInt("cbAppSearchField", Kept.SearchField);
    keepInt("cbAppSearchOperator", Kept.SearchOperator);
    if (has("cbAppFieldsSearchTerm"))
        Kept.SearchTerm = registry.ReadString(QStringLiteral("cbAppFieldsSearchTerm"));
    // The panel gets the same registry object with the section open, so this must come before the
    // key is closed.
    if (TaskPadPanel)
        TaskPadPanel->LoadSettings(registry);
    registry.CloseKey();

    // The view of the mode ("CalendarViewMode"); other values run none.
    if (mode == 0 || mode == 1 || mode == 2 || mode == 3 || mode == 5 || mode == 6)
        ShowCustomDaysCalendarExecute(mode);
}

// A standard exception anywhere inside ends the saving with a warning, so the caller sees no
// failure from it.
void TCalendarForm::SaveSettings()
{
    try {
        TvelmRegistry registry(MainSettingsFile());
        if (MainWindow())
            for (QToolBar* bar : {FViewToolbar, FAppToolbar, tbQuickSearch})
                if (bar && registry.OpenKey(kSection + QStringLiteral("\\Toolbar_") + bar->objectName(), true)) {
                    registry.WriteInteger(QStringLiteral("Dock"), numberOf(MainWindow()->toolBarArea(bar)));
                    // Visibility is asked relative to the main window, so a bar still counts as
                    // shown when the main window itself is hidden or minimized.
                    registry.WriteBool(QStringLiteral("Visible"), bar->isVisibleTo(MainWindow()));
                }
        if (!registry.OpenKey(kSection, true))
            return;
        auto writeInt = [&registry](const char* Name, int Value) { registry.WriteInteger(QLatin1String(Name), Value); };
        auto writeBool = [&registry](const char* Name, bool Value) { registry.WriteBool(QLatin1String(Name), Value); };
        if (isWindow()) {
            writeBool("Maximized", isMaximized());
            // The rectangle is written only in the normal state. A maximized or minimized window
            // leaves the four stored numbers as they were, so the last normal size is kept.
            if (windowState() == Qt::WindowNoState) {
                writeInt("Top", y());
                writeInt("Left", x());
                writeInt("Width", width());
                writeInt("Height", height());
            }
        }
        registry.WriteString(QStringLiteral("SelectedResourceID"), cxScheduler1->SelectedResourceID());
        // isHidden tells whether the widget itself was hidden, whereas isVisible would also be
        // false when a parent is not showing. The other panels below use it for the same reason.
        writeBool("PanelSectionHeader.visible", !PanelSectionHeader()->isHidden());
        writeBool("StatusBar.visible", !tbStatusBar()->isHidden());
        writeInt("RecordTabs.index", RecordTabsTag);
        writeInt("TBXSubmenuItem31.tag", Kept.FlagTag);
        writeBool("ShowEventBalloon", Kept.ShowEventBalloon);
        writeBool("ShowTaskBalloon", Kept.ShowTaskBalloon);
        writeInt("AdditionalTimeZone", cxScheduler1->AdditionalTimeZone());
        writeBool("ShowAdditionalTimeZone", cxScheduler1->ShowAdditionalTimeZone());
        writeInt("DateNavigator.ColCount", DateNavigator->Model().Columns());
        writeInt("DateNavigator.RowCount", DateNavigator->Model().Rows());
        writeBool("DateNavigator.Visible", !DateNavigator->isHidden());
        writeBool("ControlBox.Visible", !PanelAppsDet->isHidden());
        writeBool("DateNavigator.ViewPositionRight", FNavigatorLeft);
        writeInt("StartOfTheWeek", cxScheduler1->StartOfWeek());
        writeInt("TimeBarIntervals", cxScheduler1->TimeScale());
        writeBool("Week.CompressWeekends", cxScheduler1->WeekCompressWeekends());
        writeBool("Month.CompressWeekends", cxScheduler1->MonthCompressWeekends());
        // The enumerators are stored as plain numbers, so renumbering the grouping type would
        // change what existing files mean to GroupingFromInt.
        writeInt("Day.GroupingKind", static_cast<int>(cxScheduler1->StoredGrouping(TSchedulerViewMode::Day)));
        writeInt("Week.GroupingKind", static_cast<int>(cxScheduler1->StoredGrouping(TSchedulerViewMode::Week)));
        writeInt("Month.GroupingKind", static_cast<int>(cxScheduler1->StoredGrouping(TSchedulerViewMode::Month)));
        writeBool("Week.ShowTimeAsClock", Kept.WeekShowTimeAsClock);
        writeBool("Month.ShowTimeAsClock", actShowTimeAsClock->isChecked());
        writeBool("Day.AlwaysShowEventTime", cxScheduler1->AlwaysShowEventTime());
        writeBool("ShowAppTypeOnEvent", actShowAppTypeOnEvent->isChecked());
        writeBool("ShowWorkTimeOnly", actWorkTimeOnly->isChecked());
        writeInt("TG.MajorUnit", static_cast<int>(cxScheduler1->TimeGridMajorUnit()));
        writeInt("ResourceHeaders.ImagePosition", static_cast<int>(cxScheduler1->ResourceImagePosition()));
        writeBool("ResourceHeaders.RotateCaptions", cxScheduler1->RotateResourceCaptions());
        writeBool("EventGradients", actEventGradients->isChecked());
        writeBool("ShowTasksOtherColor", Kept.ShowTasksOtherColor);
        writeInt("OverlayTaskColor", Kept.OverlayTaskColor);
        writeBool("ShowOverlayTaskIcons_OpenClosed", Kept.IconsOpenClosed);
        writeBool("ShowOverlayTaskIcons_Priority", Kept.IconsPriority);
        writeBool("ShowOverlayTaskIcons_Status", Kept.IconsStatus);
        writeBool("ShowOverlayTaskGauge", Kept.OverlayTaskGauge);
        writeInt("ResourcesPerPage", cxScheduler1->ResourcesPerPage());
        // Outside the day view the count is stored as 0, whatever days are selected.
        writeInt("SelectedDays.Count", cxScheduler1->DayViewActive() ? static_cast<int>(cxScheduler1->SelectedDays().size()) : 0);
        writeInt("CalendarViewMode", ViewMode());
        QHeaderView* header = vstAppLinks->header();
        // The live indicator is preferred. If it points past the last column, the value kept from
        // loading is written instead.
        writeInt("vstAppLinks.Header.SortColumn", header->sortIndicatorSection() < header->count() ? header->sortIndicatorSection() : Kept.LinksSortColumn);
        writeInt("vstAppLinks.Header.SortDirection", header->sortIndicatorOrder() == Qt::AscendingOrder ? 0 : 1);
        for (int n = 0; n < kLinkColumns && n < header->count(); ++n) {
            const QString suffix = QString::number(n);
            registry.WriteInteger(QStringLiteral("vstAppLinks.ListViewColWid.") + suffix, header->sectionSize(n));
            // Suffix n is the logical column and the value its visual place, the pairing
            // LoadSettings needs to move the columns back.
            registry.WriteInteger(QStringLiteral("vstAppLinks.ListViewColPos.") + suffix, header->visualIndex(n));
            registry.WriteBool(QStringLiteral("vstAppLinks.ListViewColVis.") + suffix, !vstAppLinks->isColumnHidden(n));
        }
        writeInt("cbAppSearchField", Kept.SearchField);
        writeInt("cbAppSearchOperator", Kept.SearchOperator);
        registry.WriteString(QStringLiteral("cbAppFieldsSearchTerm"), Kept.SearchTerm);
        if (TaskPadPanel)
            TaskPadPanel->SaveSettings(registry);
        // Comes after the task pad has written its part; an exception above skips this call.
        registry.UpdateFile();
    } catch (const std::exception& error) {
        // A close is never refused for its settings.
        qWarning("The calendar's settings were not saved: %s", error.what());
    }
}
