// boardrender BOOK NOTE_ID OUT.png [--size W H]: fills the notebook board from
// the notebook NOTE_ID of BOOK (read through the book library) and writes the
// painted view. Exit 0 on success, 1 on bad arguments, 2 when the book does
// not load or has no such note, 3 when the picture cannot be written.
#include "foundation/ebook/ebook_stream.h"
#include "reader/views/board_fill.h"
#include "reader/views/board_view.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 4 && !(arguments.size() == 7 && arguments[4] == "--size")) {
        std::fprintf(stderr, "usage: boardrender BOOK NOTE_ID OUT.png [--size W H]\n");
        return 1;
    }
    bool idOk = false, widthOk = true, heightOk = true;
    const int noteId = arguments[2].toInt(&idOk);
    int width = 640, height = 480;
    if (arguments.size() == 7) {
        width = arguments[5].toInt(&widthOk);
        height = arguments[6].toInt(&heightOk);
    }
    if (!idOk || !widthOk || !heightOk || width < 1 || height < 1 || width > 16384 || height > 16384) {
        std::fprintf(stderr, "boardrender: bad note id or size\n");
        return 1;
    }
    const zt::ebook::LoadResult loaded = zt::ebook::LoadFromFile(arguments[1], {});
    if (loaded.status != zt::ebook::LoadStatus::Loaded) {
        std::fprintf(stderr, "boardrender: the book does not load\n");
        return 2;
    }
    int notebook = -1;
    for (int i = 0; i < int(loaded.book.nodes.size()); ++i)
        if (loaded.book.nodes[i].data.id == noteId) notebook = i;
    if (notebook < 0) {
        std::fprintf(stderr, "boardrender: no note %d\n", noteId);
        return 2;
    }
    reader::TMindscape board;
    board.ReadOnly = true;
    board.resize(width, height);
    board.ClientWidth = width;
    board.ClientHeight = height;
    reader::FillBoardFromNotebook(board, loaded.book, notebook);
    board.UpdateView();
    if (!board.grab().save(arguments[3], "PNG")) {
        std::fprintf(stderr, "boardrender: cannot write %s\n", qPrintable(arguments[3]));
        return 3;
    }
    return 0;
}
