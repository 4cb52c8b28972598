// libFuzzer target: a damaged "DatabaseStates.ini" read as the data module
// reads it: every option of the state, the flag-marker filter (whatever its
// count says) and a navigator tree's expanded-node text, applied to a small
// tree. Any file is a valid state, so nothing may throw; a crash, a leak, a
// filter without its closing -1 or a loop that never ends is a fault.
#include "app/settings/database_state.h"
#include "fuzz/fuzz_input_file.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Folders 0 > 1 > 2 and 3, all built again on reset.
class TNode : public TStateTreeNode {
public:
    TNode(int Id, int Depth) : FId(Id), FDepth(Depth) { Build(); }
    std::optional<int> RecordId() const override { return FId; }
    bool Expanded() const override { return FExpanded; }
    int ChildCount() const override { return static_cast<int>(FChildren.size()); }
    TStateTreeNode* Child(int Index) const override { return FChildren[Index].get(); }
    void ResetAndExpand() override
    {
        Build();
        FExpanded = true;
    }

private:
    void Build()
    {
        FChildren.clear();
        if (FDepth < 2)
            for (int i = 1; i <= 2 - FDepth; ++i)
                FChildren.push_back(std::make_unique<TNode>(FId + i, FDepth + 1));
    }
    int FId;
    int FDepth;
    bool FExpanded = false;
    std::vector<std::unique_ptr<TNode>> FChildren;
};

class TTree : public TStateTree {
public:
    TTree() : FRoot(0, 0) {}
    int RootCount() const override { return 1; }
    TStateTreeNode* Root(int) const override { return const_cast<TNode*>(&FRoot); }

private:
    TNode FRoot;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = QString::fromStdString(zt::fuzz::WriteFuzzInputFile("database_state_fuzz", data, size));
    TDatabaseStateOptions options;
    options.SaveThemeColorPerDatabase = true;
    LoadDatabaseState(path, QStringLiteral("Office3"), options);
    const std::vector<int>& filter = options.TaskFlagCalendarOverlay;
    if (filter.empty() || filter.back() != -1 || options.TaskFlagCalendarOverlayActive != (filter.size() > 1))
        __builtin_trap();
    for (size_t i = 0; i + 1 < filter.size(); ++i)
        if (filter[i] < 0)
            __builtin_trap();
    for (const int count : options.HomePanelItemCounts)
        if (count != options.NumOfLastItemsOnHomePage)
            __builtin_trap();

    TTree tree;
    LoadTreeExpandedNodes(path, QStringLiteral("Office3"), QStringLiteral("ContactsTreeExpandedNodes"), &tree);
    (void)ExpandedNodesText(tree);
    return 0;
}
