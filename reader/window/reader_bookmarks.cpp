// The bookmark list and its file; see reader_bookmarks.h.
#include "reader/window/reader_bookmarks.h"

#include <QFileInfo>

#include <algorithm>

#include "foundation/settings/velm_registry.h"
#include "reader/window/reader_utils.h"

namespace {

// Keeps the bookmark list in memory and copies the user's part of it to and from one section of an
// ini file. Add gives a new entry the user's owner number, by which Save later filters, and Load
// feeds stored entries back through Add, so they get the same owner and name limit. Load appends
// while SetBookBookmarks replaces, so the book's own entries have to be set first.
const QString kCount = QStringLiteral("Bookmarks.Count");
const QString kName = QStringLiteral("Bookmarks.Name.");
const QString kNoteId = QStringLiteral("Bookmarks.NoteId.");
const QString kTopRow = QStringLiteral("Bookmarks.LastTopRow.");

}  // namespace

int TReaderBookmarks::Add(int32_t NoteId, const QString& Name, int32_t TopRow) {
  zt::ebook::Bookmark mark;
  mark.marker = 1;
  mark.owner = UserOwner;
  mark.noteId = NoteId;
  mark.name = Name.left(MaxNameLength);
  mark.values[2] = 1;
  mark.values[3] = 0;
  // Slot 5 is the one TopRow reads back and Save writes out.
  mark.values[5] = TopRow;
  Items.push_back(mark);
  return int(Items.size()) - 1;
}

void TReaderBookmarks::Remove(std::vector<int> Positions) {
  std::sort(Positions.begin(), Positions.end());
  Positions.erase(std::unique(Positions.begin(), Positions.end()), Positions.end());
  // Positions refer to the list as it was on entry, so erasing runs from the highest down: {2, 0,
  // 2} becomes {0, 2}, then entry 2 goes before entry 0. Positions out of range are passed over.
  for (auto it = Positions.rbegin(); it != Positions.rend(); ++it) {
    if (*it >= 0 && *it < int(Items.size())) Items.erase(Items.begin() + *it);
  }
}

bool TReaderBookmarks::Rename(int Position, const QString& Name) {
  if (Position < 0 || Position >= int(Items.size())) return false;
  Items[size_t(Position)].name = Name.left(MaxNameLength);
  return true;
}

QString TReaderBookmarks::FileName(bool Create) {
  const QString folder = ReaderSettingsFolder(Create);
  // Joined without a separator, so the folder has to end in one.
  return folder.isEmpty() ? QString() : folder + QStringLiteral("CustomBookmarks.ini");
}

QString TReaderBookmarks::SectionOf(const QString& BookFileName) { return QFileInfo(BookFileName).fileName(); }

bool TReaderBookmarks::Save(const QString& BookFileName) const {
  const QString section = SectionOf(BookFileName);
  if (section.isEmpty()) return false;
  const QString file = FileName(true);
  if (file.isEmpty()) return false;
  try {
    TvelmRegistry registry(file);
    if (!registry.OpenKey(section, true)) return false;
    // Without this, a shorter list would leave the higher numbers of a longer one in the file.
    for (const QString& name : registry.GetValueNames()) registry.DeleteValue(name);
    int number = 0;
    for (const zt::ebook::Bookmark& mark : Items) {
      // Skipped entries do not advance number, so the saved numbers have no gaps.
      if (!IsUserBookmark(mark) || number == MaxSaved) continue;
      ++number;
      const QString n = QString::number(number);
      registry.WriteString(kName + n, mark.name);
      registry.WriteInteger(kNoteId + n, mark.noteId);
      registry.WriteInteger(kTopRow + n, TopRow(mark));
    }
    registry.WriteInteger(kCount, number);
    registry.CloseKey();
    registry.UpdateFile();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TReaderBookmarks::Load(const QString& BookFileName) {
  const QString section = SectionOf(BookFileName);
  const QString file = FileName(false);
  if (section.isEmpty() || file.isEmpty()) return;
  TvelmRegistry registry(file);
  if (!registry.KeyExists(section) || !registry.OpenKey(section, false)) return;
  // A stored count of 5000 is cut to 1024; 0 or less reads nothing.
  const int count = std::min(registry.ReadInteger(kCount), MaxSaved);
  for (int number = 1; number <= count; ++number) {
    const QString n = QString::number(number);
    if (!registry.ValueExists(kName + n)) continue;
    Add(registry.ReadInteger(kNoteId + n), registry.ReadString(kName + n), registry.ReadInteger(kTopRow + n));
  }
  registry.CloseKey();
}
