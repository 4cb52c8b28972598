// The rules of moving through an open book that need no screen: finding notes
// by id and by title, the four navigation commands over the tree order, the
// status text with the enabling of the navigation buttons, and the note
// password gate. The main window (main_reader_form.h) asks these and moves
// its tree's focus; nodes are positions in Book::nodes, which is tree order.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

#include "foundation/ebook/ebook_stream.h"

class TBookNavigator {
 public:
  explicit TBookNavigator(const zt::ebook::Book* Book = nullptr) : book_(Book) {}
  void SetBook(const zt::ebook::Book* Book) { book_ = Book; }

  // The first node with the id, any kind (-1 when none); the history's test
  // of whether a note still exists.
  int FindNoteNode(int32_t Id) const;
  // The first note (kind 2) with the id, -1 when none: where an id link goes.
  int FindNoteOfKind2(int32_t Id) const;
  // The first node of any kind whose lower-cased title equals LowerTitle.
  int FindByTitle(const QString& LowerTitle) const;
  // The title of the first node with the id, empty when none.
  QString GetNoteTitle(int32_t Id) const;

  // The navigation commands: the node of kind 2 they move to, -1 when there
  // is none (then nothing moves). Next and Previous start at From (the
  // focused node), or at the first node when From is -1.
  int FirstNote() const;
  int LastNote() const;
  int NextNote(int From) const;
  int PreviousNote(int From) const;

  // The status of the focused node: "n of m" (its ordinal and the note
  // count) and which buttons are enabled. Nothing focused: the text stays.
  struct Status {
    QString Text;
    bool FirstPrevious = false;  // First and Previous
    bool NextLast = false;       // Next and Last
  };
  std::optional<Status> StatusOf(int Node) const;

 private:
  bool valid(int Node) const;
  const zt::ebook::Book* book_;
};

// The note password gate: a protected note is shown only after its password
// was typed; the last accepted one is remembered, so the same note (or one
// with the same password) asks no more.
class TNotePasswordGate {
 public:
  enum class Result { Accepted, Cancelled, Wrong };

  uint16_t Key = zt::ebook::kDefaultBookPasswordKey;

  // Forgets the remembered password (a book was opened).
  void Reset() { lastAccepted_.clear(); }
  // True when the note would ask: it has a password other than the last
  // accepted one.
  bool NeedsPrompt(const zt::ebook::TNodeDataV4& Note) const;
  // CheckNotePassword: Accepted at once without a prompt when none is
  // needed; else Ask is called (nothing = cancelled) and the typed text,
  // scrambled, is compared exactly with the note's password. An accepted
  // password is remembered.
  Result Check(const zt::ebook::TNodeDataV4& Note, const std::function<std::optional<QString>()>& Ask);

 private:
  QByteArray lastAccepted_;
};
