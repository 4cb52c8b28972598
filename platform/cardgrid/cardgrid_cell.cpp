// The cards of the business-card grid (see cardgrid_cell.h).
#include "platform/cardgrid/cardgrid_cell.h"

#include "foundation/utils/text_utils.h"

namespace {

// Builds cards and keeps their lines: the constructor takes the next number from this counter, so
// numbers can repeat after a reset, and AddCellData relies on FindCellData to keep keys unique
// within a card.
int cardCounter = 0;

}  // namespace

int CardCounter()
{
    return cardCounter;
}

void ResetCardCounter()
{
    cardCounter = 0;
}

TcgFont InterfaceFont()
{
    TcgFont font;
    font.Name = ThemePalette.UIFontName;
    font.Size = ThemePalette.UIFontSize;
    return font;
}

TcgCellObject::TcgCellObject()
    : Number(++cardCounter),
      ID(NewGuidString()),
      CaptionFont(InterfaceFont()),
      TextFont(InterfaceFont())
{
}

TcgCellData* TcgCellObject::AddCellData(int Key)
{
    if (FindCellData(Key))
        return nullptr;
    auto line = std::make_unique<TcgCellData>();
    line->Key = Key;
    Lines.push_back(std::move(line));
    // The pointer outlives growth of the vector, which moves only the owning pointers.
    return Lines.back().get();
}

TcgCellData* TcgCellObject::FindCellData(int Key) const
{
    for (const auto& line : Lines)
        if (line->Key == Key)
            return line.get();
    return nullptr;
}

void TcgCellObject::ToggleExpanded()
{
    // Each flag is flipped by itself, so they stay opposite only if they were opposite before.
    Expanded = !Expanded;
    Collapsed = !Collapsed;
}
