// The task list a page at a time (see task_list_pages.h).
#include "sections/tasks/list/task_list_pages.h"

#include "data/front/query_columns.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "sections/tasks/list/task_tree.h"

#include <algorithm>

// Serves a due-date-sorted task list in pages from a small in-memory index of keys. Open must come
// first: it filters and counts the keys, links children to parents and sorts each level. ReadTop
// then moves a cursor through the top level and ReadChildren looks up one task's slice; both pass
// key indexes to readRows, which fetches the rows by id or takes them from ReadAll's store.
// Construction reads nothing, and the database is held by reference, so it must outlive this
// object.
TTaskListPages::TTaskListPages(TVelmDB& Database, bool TopFolder, int Tab, std::vector<int> FolderIds,
                               TTaskListReadOptions Options, bool Ascending)
    : FDatabase(Database), FTopFolder(TopFolder), FTab(Tab), FFolderIds(std::move(FolderIds)),
      FOptions(std::move(Options)), FAscending(Ascending)
{
}

// Defined here because the header only forward-declares TVelmDBQuery, and destroying the
// unique_ptr needs the complete type.
TTaskListPages::~TTaskListPages() = default;

bool TTaskListPages::Available(TVelmDB& Database, int Column, int GroupColumn)
{
    return Database.Kind() == dbkLocal && Column == tcDueDate && GroupColumn < 0;
}

// Stable on the whole read's order (parent, NULL first, then id) within
// equal dates.
bool TTaskListPages::before(int A, int B) const
{
    const TKey& a = FKeys[size_t(A)];
    const TKey& b = FKeys[size_t(B)];
    // Only the date follows the direction; the tie-breaks below run upwards in both, so a
    // descending list is not an ascending one reversed.
    if (a.Due != b.Due)
        return FAscending ? a.Due < b.Due : a.Due > b.Due;
    if (a.NoParent != b.NoParent)
        return a.NoParent;
    if (a.ParentId != b.ParentId)
        return a.ParentId < b.ParentId;
    return a.Id < b.Id;
}

void TTaskListPages::Open()
{
    // Everything from an earlier Open is dropped, so the object can be opened again. FRowQuery may
    // stay, as its statement does not depend on the keys.
    FKeys.clear();
    FCounters.Reset();
    FAll.clear();
    FReadAll = false;
    FReadById = 0;
    TVelmDBQuery query(&FDatabase);
    // Every key is read once, in place and under one lock for the walk:
    // not first copied into a result table of every task's keys.
    query.SetReadInPlace(true);
    OpenTaskListQuery(query, BuildTaskKeyStatement(FTopFolder, FTab, FFolderIds));
    const TTaskDateBounds bounds = TaskDateBounds(FOptions.Today);
    {
        // The inner block ends the batch, and the columns bound to the query, before the query is
        // closed.
        const TVelmDBReadBatch batch(query);
        const TQueryColumn id(query, "id"), parentId(query, "ParentID"), status(query, "Status"),
            dueDate(query, "DueDate"), done(query, "Done");
        // The row tests and the counters look at these fields only.
        TTaskNodeData data;
        for (query.First(); !query.GetEof(); query.Next()) {
            data.Id = id.AsInteger();
            data.ParentId = parentId.AsInteger();
            data.Status = status.AsWideString();
            data.DueDate = dueDate.AsDateTime();
            data.Done = done.AsBoolean();
            if (!TaskPassesFilter(data, FOptions.Filter, bounds))
                continue;
            FCounters.Count(data, bounds.Today);
            FKeys.push_back({data.Id, data.ParentId, parentId.IsNull(), TaskDateSortKey(data.DueDate)});
        }
    }
    query.Close();

    std::vector<int> ids(FKeys.size()), parentIds(FKeys.size());
    FIndexOfId.clear();
    FIndexOfId.reserve(qsizetype(FKeys.size()));
    for (size_t i = 0; i < FKeys.size(); ++i) {
        ids[i] = FKeys[i].Id;
        parentIds[i] = FKeys[i].ParentId;
        // If an id comes twice, the first index is kept.
        if (!FIndexOfId.contains(ids[i]))
            FIndexOfId.insert(ids[i], int(i));
    }
    // A negative parent index puts a task at the top level. Parents are looked for among the
    // listed keys only, so a child whose parent was filtered out has no index to point to.
    FParent = TaskTreeParents(ids, parentIds);
    FTop.clear();
    std::vector<int> childCount(FKeys.size() + 1, 0);
    for (size_t i = 0; i < FKeys.size(); ++i) {
        if (FParent[i] < 0)
            FTop.push_back(int(i));
        else
            ++childCount[size_t(FParent[i])];
    }
    // Children lie in one array, a slice for each parent. With parents {-1, 0, 0, 2} the counts
    // are {2, 0, 1, 0}, the starts {0, 2, 2, 3, 3} and the children {1, 2, 3}. The extra last
    // start closes the final slice and keeps back() valid for an empty list.
    FChildStart.assign(FKeys.size() + 1, 0);
    for (size_t i = 0; i < FKeys.size(); ++i)
        FChildStart[i + 1] = FChildStart[i] + childCount[i];
    FChildren.assign(size_t(FChildStart.back()), 0);
    // The next free place in each parent's slice, moved on as children are put in; FChildStart
    // itself must stay unchanged.
    std::vector<int> filled(FChildStart.begin(), FChildStart.end() - 1);
    for (size_t i = 0; i < FKeys.size(); ++i)
        if (FParent[i] >= 0)
            FChildren[size_t(filled[size_t(FParent[i])]++)] = int(i);
    const auto order = [this](int A, int B) { return before(A, B); };
    std::sort(FTop.begin(), FTop.end(), order);
    for (size_t i = 0; i < FKeys.size(); ++i)
        if (FChildStart[i + 1] - FChildStart[i] > 1)
            std::sort(FChildren.begin() + FChildStart[i], FChildren.begin() + FChildStart[i + 1], order);
    FTopRead = 0;
}

void TTaskListPages::ReadAll()
{
    if (FReadAll)
        return;
    TVelmDBQuery query(&FDatabase);
    query.SetReadInPlace(true);
    OpenTaskListQuery(query, BuildTaskRowsStatement(FTopFolder, FTab, FFolderIds));
    FAll.reserve(qsizetype(FKeys.size()));
    {
        const TVelmDBReadBatch batch(query);
        for (query.First(); !query.GetEof(); query.Next()) {
            TTaskNodeData data = ReadTaskNodeData(query);
            // Rows that were not listed when the keys were read are skipped, even if they would
            // pass the filter now.
            if (FIndexOfId.contains(data.Id) && !FAll.contains(data.Id))
                FAll.insert(data.Id, std::move(data));
        }
    }
    query.Close();
    FReadAll = true;
}

TTaskPage TTaskListPages::readRows(const std::vector<int>& Indexes)
{
    // The coming rows are counted in: after 1950 rows by id, 50 more are still read singly, while
    // 51 lead to one full pass.
    if (!FReadAll && FReadById + Indexes.size() > kRowsByIdBeforeAll)
        ReadAll();
    if (FReadAll) {
        TTaskPage page;
        for (int index : Indexes) {
            auto found = FAll.find(FKeys[size_t(index)].Id);
            if (found == FAll.end())
                continue;
            // The row is moved out and erased to free its memory, so after ReadAll each row can be
            // handed out only once.
            TTaskNodeData data = std::move(found.value());
            FAll.erase(found);
            CompleteTaskNodeData(data, FOptions);
            page.Rows.push_back(std::move(data));
            page.Unread.push_back(FChildStart[size_t(index) + 1] > FChildStart[size_t(index)]);
        }
        return page;
    }

    if (!FRowQuery) {
        FRowQuery = std::make_unique<TVelmDBQuery>(&FDatabase);
        FRowQuery->GetSQL()->SetText(TaskRowStatement());
    }
    TTaskPage page;
    page.Rows.reserve(Indexes.size());
    page.Unread.reserve(Indexes.size());
    FReadById += Indexes.size();
    for (int index : Indexes) {
        FRowQuery->Close();
        FRowQuery->ParamByName("id").SetAsInteger(FKeys[size_t(index)].Id);
        FRowQuery->Open();
        // Skipping before either push keeps Rows and Unread the same length.
        if (FRowQuery->GetEof())
            continue;
        TTaskNodeData data = ReadTaskNodeData(*FRowQuery);
        CompleteTaskNodeData(data, FOptions);
        page.Rows.push_back(std::move(data));
        page.Unread.push_back(FChildStart[size_t(index) + 1] > FChildStart[size_t(index)]);
    }
    FRowQuery->Close();
    return page;
}

TTaskPage TTaskListPages::ReadTop(int Rows)
{
    // A negative count becomes 0 before the cast, which would otherwise make it huge. With 120
    // top-level rows, 100 read and 50 asked for, the page covers 100 to 119.
    const size_t end = std::min(FTop.size(), FTopRead + size_t(std::max(Rows, 0)));
    const std::vector<int> indexes(FTop.begin() + std::ptrdiff_t(FTopRead), FTop.begin() + std::ptrdiff_t(end));
    // The cursor moves by the keys taken, not the rows found, so a short or empty page does not
    // mean the end; AtEnd tells that.
    FTopRead = end;
    return readRows(indexes);
}

TTaskPage TTaskListPages::ReadChildren(int TaskId)
{
    const auto found = FIndexOfId.constFind(TaskId);
    if (found == FIndexOfId.constEnd())
        return {};
    const size_t index = size_t(found.value());
    return readRows(std::vector<int>(FChildren.begin() + FChildStart[index],
                                     FChildren.begin() + FChildStart[index + 1]));
}
