// The reader's links and history: the kind of a link's text, the parts of an
// internal link ("plennick://id.12#anchor", "plennick://go.Title#anchor"),
// the hint shown over a link of a page, and the Back/Forward history of the
// notes shown. Plain classes; the main window (main_reader_form.h) follows
// the links and moves through the history.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// Link kinds of GetLinkKind.
enum : int {
  lkNone = 0,
  lkHttp = 1,
  lkHttps = 2,
  lkFtp = 3,
  lkFile = 4,
  lkGopher = 5,
  lkMail = 8,
  lkNews = 9,
  lkTelnet = 10,
  lkWais = 11,
  lkWww = 12,
  lkFtpHost = 13,
  lkNoteId = 100,
  lkNoteTitle = 101,
};

// The kind of a link, from its upper-cased text; the first rule that holds
// wins: a file (":\" anywhere, or "|\"), an e-mail address, "PLENNICK://GO.",
// the schemes, "WWW.", "FTP.", "PLENNICK://ID.", else lkNone.
int GetLinkKind(const QString& Text);

// An internal link taken apart.
struct TInternalLink {
  int Kind = lkNone;   // lkNoteId or lkNoteTitle; lkNone for any other link
  int32_t Id = -1;     // lkNoteId: the id, -1 when the text is not a number
  QString Title;       // lkNoteTitle: the title, lower-cased
  QString Anchor;      // the text after the first "#", empty without one
};

// Parses a trimmed link: every "plennick://id." or "plennick://go." (any
// case) is removed and the anchor split off at the first "#".
TInternalLink ParseInternalLink(const QString& Link);

// The hint over a link of a page. Target is the link's target (the item's
// text when it has none); for an internal id link the title of its note
// (NoteTitle) is shown instead, followed by " (anchor)" when there is one.
// Hint is what the item already shows.
QString LinkHintText(const QString& Hint, const QString& Target,
                     const std::function<QString(int32_t)>& NoteTitle);

// The ids of the notes shown, at most MaxEntries, with a current position.
class TReaderHistory {
 public:
  static constexpr int MaxEntries = 1000;

  // Forgets every entry (position -1), as opening a book does.
  void Clear();
  // A note was shown: the entries after the position go, the id is appended
  // and becomes the position; beyond MaxEntries the oldest goes.
  void Record(int32_t NoteId);

  bool CanGoBack() const { return position_ > 0; }
  bool CanGoForward() const { return position_ >= 0 && position_ + 1 < int(entries_.size()); }

  // The nearest entry before (after) the position whose note Exists still
  // has; the position moves to it. Nothing when there is none (the position
  // then stays).
  std::optional<int32_t> Back(const std::function<bool(int32_t)>& Exists);
  std::optional<int32_t> Forward(const std::function<bool(int32_t)>& Exists);

  int Position() const { return position_; }
  const std::vector<int32_t>& Entries() const { return entries_; }

  // Set while Back or Forward moves the focus, so that the note shown then
  // is not recorded again.
  bool Navigating = false;

 private:
  std::vector<int32_t> entries_;
  int position_ = -1;
};
