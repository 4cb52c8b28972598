// libFuzzer target: what another program puts on the clipboard for the
// spreadsheet layer to paste (seeds in fuzz/corpus/sheet_clip): the layer's
// own form of copied cells and tab-separated text. The first byte picks the
// form. A damaged clip must be refused; what is read is pasted into a page
// and undone again. A crash, a hang or an escaped exception is a fault.
#include "platform/spreadsheet/sheet_book.h"
#include "platform/spreadsheet/sheet_clip.h"

#include <QByteArray>
#include <QLocale>
#include <QString>

#include <cstddef>
#include <cstdint>

using namespace zentavo::spreadsheet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    SheetBook book;
    book.addPage(QStringLiteral("Fuzz"));
    const QLocale locale(QStringLiteral("en_US"));
    bool pasted = false;
    if (data[0] % 2 == 0) {
        if (const std::optional<SheetClip> clip = decodeSheetClip(bytes)) {
            pasted = book.pasteCells(0, data[0] % 7, data[0] % 5, *clip);
            encodeSheetClip(book.copyCells(0, {0, 0, clip->columns - 1, clip->rows - 1}, locale));
        }
    } else {
        const QString text = QString::fromUtf8(bytes);
        readTabSeparated(text);
        pasted = book.pasteText(0, 250, 65530, text, locale);
    }
    if (pasted)
        book.undo();
    return 0;
}
