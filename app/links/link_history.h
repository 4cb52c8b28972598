// TLinkHistory: the links the user followed through the dispatcher, to step
// back and forward through like a browser history. One history serves the
// whole program while a database is open (the data module owns it and
// clears it when the database closes). Each entry keeps where its link came
// from, so stepping to it follows it with the same trust as the first time.
//
// At most kLinkHistoryLimit entries: recording one more drops the oldest and
// the position still names the entry just recorded. Recording from inside
// the history cuts off the entries ahead of the position. While the history
// itself follows a link (Step) nothing is recorded. Main thread only.
#pragma once

#include "app/links/link_schemes.h"

#include <QString>

#include <functional>
#include <vector>

inline constexpr int kLinkHistoryLimit = 1000;

struct TvHistory {
    QString URL;  // as the dispatcher received it
    TLinkSource Source = TLinkSource::Document;
};

class TLinkHistory {
public:
    // Records a followed link; nothing while the history is stepping.
    void Add(const QString& URL, TLinkSource Source);
    // Back and forward: the entry before (Delta -1) or after (+1) the
    // position is handed to Follow with recording off, then the position
    // moves, also when Follow throws. Nothing when there is no such entry.
    void Step(int Delta, const std::function<void(const TvHistory&)>& Follow);
    void Clear();

    bool CanBack() const { return FPosition > 0; }
    bool CanForward() const { return FPosition < int(FEntries.size()) - 1; }
    bool IsEmpty() const { return FEntries.empty(); }
    // The index of the entry visited last; -1 while empty.
    int Position() const { return FPosition; }
    const std::vector<TvHistory>& Entries() const { return FEntries; }
    bool Navigating() const { return FNavigating; }

private:
    std::vector<TvHistory> FEntries;
    int FPosition = -1;
    bool FNavigating = false;
};
