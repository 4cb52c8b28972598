// The record card of a section window's record pane (the contacts' and the
// tasks' "Details" tab): a read-only rich view filling its tab page whose
// links open through the data module as the home page's do, the fonts the
// card's HTML is imported with, and the printing of the selected items'
// cards or comments, one item per page, through the print preview.
#pragma once

#include "platform/richtext/htmlimport/html_import.h"

#include <QString>

#include <functional>
#include <vector>

class QWidget;
class TvelmRichView;

// A new card view named Name filling Page (a vertical layout of its own),
// in the theme's colours, with the data module's link handling and context
// menu.
TvelmRichView* AddRecordCardView(QWidget* Page, const QString& Name);

// The card's fonts: Tahoma 8 for text, Courier New 8 for fixed text, black
// on white.
HtmlImportFonts RecordCardFonts();

// What a print of the selected items' cards or comments needs.
struct TRecordCardPrint {
    QWidget* Owner = nullptr;  // the preview's parent
    // The rich view the pages are taken from (the card or the comments
    // editor); anything else prints nothing.
    QWidget* View = nullptr;
    std::vector<int> Ids;  // the items in print order; ids up to 0 are left out
    // Fills View with the item's card or comments.
    std::function<void(int Id)> ShowItem;
    QString ItemWord;        // "Contact": the log's word for an item left out
    bool ShowHints = false;  // the preview shows its hints
};

// Mode 0 opens the preview, 1 prints at once. Nothing without items; a
// missing printer is said through the common message dialog. An item whose
// page cannot be made is left out (and logged).
void PrintRecordCards(const TRecordCardPrint& Print, int Mode);
