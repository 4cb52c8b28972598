// The section windows' registry (see section_window.h).
#include "app/sections/section_window.h"

#include "app/sections/section_codes.h"
#include "app/sections/section_frame.h"

#include <algorithm>
#include <array>

namespace {

// One slot for each section code; an empty function marks a code without a registered window.
// Callers must check the code first, since indexing does not.
std::array<TSectionWindowFactory, kSectionCount>& factories()
{
    static std::array<TSectionWindowFactory, kSectionCount> registered;
    return registered;
}

} // namespace

bool TJournalDateNavigator::Range(double& From, double& To) const
{
    // Clearing both ends first gives the zeros promised with a false result, and also the From of
    // mode 2.
    From = To = 0;
    switch (Mode) {
    case 1:
        if (Selected.empty())
            return false;
        // The selected days may come in any order: 45010, 45003 and 45007 give the range 45003 to
        // 45010.
        From = *std::min_element(Selected.begin(), Selected.end());
        To = *std::max_element(Selected.begin(), Selected.end());
        return true;
    case 2:
        To = LastShown;
        return true;
    default:
        From = FirstShown;
        To = LastShown;
        return true;
    }
}

TSectionWindow* AsSectionWindow(QWidget* Window)
{
    return dynamic_cast<TSectionWindow*>(Window);
}

void RegisterSectionWindow(int Code, TSectionWindowFactory Factory)
{
    // A code without a section is ignored, which also keeps the index inside the array.
    if (SectionInfo(Code))
        factories()[Code] = std::move(Factory);
}

bool IsSectionWindowRegistered(int Code)
{
    return SectionInfo(Code) && bool(factories()[Code]);
}

TBaseSubForm* MakeSectionWindow(int Code)
{
    if (!SectionInfo(Code))
        return nullptr;
    TBaseSubForm* window = nullptr;
    if (const TSectionWindowFactory& factory = factories()[Code])
        window = factory(Code);
    // Reached when no factory is registered and also when the factory returned null, so a valid
    // code always yields a window.
    if (!window)
        window = new TSectionFrame(Code);
    // Both codes may come from one factory, so the mode is set here: true for 5, false for 4.
    if (Code == kNotesSection || Code == kJournalsSection)
        if (TSectionWindow* section = AsSectionWindow(window))
            section->SetJournalMode(Code == kJournalsSection);
    return window;
}
