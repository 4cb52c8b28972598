// The notes window's settings: after a close Python's configparser finds
// every key of the notes section ("Vuzezu") and of the journals section; a
// window without a border writes no placement; a folded related-links panel
// opens folded again and comes back at its stored height; the history and
// the box of the quick search come back.
#include "sections/notes/window/notes_window_fixture.h"

#include "foundation/settings/velm_registry.h"
#include "testing/support/python_reference.h"
#include "foundation/folders/folders.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QSplitter>

namespace {

class NotesWindowSettings : public NotesWindow {
protected:
    // Closes the window as a user does (it frees itself).
    void closeWindow()
    {
        ASSERT_TRUE(window_->close());
        window_.release();
        QCoreApplication::processEvents();
    }
    std::unique_ptr<TNotesAndJournalsForm> reopen(bool Journal)
    {
        auto window = std::make_unique<TNotesAndJournalsForm>();
        window->resize(900, 600);
        window->SetJournalMode(Journal);
        return window;
    }
    // The keys configparser finds in Section, sorted.
    QStringList keysOf(const char* Section)
    {
        const char* script = R"(
import configparser, sys
parser = configparser.RawConfigParser(strict=False)
parser.optionxform = str
parser.read(sys.argv[1], encoding="utf-8")
print(" ".join(sorted(parser[sys.argv[2]].keys())) if parser.has_section(sys.argv[2]) else "none")
)";
        const std::string out =
            RunProgram({"/usr/bin/python3", "-c", script, MainSettingsFile().toStdString(), Section}).output;
        QStringList keys = QString::fromStdString(out).trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        keys.sort();
        return keys;
    }
};

const char* const kCommonKeys =
    "ExSplitter3.shrunken GridFieldsSearchTerm.text JournalDateNavigator.viewmode MRUQuickSearch0 MRUQuickSearch1 "
    "MRUQuickSearchs.Count PanelNotesDet.height PanelNotesNav.width PanelRichTools.width PanelSectionHeader.visible "
    "SplitterNotes.shrunken SplitterNotesDet.shrunken StatusBar.visible mmfolder.CellSpacingH mmfolder.CellSpacingV "
    "mmfolder.DefaultCell_Width mmfolder.PageMarginBottom mmfolder.PageMarginLeft mmfolder.PageMarginRight "
    "mmfolder.PageMarginTop vstNoteLinks.Header.SortColumn vstNoteLinks.Header.SortDirection "
    "vstNoteLinks.ListViewColPos.0 vstNoteLinks.ListViewColPos.1 vstNoteLinks.ListViewColPos.2 "
    "vstNoteLinks.ListViewColVis.0 vstNoteLinks.ListViewColVis.1 vstNoteLinks.ListViewColVis.2 "
    "vstNoteLinks.ListViewColWid.0 vstNoteLinks.ListViewColWid.1 vstNoteLinks.ListViewColWid.2";

TEST_F(NotesWindowSettings, EveryKeyIsWrittenAndAFramelessWindowKeepsNoPlacement)
{
    window_->show();
    window_->MRUQuickSearch.Add(QStringLiteral("fjord"));
    window_->MRUQuickSearch.Add(QStringLiteral("regex:ha.bour"));
    window_->edQuickSearchTerm->setText(QStringLiteral("Bergen"));
    closeWindow();
    QStringList expected = QString::fromLatin1(kCommonKeys).split(QLatin1Char(' '));
    expected << "Height" << "Left" << "Maximized" << "Top" << "Width";
    expected.sort();
    EXPECT_EQ(keysOf("Vuzezu"), expected);

    // The journals window without a border: its own keys, no placement.
    auto journals = reopen(true);
    journals->setWindowFlag(Qt::FramelessWindowHint, true);
    journals->show();
    ASSERT_TRUE(journals->close());
    journals.release();
    QCoreApplication::processEvents();
    // Its history is empty: no entries, the count 0.
    QStringList journalKeys = QString::fromLatin1(kCommonKeys).split(QLatin1Char(' '));
    journalKeys.removeAll(QStringLiteral("MRUQuickSearch0"));
    journalKeys.removeAll(QStringLiteral("MRUQuickSearch1"));
    journalKeys << "LastJournal.Date";
    journalKeys.sort();
    EXPECT_EQ(keysOf("Journals"), journalKeys);

    // The quick search comes back, newest first.
    auto notes = reopen(false);
    EXPECT_EQ(notes->MRUQuickSearch.Entries(), (QStringList{QStringLiteral("regex:ha.bour"), QStringLiteral("fjord")}));
    EXPECT_EQ(notes->edQuickSearchTerm->text(), QStringLiteral("Bergen"));
}

TEST_F(NotesWindowSettings, AFoldedLinksPanelOpensFoldedAndComesBackAtItsHeight)
{
    // Closed with the panel at a height of its own: that height is stored.
    window_->show();
    QCoreApplication::processEvents();
    window_->SplitterNotesDet->setSizes({300, 137});
    QCoreApplication::processEvents();
    const int height = window_->NoteDetailHeight();
    ASSERT_GT(height, 50);
    closeWindow();

    // Folded and closed: stored folded, the height kept from before.
    auto folded = reopen(false);
    folded->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(folded->SplitterNotesDet->sizes().value(1), height);
    folded->SetNoteDetailShrunken(true);
    EXPECT_EQ(folded->SplitterNotesDet->sizes().value(1), 0);
    ASSERT_TRUE(folded->close());
    folded.release();
    QCoreApplication::processEvents();
    {
        TvelmRegistry registry(MainSettingsFile());
        ASSERT_TRUE(registry.OpenKey(QStringLiteral("Vuzezu"), false));
        EXPECT_TRUE(registry.ReadBool(QStringLiteral("SplitterNotesDet.shrunken")));
        EXPECT_EQ(registry.ReadInteger(QStringLiteral("PanelNotesDet.height")), height);
    }

    auto again = reopen(false);
    again->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(again->NoteDetailShrunken());
    EXPECT_EQ(again->SplitterNotesDet->sizes().value(1), 0);
    again->SetNoteDetailShrunken(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(again->SplitterNotesDet->sizes().value(1), height);
    EXPECT_FALSE(again->NoteDetailShrunken());
    EXPECT_TRUE(again->actShowNoteDetail->isCheckable());
}

}  // namespace
