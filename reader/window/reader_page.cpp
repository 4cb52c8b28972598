// The text page of a note; see reader_page.h.
#include "reader/window/reader_page.h"

#include <vector>

#include "foundation/blockstream/blockstream.h"
#include "foundation/ebook/ebook_stream.h"
#include "platform/richtext/document/rich_document.h"
#include "platform/richtext/formats/rich_formats.h"
#include "platform/richtext/native/rich_native.h"
#include "platform/richtext/rtf/rich_rtf.h"
#include "reader/window/reader_commands.h"

// Turns a note's stored content into a document that can be shown, and derives zoomed sizes and
// page figures from it. LoadNotePage picks the loader by content kind, then by the form of the
// data, and puts this notice in place of a page that fails to load. Zoom changes the sizes in a
// style sheet in place, while counting leaves the document as it is.
const QString UnreadablePageNotice = QStringLiteral("This page is stored in a format this reader cannot show.");

namespace {

QByteArray inflated(const QByteArray& content) {
  zt::blockstream::MemoryStream source(std::vector<std::uint8_t>(content.begin(), content.end()));
  zt::blockstream::MemoryStream target;
  zt::blockstream::DecompressIfNeeded(source, target);
  const std::vector<std::uint8_t>& bytes = target.bytes();
  // Copies the bytes, since target and its buffer are gone once the function returns.
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

void showNotice(RichDocument& document) {
  // Clears whatever a failed loader left behind, so the notice is the sole paragraph.
  document.reset();
  document.items.addParagraph(UnreadablePageNotice, 0);
}

}  // namespace

StyleSheet ReaderPageStyleSheet() {
  // Colours as stored: 0x00BBGGRR.
  constexpr TColor navy = 0x800000, blue = 0xFF0000;
  StyleSheet sheet;
  // Starts from empty lists so that the indexes below are fixed: items refer to styles by number,
  // and "Normal text" has to be 0.
  sheet.textStyles.clear();
  sheet.paraStyles.clear();
  auto text = [&sheet](const char* name, bool bold, TColor colour, bool link) {
    TextStyle style;
    style.name = QString::fromLatin1(name);
    style.fontName = QStringLiteral("Verdana");
    style.unicode = true;
    style.bold = bold;
    style.color = colour;
    style.underline = link;
    style.hyperlink = link;
    sheet.textStyles.push_back(style);
  };
  text("Normal text", false, clWindowText, false);
  text("Heading", false, clWindowText, false);
  text("Subheading", true, navy, false);
  text("Keywords", false, clWindowText, false);
  text("Jump 1", false, blue, true);
  text("Jump 2", false, blue, true);
  auto para = [&sheet](const char* name, ParaAlignment alignment) {
    ParaStyle style;
    style.name = QString::fromLatin1(name);
    style.alignment = alignment;
    sheet.paraStyles.push_back(style);
  };
  para("Left", ParaAlignment::Left);
  para("Centered", ParaAlignment::Center);
  para("Right", ParaAlignment::Right);
  para("Fulljustify", ParaAlignment::Justify);
  return sheet;
}

bool LoadNotePage(const zt::ebook::TNodeDataV4& Note, RichDocument& Document) {
  Document.reset();
  // Set before loading, so an empty note and the notice have styles to refer to.
  Document.style = ReaderPageStyleSheet();
  if (Note.content.isEmpty()) return true;
  bool loaded = false;
  if (Note.contentKind == 35) {
    loaded = loadRichRtf(Note.content, Document);
  } else {
    const QByteArray data = Note.contentKind == 25 ? inflated(Note.content) : Note.content;
    // A page that carries the native mark ("-8") but is not this program's
    // native form is the older products' own binary form, never text.
    if (looksLikeNative(data)) {
      loaded = loadRichNative(data, Document);
    } else {
      loaded = loadRichGeneric(data, Document, TextLoadMode::Detect);
      // Text brings no styles: it is shown in the page's sheet.
      if (loaded && genericFormOf(data) != GenericForm::Native && genericFormOf(data) != GenericForm::Rtf)
        Document.style = ReaderPageStyleSheet();
    }
  }
  if (!loaded) showNotice(Document);
  return loaded;
}

int ZoomedFontSize(int Size, int Zoom) {
  // Multiplies before dividing, as 50 / 100 alone would be 0. Size 9 at 110 gives 990 / 100 = 9;
  // size 10 at 30 gives 3, raised to 4.
  const int zoomed = Size * Zoom / 100;
  return zoomed <= 4 ? 4 : zoomed;
}

void ApplyZoom(StyleSheet& Sheet, int Zoom) {
  // Works on the current sizes, so it adds up when repeated: size 10 at 200 gives 20, then 40.
  // Start from unzoomed sizes.
  for (TextStyle& style : Sheet.textStyles) style.size = ZoomedFontSize(style.size, Zoom);
}

TPageFigures CountPageFigures(const RichDocument& Document) {
  TPageFigures figures;
  for (const RichItem& item : Document.items.items()) {
    // Counted before the text check, so a picture or table that starts a line counts as well.
    if (item.newParagraph || item.newLine) ++figures.Paragraphs;
    if (item.kind != ItemKind::Text) continue;
    const int style = item.styleNo;
    // A style number outside the sheet counts as no link instead of reading past the list.
    if (style >= 0 && style < int(Document.style.textStyles.size()) && Document.style.textStyles[size_t(style)].hyperlink)
      ++figures.Hyperlinks;
    // Trimmed item by item, so spaces at the edge of a styled run are left out: "Hello " adds 5
    // characters.
    const QString text = item.text.trimmed();
    figures.Words += CountWords(text);
    figures.Characters += text.size();
  }
  return figures;
}
