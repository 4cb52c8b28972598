// The notes window's panels and its settings (see the block of
// notes_and_journals_form.h): section "Vuzezu" for notes, "Journals" for
// journals, in the program's settings file, so the window opens again as
// the user left it.
#include "sections/notes/window/notes_and_journals_form.h"

#include "app/datamodule/dm.h"
#include "app/links/related_links_list.h"
#include "app/navigator/navigator_tree.h"
#include "foundation/controls/panel.h"
#include "foundation/controls/splitter.h"
#include "foundation/settings/velm_registry.h"
#include "platform/canvas/mindscape.h"
#include "foundation/folders/folders.h"
#include "sections/finance/frame/list_layout.h"
#include "sections/notes/editor/note_edit_form.h"
#include "app/printing/window_placement.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>

namespace {

// The widths are a fallback for SaveSettings, used for a column that has no width or was not
// captured.
constexpr int kLinkColumns = 3;
constexpr int kLinkWidths[kLinkColumns] = {150, 100, 100};

// Sets the size of panel Index of Splitter, the other panel taking the rest.
void setPanelSize(QSplitter& Splitter, int Index, int Size)
{
    // With other than two panels, 1 - Index would not name the other panel, so the call does
    // nothing.
    QList<int> sizes = Splitter.sizes();
    if (sizes.size() != 2)
        return;
    // The other panel keeps at least 1. With sizes 200 and 700, asking 250 for panel 0 gives 250
    // and 650; asking 1000 raises the total to 1001 and gives 1000 and 1. QSplitter then scales
    // the pair to the space it really has, and a size of 0 folds the panel.
    const int total = std::max(sizes[0] + sizes[1], Size + 1);
    sizes[Index] = Size;
    sizes[1 - Index] = std::max(1, total - Size);
    Splitter.setSizes(sizes);
}

int panelSize(const QSplitter& Splitter, int Index)
{
    // An index past the end gives 0, the same answer as a folded panel.
    const QList<int> sizes = Splitter.sizes();
    return Index < sizes.size() ? sizes[Index] : 0;
}

// The overview's margin and spacing keys, in the order of the canvas's fields.
const char* const kOverviewKeys[] = {"mmfolder.PageMarginLeft", "mmfolder.PageMarginRight", "mmfolder.PageMarginTop",
                                     "mmfolder.PageMarginBottom", "mmfolder.CellSpacingH", "mmfolder.CellSpacingV",
                                     "mmfolder.DefaultCell_Width"};

// Field i belongs to kOverviewKeys[i], so both lists must keep the same order and length. The
// pointers lead into Canvas itself: LoadSettings writes through them and SaveSettings reads
// through them, and they are valid only as long as Canvas lives.
std::array<int*, 7> overviewFields(TMindscape& Canvas)
{
    return {&Canvas.PageMarginLeft, &Canvas.PageMarginRight, &Canvas.PageMarginTop, &Canvas.PageMarginBottom,
            &Canvas.CellSpacingH,   &Canvas.CellSpacingV,    &Canvas.DefaultCell_Width};
}

// False for a window embedded in another and for a frameless one; neither has a placement of its
// own to store.
bool hasBorder(const QWidget& Window)
{
    return Window.isWindow() && !(Window.windowFlags() & Qt::FramelessWindowHint);
}

}  // namespace

// The mode picks the section, so it must be set before the settings are loaded and stay the same
// until they are saved, or the values go to the other section.
QString TNotesAndJournalsForm::SettingsSection() const
{
    return FJournalMode ? QStringLiteral("Journals") : QStringLiteral("Vuzezu");
}

void TNotesAndJournalsForm::SetNavigatorShrunken(bool Shrunken)
{
    if (Shrunken == FNavShrunken)
        return;
    // The width is taken before the panel is folded, since afterwards it would read 0. Sizes of 0
    // and 1 are not remembered, because unfolding to them would show nothing useful. Folding at
    // 220 stores 220, and unfolding asks for 220 again.
    if (Shrunken && panelSize(*SplitterNotes, 0) > 1)
        FNavWidth = panelSize(*SplitterNotes, 0);
    FNavShrunken = Shrunken;
    setPanelSize(*SplitterNotes, 0, Shrunken ? 0 : FNavWidth);
}

// Works like SetNavigatorShrunken, but on panel 1 of the other splitter and with a height.
void TNotesAndJournalsForm::SetNoteDetailShrunken(bool Shrunken)
{
    if (Shrunken == FDetShrunken)
        return;
    if (Shrunken && panelSize(*SplitterNotesDet, 1) > 1)
        FDetHeight = panelSize(*SplitterNotesDet, 1);
    FDetShrunken = Shrunken;
    setPanelSize(*SplitterNotesDet, 1, Shrunken ? 0 : FDetHeight);
}

// Brings the splitters in line with the stored flags and sizes without changing either. setSizes
// does not emit splitterMoved, so the handlers connected in LoadSettings do not run.
void TNotesAndJournalsForm::applyPanelSizes()
{
    setPanelSize(*SplitterNotesDet, 1, FDetShrunken ? 0 : FDetHeight);
    setPanelSize(*SplitterNotes, 0, FNavShrunken ? 0 : FNavWidth);
}

// The size on screen wins, since a size set by setSizes does not reach FNavWidth. When the panel
// is folded, the window is not visible or the splitter has no real size yet, the remembered width
// is returned.
int TNotesAndJournalsForm::NavigatorWidth() const
{
    const int shown = panelSize(*SplitterNotes, 0);
    return !FNavShrunken && shown > 1 && isVisible() ? shown : FNavWidth;
}

int TNotesAndJournalsForm::NoteDetailHeight() const
{
    const int shown = panelSize(*SplitterNotesDet, 1);
    return !FDetShrunken && shown > 1 && isVisible() ? shown : FDetHeight;
}

void TNotesAndJournalsForm::LoadSettings()
{
    // A border moved by hand unfolds or folds the panel too.
    static const char* const kWatched = "notesFoldWatched";
    // The mark on SplitterNotes stands for both connections, so a second load does not connect the
    // handlers again.
    if (!SplitterNotes->property(kWatched).toBool()) {
        SplitterNotes->setProperty(kWatched, true);
        connect(SplitterNotes, &QSplitter::splitterMoved, this, [this] {
            // Dragging the border to 0 counts as folding and leaves the last width as it was;
            // dragging it back out to 180 unfolds the panel and makes 180 the new width.
            FNavShrunken = panelSize(*SplitterNotes, 0) == 0;
            if (!FNavShrunken)
                FNavWidth = panelSize(*SplitterNotes, 0);
        });
        connect(SplitterNotesDet, &QSplitter::splitterMoved, this, [this] {
            FDetShrunken = panelSize(*SplitterNotesDet, 1) == 0;
            if (!FDetShrunken)
                FDetHeight = panelSize(*SplitterNotesDet, 1);
        });
    }
    // The toolbar options (icon sizes, items) the data module reads as it
    // makes the window, under the window's name.
    try {
        TvelmRegistry registry(MainSettingsFile());
        const QString section = SettingsSection();
        // A toolbar without a stored value keeps its present visibility.
        for (QToolBar* bar : {tbNavigator, tbNoteControlBar, tbQuickSearch})
            if (registry.OpenKey(section + QStringLiteral("\\Toolbar_") + bar->objectName(), false) &&
                registry.ValueExists(QStringLiteral("Visible")))
                bar->setVisible(registry.ReadBool(QStringLiteral("Visible")));
        // The toolbar keys were opened in between, so the section is opened anew for the reads
        // below. If it cannot be opened the whole method ends here, and the designed defaults
        // stay.
        if (!registry.OpenKey(section, false))
            return;
        // Reads below are guarded by has, so a missing key leaves the current value alone.
        auto has = [&registry](const char* Key) { return registry.ValueExists(QString::fromLatin1(Key)); };
        auto readInt = [&registry](const char* Key) { return registry.ReadInteger(QString::fromLatin1(Key)); };
        auto readBool = [&registry](const char* Key) { return registry.ReadBool(QString::fromLatin1(Key)); };
        if (hasBorder(*this))
            ReadWindowPlacement(*this, registry);
        if (has("PanelSectionHeader.visible"))
            PanelSectionHeader()->setVisible(readBool("PanelSectionHeader.visible"));
        if (has("StatusBar.visible"))
            tbStatusBar()->setVisible(readBool("StatusBar.visible"));
        // A folded panel keeps its stored size for the restore.
        if (has("PanelNotesDet.height"))
            FDetHeight = std::max(1, readInt("PanelNotesDet.height"));
        if (has("SplitterNotesDet.shrunken"))
            FDetShrunken = readBool("SplitterNotesDet.shrunken");
        if (has("PanelNotesNav.width"))
            FNavWidth = std::max(1, readInt("PanelNotesNav.width"));
        if (has("SplitterNotes.shrunken"))
            FNavShrunken = readBool("SplitterNotes.shrunken");
        // Applied once, after both sizes and both flags are read, so that a folded panel gets size
        // 0 while its stored size waits in the field.
        applyPanelSizes();
        TListLayout links = CaptureListLayout(*vstNoteLinks, 0, 0);
        ReadListLayout(registry, QStringLiteral("vstNoteLinks"), links);
        ApplyListLayout(*vstNoteLinks, links);
        // The journal keys are read by loadJournalSettings below.
        const std::array<int*, 7> fields = overviewFields(*FOverview);
        for (size_t i = 0; i < fields.size(); ++i)
            if (has(kOverviewKeys[i]))
                *fields[i] = readInt(kOverviewKeys[i]);
        // Cleared first so that a repeated load does not mix stored entries with those in memory,
        // and only when a count is stored.
        if (has("MRUQuickSearchs.Count")) {
            MRUQuickSearch.Clear();
            MRUQuickSearch.Load(registry);
        }
        if (has("GridFieldsSearchTerm.text"))
            edQuickSearchTerm->setText(registry.ReadString(QStringLiteral("GridFieldsSearchTerm.text")));
    } catch (const std::exception& error) {
        // Values read before the error stay in effect, and a journals window still goes on to its
        // own settings.
        qWarning("The notes window's settings were not read: %s", error.what());
    }
    if (FJournalMode)
        loadJournalSettings();
}

void TNotesAndJournalsForm::SaveSettings()
{
    if (dm) {
        // A try block of its own, so that a failed toolbar layout does not keep the other settings
        // from being written.
        try {
            dm->SaveToolbarLayout(this, QStringLiteral("ToolbarOptions"));
        } catch (const std::exception& error) {
            qWarning("The notes window's toolbar layout was not written: %s", error.what());
        }
        // The name passed is the same in both modes, so only the notes window writes its tree
        // under it.
        if (!FJournalMode)
            dm->SaveTreeExpandedNodes(QStringLiteral("ScribeTreeExpandedNodes"), vstNJTree);
    }
    try {
        TvelmRegistry registry(MainSettingsFile());
        const QString section = SettingsSection();
        for (QToolBar* bar : {tbNavigator, tbNoteControlBar, tbQuickSearch})
            if (registry.OpenKey(section + QStringLiteral("\\Toolbar_") + bar->objectName(), true))
                registry.WriteBool(QStringLiteral("Visible"), !bar->isHidden());
        // Back from the toolbar keys to the section; otherwise the values below would be written
        // under the last toolbar's key.
        if (!registry.OpenKey(section, true))
            return;
        if (hasBorder(*this))
            WriteWindowPlacement(*this, registry);
        // isHidden reports only an explicit hide, so a part is not stored as hidden merely because
        // its window is closing.
        registry.WriteBool(QStringLiteral("PanelSectionHeader.visible"), !PanelSectionHeader()->isHidden());
        registry.WriteBool(QStringLiteral("StatusBar.visible"), !tbStatusBar()->isHidden());
        registry.WriteBool(QStringLiteral("SplitterNotesDet.shrunken"), FDetShrunken);
        // The flag is written in either case, the height only when unfolded. A file with height
        // 150 keeps it while the flag turns true, so the next window opens folded and can unfold
        // to 150. The navigator's width follows the same rule.
        if (!FDetShrunken)
            registry.WriteInteger(QStringLiteral("PanelNotesDet.height"), NoteDetailHeight());
        registry.WriteBool(QStringLiteral("SplitterNotes.shrunken"), FNavShrunken);
        if (!FNavShrunken)
            registry.WriteInteger(QStringLiteral("PanelNotesNav.width"), NavigatorWidth());
        TListLayout links = CaptureListLayout(*vstNoteLinks, 0, 0);
        // A list not shown yet has no widths of its own: the designed ones.
        for (int n = 0; n < int(links.Columns.size()) && n < kLinkColumns; ++n)
            if (links.Columns[size_t(n)].Width <= 0)
                links.Columns[size_t(n)].Width = kLinkWidths[n];
        // Fills up to three columns. With one captured column this adds {100, 1, true} and then
        // {100, 2, true}, the index being the count before each addition.
        while (int(links.Columns.size()) < kLinkColumns)
            links.Columns.push_back({kLinkWidths[links.Columns.size()], int(links.Columns.size()), true});
        WriteListLayout(registry, QStringLiteral("vstNoteLinks"), links);
        registry.WriteInteger(QStringLiteral("JournalDateNavigator.viewmode"), JournalViewMode());
        const std::array<int*, 7> fields = overviewFields(*FOverview);
        for (size_t i = 0; i < fields.size(); ++i)
            registry.WriteInteger(QString::fromLatin1(kOverviewKeys[i]), *fields[i]);
        MRUQuickSearch.Save(registry);
        registry.WriteString(QStringLiteral("GridFieldsSearchTerm.text"), edQuickSearchTerm->text());
        // The tools panel follows the rule of the other panels: its width is written only while it
        // is unfolded.
        if (FEditor) {
            if (!FEditor->ExSplitter3->Shrunken())
                registry.WriteInteger(QStringLiteral("PanelRichTools.width"), FEditor->ToolsPanelWidth());
            registry.WriteBool(QStringLiteral("ExSplitter3.shrunken"), FEditor->ExSplitter3->Shrunken());
        }
        // Comes after the last write of this block; an exception in any write above skips it.
        registry.UpdateFile();
    } catch (const std::exception& error) {
        qWarning("The notes window's settings were not written: %s", error.what());
    }
    // Outside the try block, so the journal's settings are saved even after a failed write above,
    // and the registry object is already gone by then.
    if (FJournalMode)
        saveJournalSettings();
}
