// The section windows' registry and the section frame: a code without a
// registered window gets the frame with its section's caption, menus and
// body text; a registered factory replaces it, and the notes and journals
// instances of one class are set to their modes.
#include "app/sections/section_codes.h"
#include "app/sections/section_frame.h"
#include "app/sections/section_window.h"

#include "foundation/forms/section/section_test_support.h"

#include <QMenuBar>
#include <QToolBar>

#include <memory>

#include <gtest/gtest.h>

namespace {

// Checks the section table, the frame that MakeSectionWindow falls back to, and the factory
// registry that overrides it. The window class here keeps the code it was built with and logs its
// SetJournalMode calls, so a test can read back how the registry treated it. Factories sit in
// state that outlasts a test, so registrations go through a scope object that takes them out
// again. Tests that make windows set up a TTestSectionHost first.
class TRecordingNotes : public TBaseSubForm, public TSectionWindow {
public:
    explicit TRecordingNotes(int Code) : code(Code) {}
    int SectionCode() const override { return code; }
    void UpdateLook() override {}
    void SetJournalMode(bool Journal) override { modes.push_back(Journal); }
    int code;
    std::vector<bool> modes;
};

// Registers a factory for one code and, on leaving the scope, registers an empty one in its place,
// so the test's factory is not left behind for later tests.
struct ScopedRegistration {
    explicit ScopedRegistration(int Code, TSectionWindowFactory Factory) : code(Code)
    {
        RegisterSectionWindow(Code, std::move(Factory));
    }
    ~ScopedRegistration() { RegisterSectionWindow(code, {}); }
    int code;
};

TEST(SectionCodes, TheTableFollowsTheCodesAndTheirGoToCommands)
{
    for (int code = 0; code < kSectionCount; ++code)
        EXPECT_EQ(SectionInfo(code)->Code, code);
    EXPECT_EQ(SectionInfo(-1), nullptr);
    EXPECT_EQ(SectionInfo(14), nullptr);
    EXPECT_EQ(SectionInfoByAction(QStringLiteral("actGoToJournal"))->Code, 5);
    EXPECT_EQ(SectionInfoByAction(QStringLiteral("actGoToMindscape"))->Code, 6);
    // Shortcuts do not follow the codes: section 6 has Ctrl+8 and section 7 has Ctrl+7, so they
    // must be read from the table.
    EXPECT_STREQ(SectionInfo(6)->Shortcut, "Ctrl+8");
    EXPECT_STREQ(SectionInfo(7)->Shortcut, "Ctrl+7");
    EXPECT_EQ(SectionInfo(12)->Permission, 103);
    EXPECT_STREQ(SectionInfo(5)->WindowName, "NotesAndJournalsForm_1");
}

TEST(SectionFrame, AnUnregisteredCodeGetsTheFrameWithItsSectionsCaptionAndMenus)
{
    TTestSectionHost host;
    // Declared after host, so the window is destroyed first, while the host still exists.
    std::unique_ptr<TBaseSubForm> window(MakeSectionWindow(2));
    auto* frame = dynamic_cast<TSectionFrame*>(window.get());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->SectionCode(), 2);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Contacts"));
    EXPECT_FALSE(frame->windowIcon().isNull());
    EXPECT_TRUE(frame->BodyText().startsWith(QStringLiteral("Contacts\n")));
    EXPECT_TRUE(frame->BodyText().contains(QStringLiteral("not part of this build yet")));
    EXPECT_GE(frame->tbMainMenu()->actions().size(), 4);
    EXPECT_FALSE(frame->tbMain()->actions().isEmpty());
    EXPECT_EQ(frame->tbSections()->actions().size(), 14);
    EXPECT_EQ(MakeSectionWindow(14), nullptr);
    EXPECT_EQ(MakeSectionWindow(-1), nullptr);
}

TEST(SectionFrame, HomeNamesTheOpenDatabase)
{
    TTestSectionHost host;
    TSectionFrame home(0);
    EXPECT_TRUE(home.BodyText().startsWith(QStringLiteral("No database is open.")));
    host.connected = true;
    host.databaseFile = QStringLiteral("/tmp/somewhere/office.zt3");
    // The host changed after the frame was built, so the page is rebuilt before its text is read
    // again; just the file name of the path is expected in it.
    home.RebuildHomePage();
    EXPECT_TRUE(home.BodyText().startsWith(QStringLiteral("Database: office.zt3")));
}

TEST(SectionWindowRegistry, ARegisteredFactoryReplacesTheFrameAndNotesAndJournalsGetTheirModes)
{
    TTestSectionHost host;
    // The factory holds a reference to this list, so it is declared before the registrations and
    // outlives them.
    std::vector<int> asked;
    const auto factory = [&asked](int Code) -> TBaseSubForm* {
        asked.push_back(Code);
        return new TRecordingNotes(Code);
    };
    ScopedRegistration notes(4, factory), journals(5, factory);
    EXPECT_TRUE(IsSectionWindowRegistered(4));
    EXPECT_FALSE(IsSectionWindowRegistered(3));
    std::unique_ptr<TBaseSubForm> first(MakeSectionWindow(4)), second(MakeSectionWindow(5));
    auto* notesWindow = dynamic_cast<TRecordingNotes*>(first.get());
    auto* journalsWindow = dynamic_cast<TRecordingNotes*>(second.get());
    ASSERT_TRUE(notesWindow && journalsWindow);
    EXPECT_EQ(asked, (std::vector<int>{4, 5}));
    // One element means one SetJournalMode call: false for code 4, true for code 5.
    EXPECT_EQ(notesWindow->modes, std::vector<bool>{false});
    EXPECT_EQ(journalsWindow->modes, std::vector<bool>{true});
    EXPECT_EQ(typeid(*notesWindow), typeid(*journalsWindow));
}

} // namespace
