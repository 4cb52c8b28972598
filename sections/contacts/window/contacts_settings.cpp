// The contacts window's settings (see contacts_settings.h).
#include "sections/contacts/window/contacts_settings.h"

#include "foundation/settings/velm_registry.h"

// Moves the contacts window's state between a plain value object and one section of the settings
// registry. The constructor fills in default column layouts, Load overlays whatever keys the
// section holds, and Save writes the values back under the same names. Both open the section
// first, and everything after that, including the search history's own Load and Save, relies on it
// staying open. HasBorder is not stored, so the owner has to set it before either call.
const char* const kContactsSettingsSection = "Contacts";

namespace {

// These prefixes serve the per-column keys only. The sort keys below spell the same prefix out in
// full, so a rename has to be made there too, and values stored under the old name would no longer
// be found.
const char* const kListPrefix = "vstContactsList";
const char* const kLinksPrefix = "vstContactLinks";
// Default widths by column index. If kContactLinkColumnCount grows without a new entry here, the
// extra widths are zero-initialized.
constexpr int kLinkWidths[kContactLinkColumnCount] = {200, 285, 100};

// Name brings its own trailing dot and Column is appended directly: "vstContactsList",
// "ListViewColWid." and 3 give "vstContactsList.ListViewColWid.3".
QString key(const char* Prefix, const char* Name, int Column)
{
    return QString::fromLatin1(Prefix) + QLatin1Char('.') + QString::fromLatin1(Name) + QString::number(Column);
}

// Reads one key only when it is there.
class TReader {
public:
    // Keeps only a reference, so the registry must outlive the reader, and its section must
    // already be open.
    explicit TReader(TvelmRegistry& Registry) : FRegistry(Registry) {}
    void Bool(const QString& Name, bool& Value)
    {
        // Value is both the fallback and the result: without this check a missing key would
        // replace the caller's default with whatever ReadBool returns.
        if (FRegistry.ValueExists(Name))
            Value = FRegistry.ReadBool(Name);
    }
    void Integer(const QString& Name, int& Value)
    {
        if (FRegistry.ValueExists(Name))
            Value = FRegistry.ReadInteger(Name);
    }
    void Text(const char* Name, QString& Value)
    {
        if (FRegistry.ValueExists(QString::fromLatin1(Name)))
            Value = FRegistry.ReadString(QString::fromLatin1(Name));
    }
    void Bool(const char* Name, bool& Value) { Bool(QString::fromLatin1(Name), Value); }
    void Integer(const char* Name, int& Value) { Integer(QString::fromLatin1(Name), Value); }

private:
    TvelmRegistry& FRegistry;
};

// N comes from the array, so the same code serves the contact list and the three link columns.
// Each key is tested by itself: a column with only a stored width keeps its default position and
// visibility.
template <size_t N>
void readColumns(TReader& Reader, const char* Prefix, std::array<TContactsColumnLayout, N>& Columns)
{
    for (int n = 0; n < int(N); ++n) {
        TContactsColumnLayout& column = Columns[size_t(n)];
        Reader.Integer(key(Prefix, "ListViewColWid.", n), column.Width);
        Reader.Integer(key(Prefix, "ListViewColPos.", n), column.Position);
        Reader.Bool(key(Prefix, "ListViewColVis.", n), column.Visible);
    }
}

// The number in the key is the column's index in Columns, not its display position: column 3 with
// {123, 7, false} is stored as ListViewColWid.3 = 123, ListViewColPos.3 = 7 and ListViewColVis.3 =
// 0. Inserting a column in the middle would therefore hand stored layouts to different columns.
template <size_t N>
void writeColumns(TvelmRegistry& Registry, const char* Prefix, const std::array<TContactsColumnLayout, N>& Columns)
{
    for (int n = 0; n < int(N); ++n) {
        const TContactsColumnLayout& column = Columns[size_t(n)];
        Registry.WriteInteger(key(Prefix, "ListViewColWid.", n), column.Width);
        Registry.WriteInteger(key(Prefix, "ListViewColPos.", n), column.Position);
        Registry.WriteBool(key(Prefix, "ListViewColVis.", n), column.Visible);
    }
}

}  // namespace

TContactsSettings::TContactsSettings()
{
    for (int n = 0; n < kContactColumnCount; ++n) {
        const TContactColumnInfo& info = ContactColumnInfo(n);
        // The braces follow the member order Width, Position, Visible. Position starts as the
        // column's own index, which gives the plain order 0, 1, 2 and so on.
        Columns[size_t(n)] = {info.Width, n, info.Visible};
    }
    for (int n = 0; n < kContactLinkColumnCount; ++n)
        LinkColumns[size_t(n)] = {kLinkWidths[n], n, true};
}

bool TContactsSettings::Load(TvelmRegistry& Registry)
{
    // With false a missing section is not created; Load then returns before touching a member, so
    // the values stay as they were.
    if (!Registry.OpenKey(QString::fromLatin1(kContactsSettingsSection), false))
        return false;
    TReader r(Registry);
    if (HasBorder) {
        r.Bool("Maximized", Maximized);
        // The flag just read decides here: when it is set, the four placement members keep their
        // values even if older placement keys are still in the section.
        if (!Maximized) {
            r.Integer("Top", Top);
            r.Integer("Left", Left);
            r.Integer("Width", Width);
            r.Integer("Height", Height);
        }
    }
    r.Bool("AlternateListViewRowColors", AlternateListViewRowColors);
    r.Bool("PanelSectionHeader.visible", SectionHeaderVisible);
    r.Bool("StatusBar.visible", StatusBarVisible);
    r.Integer("TBXSubmenuItem31.tag", FlagMarkerTag);
    r.Integer("RecordTabs.index", RecordTabsIndex);
    r.Bool("CardViewShowImage", CardViewShowImage);
    r.Bool("ShowBusinessAddressInCardView", ShowBusinessAddress);
    r.Bool("ShowHomeAddressInCardView", ShowHomeAddress);
    r.Bool("ShowOtherAddressInCardView", ShowOtherAddress);
    r.Integer("vstContactsList.Header.SortDirection", SortDirection);
    r.Integer("vstContactsList.Header.SortColumn", SortColumn);
    readColumns(r, kListPrefix, Columns);
    r.Integer("ContactGrid.PageMarginLeft", MarginLeft);
    r.Integer("ContactGrid.PageMarginRight", MarginRight);
    r.Integer("ContactGrid.PageMarginTop", MarginTop);
    r.Integer("ContactGrid.PageMarginBottom", MarginBottom);
    r.Integer("ContactGrid.CellSpacingH", SpacingH);
    r.Integer("ContactGrid.CellSpacingV", SpacingV);
    r.Integer("ContactGrid.DefaultCell_Width", CardWidth);
    r.Integer("ContactGrid.ArrangementLayout", ArrangementLayout);
    r.Integer("vstContactLinks.Header.SortDirection", LinksSortDirection);
    r.Integer("vstContactLinks.Header.SortColumn", LinksSortColumn);
    readColumns(r, kLinksPrefix, LinkColumns);
    r.Bool("SplitterContactsDet.shrunken", RecordPaneShrunken);
    // Read even for a collapsed pane, because Save leaves this key alone while the pane is
    // collapsed and it still holds the size to restore. The navigator's width below works the same
    // way.
    r.Integer("PanelContactsDet.height", RecordPaneHeight);
    r.Bool("SplitterContacts.shrunken", NavigatorShrunken);
    r.Integer("PanelContactsNav.width", NavigatorWidth);
    SearchHistory.Load(Registry);
    r.Text("GridFieldsSearchTerm.text", SearchTerm);
    r.Integer("GridSearchOperator", SearchOperator);
    r.Text("GridSearchOperator.caption", SearchOperatorCaption);
    r.Integer("GridSearchField", SearchField);
    r.Text("GridSearchField.caption", SearchFieldCaption);
    return true;
}

void TContactsSettings::Save(TvelmRegistry& Registry) const
{
    if (!Registry.OpenKey(QString::fromLatin1(kContactsSettingsSection), true))
        return;
    if (HasBorder) {
        Registry.WriteBool(QStringLiteral("Maximized"), Maximized);
        if (!Maximized) {
            Registry.WriteInteger(QStringLiteral("Top"), Top);
            Registry.WriteInteger(QStringLiteral("Left"), Left);
            Registry.WriteInteger(QStringLiteral("Width"), Width);
            Registry.WriteInteger(QStringLiteral("Height"), Height);
        }
    }
    // The names from here on must match those in Load exactly. A mismatch raises no error; the
    // value just falls back to its default at the next read.
    Registry.WriteBool(QStringLiteral("AlternateListViewRowColors"), AlternateListViewRowColors);
    Registry.WriteBool(QStringLiteral("PanelSectionHeader.visible"), SectionHeaderVisible);
    Registry.WriteBool(QStringLiteral("StatusBar.visible"), StatusBarVisible);
    Registry.WriteInteger(QStringLiteral("TBXSubmenuItem31.tag"), FlagMarkerTag);
    Registry.WriteInteger(QStringLiteral("RecordTabs.index"), RecordTabsIndex);
    Registry.WriteBool(QStringLiteral("CardViewShowImage"), CardViewShowImage);
    Registry.WriteBool(QStringLiteral("ShowBusinessAddressInCardView"), ShowBusinessAddress);
    Registry.WriteBool(QStringLiteral("ShowHomeAddressInCardView"), ShowHomeAddress);
    Registry.WriteBool(QStringLiteral("ShowOtherAddressInCardView"), ShowOtherAddress);
    Registry.WriteInteger(QStringLiteral("vstContactsList.Header.SortDirection"), SortDirection);
    Registry.WriteInteger(QStringLiteral("vstContactsList.Header.SortColumn"), SortColumn);
    writeColumns(Registry, kListPrefix, Columns);
    Registry.WriteInteger(QStringLiteral("ContactGrid.PageMarginLeft"), MarginLeft);
    Registry.WriteInteger(QStringLiteral("ContactGrid.PageMarginRight"), MarginRight);
    Registry.WriteInteger(QStringLiteral("ContactGrid.PageMarginTop"), MarginTop);
    Registry.WriteInteger(QStringLiteral("ContactGrid.PageMarginBottom"), MarginBottom);
    Registry.WriteInteger(QStringLiteral("ContactGrid.CellSpacingH"), SpacingH);
    Registry.WriteInteger(QStringLiteral("ContactGrid.CellSpacingV"), SpacingV);
    Registry.WriteInteger(QStringLiteral("ContactGrid.DefaultCell_Width"), CardWidth);
    Registry.WriteInteger(QStringLiteral("ContactGrid.ArrangementLayout"), ArrangementLayout);
    Registry.WriteInteger(QStringLiteral("vstContactLinks.Header.SortDirection"), LinksSortDirection);
    Registry.WriteInteger(QStringLiteral("vstContactLinks.Header.SortColumn"), LinksSortColumn);
    writeColumns(Registry, kLinksPrefix, LinkColumns);
    Registry.WriteBool(QStringLiteral("SplitterContactsDet.shrunken"), RecordPaneShrunken);
    if (!RecordPaneShrunken)
        Registry.WriteInteger(QStringLiteral("PanelContactsDet.height"), RecordPaneHeight);
    Registry.WriteBool(QStringLiteral("SplitterContacts.shrunken"), NavigatorShrunken);
    if (!NavigatorShrunken)
        Registry.WriteInteger(QStringLiteral("PanelContactsNav.width"), NavigatorWidth);
    SearchHistory.Save(Registry);
    Registry.WriteString(QStringLiteral("GridFieldsSearchTerm.text"), SearchTerm);
    Registry.WriteInteger(QStringLiteral("GridSearchOperator"), SearchOperator);
    Registry.WriteString(QStringLiteral("GridSearchOperator.caption"), SearchOperatorCaption);
    Registry.WriteInteger(QStringLiteral("GridSearchField"), SearchField);
    Registry.WriteString(QStringLiteral("GridSearchField.caption"), SearchFieldCaption);
}
