// The contents tree's model; see book_tree_model.h.
#include "reader/window/book_tree_model.h"

#include <QFontMetrics>

#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"

// Presents the book's nodes to Qt as a one-column tree without copying them. Each index carries
// its node's position as the internal id, so NodeOf and IndexOf convert directly and all content
// is read from the book on demand. SetBook prepares the row tables that parent lookups need, and
// SetExpanded keeps the state that selects a notebook's picture. The book must stay alive and keep
// its structure while it is set here.
TBookTreeModel::TBookTreeModel(QObject* Parent) : QAbstractItemModel(Parent) {}

void TBookTreeModel::SetBook(const zt::ebook::Book* Book, TVelmPngImageList* Icons, const QFont& TreeFont) {
  // The tables and pointers change only inside the reset, which makes attached views drop indexes
  // that refer to the old book.
  beginResetModel();
  book_ = Book;
  icons_ = Icons;
  treeFont_ = TreeFont;
  topLevel_.clear();
  rowInParent_.clear();
  expanded_.clear();
  if (book_) {
    const int count = int(book_->nodes.size());
    // Sized before the loop because children are written by position, and a child may be numbered
    // before or after its parent.
    rowInParent_.assign(size_t(count), 0);
    expanded_.assign(size_t(count), false);
    for (int i = 0; i < count; ++i) {
      const auto& node = book_->nodes[size_t(i)];
      if (node.parent < 0) {
        // The row is the list's size before the push, so the first top-level node gets row 0.
        rowInParent_[size_t(i)] = int(topLevel_.size());
        topLevel_.push_back(i);
      }
      for (int row = 0; row < int(node.children.size()); ++row) rowInParent_[size_t(node.children[size_t(row)])] = row;
    }
  }
  endResetModel();
}

int TBookTreeModel::NodeOf(const QModelIndex& Index) const {
  return Index.isValid() ? int(Index.internalId()) : -1;
}

// A parent of -1 yields an invalid index, which is how Qt denotes the root; parent() relies on
// this for top-level nodes.
QModelIndex TBookTreeModel::IndexOf(int Node) const {
  if (!book_ || Node < 0 || Node >= int(book_->nodes.size())) return {};
  return createIndex(rowInParent_[size_t(Node)], 0, quintptr(Node));
}

void TBookTreeModel::SetExpanded(const QModelIndex& Index, bool Expanded) {
  const int node = NodeOf(Index);
  if (node < 0 || expanded_[size_t(node)] == Expanded) return;
  expanded_[size_t(node)] = Expanded;
  // Only the picture depends on the expanded state, so views are told to refresh just the
  // decoration.
  emit dataChanged(Index, Index, {Qt::DecorationRole});
}

bool TBookTreeModel::IsExpanded(int Node) const {
  return Node >= 0 && Node < int(expanded_.size()) && expanded_[size_t(Node)];
}

// An expanded notebook (kind 0) with children and picture 3 shows 11; an empty one stays at 3.
// Needs a book and a valid position, as neither is checked here.
int TBookTreeModel::ImageIndexOf(int Node) const {
  const auto& node = book_->nodes[size_t(Node)];
  int image = node.data.imageIndex;
  if (node.data.kind == 0 && IsExpanded(Node) && !node.children.empty()) image += 8;
  return image;
}

QModelIndex TBookTreeModel::index(int Row, int Column, const QModelIndex& Parent) const {
  if (!book_ || Column != 0 || Row < 0) return {};
  // An invalid parent means the root, whose rows are the top-level nodes.
  const std::vector<int>& rows = Parent.isValid() ? book_->nodes[size_t(NodeOf(Parent))].children : topLevel_;
  if (Row >= int(rows.size())) return {};
  return createIndex(Row, 0, quintptr(rows[size_t(Row)]));
}

QModelIndex TBookTreeModel::parent(const QModelIndex& Child) const {
  const int node = NodeOf(Child);
  if (node < 0) return {};
  return IndexOf(book_->nodes[size_t(node)].parent);
}

int TBookTreeModel::rowCount(const QModelIndex& Parent) const {
  if (!book_) return 0;
  if (!Parent.isValid()) return int(topLevel_.size());
  return int(book_->nodes[size_t(NodeOf(Parent))].children.size());
}

int TBookTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant TBookTreeModel::data(const QModelIndex& Index, int Role) const {
  const int node = NodeOf(Index);
  if (node < 0) return {};
  const zt::ebook::TNodeDataV4& note = book_->nodes[size_t(node)].data;
  switch (Role) {
    case Qt::DisplayRole:
      return note.title;
    case Qt::DecorationRole: {
      const int image = ImageIndexOf(node);
      // Covers a missing icon list and an index beyond it, which the added 8 can cause; the row
      // then has no picture.
      if (!icons_ || image < 0 || image >= icons_->Count()) return {};
      try {
        return icons_->Icon(image);
      } catch (const std::exception&) {
        return {};  // a book icon that does not decode shows none
      }
    }
    case Qt::BackgroundRole:
      if (note.treeRowColor > 200) return ToQColor(TColor(note.treeRowColor));
      // An empty value leaves the background to the view, so colours up to 200 mean none of its
      // own.
      return {};
    case Qt::ForegroundRole:
      // Zero stands for no colour of its own, so a note cannot ask for pure black here.
      if (note.fontColor != 0) return ToQColor(TColor(note.fontColor));
      return {};
    case Qt::FontRole: {
      // Starts from the tree's font, so an empty name or a size outside 1 to 99 inherits it. Bold,
      // italic and underline are set either way and override the tree font's styles.
      QFont font = treeFont_;
      if (!note.fontName.isEmpty()) font.setFamily(MapFontFamily(note.fontName));
      if (note.fontSize >= 1 && note.fontSize <= 99) font.setPointSize(note.fontSize);
      font.setBold(note.bold != 0);
      font.setItalic(note.italic != 0);
      font.setUnderline(note.underline != 0);
      return font;
    }
    default:
      return {};
  }
}

Qt::ItemFlags TBookTreeModel::flags(const QModelIndex& Index) const {
  if (!Index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;  // never dragged
}

// A text height of 13 gives 18, 14 also gives 18, and 15 gives 19, so the height never drops as
// the font grows.
int TreeRowHeight(const QFont& Font) {
  const int height = QFontMetrics(Font).boundingRect(QStringLiteral("Wy")).height();
  return height < 14 ? 18 : height + 4;
}

QSize TBookTreeDelegate::sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const {
  QSize size = QStyledItemDelegate::sizeHint(Option, Index);
  const QVariant font = Index.data(Qt::FontRole);
  // Measures the row's own font from the model, so a note with a larger font gets a taller row;
  // the width stays as the base class computed it.
  size.setHeight(TreeRowHeight(font.isValid() ? font.value<QFont>() : Option.font));
  return size;
}
