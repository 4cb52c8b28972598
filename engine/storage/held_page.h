// A page taken from a page manager and given back when the scope ends, so
// that every path out of a page operation, errors included, releases what
// it holds. An error already on its way out wins over one from the release.
#pragma once

#include "engine/base/errors.h"
#include "engine/storage/pages.h"

#include <exception>

namespace ruv {

class HeldPage {
public:
    HeldPage() = default;
    HeldPage(TRUVPageManager* manager, TRUVPage* page) : manager_(manager), page_(page) {}
    // With readOnce, every release of the page is ReleaseReadOncePage.
    HeldPage(TRUVPageManager* manager, TRUVPage* page, bool readOnce)
        : manager_(manager), page_(page), readOnce_(readOnce)
    {
    }
    ~HeldPage() noexcept(false)
    {
        if (page_ == nullptr)
            return;
        if (std::uncaught_exceptions() == 0) {
            GiveBack(page_);
            return;
        }
        try {
            GiveBack(page_);
        } catch (const ERUVException&) {
            // The error already on its way out is the one to report.
        }
    }
    HeldPage(const HeldPage&) = delete;
    HeldPage& operator=(const HeldPage&) = delete;

    TRUVPage* operator->() const { return page_; }
    TRUVPage* Get() const { return page_; }
    // Gives the page back now.
    void Release()
    {
        TRUVPage* page = page_;
        page_ = nullptr;
        if (page != nullptr)
            GiveBack(page);
    }
    // Gives the page back now as one read once (ReleaseReadOncePage).
    void ReleaseReadOnce()
    {
        TRUVPage* page = page_;
        page_ = nullptr;
        if (page != nullptr)
            manager_->ReleaseReadOncePage(page);
    }
    // Hands the page to the caller, who releases it.
    TRUVPage* Detach()
    {
        TRUVPage* page = page_;
        page_ = nullptr;
        return page;
    }

private:
    void GiveBack(TRUVPage* page)
    {
        if (readOnce_)
            manager_->ReleaseReadOncePage(page);
        else
            manager_->ReleasePage(page);
    }

    TRUVPageManager* manager_ = nullptr;
    TRUVPage* page_ = nullptr;
    bool readOnce_ = false;
};

}  // namespace ruv
