// The full search over the open database: the index looked up (see
// full_search.h) and each found (kind, id) pair rendered as a result from
// the main database's row: its link, title, pictures, extract and, for a
// bookmark, its web address. A result is rendered only when its section box
// is ticked, the signed-in user holds the section's right and may see the
// record's folder; mail of the Deleted Items and spam folders never is.
// The search window's first tab and search_probe run it.
#pragma once

#include "tools/search/full_search.h"

#include <array>

class Tdm;

// The eleven section boxes in the window's order.
inline constexpr int kFullSearchSectionCount = 11;
enum TFullSearchBox {
    fsbFinance, fsbResources, fsbMindScape, fsbZire, fsbMailer, fsbPlanner,
    fsbJournal, fsbContacts, fsbTasks, fsbScribe, fsbAppointments
};

struct TFullSearchOptions {
    std::array<bool, kFullSearchSectionCount> Sections{true, true, true, true, true, true,
                                                       true, true, true, true, true};
    bool ShowTextExtract = false;
};

struct TFullSearchResult {
    int Number = 0;
    int Kind = 0;
    int Id = 0;
    QString Link;
    QString Title;
    QString Extract;   // empty: none (or not asked for)
    QString Url;       // bookmarks only
    int Image = -1;    // in the folder pictures, or the small list for mail
    bool MailImage = false;
    int FlagId = 0;
};

enum class TFullSearchState {
    IndexUnusable,  // nothing searched, nothing shown
    IndexNeeded,    // the lexicon is empty
    NoSearch,       // blank box or 20 words or more: nothing shown
    Status,         // a status to show in the view (missing words)
    Refused,        // the engine refused the statement: ViewText holds it
    Results,
};

struct TFullSearchRun {
    TFullSearchState State = TFullSearchState::IndexUnusable;
    QStringList Words;
    QString Status;
    QString ViewText;
    QList<TFullSearchResult> Results;
};

// Whether the open database has a usable index (the full-text switch on,
// the index database connected, its lexicon open), and whether its lexicon
// holds a word.
bool FullTextIndexUsable(Tdm& Module);
bool FullTextLexiconEmpty(Tdm& Module);

// A full search of the box text; the status reports the milliseconds from
// the start to the index's answer.
TFullSearchRun RunFullTextSearch(Tdm& Module, const QString& BoxText, const TFullSearchOptions& Options);

// One pair as result Number; false when it renders nothing.
bool RenderFoundPair(Tdm& Module, const TFoundPair& Pair, int Number, const QStringList& Words,
                     const TFullSearchOptions& Options, TFullSearchResult& Result);

// The index-needed page's paragraphs; the administrator's sentence and link
// are added by the caller (see IndexNeededLinkTarget).
QStringList IndexNeededParagraphs();
inline constexpr const char* kIndexNeededAdminLine = "You may start a complete Full Text Index now by clicking the link below:.";
inline constexpr const char* kBuildIndexCaption = "Build Complete Full Text Index";
inline constexpr const char* kBuildIndexLink = "ztsys://BuildFTindex";
