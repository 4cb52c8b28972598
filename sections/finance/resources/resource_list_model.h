// The resources window's record model: the entries in list order under the
// eighteen columns, each row answering its Resources id under kItemIdRole.
// What a cell looks like comes from here too: the row's background (the
// resource's colour, else the window colour darkened by 8 on odd rows),
// the text colour (the rating band while the rating colours are on, else
// the link colour in the URL column, which is underlined), the flag's
// picture in column 0, the user picture of a calendar resource in column 1
// and the number columns right-aligned.
#pragma once

#include "sections/finance/frame/item_entry_model.h"
#include "sections/finance/resources/resource_entries.h"

#include <functional>

class TVelmPngImageList;
struct TAppOptions;

class TResourceListModel : public TItemEntryModel<TResourceNodeData> {
public:
    explicit TResourceListModel(QObject* Parent = nullptr);

    TResourceFlagNameLookup FlagName;
    TVelmPngImageList* FlagImages = nullptr;
    TVelmPngImageList* UserImages = nullptr;
    const TAppOptions* Options = nullptr;  // the rating colours and their switch
    std::function<TDateTime()> Today;

    QVariant data(const QModelIndex& Index, int Role) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;

protected:
    int CompareEntries(TResourceNodeData& A, TResourceNodeData& B, int Column) const override;
};
