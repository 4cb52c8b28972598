// Paths from a document's top level down to the item list of a table cell:
// the editor's places and the views' selections name item lists by them.
#pragma once

#include "platform/richtext/document/rich_document.h"

#include <optional>
#include <vector>

// A step into a table cell: the table's item index in its list, row, column.
struct CellStep {
    int item = 0, row = 0, col = 0;
    bool operator==(const CellStep&) const = default;
};

// The item list a path leads to; null when the path does not fit the document.
RichItems* levelOf(RichDocument& document, const std::vector<CellStep>& path);
const RichItems* levelOf(const RichDocument& document, const std::vector<CellStep>& path);
// The path of an item list of document, or nothing when it is not there.
std::optional<std::vector<CellStep>> pathOf(const RichDocument& document, const RichItems* level);
