// Tests of filling the board from a notebook: a hand-built book for the
// rules (kinds shown, stacking, font fall-backs, pictures), and the
// boardrender driver on a sample book written by makebook.py.
#include "reader/views/board_fill.h"

#include "foundation/ebook/ebook_stream.h"
#include "reader/views/board_model.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace reader {
namespace {

// The notebook is entry 0 of the flat node list and each child is appended after it with its index
// recorded in the notebook, so tests pass 0 to FillBoardFromNotebook. The loop indexes nodes[0]
// afresh each time because push_back may move the storage and leave a held reference dangling.
zt::ebook::Book notebookWithChildren(const std::vector<zt::ebook::TNodeDataV4>& children) {
    zt::ebook::Book book;
    book.treeFont.name = "DejaVu Sans";
    book.treeFont.size = 11;
    zt::ebook::BookNode notebook;
    notebook.data.id = 1;
    notebook.data.backgroundColor = 0x00102030;  // blue 10, green 20, red 30
    book.nodes.push_back(notebook);
    for (const auto& child : children) {
        zt::ebook::BookNode node;
        node.data = child;
        node.parent = 0;
        book.nodes[0].children.push_back(int(book.nodes.size()));
        book.nodes.push_back(node);
    }
    return book;
}

// cellLeft and cellTop keep the struct's own defaults, which the stacking test expects to count as
// unplaced.
zt::ebook::TNodeDataV4 child(int id, int kind, int fontSize = 9) {
    zt::ebook::TNodeDataV4 note;
    note.id = id;
    note.kind = kind;
    note.title = QStringLiteral("Child %1").arg(id);
    note.cellWidth = 100;
    note.cellHeight = 75;
    note.fontSize = fontSize;
    note.cellShadowColor = 0;
    return note;
}

TEST(BoardFill, ChildrenWithoutPositionsAreStackedAndFontsFallBack) {
    // Font sizes 0 and 500 sit just outside the accepted 1 to 499, so both should become the
    // tree's 11, while the last child keeps its 9.
    std::vector<zt::ebook::TNodeDataV4> children = {child(10, 2, 0), child(11, 1), child(12, 3, 500), child(13, 9),
                                                    child(14, 5)};
    children[4].cellLeft = 0;
    children[4].cellTop = 300;  // Left 0 stacks whatever the Top
    children[0].fontName = "Courier";
    children[2].picture = "BM not really a bitmap";
    // The odd 6 x 4 size makes the decoded picture recognisable in the last checks.
    QImage bitmap(6, 4, QImage::Format_RGB32);
    bitmap.fill(Qt::green);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    bitmap.save(&buffer, "BMP");
    children[4].picture = buffer.data();
    const zt::ebook::Book book = notebookWithChildren(children);

    TMindscapeModel board;
    board.ClientWidth = 400;
    board.ClientHeight = 300;
    FillBoardFromNotebook(board, book, 0);
    EXPECT_FALSE(board.AutoArrange);
    EXPECT_EQ(board.fCanvasBackColor, 0xFF302010u);
    ASSERT_EQ(board.Cells.size(), 3u);  // kinds 1 and 9 are not shown
    // Each top is (75 + 10) x n + 5, where n counts the cells already shown: 5, 90, 175. The
    // skipped kinds leave no gap in the stack.
    const int ids[] = {10, 12, 14}, tops[] = {5, 90, 175};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(board.Cells[i]->InternalId, ids[i]);
        EXPECT_EQ(board.Cells[i]->Left, 50);
        EXPECT_EQ(board.Cells[i]->Top, tops[i]);
    }
    // Name and size fall back separately: this note keeps its own Courier but takes the tree's
    // size.
    EXPECT_EQ(board.Cells[0]->TitleFont.Name, "Courier");
    EXPECT_EQ(board.Cells[0]->TitleFont.Size, 11);
    EXPECT_EQ(board.Cells[1]->TitleFont.Name, "DejaVu Sans");
    EXPECT_EQ(board.Cells[1]->TitleFont.Size, 11);
    EXPECT_EQ(board.Cells[2]->TitleFont.Size, 9);
    // The style follows the kind, 2 for kind 3 and 0 for kind 5, and is set even when the picture
    // is unreadable.
    EXPECT_EQ(board.Cells[1]->BackImageStyle, 2);
    EXPECT_FALSE(board.Cells[1]->ShowBackImage);  // a picture that does not read is skipped
    EXPECT_TRUE(board.Cells[2]->ShowBackImage);
    EXPECT_EQ(board.Cells[2]->fBackImage.size(), QSize(6, 4));
    EXPECT_EQ(board.Cells[2]->BackImageStyle, 0);
}

TEST(BoardFill, FlowLayoutArrangesTheCells) {
    zt::ebook::Book book = notebookWithChildren({child(10, 2), child(11, 2), child(12, 2)});
    book.nodes[0].data.flowLayout = 1;
    TMindscapeModel board;
    // The usable width is 340 - 20 = 320. The second cell needs 10 + 100 + 120 = 230 and fits; the
    // third needs 340 and wraps to top 10 + 75 + 10 = 95.
    board.ClientWidth = 340;
    FillBoardFromNotebook(board, book, 0);
    EXPECT_TRUE(board.AutoArrange);
    EXPECT_EQ(board.Cells[1]->Left, 120);
    EXPECT_EQ(board.Cells[2]->Left, 10);
    EXPECT_EQ(board.Cells[2]->Top, 95);
}

TEST(BoardFill, BoardrenderDrawsANotebookOfASampleBook) {
    QTemporaryDir folder;
    const QString bookFile = folder.filePath("sample.plp"), picture = folder.filePath("board.png");
    // This is an assertion because everything below needs the book file.
    ASSERT_EQ(QProcess::execute("/usr/bin/python3", {MAKEBOOK, "sample", bookFile, "--version", "4.0"}), 0);
    EXPECT_EQ(QProcess::execute(BOARDRENDER, {bookFile, "100", picture, "--size", "400", "300"}), 0);
    const QImage shown(picture);
    ASSERT_EQ(shown.size(), QSize(400, 300));
    EXPECT_EQ(shown.pixel(5, 5), qRgb(0xDD, 0xEE, 0xFF));  // the notebook's colour
    // The temporary folder vanishes when the test ends, so a copy goes under the build directory.
    QDir().mkpath(QStringLiteral(ZT_BINARY_DIR "/screenshots"));
    shown.save(QStringLiteral(ZT_BINARY_DIR "/screenshots/boardrender_sample.png"));
    // A notebook id of 99999 ends with exit code 2, too few arguments with 1.
    EXPECT_EQ(QProcess::execute(BOARDRENDER, {bookFile, "99999", picture}), 2);
    EXPECT_EQ(QProcess::execute(BOARDRENDER, {bookFile}), 1);
}

}  // namespace
}  // namespace reader
