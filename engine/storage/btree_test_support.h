// An in-memory page source for node-page tests: page images in a map, a
// wrapper per fetch (several may stand for one page at once, like the page
// store's), and bookkeeping that catches unreleased, doubly freed or freed
// but still used pages.
#pragma once

#include "engine/storage/btree_node.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace ruv {

class MemoryPageSource : public TRUVBTreePageSource {
public:
    MemoryPageSource(const TRUVBTreeKeyRef& keyRef, int32_t pageSize) : keyRef_(keyRef), pageSize_(pageSize) {}

    TRUVBTreePage* NewPage(int32_t) override
    {
        const int32_t pageNo = nextPageNo_++;
        images_[pageNo] = std::vector<uint8_t>(static_cast<size_t>(pageSize_), 0xCD);  // stale content
        ++newPages;
        return Wrap(pageNo);
    }
    TRUVBTreePage* GetPage(int32_t, int32_t pageNo) override
    {
        EXPECT_TRUE(images_.count(pageNo)) << "page " << pageNo << " does not exist";
        EXPECT_FALSE(freed_.count(pageNo)) << "page " << pageNo << " used after it was given back";
        return Wrap(pageNo);
    }
    void ReleasePage(TRUVBTreePage* page) override;
    void FreePage(int32_t, int32_t pageNo) override
    {
        EXPECT_FALSE(freed_.count(pageNo)) << "page " << pageNo << " given back twice";
        freed_.insert(pageNo);
        ++freedPages;
        const std::vector<uint8_t>& image = images_.at(pageNo);
        if (image[14] == 0 && image[15] == 0)  // item count 0: an emptied page taken out
            ++(image[1] != 0 ? emptyLeavesRemoved : emptyInnerNodesRemoved);
    }
    const TRUVBTreeKeyRef& KeyRef() const override { return keyRef_; }

    std::vector<uint8_t>& Image(int32_t pageNo) { return images_.at(pageNo); }
    int32_t PageSize() const { return pageSize_; }
    int32_t Outstanding() const { return outstanding_; }
    bool IsFreed(int32_t pageNo) const { return freed_.count(pageNo) != 0; }
    size_t LivePageCount() const { return images_.size() - freed_.size(); }

    int64_t newPages = 0;
    int64_t freedPages = 0;
    int64_t emptyLeavesRemoved = 0;
    int64_t emptyInnerNodesRemoved = 0;

private:
    TRUVBTreePage* Wrap(int32_t pageNo);

    TRUVBTreeKeyRef keyRef_;
    int32_t pageSize_;
    int32_t nextPageNo_ = 1;
    int32_t outstanding_ = 0;
    std::map<int32_t, std::vector<uint8_t>> images_;
    std::set<int32_t> freed_;
};

class MemoryBTreePage : public TRUVBTreePage {
public:
    MemoryBTreePage(MemoryPageSource& source, int32_t pageNo) : TRUVBTreePage(source), memory_(source), pageNo_(pageNo)
    {
    }
    int32_t GetPageNo() const override { return pageNo_; }
    int32_t GetPageSize() const override { return memory_.PageSize(); }
    uint8_t* GetBuffer() const override { return memory_.Image(pageNo_).data(); }
    void SetDirty(bool) override {}
    void ReallocBuffer(int32_t newSize) override
    {
        std::vector<uint8_t>& image = memory_.Image(pageNo_);
        if (static_cast<size_t>(newSize) > image.size())
            image.resize(static_cast<size_t>(newSize));
    }

private:
    MemoryPageSource& memory_;
    int32_t pageNo_;
};

inline TRUVBTreePage* MemoryPageSource::Wrap(int32_t pageNo)
{
    ++outstanding_;
    return new MemoryBTreePage(*this, pageNo);
}

inline void MemoryPageSource::ReleasePage(TRUVBTreePage* page)
{
    --outstanding_;
    delete page;
}

}  // namespace ruv
