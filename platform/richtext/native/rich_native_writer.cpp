// Writing the native form (native_format.md), field by field.
#include "platform/richtext/native/rich_native.h"

namespace {

// Collects the output in one growing buffer. Numbers are split into bytes by shifting, lowest byte
// first, so the result does not depend on the byte order of the machine.
class Out {
public:
    // Moves the buffer out, so this must be the last call on the object.
    QByteArray take() { return std::move(bytes_); }

    void u8(unsigned value) { bytes_ += static_cast<char>(value & 0xFF); }
    void u16(unsigned value)
    {
        u8(value);
        u8(value >> 8);
    }
    void u32(quint32 value)
    {
        const char field[4] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                               static_cast<char>((value >> 16) & 0xFF), static_cast<char>((value >> 24) & 0xFF)};
        bytes_.append(field, 4);
    }
    // Negative values keep their two's complement bits: -1 becomes FF FF FF FF.
    void i32(int value) { u32(static_cast<quint32>(value)); }
    void color(TColor value) { u32(value); }
    void flag(bool on) { u8(on ? 1 : 0); }
    void string(const QString& text)
    {
        // The length counts UTF-16 units, not bytes. "Hi" is written as 02 00 00 00 48 00 69 00,
        // and a character outside the basic plane counts as two.
        u32(static_cast<quint32>(text.size()));
        qsizetype at = bytes_.size();
        // The buffer grows once and is then filled in place. The pointer is taken after resize,
        // which may move the storage.
        bytes_.resize(at + 2 * text.size());
        char* out = bytes_.data() + at;
        for (QChar ch : text) {
            *out++ = static_cast<char>(ch.unicode() & 0xFF);
            *out++ = static_cast<char>(ch.unicode() >> 8);
        }
    }
    void bytes(const QByteArray& data)
    {
        u32(static_cast<quint32>(data.size()));
        bytes_ += data;
    }
    void picture(const Picture& p)
    {
        string(p.format);
        bytes(p.data);
    }
    // Adds bytes without a length in front, so it suits only data whose size the reader already
    // knows.
    void raw(const char* data, int size) { bytes_.append(data, size); }

    // A record: its length is filled in when it ends.
    qsizetype beginRecord()
    {
        // Reserves the four length bytes and returns the offset of the first byte behind them. An
        // offset stays valid when the buffer moves, which a pointer would not.
        u32(0);
        return bytes_.size();
    }
    void endRecord(qsizetype start)
    {
        // The length leaves out its own four bytes. A list marker with an empty tag and no
        // checkpoint has 1 + 1 + 4 + 4 + 4 + 12 = 26. Nested records work because each caller
        // keeps its own start, and the inner one must end before the outer.
        auto length = static_cast<quint32>(bytes_.size() - start);
        for (int k = 0; k < 4; ++k)
            bytes_[start - 4 + k] = static_cast<char>((length >> (8 * k)) & 0xFF);
    }

private:
    QByteArray bytes_;
};

// Declared ahead because the two functions call each other: a table item writes the items of its
// cells.
void writeItems(Out& out, const RichItems& items);

void writeItem(Out& out, const RichItem& item)
{
    qsizetype record = out.beginRecord();
    // The enumerator's number itself goes into the data, so renumbering ItemKind would change the
    // meaning of documents already saved. The same holds for the other enums cast to a byte here.
    out.u8(static_cast<unsigned>(item.kind));
    // A new paragraph with a page break gives 1 + 4 = 5. Bit 8 announces the optional checkpoint
    // string after the tag, which keeps a checkpoint with an empty name apart from none.
    unsigned flags = (item.newParagraph ? 1u : 0u) | (item.newLine ? 2u : 0u) | (item.pageBreak ? 4u : 0u)
        | (item.checkpoint ? 8u : 0u);
    out.u8(flags);
    out.i32(item.styleNo);
    out.i32(item.paraNo);
    out.string(item.tag);
    if (item.checkpoint)
        out.string(*item.checkpoint);
    switch (item.kind) {
    case ItemKind::Text:
        out.string(item.text);
        break;
    case ItemKind::Line:
        out.color(item.lineColor);
        out.i32(item.lineWidth);
        out.u8(static_cast<unsigned>(item.lineStyle));
        break;
    case ItemKind::Picture:
    // Both kinds share one layout, and only the kind byte at the start of the record tells them
    // apart.
    case ItemKind::HotPicture:
        out.picture(item.picture);
        out.i32(item.width);
        out.i32(item.height);
        out.u8(static_cast<unsigned>(item.verticalAlign));
        out.string(item.name);
        out.u32(static_cast<quint32>(item.extraText.size()));
        for (const auto& [number, value] : item.extraText) {
            out.i32(number);
            out.string(value);
        }
        break;
    case ItemKind::Bullet:
    case ItemKind::Hotspot:
        out.string(item.imageList);
        out.i32(item.imageIndex);
        out.i32(item.hotImageIndex);
        break;
    case ItemKind::Control: {
        const ControlItem& c = item.control;
        out.string(c.className);
        out.string(c.name);
        out.i32(c.width);
        out.i32(c.height);
        out.flag(c.resizable);
        out.u8(static_cast<unsigned>(c.verticalAlign));
        // Fetched once, so the count written and the pairs that follow come from the same list.
        const ControlProperties properties = c.properties();
        out.u32(static_cast<quint32>(properties.size()));
        for (const auto& [key, value] : properties) {
            out.string(key);
            out.bytes(value);
        }
        break;
    }
    case ItemKind::Table: {
        // An item of this kind must own a table, since the pointer is followed without a test.
        const RichTable& t = *item.table;
        out.i32(t.rows());
        out.i32(t.cols());
        out.i32(t.bestWidth);
        out.color(t.color);
        out.i32(t.borderWidth);
        out.color(t.borderColor);
        out.color(t.borderLightColor);
        out.u8(static_cast<unsigned>(t.borderStyle));
        out.i32(t.cellBorderWidth);
        out.color(t.cellBorderColor);
        out.color(t.cellBorderLightColor);
        out.u8(static_cast<unsigned>(t.cellBorderStyle));
        out.i32(t.cellPadding);
        out.i32(t.cellHSpacing);
        out.i32(t.cellVSpacing);
        out.i32(t.borderHSpacing);
        out.i32(t.borderVSpacing);
        out.picture(t.backPicture);
        out.u8(static_cast<unsigned>(t.backStyle));
        // The number of cells stands before their records, so they are counted in a pass of their
        // own. Both passes must skip the same cells, or the count would not match.
        quint32 written = 0;
        for (int r = 0; r < t.rows(); ++r)
            for (int c = 0; c < t.cols(); ++c)
                written += t.cell(r, c).covered ? 0 : 1;
        out.u32(written);
        for (int r = 0; r < t.rows(); ++r)
            for (int c = 0; c < t.cols(); ++c) {
                const RichCell& cell = t.cell(r, c);
                if (cell.covered)
                    continue;
                qsizetype cellRecord = out.beginRecord();
                // Row and column are stored with the cell because covered ones are left out, so a
                // record's place in the sequence does not give its position.
                out.i32(r);
                out.i32(c);
                out.i32(cell.rowSpan);
                out.i32(cell.colSpan);
                out.color(cell.color);
                out.i32(cell.bestWidth);
                out.i32(cell.bestHeight);
                out.u8(static_cast<unsigned>(cell.verticalAlign));
                out.color(cell.borderColor);
                out.color(cell.borderLightColor);
                // One bit for each side: left and right alone give 1 + 4 = 5, all four give 15.
                out.u8((cell.borderLeft ? 1u : 0u) | (cell.borderTop ? 2u : 0u) | (cell.borderRight ? 4u : 0u)
                       | (cell.borderBottom ? 8u : 0u));
                out.picture(cell.backPicture);
                out.u8(static_cast<unsigned>(cell.backStyle));
                // Cell contents use the same form as the document's own items, so tables may be
                // nested to any depth, inside the still open cell record.
                writeItems(out, cell.items);
                out.endRecord(cellRecord);
            }
        break;
    }
    case ItemKind::ListMarker:
        out.i32(item.listNo);
        out.i32(item.level);
        out.i32(item.startFrom);
        break;
    }
    out.endRecord(record);
}

void writeItems(Out& out, const RichItems& items)
{
    // The list has a count but no record length around it. Each item carries its own length.
    out.u32(static_cast<quint32>(items.count()));
    for (const RichItem& item : items.items())
        writeItem(out, item);
}

void writeSheet(Out& out, const StyleSheet& sheet)
{
    qsizetype record = out.beginRecord();
    // Styles are written in sheet order and without numbers, because items refer to them by index.
    out.u32(static_cast<quint32>(sheet.textStyles.size()));
    for (const TextStyle& s : sheet.textStyles) {
        qsizetype style = out.beginRecord();
        out.string(s.name);
        out.string(s.fontName);
        out.i32(s.size);
        out.color(s.color);
        out.color(s.backColor);
        out.color(s.hoverColor);
        out.color(s.hoverBackColor);
        quint32 flags = 0;
        // The position in this array is the bit number, so new flags belong at the end. The last
        // is inverted: a bold, non-standard hyperlink style gives 1 + 64 + 256 = 321, a plain
        // standard one 0.
        const bool bits[] = {s.bold, s.italic, s.underline, s.strikeOut, s.overline, s.allCaps, s.hyperlink, s.unicode, !s.standard};
        for (int k = 0; k < 9; ++k)
            flags |= bits[k] ? (1u << k) : 0u;
        out.u32(flags);
        out.i32(s.charset);
        out.i32(s.verticalShift);
        out.endRecord(style);
    }
    out.u32(static_cast<quint32>(sheet.paraStyles.size()));
    for (const ParaStyle& s : sheet.paraStyles) {
        qsizetype style = out.beginRecord();
        out.string(s.name);
        out.u8(static_cast<unsigned>(s.alignment));
        out.i32(s.firstIndent);
        out.i32(s.leftIndent);
        out.i32(s.rightIndent);
        out.i32(s.spaceBefore);
        out.i32(s.spaceAfter);
        out.i32(s.lineSpacing);
        out.color(s.backColor);
        out.i32(s.backLeft);
        out.i32(s.backTop);
        out.i32(s.backRight);
        out.i32(s.backBottom);
        out.u8(static_cast<unsigned>(s.borderStyle));
        out.color(s.borderColor);
        out.i32(s.borderWidth);
        // Here too the standard flag is stored inverted, so a standard style with neither option
        // gives 0 and a non-standard one 4.
        out.u32((s.noWrap ? 1u : 0u) | (s.rightToLeft ? 2u : 0u) | (s.standard ? 0u : 4u));
        out.endRecord(style);
    }
    out.u32(static_cast<quint32>(sheet.listStyles.size()));
    for (const ListStyle& s : sheet.listStyles) {
        qsizetype style = out.beginRecord();
        out.string(s.name);
        out.u32(static_cast<quint32>(s.levels.size()));
        for (const ListLevel& l : s.levels) {
            // Each level is a record inside the style's record, which itself lies inside the
            // sheet's. All three lengths are filled in from the inside out.
            qsizetype level = out.beginRecord();
            out.u8(static_cast<unsigned>(l.kind));
            out.string(l.text);
            out.string(l.fontName);
            out.i32(l.fontSize);
            out.i32(l.fontCharset);
            out.color(l.fontColor);
            out.i32(l.markerIndent);
            out.i32(l.firstIndent);
            out.i32(l.leftIndent);
            out.i32(l.startFrom);
            out.endRecord(level);
        }
        out.endRecord(style);
    }
    out.color(sheet.selectionColor);
    out.color(sheet.inactiveSelectionColor);
    out.color(sheet.selectedTextColor);
    out.color(sheet.inactiveSelectedTextColor);
    out.color(sheet.pageBreakColor);
    out.color(sheet.checkpointColor);
    out.i32(sheet.defaultCodePage);
    out.i32(sheet.tabWidth);
    out.picture(sheet.invalidPicture);
    out.endRecord(record);
}

void writeFields(Out& out, const DocumentFields& f)
{
    qsizetype record = out.beginRecord();
    out.color(f.backColor);
    out.picture(f.backPicture);
    out.u8(static_cast<unsigned>(f.backStyle));
    out.i32(f.leftMargin);
    out.i32(f.rightMargin);
    out.i32(f.topMargin);
    out.i32(f.bottomMargin);
    // The lines come last so that a record ending after the margins can still be read as one
    // without them. An empty list still takes four bytes for its count.
    out.u32(static_cast<quint32>(f.properties.size()));
    for (const QString& line : f.properties)
        out.string(line);
    out.endRecord(record);
}

QByteArray writeDocument(const RichDocument& document)
{
    Out out;
    // Six bytes of mark and two 16-bit words make a header of ten bytes, directly followed by the
    // length of the style sheet.
    out.raw("-8ZTRD", 6);
    // The format version, which the loader compares: data with 2 here is refused as later.
    out.u16(1);
    out.u16(0);
    writeSheet(out, document.style);
    writeFields(out, document.fields);
    writeItems(out, document.items);
    return out.take();
}

}  // namespace

QByteArray saveRichNative(const RichDocument& document)
{
    return writeDocument(document);
}

QByteArray saveRichNative(const RichDocument& document, const DocumentRange& range)
{
    // The range is first copied into a document of its own, so the result has its own header,
    // styles and fields and can be inserted elsewhere without the source.
    return writeDocument(document.copyRange(range));
}

bool looksLikeNative(const QByteArray& data)
{
    // Only the first two bytes are looked at, so text such as "-8 1 3" is accepted here too. The
    // loader has to check the rest of the mark.
    return data.startsWith("-8");
}
