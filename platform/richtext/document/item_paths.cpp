/*
 * Translates between an item list and the cell steps that lead to it from the top of the document.
 * One direction walks the steps down and gives null at the first that does not fit; the other
 * searches the tables depth-first for the list. An empty path stands for the top level.
 */
#include "platform/richtext/document/item_paths.h"

RichItems* levelOf(RichDocument& document, const std::vector<CellStep>& path)
{
    // Casting const away is sound because the document came in as non-const.
    return const_cast<RichItems*>(levelOf(static_cast<const RichDocument&>(document), path));
}

const RichItems* levelOf(const RichDocument& document, const std::vector<CellStep>& path)
{
    const RichItems* level = &document.items;
    for (const CellStep& step : path) {
        if (step.item < 0 || step.item >= level->count())
            return nullptr;
        const RichItem& item = (*level)[step.item];
        if (item.kind != ItemKind::Table || !item.table || step.row < 0 || step.row >= item.table->rows()
            || step.col < 0 || step.col >= item.table->cols())
            return nullptr;
        const RichCell& cell = item.table->cell(step.row, step.col);
        if (cell.covered)
            return nullptr;
        level = &cell.items;
    }
    return level;
}

namespace {

bool findItemPath(const RichItems& items, const RichItems* level, std::vector<CellStep>& path)
{
    // Lists are matched by address, so an equal list elsewhere does not count.
    if (&items == level)
        return true;
    for (int i = 0; i < items.count(); ++i) {
        const RichTable* table = items[i].table.get();
        if (items[i].kind != ItemKind::Table || table == nullptr)
            continue;
        for (int r = 0; r < table->rows(); ++r)
            for (int c = 0; c < table->cols(); ++c) {
                // While a cell is searched, path holds exactly the steps down to it; a hit returns
                // before the pop and so keeps them.
                path.push_back({i, r, c});
                if (findItemPath(table->cell(r, c).items, level, path))
                    return true;
                path.pop_back();
            }
    }
    return false;
}

}  // namespace

std::optional<std::vector<CellStep>> pathOf(const RichDocument& document, const RichItems* level)
{
    std::vector<CellStep> path;
    if (findItemPath(document.items, level, path))
        return path;
    return std::nullopt;
}
