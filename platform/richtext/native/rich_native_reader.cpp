// Reading the native form (native_format.md). Every length and count is
// checked against the bytes that remain before anything is allocated, so a
// damaged or hostile file costs at most a fixed multiple of its own size.
#include "platform/richtext/native/rich_native.h"

#include "platform/richtext/document/document_reading.h"

#include <algorithm>

namespace {

// Turns the bytes of the native form into a RichDocument, field by field in the order in which
// they are stored. readDocument checks the mark and the version, reads the sheet and the fields
// from a record each, and then the items; readItem and readItems call each other for tables inside
// cells. All reading goes through In, whose calls move its position, so the order of the calls is
// the format itself. Errors leave as an exception through fail, and all nested views draw on one
// allowance of cells.
constexpr int kMaxTableDepth = 32;
// Cells of all the tables of one document together (empty cells cost no
// bytes in the file, so their count is bounded on its own).
constexpr qint64 kMaxDocumentCells = 1'000'000;

// Never returns, so code after a failed check can rely on the condition. Objects built so far are
// released as the exception unwinds.
[[noreturn]] void fail(const char* message)
{
    throw RichReadFailure{QString::fromLatin1(message)};
}

// A bounded view of the bytes still to read.
class In {
public:
    // The bytes are borrowed and must outlive the view. A copy has its own position but shares the
    // cell counter through the pointer.
    In(const char* data, qsizetype size, qint64* cellsLeft) : data_(data), size_(size), cellsLeft_(cellsLeft) {}

    qsizetype remaining() const { return size_ - at_; }

    unsigned u8()
    {
        need(1);
        return static_cast<unsigned char>(data_[at_++]);
    }
    unsigned u16()
    {
        // The low byte is read in a statement of its own, because C++ does not fix the order in
        // which the two operands of | are evaluated.
        unsigned low = u8();
        return low | (u8() << 8);
    }
    quint32 u32()
    {
        // Checked once for all four bytes, so a short read fails before the position has moved.
        need(4);
        quint32 value = 0;
        // Each byte is widened to quint32 before the shift; a byte of 128 or more shifted by 24
        // would not fit a signed int. The bytes 01 02 00 00 give 513.
        for (int k = 0; k < 4; ++k)
            value |= static_cast<quint32>(static_cast<unsigned char>(data_[at_ + k])) << (8 * k);
        at_ += 4;
        return value;
    }
    // Negative numbers are stored in two's complement: four bytes of FF read as -1.
    int i32() { return static_cast<int>(u32()); }
    TColor color() { return u32(); }
    bool flag() { return u8() != 0; }

    template <typename Enum>
    Enum choice(unsigned count)
    {
        // The argument is the number of valid values, so choice(4) takes 0 to 3. It has to grow
        // along with the enum, or new values are refused as damage.
        unsigned value = u8();
        if (value >= count)
            fail("Damaged document: unknown value");
        return static_cast<Enum>(value);
    }

    QString string()
    {
        quint32 length = u32();
        // The length counts UTF-16 units of two bytes. Halving the remaining bytes avoids doubling
        // a length that might overflow: with 7 bytes left, 3 units pass and 4 fail. The test comes
        // before the text is allocated.
        if (length > static_cast<quint64>(remaining()) / 2)
            fail("Damaged document: text longer than the data");
        QString text(static_cast<qsizetype>(length), Qt::Uninitialized);
        const auto* in = reinterpret_cast<const unsigned char*>(data_ + at_);
        QChar* out = text.data();
        for (quint32 k = 0; k < length; ++k)
            out[k] = QChar(static_cast<char16_t>(in[2 * k] | (in[2 * k + 1] << 8)));
        at_ += 2 * static_cast<qsizetype>(length);
        return text;
    }
    QByteArray bytes()
    {
        // The length is in bytes here, not in units as in string. The constructor copies them, so
        // the result does not depend on the input buffer.
        quint32 length = u32();
        if (length > static_cast<quint64>(remaining()))
            fail("Damaged document: data longer than the file");
        QByteArray out(data_ + at_, static_cast<qsizetype>(length));
        at_ += length;
        return out;
    }
    Picture picture()
    {
        Picture p;
        p.format = string();
        p.data = bytes();
        return p;
    }

    // A count of things each at least minSize bytes long.
    quint32 count(quint32 minSize)
    {
        // minSize is the least an entry can take in the data, such as 4 for a record with an empty
        // body. The product is formed in 64 bits so that a huge count cannot wrap round and pass.
        quint32 n = u32();
        if (static_cast<quint64>(n) * minSize > static_cast<quint64>(remaining()))
            fail("Damaged document: count larger than the data");
        return n;
    }

    // Takes the cells of a table from the document's allowance.
    bool takeCells(qint64 cells)
    {
        // A request that does not fit takes nothing; the caller decides how to fail.
        if (cells > *cellsLeft_)
            return false;
        *cellsLeft_ -= cells;
        return true;
    }

    // The body of the next record; this view moves past it.
    In record()
    {
        // The caller's position moves past the whole body, however much of it gets read. Unread
        // bytes at the end of a record are thus skipped, and a read beyond its end fails instead
        // of running into the next record.
        quint32 length = u32();
        if (length > static_cast<quint64>(remaining()))
            fail("Damaged document: record longer than the data");
        In body(data_ + at_, static_cast<qsizetype>(length), cellsLeft_);
        at_ += length;
        return body;
    }

private:
    void need(qsizetype n)
    {
        if (remaining() < n)
            fail("Damaged document: unexpected end of data");
    }

    const char* data_;
    qsizetype size_;
    qsizetype at_ = 0;
    qint64* cellsLeft_;
};

void readItems(In& in, RichItems& items, int tableDepth);

RichItem readItem(In in, int tableDepth)
{
    RichItem item;
    // The choice covers the nine kinds handled in the switch below; a new kind needs both changed.
    item.kind = in.choice<ItemKind>(9);
    unsigned flags = in.u8();
    item.newParagraph = flags & 1;
    item.newLine = flags & 2;
    item.pageBreak = flags & 4;
    item.styleNo = in.i32();
    item.paraNo = in.i32();
    item.tag = in.string();
    // Bit 8 says whether a checkpoint name is stored at all. Reading it without the bit would
    // shift every field after it.
    if (flags & 8)
        item.checkpoint = in.string();
    switch (item.kind) {
    case ItemKind::Text:
        item.text = in.string();
        break;
    case ItemKind::Line:
        item.lineColor = in.color();
        item.lineWidth = in.i32();
        item.lineStyle = in.choice<LineStyle>(3);
        break;
    case ItemKind::Picture:
    case ItemKind::HotPicture: {
        item.picture = in.picture();
        item.width = in.i32();
        item.height = in.i32();
        item.verticalAlign = in.choice<VerticalAlign>(4);
        item.name = in.string();
        // Each entry takes at least 8 bytes: four for the number and four for the length of its
        // text.
        quint32 extras = in.count(8);
        for (quint32 k = 0; k < extras; ++k) {
            int number = in.i32();
            item.extraText[number] = in.string();
        }
        break;
    }
    case ItemKind::Bullet:
    case ItemKind::Hotspot:
        item.imageList = in.string();
        item.imageIndex = in.i32();
        item.hotImageIndex = in.i32();
        break;
    case ItemKind::Control: {
        QString className = in.string();
        QString name = in.string();
        int width = in.i32();
        int height = in.i32();
        bool resizable = in.flag();
        VerticalAlign align = in.choice<VerticalAlign>(4);
        ControlProperties properties;
        quint32 count = in.count(8);
        for (quint32 k = 0; k < count; ++k) {
            QString key = in.string();
            // The key is read in its own statement above, so it is certain to be taken before the
            // value's bytes. Repeated keys are all kept, in stored order.
            properties.emplace_back(key, in.bytes());
        }
        // Only a registered class gets a live object; the rest keep their bytes.
        RichItem control = RichItem::makeControl(className, name, width, height, properties);
        control.control.resizable = resizable;
        control.control.verticalAlign = align;
        // makeControl returns a fresh item, so what was read into item before the switch has to be
        // carried over by hand. A new field common to all items needs a line here too.
        control.newParagraph = item.newParagraph;
        control.newLine = item.newLine;
        control.pageBreak = item.pageBreak;
        control.styleNo = item.styleNo;
        control.paraNo = item.paraNo;
        control.tag = item.tag;
        control.checkpoint = item.checkpoint;
        return control;
    }
    case ItemKind::Table: {
        // Top-level tables have depth 0, so depths 0 to 31 pass, 32 levels in all. The limit also
        // bounds the recursion between readItem and readItems.
        if (tableDepth >= kMaxTableDepth)
            fail("Damaged document: tables nested too deeply");
        int rows = in.i32(), cols = in.i32();
        // A table without columns still makes its rows (and one without rows
        // its columns), so each counts as at least one.
        if (rows < 0 || cols < 0 || !in.takeCells(qint64(std::max(rows, 1)) * std::max(cols, 1)))
            fail("Damaged document: table size");
        RichTable table(0, 0);
        table.bestWidth = in.i32();
        table.color = in.color();
        table.borderWidth = in.i32();
        table.borderColor = in.color();
        table.borderLightColor = in.color();
        table.borderStyle = in.choice<TableBorderStyle>(4);
        table.cellBorderWidth = in.i32();
        table.cellBorderColor = in.color();
        table.cellBorderLightColor = in.color();
        table.cellBorderStyle = in.choice<TableBorderStyle>(4);
        table.cellPadding = in.i32();
        table.cellHSpacing = in.i32();
        table.cellVSpacing = in.i32();
        table.borderHSpacing = in.i32();
        table.borderVSpacing = in.i32();
        table.backPicture = in.picture();
        // Values above 3 are taken as 3, whereas the border styles above refuse an unknown value.
        table.backStyle = static_cast<TableBackStyle>(std::min(in.u8(), 3u));
        quint32 cellCount = in.count(4);
        // Empty cells need no record, so the grid is tied to the number of records: none allows 16
        // cells, one allows 32, and a 10 by 10 table needs at least 6. A few bytes therefore
        // cannot ask for a large grid.
        if (qint64(rows) * cols > 16 * (qint64(cellCount) + 1))
            fail("Damaged document: table size");
        std::vector<PlacedCell> placed;
        for (quint32 k = 0; k < cellCount; ++k) {
            In body = in.record();
            // Initializers in braces are evaluated from left to right, so the row is read before
            // the column; the same calls as function arguments would have no fixed order.
            PlacedCell p{body.i32(), body.i32(), RichCell()};
            if (p.row < 0 || p.row >= rows || p.col < 0 || p.col >= cols)
                fail("Damaged document: table cell outside the table");
            RichCell& c = p.cell;
            c.rowSpan = body.i32();
            c.colSpan = body.i32();
            c.color = body.color();
            c.bestWidth = body.i32();
            c.bestHeight = body.i32();
            c.verticalAlign = body.choice<CellVerticalAlign>(4);
            c.borderColor = body.color();
            c.borderLightColor = body.color();
            unsigned borders = body.u8();
            c.borderLeft = borders & 1;
            c.borderTop = borders & 2;
            c.borderRight = borders & 4;
            c.borderBottom = borders & 8;
            c.backPicture = body.picture();
            c.backStyle = static_cast<TableBackStyle>(std::min(body.u8(), 3u));
            // The cell's items follow its fields in the same record, so body is passed on at its
            // present position, one table level deeper.
            readItems(body, c.items, tableDepth + 1);
            placed.push_back(std::move(p));
        }
        // Everything before this only collects cells with their places; the grid is built here,
        // and a refusal fails the whole document.
        if (!table.fillCells(rows, cols, std::move(placed)))
            fail("Damaged document: table cells");
        item.table = std::make_unique<RichTable>(std::move(table));
        break;
    }
    case ItemKind::ListMarker:
        item.listNo = in.i32();
        item.level = in.i32();
        item.startFrom = in.i32();
        break;
    }
    return item;
}

void readItems(In& in, RichItems& items, int tableDepth)
{
    quint32 count = in.count(4);
    for (quint32 k = 0; k < count; ++k) {
        RichItem item = readItem(in.record(), tableDepth);
        // The first item of a document or cell begins a paragraph whatever its flags say.
        bool newParagraph = item.newParagraph || items.isEmpty();
        bool newLine = item.newLine;
        bool pageBreak = item.pageBreak;
        // Saved together with the flags above, because the item is moved away by append and must
        // not be read afterwards.
        int paraNo = item.paraNo;
        int index = items.append(std::move(item), newParagraph, paraNo);
        items[index].paraNo = paraNo;
        // A line break counts only inside a paragraph and a page break only at the start of one.
        // If all three flags are stored, newParagraph and pageBreak hold and newLine is cleared.
        items[index].newLine = !newParagraph && newLine;
        items[index].pageBreak = newParagraph && pageBreak;
    }
}

void readSheet(In in, StyleSheet& sheet)
{
    // The sheet passed in may already hold styles; stored numbers refer to positions in the lists
    // read here, so these have to start empty.
    sheet.textStyles.clear();
    sheet.paraStyles.clear();
    sheet.listStyles.clear();
    quint32 count = in.count(4);
    for (quint32 k = 0; k < count; ++k) {
        In body = in.record();
        TextStyle s;
        s.name = body.string();
        s.fontName = body.string();
        s.size = body.i32();
        s.color = body.color();
        s.backColor = body.color();
        s.hoverColor = body.color();
        s.hoverBackColor = body.color();
        quint32 flags = body.u32();
        s.bold = flags & 1;
        s.italic = flags & 2;
        s.underline = flags & 4;
        s.strikeOut = flags & 8;
        s.overline = flags & 16;
        s.allCaps = flags & 32;
        s.hyperlink = flags & 64;
        s.unicode = flags & 128;
        // This bit is stored inverted: a clear bit 256 means a standard style. The paragraph
        // styles below do the same with bit 4.
        s.standard = !(flags & 256);
        s.charset = body.i32();
        s.verticalShift = body.i32();
        sheet.textStyles.push_back(s);
    }
    count = in.count(4);
    for (quint32 k = 0; k < count; ++k) {
        In body = in.record();
        ParaStyle s;
        s.name = body.string();
        s.alignment = body.choice<ParaAlignment>(4);
        s.firstIndent = body.i32();
        s.leftIndent = body.i32();
        s.rightIndent = body.i32();
        s.spaceBefore = body.i32();
        s.spaceAfter = body.i32();
        s.lineSpacing = body.i32();
        s.backColor = body.color();
        s.backLeft = body.i32();
        s.backTop = body.i32();
        s.backRight = body.i32();
        s.backBottom = body.i32();
        s.borderStyle = body.choice<ParaBorderStyle>(5);
        s.borderColor = body.color();
        s.borderWidth = body.i32();
        quint32 flags = body.u32();
        s.noWrap = flags & 1;
        s.rightToLeft = flags & 2;
        s.standard = !(flags & 4);
        sheet.paraStyles.push_back(s);
    }
    count = in.count(4);
    for (quint32 k = 0; k < count; ++k) {
        In body = in.record();
        ListStyle s;
        s.name = body.string();
        // Levels are records within the style's record, so their count is checked against the
        // bytes of that style alone.
        quint32 levels = body.count(4);
        for (quint32 n = 0; n < levels; ++n) {
            In levelBody = body.record();
            ListLevel l;
            l.kind = levelBody.choice<ListKind>(6);
            l.text = levelBody.string();
            l.fontName = levelBody.string();
            l.fontSize = levelBody.i32();
            l.fontCharset = levelBody.i32();
            l.fontColor = levelBody.color();
            l.markerIndent = levelBody.i32();
            l.firstIndent = levelBody.i32();
            l.leftIndent = levelBody.i32();
            l.startFrom = levelBody.i32();
            s.levels.push_back(l);
        }
        sheet.listStyles.push_back(s);
    }
    sheet.selectionColor = in.color();
    sheet.inactiveSelectionColor = in.color();
    sheet.selectedTextColor = in.color();
    sheet.inactiveSelectedTextColor = in.color();
    sheet.pageBreakColor = in.color();
    sheet.checkpointColor = in.color();
    sheet.defaultCodePage = in.i32();
    sheet.tabWidth = in.i32();
    sheet.invalidPicture = in.picture();
    // An empty list gets the first style of a default sheet, so that text and paragraph style 0
    // exist after reading. List styles may remain empty.
    if (sheet.textStyles.empty())
        sheet.textStyles.push_back(StyleSheet().textStyles.front());
    if (sheet.paraStyles.empty())
        sheet.paraStyles.push_back(StyleSheet().paraStyles.front());
}

void readFields(In in, DocumentFields& f)
{
    f.backColor = in.color();
    f.backPicture = in.picture();
    f.backStyle = in.choice<BackgroundStyle>(8);
    f.leftMargin = in.i32();
    f.rightMargin = in.i32();
    f.topMargin = in.i32();
    f.bottomMargin = in.i32();
    // Documents written before the property lines end here.
    if (in.remaining() == 0)
        return;
    // The count reserves nothing. Each string takes at least its four length bytes, so a count
    // that is too large ends in fail as soon as the record runs out.
    const quint32 count = in.u32();
    for (quint32 i = 0; i < count; ++i)
        f.properties << in.string();
}

void readDocument(const QByteArray& data, RichDocument& out)
{
    if (!data.startsWith("-8ZTRD"))
        fail(data.startsWith("-8") ? "Not a Zentavo native document (documents of other programs cannot be read)"
                                   : "Not a native document");
    // Lives here for the whole read, because all views of this document point to it; tables in
    // cells draw on the same million as the outer ones.
    qint64 cellsLeft = kMaxDocumentCells;
    In in(data.constData() + 6, data.size() - 6, &cellsLeft);
    unsigned version = in.u16();
    // The flags are not used, but the two bytes must be consumed to reach the sheet's record.
    in.u16();  // flags
    if (version != 1)
        fail("Native document of a later version");
    readSheet(in.record(), out.style);
    readFields(in.record(), out.fields);
    // Unlike the sheet and the fields, the items have no record around them; they are read
    // straight from the main view, starting at table depth 0.
    readItems(in, out.items, 0);
}

}  // namespace

bool loadRichNative(const QByteArray& data, RichDocument& target, QString* error)
{
    // The document given to the reader is filled piece by piece and may be half done when fail
    // throws, so it must not be target itself.
    return loadRichDocument([&](RichDocument& out) { readDocument(data, out); }, target, error);
}

bool insertRichNative(const QByteArray& data, RichDocument& target, int after, QString* error)
{
    // The data is read in full, the same way as for loading, fields included; what is merged into
    // target is decided by insertRichDocument.
    return insertRichDocument([&](RichDocument& out) { readDocument(data, out); }, target, after, error);
}
