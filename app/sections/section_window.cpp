// The section windows' registry (see section_window.h).
#include "app/sections/section_window.h"

#include "app/sections/section_codes.h"
#include "app/sections/section_frame.h"

#include <array>

namespace {

std::array<TSectionWindowFactory, kSectionCount>& factories()
{
    static std::array<TSectionWindowFactory, kSectionCount> registered;
    return registered;
}

} // namespace

TSectionWindow* AsSectionWindow(QWidget* Window)
{
    return dynamic_cast<TSectionWindow*>(Window);
}

void RegisterSectionWindow(int Code, TSectionWindowFactory Factory)
{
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
    if (!window)
        window = new TSectionFrame(Code);
    if (Code == kNotesSection || Code == kJournalsSection)
        if (TSectionWindow* section = AsSectionWindow(window))
            section->SetJournalMode(Code == kJournalsSection);
    return window;
}
