// The planner window's settings (see planner_settings.h).
#include "sections/planner/planner_settings.h"

#include "foundation/settings/velm_registry.h"

#include <QString>

namespace {

// The keys run parallel to GridSwitches: entry i names the switch at index i. The loops count by
// the array in the settings, so a new switch needs its key here at the same place.
const char* const kSwitchKeys[] = {"PlannerGrid.ItemGradient", "PlannerGrid.MonthGradient",
                                   "PlannerGrid.DaysGradient", "PlannerGrid.ShowDayDates",
                                   "PlannerGrid.EventShadows"};
// Parallel to FolderMargins in the same way: left, right, top, bottom.
const char* const kMarginKeys[] = {"mmfolder.PageMarginLeft", "mmfolder.PageMarginRight", "mmfolder.PageMarginTop",
                                   "mmfolder.PageMarginBottom"};
// Common prefix of the links list's keys, so column 0 has its width under
// "vstPlannerEventLinks.ListViewColWid.0".
const QString kLinks = QStringLiteral("vstPlannerEventLinks.");

// Leaves Value alone when the key is missing. This is what lets the defaults in
// TPlannerWindowSettings survive an empty or older file.
void readBool(TvelmRegistry& Registry, const QString& Key, bool& Value)
{
    if (Registry.ValueExists(Key))
        Value = Registry.ReadBool(Key);
}

// Like readBool; a number that is present is passed on as stored, without a range check.
void readInt(TvelmRegistry& Registry, const QString& Key, int& Value)
{
    if (Registry.ValueExists(Key))
        Value = Registry.ReadInteger(Key);
}

}  // namespace

// The caller opens the registry key beforehand and passes in settings that already hold the wanted
// defaults, because a missing key changes nothing. Keys are found by name, so the order here need
// not match the order of writing.
void ReadPlannerSettings(TvelmRegistry& Registry, TPlannerWindowSettings& Settings)
{
    TPlannerWindowSettings& s = Settings;
    // The placement is the base part of the settings and has its own reader, shared through the
    // section frame code.
    ReadWindowPlacement(Registry, s);
    readBool(Registry, QStringLiteral("PanelSectionHeader.visible"), s.SectionHeaderVisible);
    readBool(Registry, QStringLiteral("StatusBar.visible"), s.StatusBarVisible);
    readInt(Registry, QStringLiteral("RecordTabs.index"), s.RecordTab);
    readBool(Registry, QStringLiteral("OverlayTasks"), s.OverlayTasks);
    readBool(Registry, QStringLiteral("OverlayTaskOrigColor"), s.OverlayTaskOrigColor);
    readInt(Registry, QStringLiteral("OverlayTaskColor"), s.OverlayTaskColor);
    readBool(Registry, QStringLiteral("OverlayAppointments"), s.OverlayAppointments);
    readBool(Registry, QStringLiteral("OverlayAppOrigColor"), s.OverlayAppOrigColor);
    readInt(Registry, QStringLiteral("OverlayAppColor"), s.OverlayAppColor);
    readBool(Registry, QStringLiteral("PanelLegend.visible"), s.LegendVisible);
    // For i = 2 this reads "PlannerGrid.DaysGradient" into the day gradients' switch.
    for (size_t i = 0; i < s.GridSwitches.size(); ++i)
        readBool(Registry, QString::fromLatin1(kSwitchKeys[i]), s.GridSwitches[i]);
    // Height and collapse are separate values: a collapsed panel can still have a height to return
    // to when it is opened.
    readBool(Registry, QStringLiteral("SplitterPlannerDet.shrunken"), s.DetailsShrunken);
    readInt(Registry, QStringLiteral("PanelPlannerDet.height"), s.DetailsHeight);
    readBool(Registry, QStringLiteral("SplitterPlanner.shrunken"), s.LeftShrunken);
    readInt(Registry, QStringLiteral("PanelPlannerLeft.width"), s.LeftWidth);
    for (size_t i = 0; i < s.FolderMargins.size(); ++i)
        readInt(Registry, QString::fromLatin1(kMarginKeys[i]), s.FolderMargins[i]);
    readInt(Registry, QStringLiteral("mmfolder.CellSpacingH"), s.FolderSpacingH);
    readInt(Registry, QStringLiteral("mmfolder.CellSpacingV"), s.FolderSpacingV);
    readInt(Registry, QStringLiteral("mmfolder.DefaultCell_Width"), s.FolderBlockWidth);
    // The number in the key is the column's fixed index, not its place on screen; that is
    // Position, which changes when the user moves columns.
    for (size_t n = 0; n < s.LinkColumns.size(); ++n) {
        readInt(Registry, kLinks + QStringLiteral("ListViewColWid.%1").arg(n), s.LinkColumns[n].Width);
        readInt(Registry, kLinks + QStringLiteral("ListViewColPos.%1").arg(n), s.LinkColumns[n].Position);
        readBool(Registry, kLinks + QStringLiteral("ListViewColVis.%1").arg(n), s.LinkColumns[n].Visible);
    }
    readInt(Registry, kLinks + QStringLiteral("Header.SortColumn"), s.LinksSortColumn);
    readInt(Registry, kLinks + QStringLiteral("Header.SortDirection"), s.LinksSortDirection);
}

// The key names have to stay the same as in ReadPlannerSettings, since a name changed on one side
// only would quietly bring back the default.
void WritePlannerSettings(TvelmRegistry& Registry, const TPlannerWindowSettings& Settings)
{
    const TPlannerWindowSettings& s = Settings;
    // The placement goes first, as the stored order demands.
    WriteWindowPlacement(Registry, s);
    Registry.WriteBool(QStringLiteral("PanelSectionHeader.visible"), s.SectionHeaderVisible);
    Registry.WriteBool(QStringLiteral("StatusBar.visible"), s.StatusBarVisible);
    Registry.WriteInteger(QStringLiteral("RecordTabs.index"), s.RecordTab);
    // Appointments are written before tasks, the reverse of the reading above. The stored order
    // counts here, so these lines should not be rearranged.
    Registry.WriteBool(QStringLiteral("OverlayAppointments"), s.OverlayAppointments);
    Registry.WriteBool(QStringLiteral("OverlayAppOrigColor"), s.OverlayAppOrigColor);
    Registry.WriteInteger(QStringLiteral("OverlayAppColor"), s.OverlayAppColor);
    Registry.WriteBool(QStringLiteral("OverlayTasks"), s.OverlayTasks);
    Registry.WriteBool(QStringLiteral("OverlayTaskOrigColor"), s.OverlayTaskOrigColor);
    Registry.WriteInteger(QStringLiteral("OverlayTaskColor"), s.OverlayTaskColor);
    Registry.WriteBool(QStringLiteral("PanelLegend.visible"), s.LegendVisible);
    for (size_t i = 0; i < s.GridSwitches.size(); ++i)
        Registry.WriteBool(QString::fromLatin1(kSwitchKeys[i]), s.GridSwitches[i]);
    // A collapsed panel's height is not written, so this call does not overwrite a height stored
    // earlier. If 240 was saved and the window is later closed collapsed, 240 is not replaced;
    // with no stored height the reader keeps its default of 180.
    if (!s.DetailsShrunken)
        Registry.WriteInteger(QStringLiteral("PanelPlannerDet.height"), s.DetailsHeight);
    Registry.WriteBool(QStringLiteral("SplitterPlannerDet.shrunken"), s.DetailsShrunken);
    // The same rule for the left panel's width, whose default is 230.
    if (!s.LeftShrunken)
        Registry.WriteInteger(QStringLiteral("PanelPlannerLeft.width"), s.LeftWidth);
    Registry.WriteBool(QStringLiteral("SplitterPlanner.shrunken"), s.LeftShrunken);
    for (size_t i = 0; i < s.FolderMargins.size(); ++i)
        Registry.WriteInteger(QString::fromLatin1(kMarginKeys[i]), s.FolderMargins[i]);
    Registry.WriteInteger(QStringLiteral("mmfolder.CellSpacingH"), s.FolderSpacingH);
    Registry.WriteInteger(QStringLiteral("mmfolder.CellSpacingV"), s.FolderSpacingV);
    Registry.WriteInteger(QStringLiteral("mmfolder.DefaultCell_Width"), s.FolderBlockWidth);
    // Width, position and visibility are written together for each column, so the keys of column 0
    // all come before those of column 1.
    for (size_t n = 0; n < s.LinkColumns.size(); ++n) {
        Registry.WriteInteger(kLinks + QStringLiteral("ListViewColWid.%1").arg(n), s.LinkColumns[n].Width);
        Registry.WriteInteger(kLinks + QStringLiteral("ListViewColPos.%1").arg(n), s.LinkColumns[n].Position);
        Registry.WriteBool(kLinks + QStringLiteral("ListViewColVis.%1").arg(n), s.LinkColumns[n].Visible);
    }
    Registry.WriteInteger(kLinks + QStringLiteral("Header.SortColumn"), s.LinksSortColumn);
    Registry.WriteInteger(kLinks + QStringLiteral("Header.SortDirection"), s.LinksSortDirection);
}
