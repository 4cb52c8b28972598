// What the data module asks of the search window ("TAllSearchForm"), which
// stands above it: the research command puts a selected text into the
// full-search words and starts a search unless the window searches while
// the user types.
#pragma once

#include <QString>

class TQuerySearcher {
public:
    virtual ~TQuerySearcher() = default;
    virtual void SetFullSearchWords(const QString& Words) = 0;
    // "Immediate Search While Typing" is ticked.
    virtual bool WantInstantResults() const = 0;
    // Starts the search of the active tab.
    virtual void actBeginSearchExecute() = 0;
};
