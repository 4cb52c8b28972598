// The item-section window's settings (see item_section_settings.h).
#include "sections/finance/frame/item_section_settings.h"

#include "foundation/settings/velm_registry.h"

namespace {

// Carries a window's settings between plain values and one section of the registry object. Load
// and Save spell the same keys, some fixed and some formed from Names, so a key renamed in one
// must be renamed in the other. The reader assigns through a reference only when the key is
// present, which leaves the caller's value standing as the default. Both methods open the section
// first, and the list layout functions they call depend on that.
class TReader {
public:
    explicit TReader(TvelmRegistry& Registry) : FRegistry(Registry) {}
    void Bool(const QString& Name, bool& Value)
    {
        if (FRegistry.ValueExists(Name))
            Value = FRegistry.ReadBool(Name);
    }
    void Integer(const QString& Name, int& Value)
    {
        if (FRegistry.ValueExists(Name))
            Value = FRegistry.ReadInteger(Name);
    }

private:
    TvelmRegistry& FRegistry;
};

QString L(const char* Text) { return QString::fromLatin1(Text); }

}  // namespace

// Two things must be set beforehand, as they are not read from the section: HasBorder, which
// decides on the placement keys, and the column vectors of List and Links, since only as many
// columns are read as they already hold.
bool TItemSectionSettings::Load(TvelmRegistry& Registry, const TItemSectionSettingsNames& Names)
{
    // The false asks not to make a missing section; the method then returns with all values
    // untouched.
    if (!Registry.OpenKey(Names.Section, false))
        return false;
    TReader r(Registry);
    if (HasBorder) {
        r.Bool(L("Maximized"), Maximized);
        r.Integer(L("Top"), Top);
        r.Integer(L("Left"), Left);
        r.Integer(L("Width"), Width);
        r.Integer(L("Height"), Height);
    }
    r.Bool(L("PanelSectionHeader.visible"), SectionHeaderVisible);
    r.Bool(L("StatusBar.visible"), StatusBarVisible);
    r.Integer(L("TBXSubmenuItem31.tag"), FlagMarkerTag);
    r.Integer(L("RecordTabs.index"), RecordTabsIndex);
    if (Names.HasThumbnails)
        r.Bool(L("CardViewShowImage"), CardViewShowImage);
    ReadListLayout(Registry, Names.ListPrefix, List);
    ReadListLayout(Registry, Names.LinksPrefix, Links);
    r.Bool(Names.DetSplitter + L(".shrunken"), DetShrunken);
    r.Integer(Names.DetPanel + L(".height"), DetHeight);
    r.Bool(Names.NavSplitter + L(".shrunken"), NavShrunken);
    r.Integer(Names.NavPanel + L(".width"), NavWidth);
    // The grid prefix is joined without a dot: "CardView" gives "CardViewPageMarginLeft", while
    // "PasswordGrid." brings its own dot. The panel and splitter keys above add theirs.
    const QString& g = Names.GridPrefix;
    r.Integer(g + L("PageMarginLeft"), MarginLeft);
    r.Integer(g + L("PageMarginRight"), MarginRight);
    r.Integer(g + L("PageMarginTop"), MarginTop);
    r.Integer(g + L("PageMarginBottom"), MarginBottom);
    r.Integer(g + L("CellSpacingH"), SpacingH);
    r.Integer(g + L("CellSpacingV"), SpacingV);
    r.Integer(g + L("DefaultCell_Width"), CardWidth);
    r.Integer(g + L("ArrangementLayout"), ArrangementLayout);
    return true;
}

void TItemSectionSettings::Save(TvelmRegistry& Registry, const TItemSectionSettingsNames& Names) const
{
    // Here the true lets the section be made. If it cannot be opened, nothing is written and the
    // caller is not told.
    if (!Registry.OpenKey(Names.Section, true))
        return;
    // Load asks only for a border, so a window without WritesPlacement still takes up a stored
    // placement but never changes it.
    if (Names.WritesPlacement && HasBorder) {
        Registry.WriteBool(L("Maximized"), Maximized);
        // A maximized or minimized window's bounds are not those to restore, so the four stored
        // numbers stay as they were; only the Maximized flag is renewed.
        if (!Maximized && !Minimized) {
            Registry.WriteInteger(L("Top"), Top);
            Registry.WriteInteger(L("Left"), Left);
            Registry.WriteInteger(L("Width"), Width);
            Registry.WriteInteger(L("Height"), Height);
        }
    }
    Registry.WriteBool(L("PanelSectionHeader.visible"), SectionHeaderVisible);
    Registry.WriteBool(L("StatusBar.visible"), StatusBarVisible);
    Registry.WriteInteger(L("TBXSubmenuItem31.tag"), FlagMarkerTag);
    Registry.WriteInteger(L("RecordTabs.index"), RecordTabsIndex);
    if (Names.HasThumbnails)
        Registry.WriteBool(L("CardViewShowImage"), CardViewShowImage);
    WriteListLayout(Registry, Names.ListPrefix, List);
    WriteListLayout(Registry, Names.LinksPrefix, Links);
    Registry.WriteBool(Names.DetSplitter + L(".shrunken"), DetShrunken);
    // With a stored height of 162 and the panel collapsed, the flag becomes true and 162 stays for
    // the next opening.
    if (!DetShrunken)
        Registry.WriteInteger(Names.DetPanel + L(".height"), DetHeight);
    Registry.WriteBool(Names.NavSplitter + L(".shrunken"), NavShrunken);
    if (!NavShrunken)
        Registry.WriteInteger(Names.NavPanel + L(".width"), NavWidth);
    const QString& g = Names.GridPrefix;
    Registry.WriteInteger(g + L("PageMarginLeft"), MarginLeft);
    Registry.WriteInteger(g + L("PageMarginRight"), MarginRight);
    Registry.WriteInteger(g + L("PageMarginTop"), MarginTop);
    Registry.WriteInteger(g + L("PageMarginBottom"), MarginBottom);
    Registry.WriteInteger(g + L("CellSpacingH"), SpacingH);
    Registry.WriteInteger(g + L("CellSpacingV"), SpacingV);
    Registry.WriteInteger(g + L("DefaultCell_Width"), CardWidth);
    Registry.WriteInteger(g + L("ArrangementLayout"), ArrangementLayout);
}
