// The bookmark list of the open book: the book's own bookmarks (read with the
// book) and the user's (owner 1), which live in "CustomBookmarks.ini" in the
// reader's settings folder, one section per book file name. The section is
// written anew each time with exactly the user's bookmarks, so a deleted
// bookmark never comes back; names stay Unicode (the file is UTF-8). Plain
// class; the main window shows the list (main_reader_form.h).
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

#include "foundation/ebook/ebook_stream.h"

class TReaderBookmarks {
 public:
  static constexpr int MaxNameLength = 80;
  static constexpr int MaxSaved = 1024;
  static constexpr int32_t UserOwner = 1;

  // The list in display order.
  std::vector<zt::ebook::Bookmark> Items;

  // Replaces the list with the book's own bookmarks.
  void SetBookBookmarks(const std::vector<zt::ebook::Bookmark>& Bookmarks) { Items = Bookmarks; }

  // Appends a user bookmark of the note (name cut to 80 characters) with the
  // page's scroll position; returns its position in the list.
  int Add(int32_t NoteId, const QString& Name, int32_t TopRow);
  // Removes the entries at the given positions (book bookmarks too).
  void Remove(std::vector<int> Positions);
  // Renames the entry (cut to 80 characters); false for a bad position.
  bool Rename(int Position, const QString& Name);

  static bool IsUserBookmark(const zt::ebook::Bookmark& Mark) { return Mark.owner == UserOwner; }
  static int32_t TopRow(const zt::ebook::Bookmark& Mark) { return Mark.values[5]; }

  // "CustomBookmarks.ini" in the settings folder (made when Create); empty
  // when the folder does not exist.
  static QString FileName(bool Create);
  // The section of a book: its file name without folder.
  static QString SectionOf(const QString& BookFileName);

  // Writes the user's bookmarks to the book's section, replacing what it
  // held: "Bookmarks.Count" and, numbered from 1, "Bookmarks.Name.n",
  // "Bookmarks.NoteId.n" and "Bookmarks.LastTopRow.n" (at most 1024). False
  // when the book has no file name or the folder cannot be made or written.
  bool Save(const QString& BookFileName) const;
  // Appends the user's bookmarks of the book's section (numbers without a
  // name are skipped). Nothing when the folder or the section is missing.
  void Load(const QString& BookFileName);
};
