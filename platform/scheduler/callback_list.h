// TCallbackList: the listeners of one notification of the scheduler layer
// (the store's changes, its reminders): each listener is added with an id
// and removed by it, so a view that goes away stops listening. Calls run in
// the order the listeners were added; a listener may remove itself or
// another while being called.
#pragma once

#include <functional>
#include <utility>
#include <vector>

template <typename... Args>
class TCallbackList {
public:
    using TCallback = std::function<void(Args...)>;

    int Add(TCallback Callback)
    {
        FItems.push_back({++FLastId, std::move(Callback)});
        return FLastId;
    }
    void Remove(int Id)
    {
        for (auto& item : FItems)
            if (item.first == Id)
                item.second = nullptr;
    }
    void operator()(Args... Values)
    {
        // A copy, so listeners added or removed meanwhile do not disturb the walk.
        const std::vector<std::pair<int, TCallback>> items = FItems;
        for (const auto& item : items) {
            if (!item.second || !stillListening(item.first))
                continue;
            item.second(Values...);
        }
        std::erase_if(FItems, [](const auto& item) { return !item.second; });
    }

private:
    bool stillListening(int Id) const
    {
        for (const auto& item : FItems)
            if (item.first == Id)
                return static_cast<bool>(item.second);
        return false;
    }
    std::vector<std::pair<int, TCallback>> FItems;
    int FLastId = 0;
};
