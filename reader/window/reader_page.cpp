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

const QString UnreadablePageNotice = QStringLiteral("This page is stored in a format this reader cannot show.");

namespace {

QByteArray inflated(const QByteArray& content) {
  zt::blockstream::MemoryStream source(std::vector<std::uint8_t>(content.begin(), content.end()));
  zt::blockstream::MemoryStream target;
  zt::blockstream::DecompressIfNeeded(source, target);
  const std::vector<std::uint8_t>& bytes = target.bytes();
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

void showNotice(RichDocument& document) {
  document.reset();
  document.items.addParagraph(UnreadablePageNotice, 0);
}

}  // namespace

bool LoadNotePage(const zt::ebook::TNodeDataV4& Note, RichDocument& Document) {
  Document.reset();
  if (Note.content.isEmpty()) return true;
  bool loaded = false;
  if (Note.contentKind == 35) {
    loaded = loadRichRtf(Note.content, Document);
  } else {
    const QByteArray data = Note.contentKind == 25 ? inflated(Note.content) : Note.content;
    // A page that carries the native mark ("-8") but is not this program's
    // native form is the older products' own binary form, never text.
    loaded = looksLikeNative(data) ? loadRichNative(data, Document)
                                   : loadRichGeneric(data, Document, TextLoadMode::Detect);
  }
  if (!loaded) showNotice(Document);
  return loaded;
}

int ZoomedFontSize(int Size, int Zoom) {
  const int zoomed = Size * Zoom / 100;
  return zoomed <= 4 ? 4 : zoomed;
}

void ApplyZoom(StyleSheet& Sheet, int Zoom) {
  for (TextStyle& style : Sheet.textStyles) style.size = ZoomedFontSize(style.size, Zoom);
}

TPageFigures CountPageFigures(const RichDocument& Document) {
  TPageFigures figures;
  for (const RichItem& item : Document.items.items()) {
    if (item.newParagraph || item.newLine) ++figures.Paragraphs;
    if (item.kind != ItemKind::Text) continue;
    const int style = item.styleNo;
    if (style >= 0 && style < int(Document.style.textStyles.size()) && Document.style.textStyles[size_t(style)].hyperlink)
      ++figures.Hyperlinks;
    const QString text = item.text.trimmed();
    figures.Words += CountWords(text);
    figures.Characters += text.size();
  }
  return figures;
}
