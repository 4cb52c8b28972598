// A page source for node-page tests over the engine's memory page store:
// every tree operation runs in one session whose changes are applied after
// it, as outside a transaction. Bookkeeping on top catches unreleased,
// doubly freed and freed-but-used pages.
#pragma once

#include "engine/base/constants.h"
#include "engine/storage/btree_node.h"
#include "engine/storage/memory_pages.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace ruv {

class MemoryPageSource : public TRUVBTreePageSource {
public:
    static constexpr int32_t kSession = 1;

    // ownBuffers: over a temporary store whose pages all live in its file,
    // each page with a buffer of its own, as a disk store's pages are.
    MemoryPageSource(const TRUVBTreeKeyRef& keyRef, int32_t pageSize, bool ownBuffers = false) : keyRef_(keyRef)
    {
        int32_t& size = ownBuffers ? DefaultTemporaryPageSize : DefaultMemoryPageSize;
        const int32_t saved = size;
        size = pageSize;
        if (ownBuffers)
            store_ = std::make_unique<TRUVTemporaryPageManager>(0);
        else
            store_ = std::make_unique<TRUVMemoryPageManager>();
        size = saved;
    }
    ~MemoryPageSource() override { store_->CancelChanges(kSession); }

    TRUVBTreePage* NewPage(int32_t sessionID) override
    {
        TRUVPage* page = store_->AddPage(sessionID);
        live_.insert(page->PageNo);
        freed_.erase(page->PageNo);
        ++newPages;
        ++outstanding_;
        return new TRUVBTreePage(page, *this);
    }
    TRUVBTreePage* GetPage(int32_t sessionID, int32_t pageNo) override
    {
        EXPECT_TRUE(live_.count(pageNo)) << "page " << pageNo << " is not a page of the tree";
        EXPECT_FALSE(freed_.count(pageNo)) << "page " << pageNo << " used after it was given back";
        ++outstanding_;
        return new TRUVBTreePage(store_->GetPage(sessionID, pageNo), *this);
    }
    void ReleasePage(TRUVBTreePage* page) override
    {
        --outstanding_;
        store_->ReleasePage(page->Page());
        delete page;
    }
    void FreePage(int32_t sessionID, int32_t pageNo) override
    {
        EXPECT_FALSE(freed_.count(pageNo)) << "page " << pageNo << " given back twice";
        {
            TRUVBTreePageHolder page(*this, GetPage(sessionID, pageNo));
            if (page->GetItemCount() == 0)  // an emptied page taken out, not a merged one
                ++(page->GetIsLeaf() ? emptyLeavesRemoved : emptyInnerNodesRemoved);
        }
        freed_.insert(pageNo);
        live_.erase(pageNo);
        ++freedPages;
        store_->RemovePage(sessionID, pageNo);
    }
    const TRUVBTreeKeyRef& KeyRef() const override { return keyRef_; }

    // Ends a tree operation: the session's pages become the store's.
    void ApplyChanges()
    {
        store_->ApplyChanges(kSession);
        freed_.clear();
    }
    int32_t PageSize() const { return store_->PageSize; }
    int32_t Outstanding() const { return outstanding_; }
    size_t LivePageCount() const { return live_.size(); }

    int64_t newPages = 0;
    int64_t freedPages = 0;
    int64_t emptyLeavesRemoved = 0;
    int64_t emptyInnerNodesRemoved = 0;

private:
    TRUVBTreeKeyRef keyRef_;
    std::unique_ptr<TRUVPageManager> store_;
    int32_t outstanding_ = 0;
    std::set<int32_t> live_;
    std::set<int32_t> freed_;
};

}  // namespace ruv
