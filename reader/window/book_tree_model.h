// The contents tree of an open book as an item model for a QTreeView: one
// row per node of the book in tree order, the note's title, its picture from
// the tree's image list (a notebook that is expanded and has children shows
// its picture + 8), the row colour above 200, and the note's font (name, size
// 1 to 99, bold, italic, underline) and colour over the tree's font. The
// delegate gives every row the height of "Wy" + 4 (18 when that is below 14).
#pragma once

#include <QAbstractItemModel>
#include <QFont>
#include <QStyledItemDelegate>

#include <vector>

#include "foundation/ebook/ebook_stream.h"

class TVelmPngImageList;

class TBookTreeModel : public QAbstractItemModel {
 public:
  explicit TBookTreeModel(QObject* Parent = nullptr);

  // Shows Book (not owned; null for none) with pictures from Icons (not
  // owned) over the tree font TreeFont.
  void SetBook(const zt::ebook::Book* Book, TVelmPngImageList* Icons, const QFont& TreeFont);

  // The node of an index and the index of a node (invalid for -1).
  int NodeOf(const QModelIndex& Index) const;
  QModelIndex IndexOf(int Node) const;

  // The view tells the model which notebooks are expanded (their picture
  // changes).
  void SetExpanded(const QModelIndex& Index, bool Expanded);
  bool IsExpanded(int Node) const;
  // The picture index a node shows.
  int ImageIndexOf(int Node) const;

  QModelIndex index(int Row, int Column, const QModelIndex& Parent = {}) const override;
  QModelIndex parent(const QModelIndex& Child) const override;
  int rowCount(const QModelIndex& Parent = {}) const override;
  int columnCount(const QModelIndex& Parent = {}) const override;
  QVariant data(const QModelIndex& Index, int Role) const override;
  Qt::ItemFlags flags(const QModelIndex& Index) const override;

 private:
  const zt::ebook::Book* book_ = nullptr;
  TVelmPngImageList* icons_ = nullptr;
  QFont treeFont_;
  std::vector<int> topLevel_;
  std::vector<int> rowInParent_;
  std::vector<bool> expanded_;
};

// Row height: the text height of "Wy" in the row's font + 4, or 18 when that
// height is below 14.
int TreeRowHeight(const QFont& Font);

class TBookTreeDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;
};
