// The link history (see link_history.h).
#include "app/links/link_history.h"

#include <algorithm>

namespace {

// Sets a flag for its lifetime; the flag is cleared also when a step throws.
class TFlagGuard {
public:
    explicit TFlagGuard(bool& Flag) : FFlag(Flag) { FFlag = true; }
    ~TFlagGuard() { FFlag = false; }
    TFlagGuard(const TFlagGuard&) = delete;
    TFlagGuard& operator=(const TFlagGuard&) = delete;

private:
    bool& FFlag;
};

} // namespace

void TLinkHistory::Add(const QString& URL, TLinkSource Source)
{
    if (FNavigating)
        return;
    TFlagGuard guard(FNavigating);
    FEntries.erase(FEntries.begin() + (FPosition + 1), FEntries.end());
    FEntries.push_back({URL, Source});
    FPosition = int(FEntries.size()) - 1;
    if (int(FEntries.size()) > kLinkHistoryLimit) {
        FEntries.erase(FEntries.begin());
        --FPosition;
    }
}

void TLinkHistory::Step(int Delta, const std::function<void(const TvHistory&)>& Follow)
{
    const int target = FPosition + Delta;
    if (target < 0 || target >= int(FEntries.size()) || FNavigating)
        return;
    const TvHistory entry = FEntries[size_t(target)];
    struct TMove {
        TLinkHistory& history;
        int delta;
        ~TMove()
        {
            history.FNavigating = false;
            // Following may have emptied the history (a database closed).
            const int last = int(history.FEntries.size()) - 1;
            history.FPosition = last < 0 ? -1 : std::clamp(history.FPosition + delta, 0, last);
        }
    } move{*this, Delta};
    FNavigating = true;
    Follow(entry);
}

void TLinkHistory::Clear()
{
    FEntries.clear();
    FPosition = -1;
}
