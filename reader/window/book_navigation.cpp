// Moving through an open book; see book_navigation.h.
#include "reader/window/book_navigation.h"

// Answers where to go in a book by scanning its nodes linearly in tree order, and decides whether
// a protected note may be shown. Lookups and moves return a node position or -1, and without a
// book they find nothing. The password gate is independent of the navigator and keeps one
// remembered password between calls.
bool TBookNavigator::valid(int Node) const { return book_ && Node >= 0 && Node < int(book_->nodes.size()); }

int TBookNavigator::FindNoteNode(int32_t Id) const {
  if (!book_) return -1;
  for (int i = 0; i < int(book_->nodes.size()); ++i) {
    if (book_->nodes[size_t(i)].data.id == Id) return i;
  }
  return -1;
}

int TBookNavigator::FindNoteOfKind2(int32_t Id) const {
  if (!book_) return -1;
  for (int i = 0; i < int(book_->nodes.size()); ++i) {
    const auto& data = book_->nodes[size_t(i)].data;
    if (data.kind == 2 && data.id == Id) return i;
  }
  return -1;
}

// Only the stored title is lower-cased here, so the caller must pass LowerTitle already lowered;
// "Title 12" would match nothing.
int TBookNavigator::FindByTitle(const QString& LowerTitle) const {
  if (!book_) return -1;
  for (int i = 0; i < int(book_->nodes.size()); ++i) {
    if (book_->nodes[size_t(i)].data.title.toLower() == LowerTitle) return i;
  }
  return -1;
}

QString TBookNavigator::GetNoteTitle(int32_t Id) const {
  const int node = FindNoteNode(Id);
  return node < 0 ? QString() : book_->nodes[size_t(node)].data.title;
}

int TBookNavigator::FirstNote() const { return NextNote(-2); }

int TBookNavigator::LastNote() const {
  if (!book_) return -1;
  for (int i = int(book_->nodes.size()) - 1; i >= 0; --i) {
    if (book_->nodes[size_t(i)].data.kind == 2) return i;
  }
  return -1;
}

// With kinds 0, 2, 3, 2, starting from 1 the scan begins at 2, skips kind 3 and returns 3.
int TBookNavigator::NextNote(int From) const {
  if (!book_) return -1;
  // -2 asks for the first note itself; -1 (nothing focused) starts at the
  // first node and looks beyond it.
  const int start = From == -2 ? 0 : (valid(From) ? From : 0) + 1;
  for (int i = start; i < int(book_->nodes.size()); ++i) {
    if (book_->nodes[size_t(i)].data.kind == 2) return i;
  }
  return -1;
}

// From -1 is taken as node 0, so the scan starts at -1 and finds nothing.
int TBookNavigator::PreviousNote(int From) const {
  if (!book_) return -1;
  for (int i = (valid(From) ? From : 0) - 1; i >= 0; --i) {
    if (book_->nodes[size_t(i)].data.kind == 2) return i;
  }
  return -1;
}

// The buttons follow the ordinal, not a scan: ordinal 1 of 3 enables only Next and Last, 2 of 3
// enables both pairs.
std::optional<TBookNavigator::Status> TBookNavigator::StatusOf(int Node) const {
  if (!valid(Node)) return std::nullopt;
  const int ordinal = book_->nodes[size_t(Node)].data.ordinal;
  Status status;
  status.Text = QStringLiteral("%1 of %2").arg(ordinal).arg(book_->noteCount);
  status.FirstPrevious = ordinal > 1;
  status.NextLast = ordinal < book_->noteCount;
  return status;
}

bool TNotePasswordGate::NeedsPrompt(const zt::ebook::TNodeDataV4& Note) const {
  return !Note.password.isEmpty() && Note.password != lastAccepted_;
}

TNotePasswordGate::Result TNotePasswordGate::Check(const zt::ebook::TNodeDataV4& Note,
                                                   const std::function<std::optional<QString>()>& Ask) {
  if (!NeedsPrompt(Note)) return Result::Accepted;
  // A missing Ask callback counts as a cancelled prompt.
  const std::optional<QString> typed = Ask ? Ask() : std::nullopt;
  if (!typed) return Result::Cancelled;
  if (!zt::ebook::PasswordMatches(Note.password, *typed, Key)) return Result::Wrong;
  // Keeps the note's stored, scrambled form, because NeedsPrompt compares against that and not the
  // typed text. Cancelled and Wrong return earlier and leave the previous value in place.
  lastAccepted_ = Note.password;
  return Result::Accepted;
}
