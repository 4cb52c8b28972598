// The HTML importer every rich-text editor window carries (`rvhi`): pasted
// and dropped HTML, and the "HTML Text" row of "Paste As...", read through
// platform/richtext/htmlimport with the editors' fonts (Verdana 8, fixed
// pitch Courier New 8, black on white); the Paste As preview shows the same
// HTML in Verdana 10. Its picture request answers nothing, so a pasted
// picture named by a file or an address is left out and nothing is read.
#pragma once

#include "platform/richtext/htmlimport/html_import.h"

class RichEdit;

// The fonts of the editors' importer and of the Paste As preview.
HtmlImportFonts EditorHtmlFonts();
HtmlImportFonts PastePreviewHtmlFonts();

// Sets Editor's HTML paste hooks (ClipboardHooks::htmlImport and its preview).
void SetEditorHtmlImporter(RichEdit& Editor);
