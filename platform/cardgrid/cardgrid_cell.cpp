// The cards of the business-card grid (see cardgrid_cell.h).
#include "platform/cardgrid/cardgrid_cell.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QUuid>

#include <array>

namespace {

int cardCounter = 0;

// A random (version 4) GUID from the program's generator, which the system
// seeds once: a card's id only tells cards apart, and asking the system
// source for every card took a good part of making a list of cards.
QString newCardId()
{
    std::array<quint32, 4> words{};
    QRandomGenerator::global()->fillRange(words.data(), qsizetype(words.size()));
    QByteArray bytes(reinterpret_cast<const char*>(words.data()), 16);
    bytes[6] = char((uchar(bytes[6]) & 0x0F) | 0x40);
    bytes[8] = char((uchar(bytes[8]) & 0x3F) | 0x80);
    return QUuid::fromRfc4122(bytes).toString(QUuid::WithoutBraces);
}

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
      ID(newCardId()),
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
    Expanded = !Expanded;
    Collapsed = !Collapsed;
}
