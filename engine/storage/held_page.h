// A page taken from a page manager and given back when the scope ends, so
// that every path out of a page operation, errors included, releases what
// it holds. An error already on its way out wins over one from the release.
#pragma once

#include "base/errors/errors.h"
#include "engine/storage/pages.h"

#include <exception>

namespace ruv {

class HeldPage {
public:
    HeldPage() = default;
    HeldPage(TRUVPageManager* manager, TRUVPage* page) : manager_(manager), page_(page) {}
    ~HeldPage() noexcept(false)
    {
        if (page_ == nullptr)
            return;
        if (std::uncaught_exceptions() == 0) {
            manager_->ReleasePage(page_);
            return;
        }
        try {
            manager_->ReleasePage(page_);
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
            manager_->ReleasePage(page);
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
    TRUVPageManager* manager_ = nullptr;
    TRUVPage* page_ = nullptr;
};

}  // namespace ruv
