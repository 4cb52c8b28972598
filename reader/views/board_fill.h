// Filling the notebook board from a notebook of an e-book: the canvas from the
// notebook (colour, background picture and mode, flow layout), one cell per
// direct child of kinds 0, 2, 3, 4 and 5 with the child's block look, the
// unplaced ones stacked. The reader's main window and the boardrender driver
// call it when a notebook gets the focus.
#pragma once

namespace zt::ebook {
struct Book;
}

namespace reader {

class TMindscapeModel;

// Refills Board from the node at NotebookIndex of Book (the board's client
// size must be set, since unplaced cells start centred). Arranges the cells
// when the notebook's flow layout is on and updates the extent. Pictures that
// do not decode are left out without a message.
void FillBoardFromNotebook(TMindscapeModel& Board, const zt::ebook::Book& Book, int NotebookIndex);

}  // namespace reader
