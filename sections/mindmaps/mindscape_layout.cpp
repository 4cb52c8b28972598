// Section "Zurezuvid" of the settings file (see mindscape_layout.h).
#include "sections/mindmaps/mindscape_layout.h"

#include "foundation/settings/velm_registry.h"
#include "platform/canvas/mindscape_model.h"

namespace {

using M = TMindscapeModel;

// Copies the mind maps window's settings between a registry key and three objects: the layout
// struct, the map canvas model and the folder canvas model. Tables pair a key name with a pointer
// to a model member, and reading and writing walk the same tables, so an option added to one is
// both loaded and saved. Values that need a condition or a conversion of their own are handled
// singly beside those loops. Both functions work on the key the caller has already opened, and
// writing leaves the call to UpdateFile to the caller.
struct TIntKey {
    const char* Name;
    int M::*Field;
};
// Colours need a table of their own: a pointer to a TColor32 member cannot stand in for a pointer
// to an int member, and the value is cast on its way in and out.
struct TColorKey {
    const char* Name;
    TColor32 M::*Field;
};
// Kept apart from the integers because these go through ReadBool and WriteBool.
struct TBoolKey {
    const char* Name;
    bool M::*Field;
};

// The map canvas's keys.
const TIntKey kMapInts[] = {
    {"DefConnector_LineWidth", &M::DefConnector_LineWidth},
    {"DefConnector_ConnectorType", &M::DefConnector_ConnectorType},
    {"DefConnector_ToArrowHeadSize", &M::DefConnector_ToArrowHeadSize},
    {"DefConnector_ToArrowHeadTailSize", &M::DefConnector_ToArrowHeadTailSize},
    {"DefConnector_ToArrowHeadType", &M::DefConnector_ToArrowHeadType},
    {"DefConnector_FromArrowHeadSize", &M::DefConnector_FromArrowHeadSize},
    {"DefConnector_FromArrowHeadTailSize", &M::DefConnector_FromArrowHeadTailSize},
    {"DefConnector_FromArrowHeadType", &M::DefConnector_FromArrowHeadType},
    {"DefaultCell_Width", &M::DefaultCell_Width},
    {"DefaultCell_Height", &M::DefaultCell_Height},
    {"DefaultCell_ShadowOffsetX", &M::DefaultCell_ShadowOffsetX},
    {"DefaultCell_ShadowOffsetY", &M::DefaultCell_ShadowOffsetY},
    {"DefaultCell_ShadowBlur", &M::DefaultCell_ShadowBlur},
    {"DefaultCell_ShadowIntensity", &M::DefaultCell_ShadowIntensity},
};
const TColorKey kMapColors[] = {
    {"DefConnector_LineColor", &M::DefConnector_LineColor},
    {"DefConnector_ToArrowColor", &M::DefConnector_ToArrowColor},
    {"DefConnector_FromArrowColor", &M::DefConnector_FromArrowColor},
    {"DefaultCell_TitleBackground", &M::DefaultCell_TitleBackground},
    {"DefaultCell_BodyBackground", &M::DefaultCell_BodyBackground},
    {"DefaultCell_BorderColor", &M::DefaultCell_BorderColor},
    {"DefaultCell_ShadowColor", &M::DefaultCell_ShadowColor},
};
// The key text need not match the member's name, as "mm.CanMoveCells" shows. Changing a string
// here cuts the option off from values already saved under the old key.
const TBoolKey kMapBools[] = {
    {"SnapToGrid", &M::SnapToGrid},
    {"ShowGrid", &M::ShowGrid},
    {"mm.CanMoveCells", &M::CanMoveCells},
    {"DefConnector_StaticFromPos", &M::DefConnector_StaticFromPos},
    {"DefConnector_StaticToPos", &M::DefConnector_StaticToPos},
    {"DefaultCell_BorderVisible", &M::DefaultCell_BorderVisible},
    {"DefaultCell_ShadowVisible", &M::DefaultCell_ShadowVisible},
};
// The folder canvas's keys.
const TIntKey kFolderInts[] = {
    {"mmfolder.PageMarginLeft", &M::PageMarginLeft},   {"mmfolder.PageMarginRight", &M::PageMarginRight},
    {"mmfolder.PageMarginTop", &M::PageMarginTop},     {"mmfolder.PageMarginBottom", &M::PageMarginBottom},
    {"mmfolder.CellSpacingH", &M::CellSpacingH},       {"mmfolder.CellSpacingV", &M::CellSpacingV},
    {"mmfolder.DefaultCell_Width", &M::DefaultCell_Width},
};

QString key(const char* Name)
{
    return QString::fromLatin1(Name);
}

}  // namespace

void ReadMindscapeLayout(TvelmRegistry& Registry, TMindscapeLayout& Layout, TMindscapeModel& Map,
                         TMindscapeModel& Folder)
{
    // The guard behind every key read in this function: without it a missing key would replace the
    // value the caller had set beforehand.
    auto has = [&Registry](const char* Name) { return Registry.ValueExists(key(Name)); };
    auto readInt = [&](const char* Name, int& Value) {
        if (has(Name))
            Value = Registry.ReadInteger(key(Name));
    };
    auto readBool = [&](const char* Name, bool& Value) {
        if (has(Name))
            Value = Registry.ReadBool(key(Name));
    };
    // Layout derives from TWindowPlacement, so the same object also takes the placement.
    ReadWindowPlacement(Registry, Layout);
    readBool("PanelSectionHeader.visible", Layout.SectionHeaderVisible);
    readBool("StatusBar.visible", Layout.StatusBarVisible);
    readInt("TBXSubmenuItem31.tag", Layout.FlagTag);
    readInt("RecordTabs.index", Layout.RecordTab);
    for (const TBoolKey& entry : kMapBools)
        readBool(entry.Name, Map.*entry.Field);
    // One key drives four flags, so it cannot be an entry of kMapBools, which ties each key to one
    // member.
    if (has("mm.CanSizeCells")) {
        const bool size = Registry.ReadBool(key("mm.CanSizeCells"));
        Map.CanSizeLeft = Map.CanSizeTop = Map.CanSizeRight = Map.CanSizeBottom = size;
    }
    readBool("SplitterMindscape.shrunken", Layout.NavShrunken);
    readInt("PanelMindscapeNav.width", Layout.NavWidth);
    readBool("SplitterCellsNav.shrunken", Layout.CellsNavShrunken);
    readInt("PanelCellsNav.height", Layout.CellsNavHeight);
    // "mmfolder.DefaultCell_Width" and "DefaultCell_Width" fill the same member of two different
    // models, so neither disturbs the other.
    for (const TIntKey& entry : kFolderInts)
        readInt(entry.Name, Folder.*entry.Field);
    for (const TIntKey& entry : kMapInts)
        readInt(entry.Name, Map.*entry.Field);
    // The stored number is signed while the colour is a bit pattern: -2147418112 becomes
    // 0x80010000 through the cast.
    for (const TColorKey& entry : kMapColors)
        if (has(entry.Name))
            Map.*entry.Field = static_cast<TColor32>(Registry.ReadInteger(key(entry.Name)));
    // Read as a signed integer and cast to unsigned, which keeps it out of the plain integer
    // table.
    if (has("DefaultCell_BorderWidth"))
        Map.DefaultCell_BorderWidth = static_cast<std::uint32_t>(Registry.ReadInteger(key("DefaultCell_BorderWidth")));
    readInt("vstMindscapeLinks.Header.SortColumn", Layout.LinksSortColumn);
    readInt("vstMindscapeLinks.Header.SortDirection", Layout.LinksSortDirection);
    // The count decides whether the list is touched at all. Without the key the present history
    // stays; with a count of 0 the loop does not run and the history becomes empty.
    if (has("MRUQuickSearchs.Count")) {
        // From the last entry down, so the list comes back in its stored order.
        QStringList history;
        for (int n = Registry.ReadInteger(key("MRUQuickSearchs.Count")) - 1; n >= 0; --n) {
            // Entries are numbered from 0, so a count of 4 reads MRUQuickSearch3 down to
            // MRUQuickSearch0. Blank ones are dropped and the others lose their outer blanks.
            const QString entry = Registry.ReadString(QStringLiteral("MRUQuickSearch%1").arg(n)).trimmed();
            if (!entry.isEmpty())
                history.prepend(entry);
        }
        Layout.QuickSearchHistory = history;
    }
    if (has("GridFieldsSearchTerm.text"))
        Layout.QuickSearchText = Registry.ReadString(key("GridFieldsSearchTerm.text"));
}

void WriteMindscapeLayout(TvelmRegistry& Registry, const TMindscapeLayout& Layout, const TMindscapeModel& Map,
                          const TMindscapeModel& Folder)
{
    WriteWindowPlacement(Registry, Layout);
    Registry.WriteBool(key("PanelSectionHeader.visible"), Layout.SectionHeaderVisible);
    Registry.WriteBool(key("StatusBar.visible"), Layout.StatusBarVisible);
    Registry.WriteInteger(key("TBXSubmenuItem31.tag"), Layout.FlagTag);
    // The capital in "Index" differs from the key that is read; the lookup ignores case, so both
    // name the same value.
    Registry.WriteInteger(key("RecordTabs.Index"), Layout.RecordTab);
    for (const TBoolKey& entry : kMapBools)
        Registry.WriteBool(key(entry.Name), Map.*entry.Field);
    // The left flag speaks for all four sides, since reading sets them alike.
    Registry.WriteBool(key("mm.CanSizeCells"), Map.CanSizeLeft);
    Registry.WriteBool(key("SplitterMindscape.shrunken"), Layout.NavShrunken);
    // The width is saved only while the panel is open, so collapsing it does not overwrite the
    // width to return to. The cells panel's height below follows the same rule.
    if (!Layout.NavShrunken)
        Registry.WriteInteger(key("PanelMindscapeNav.width"), Layout.NavWidth);
    Registry.WriteBool(key("SplitterCellsNav.shrunken"), Layout.CellsNavShrunken);
    if (!Layout.CellsNavShrunken)
        Registry.WriteInteger(key("PanelCellsNav.height"), Layout.CellsNavHeight);
    for (const TIntKey& entry : kFolderInts)
        Registry.WriteInteger(key(entry.Name), Folder.*entry.Field);
    for (const TIntKey& entry : kMapInts)
        Registry.WriteInteger(key(entry.Name), Map.*entry.Field);
    // The cast keeps the 32 bits and writes values from 0x80000000 up as negative numbers:
    // 0xFEDCBA98 is stored as -19088744.
    for (const TColorKey& entry : kMapColors)
        Registry.WriteInteger(key(entry.Name), static_cast<int>(Map.*entry.Field));
    Registry.WriteInteger(key("DefaultCell_BorderWidth"), static_cast<int>(Map.DefaultCell_BorderWidth));
    Registry.WriteInteger(key("vstMindscapeLinks.Header.SortColumn"), Layout.LinksSortColumn);
    Registry.WriteInteger(key("vstMindscapeLinks.Header.SortDirection"), Layout.LinksSortDirection);
    // Counts the entries really written and numbers them as well, so skipped blanks leave no gap:
    // "alpha", "", "gamma" become MRUQuickSearch0 and MRUQuickSearch1 with a count of 2. The count
    // can be written only after the loop.
    int written = 0;
    for (const QString& entry : Layout.QuickSearchHistory)
        if (!entry.trimmed().isEmpty())
            Registry.WriteString(QStringLiteral("MRUQuickSearch%1").arg(written++), entry);
    Registry.WriteInteger(key("MRUQuickSearchs.Count"), written);
    Registry.WriteString(key("GridFieldsSearchTerm.text"), Layout.QuickSearchText);
}
