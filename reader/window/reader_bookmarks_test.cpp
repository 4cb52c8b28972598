// Tests of the bookmark list and "CustomBookmarks.ini": adding, renaming,
// deleting and reading back, the section written anew with only the user's
// bookmarks, Unicode names, and the file as Python's configparser reads it.
#include "reader/window/reader_bookmarks.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include "foundation/settings/velm_registry.h"
#include "testing/support/scoped_environment.h"
#include "testing/support/temp_dir.h"
#include "reader/window/reader_test_support.h"

namespace {

// Checks the bookmark list with its settings folder placed under a temporary home. The fixture
// points ZENTAVO_HOME there before each of its tests, and saved sections are read by Python as
// well as by a second list, so a mistake that Save and Load share would still show. Entries built
// by bookMark have owner 2, which Save must leave out because it keeps owner 1 only.
zt::ebook::Bookmark bookMark(int32_t noteId, const QString& name) {
  zt::ebook::Bookmark mark;
  mark.owner = 2;
  mark.noteId = noteId;
  mark.name = name;
  return mark;
}

class BookmarkFile : public ::testing::Test {
 protected:
  void SetUp() override { environment_.Set("ZENTAVO_HOME", home_.path()); }
  // Declared before environment_ and so destroyed after it.
  TestTempDir home_;
  ScopedEnvironment environment_;
};

TEST_F(BookmarkFile, SavesOnlyTheUsersBookmarksAndReadsThemBack) {
  TReaderBookmarks list;
  list.SetBookBookmarks({bookMark(1, "Book one"), bookMark(2, "Book two"), bookMark(3, "Book three")});
  // Three book entries hold positions 0 to 2, so the first added one lands on 3.
  EXPECT_EQ(list.Add(10, QString::fromUtf8("Caf\u00e9 \u041a\u043d\u0438\u0433\u0430 \u2603"), 120), 3);
  // 100 characters go in and 80 stay; the file must show the cut name too.
  EXPECT_EQ(list.Add(11, QString(100, QChar(0x0416)), 0), 4);
  EXPECT_EQ(list.Items[4].name.size(), 80);
  ASSERT_TRUE(list.Save("/some/folder/book.plp"));

  const QString file = TReaderBookmarks::FileName(false);
  ASSERT_FALSE(file.isEmpty());
  // 3 book and 2 user bookmarks save a count of 2.
  EXPECT_EQ(IniSectionByPython(file, "book.plp"),
            (QStringList{"Bookmarks.Count=2", "Bookmarks.LastTopRow.1=120", "Bookmarks.LastTopRow.2=0",
                         QString::fromUtf8("Bookmarks.Name.1=Caf\u00e9 \u041a\u043d\u0438\u0433\u0430 \u2603"),
                         "Bookmarks.Name.2=" + QString(80, QChar(0x0416)), "Bookmarks.NoteId.1=10",
                         "Bookmarks.NoteId.2=11"}));

  TReaderBookmarks reread;
  reread.SetBookBookmarks({bookMark(1, "Book one")});
  reread.Load("/elsewhere/book.plp");  // the section is the file name alone
  // One book entry set beforehand plus two loaded ones, which follow at positions 1 and 2.
  ASSERT_EQ(reread.Items.size(), 3u);
  EXPECT_EQ(reread.Items[1].name, QString::fromUtf8("Caf\u00e9 \u041a\u043d\u0438\u0433\u0430 \u2603"));
  EXPECT_EQ(reread.Items[1].noteId, 10);
  EXPECT_EQ(TReaderBookmarks::TopRow(reread.Items[1]), 120);
  // The file holds no owner; this value comes from Add, through which Load passes each entry.
  EXPECT_EQ(reread.Items[1].owner, 1);
  EXPECT_EQ(reread.Items[1].values[2], 1);
}

TEST_F(BookmarkFile, DeletedBookmarksDoNotComeBack) {
  TReaderBookmarks list;
  for (int i = 0; i < 4; ++i) list.Add(i, QStringLiteral("Mark %1").arg(i), i);
  ASSERT_TRUE(list.Save("book.plp"));
  list.Remove({0, 2});
  // With 0 and 2 removed, marks 1 and 3 move to positions 0 and 1, so this renames "Mark 3", whose
  // note id and row stay 3.
  ASSERT_TRUE(list.Rename(1, QString::fromUtf8("\u00dcber")));
  ASSERT_TRUE(list.Save("book.plp"));
  // The two entries left are numbered 1 and 2 anew, and numbers 3 and 4 of the first save must be
  // gone.
  EXPECT_EQ(IniSectionByPython(TReaderBookmarks::FileName(false), "book.plp"),
            (QStringList{"Bookmarks.Count=2", "Bookmarks.LastTopRow.1=1", "Bookmarks.LastTopRow.2=3",
                         "Bookmarks.Name.1=Mark 1", QString::fromUtf8("Bookmarks.Name.2=\u00dcber"),
                         "Bookmarks.NoteId.1=1", "Bookmarks.NoteId.2=3"}));
  TReaderBookmarks reread;
  reread.Load("book.plp");
  ASSERT_EQ(reread.Items.size(), 2u);
  EXPECT_EQ(reread.Items[0].name, "Mark 1");
  EXPECT_EQ(reread.Items[1].name, QString::fromUtf8("\u00dcber"));
}

TEST_F(BookmarkFile, NumbersWithoutANameAreSkippedAndOtherBooksStay) {
  const QString folder = QString::fromStdString(home_.path()) + "/Velm eBooks";
  ASSERT_TRUE(QDir().mkpath(folder));
  QFile file(folder + "/CustomBookmarks.ini");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The count of 5 covers names for 1 and 3 only, so 2, 4 and 5 are skipped. Number 1 has no note
  // id and reads as 0.
  file.write("[book.plp]\nBookmarks.Count=5\nBookmarks.Name.1=One\nBookmarks.Name.3=Three\n"
             "Bookmarks.NoteId.3=7\n[other.plp]\nBookmarks.Count=1\nBookmarks.Name.1=Other\n");
  file.close();
  TReaderBookmarks list;
  list.Load("book.plp");
  ASSERT_EQ(list.Items.size(), 2u);
  EXPECT_EQ(list.Items[0].noteId, 0);
  EXPECT_EQ(list.Items[1].name, "Three");
  EXPECT_EQ(list.Items[1].noteId, 7);
  // Clearing the old values must stay within this book's section, which the check of "other.plp"
  // proves.
  ASSERT_TRUE(list.Save("book.plp"));
  EXPECT_EQ(IniSectionByPython(file.fileName(), "other.plp"), (QStringList{"Bookmarks.Count=1", "Bookmarks.Name.1=Other"}));

  TReaderBookmarks none;
  none.Load("missing.plp");
  EXPECT_TRUE(none.Items.empty());
  // An empty file name gives an empty section, which Save refuses before it asks for the folder.
  EXPECT_FALSE(none.Save(""));
}

TEST(BookmarkList, WithoutASettingsFolderNothingIsRead) {
  TestTempDir home;
  ScopedEnvironment environment;
  environment.Set("ZENTAVO_HOME", home.path() + "/missing");
  TReaderBookmarks list;
  list.Load("book.plp");
  EXPECT_TRUE(list.Items.empty());
  // The list is empty, so even position 0 is out of range.
  EXPECT_FALSE(list.Rename(0, "x"));
}

}  // namespace
