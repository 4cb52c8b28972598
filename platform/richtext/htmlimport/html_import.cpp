// The HTML reader with its loading switched off, and the walk that turns
// what it read into our document (html_import.h says how Qt's properties
// are read).
#include "platform/richtext/htmlimport/html_import.h"

#include <QStringDecoder>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <cmath>

// Qt's reader asks its document for every style sheet and picture the page
// names; answering nothing here is what keeps files and addresses unread.
class HtmlViewer::Reader : public QTextDocument {
public:
    // A program-wide default provider would be asked before loadResource:
    // this document's own provider answers nothing, so none ever is.
    Reader()
    {
        // The provider belongs to this document object, so each load has to install it again
        // through the constructor of a fresh Reader.
        setResourceProvider([](const QUrl&) { return QVariant(); });
    }

    // Names are logged in the order asked and repeats are kept, so one picture used twice can
    // appear twice.
    QStringList requests;

protected:
    QVariant loadResource(int, const QUrl& name) override
    {
        // The cap bounds the memory a page can take up by naming endless resources. Past 10000
        // entries a request is no longer logged, but it still gets the same empty answer below.
        if (requests.size() < 10000)
            requests.append(name.toString());
        return QVariant();
    }
};

// Starting with an empty Reader means document() and resourceRequests() have something to
// dereference before the first load.
HtmlViewer::HtmlViewer() : document_(std::make_unique<Reader>()) {}

// Defined here and not in the header because unique_ptr needs the complete Reader type to delete
// it, and the header only declares that class.
HtmlViewer::~HtmlViewer() = default;

const QTextDocument& HtmlViewer::document() const
{
    // The reference lasts only until the next load, which replaces the Reader it points into.
    return *document_;
}

const QStringList& HtmlViewer::resourceRequests() const
{
    return document_->requests;
}

bool HtmlViewer::LoadFromString(const QString& html, QString* error)
{
    // Everything from the previous page is dropped before the size check, so a refused page leaves
    // an empty document and no old rules or background source. A document reference taken earlier
    // is dangling from here on.
    document_ = std::make_unique<Reader>();
    rules_.clear();
    bodyBackground_.clear();
    if (html.size() > kMaxHtmlImportSize) {
        if (error)
            *error = QString::fromLatin1(kHtmlTooLargeMessage);
        return false;
    }
    QFont font(DefaultFontName);
    // A point size must be above zero for QFont, so a setting of 0 or less becomes 1.
    font.setPointSize(std::max(1, DefaultFontSize));
    document_->setDefaultFont(font);
    document_->setUndoRedoEnabled(false);
    document_->setDocumentMargin(std::max(0, MarginWidth));
    // The tag pass runs first because it saves what the reader would lose: the rules and the body
    // background are taken out here, and only its rewritten HTML goes to setHtml. The walk later
    // matches rules_ against the ruler widths in the parsed blocks.
    PreparedHtml prepared = prepareHtml(html);
    rules_ = std::move(prepared.rules);
    bodyBackground_ = std::move(prepared.bodyBackground);
    document_->setHtml(prepared.html);
    // The format is read, changed and written back so that the background parsed from the page
    // survives. This comes after setHtml, which replaces the contents, and the walk then reads
    // these four margins back as the document margins. Negative settings count as 0.
    QTextFrameFormat root = document_->rootFrame()->frameFormat();
    root.setLeftMargin(std::max(0, MarginWidth));
    root.setRightMargin(std::max(0, MarginWidth));
    root.setTopMargin(std::max(0, MarginHeight));
    root.setBottomMargin(std::max(0, MarginHeight));
    document_->rootFrame()->setFrameFormat(root);
    return true;
}

bool HtmlViewer::LoadFromBytes(const QByteArray& html, QString* error)
{
    // The bytes are measured before decoding, so an oversized page costs no conversion. Loading an
    // empty string clears the previous page, and since that load succeeds, the message has to be
    // set here.
    if (html.size() > kMaxHtmlImportSize) {
        LoadFromString(QString());
        if (error)
            *error = QString::fromLatin1(kHtmlTooLargeMessage);
        return false;
    }
    QStringDecoder decoder = QStringDecoder::decoderForHtml(html);
    // The decoder is invalid when the page declares a charset that Qt has no converter for; such a
    // page is read as UTF-8 instead of failing.
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    return LoadFromString(decoder.decode(html), error);
}

namespace {

TColor fromQColor(const QColor& color)
{
    // Alpha is dropped, so a half-transparent red becomes plain red.
    return RGBColor(color.red(), color.green(), color.blue());
}

// The brush's colour, or clNone when the brush paints nothing.
TColor brushColor(const QBrush& brush)
{
    return brush.style() == Qt::NoBrush ? clNone : fromQColor(brush.color());
}

ParaAlignment alignmentOf(Qt::Alignment alignment)
{
    // Qt's alignment is a set of flags that may also hold vertical bits, so each is tested with a
    // mask and not by equality. No horizontal flag at all ends up as Left.
    if (alignment & Qt::AlignHCenter)
        return ParaAlignment::Center;
    if (alignment & Qt::AlignRight)
        return ParaAlignment::Right;
    if (alignment & Qt::AlignJustify)
        return ParaAlignment::Justify;
    return ParaAlignment::Left;
}

ParaBorderStyle borderStyleOf(const QTextFrameFormat& format)
{
    // The width decides first: a frame of border 0 has no border whatever its style says. Solid,
    // dotted, dashed, groove and ridge all fall to Single below.
    if (format.border() <= 0)
        return ParaBorderStyle::None;
    switch (format.borderStyle()) {
    case QTextFrameFormat::BorderStyle_None: return ParaBorderStyle::None;
    case QTextFrameFormat::BorderStyle_Inset: return ParaBorderStyle::ThickInside;
    case QTextFrameFormat::BorderStyle_Outset: return ParaBorderStyle::ThickOutside;
    case QTextFrameFormat::BorderStyle_Double: return ParaBorderStyle::Double;
    default: return ParaBorderStyle::Single;
    }
}

// A width as our documents keep it: negative percent, positive pixels, 0 automatic.
int widthOf(const QTextLength& length, bool fullIsAutomatic)
{
    // The sign carries the unit: 50 percent gives -50, a fixed 120.4 gives 120, and a variable
    // length gives 0. With fullIsAutomatic, 100 percent gives 0 as well; table widths ask for
    // that, column widths do not and get -100.
    if (length.type() == QTextLength::PercentageLength) {
        const double percent = std::clamp(length.rawValue(), 0.0, 100.0);
        if (fullIsAutomatic && percent == 100.0)
            return 0;
        return -static_cast<int>(std::lround(percent));
    }
    if (length.type() == QTextLength::FixedLength)
        return static_cast<int>(std::lround(std::clamp(length.rawValue(), 0.0, 100000.0)));
    return 0;
}

int pixels(double value)
{
    // Clamping before rounding keeps the conversion to int in range however large a length the
    // page states.
    return static_cast<int>(std::lround(std::clamp(value, -100000.0, 100000.0)));
}

constexpr int kIndentStep = 40;  // pixels per block or list indent level
constexpr int kMaxIndentLevels = 64;
constexpr char16_t kLineSeparator = 0x2028;
constexpr char16_t kEmptyItemMark = 8;

// One piece of a section: text of one format, or one picture.
struct Piece {
    // For a picture the text holds only Qt's object replacement characters, one for each picture,
    // and the format names the source.
    QString text;
    QTextCharFormat format;
};
using Section = std::vector<Piece>;

// The sections of a block: its lines, split at the line separators.
std::vector<Section> sectionsOf(const QTextBlock& block)
{
    // There is at least one section from the start, so a block without fragments yields one empty
    // section and callers can rely on a non-empty result.
    std::vector<Section> sections(1);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QString text = fragment.text();
        const QTextCharFormat format = fragment.charFormat();
        qsizetype start = 0;
        // The loop runs one step past the last character so that the tail is cut by the same code
        // as the lines. For "ab", separator, "cd" the separator at 2 stores "ab" and sets start to
        // 3, then the end at 5 stores "cd".
        for (qsizetype i = 0; i <= text.size(); ++i) {
            if (i < text.size() && text[i] != QChar(kLineSeparator))
                continue;
            // Two separators in a row, or one at a fragment's edge, store no empty piece. The
            // section itself may stay empty, which is how importBlock recognises a blank line.
            if (i > start)
                sections.back().push_back(Piece{text.mid(start, i - start), format});
            // Only a separator opens a section; the end of a fragment does not, so a line made of
            // several formats collects pieces from several fragments.
            if (i < text.size())
                sections.emplace_back();
            start = i + 1;
        }
    }
    return sections;
}

}  // namespace

class TvyrImportHTMLViewer::Walk {
public:
    Walk(const TvyrImportHTMLViewer& importer, const HtmlViewer& viewer, RichDocument& target)
        : importer_(importer), viewer_(viewer), doc_(target), style_(target.style)
    {
    }

    void run()
    {
        // The target may hold an earlier document, so the picture, its style, the items and the
        // colour are reset first. Margins are overwritten further down, while the style sheet is
        // kept and only added to.
        doc_.fields.backPicture = Picture();
        doc_.fields.backStyle = BackgroundStyle::None;
        doc_.items.clear();
        doc_.fields.backColor = clWindow;
        QTextFrame* root = viewer_.document().rootFrame();
        const QTextFrameFormat rootFormat = root->frameFormat();
        TColor page = brushColor(rootFormat.background());
        if (page == clNone)
            page = viewer_.DefaultBackground;
        // Black (0) is no page colour of its own: the window colour stays.
        if (page != clNone && page > 0)
            doc_.fields.backColor = page;
        QString backSource = rootFormat.property(QTextFormat::BackgroundImageUrl).toString();
        if (backSource.isEmpty())
            backSource = viewer_.bodyBackground();
        // Without a callback the page gets no background picture. This differs from cell
        // backgrounds and inline pictures, which go through requestPicture and then receive the
        // invalid picture.
        if (!backSource.isEmpty() && importer_.OnImageRequest) {
            Picture picture;
            int width = 0, height = 0;
            importer_.OnImageRequest(backSource, picture, width, height);
            if (!picture.isEmpty()) {
                doc_.fields.backPicture = picture;
                doc_.fields.backStyle = BackgroundStyle::Tiled;
            }
        }
        // The margins must be in place before the walk begins, because setBackground subtracts
        // them from the indents of each coloured block.
        doc_.fields.leftMargin = pixels(rootFormat.leftMargin());
        doc_.fields.rightMargin = pixels(rootFormat.rightMargin());
        doc_.fields.topMargin = pixels(rootFormat.topMargin());
        doc_.fields.bottomMargin = pixels(rootFormat.bottomMargin());
        // The body's own margins and colour went into the document fields above, so the flag keeps
        // frameStyle from applying them a second time as paragraph spacing and background.
        const int bodyPara = frameStyle(rootFormat, importer_.DefaultParaNo, true);
        children(root->begin(), doc_.items, bodyPara, 0);
        doc_.items.normalize();
    }

private:
    ParaStyle baseStyle(int paraNo) const
    {
        // This is a copy, so changes to it never alter the sheet's style. The name is cleared
        // because the derived style is no longer the named one.
        ParaStyle style = style_.paraStyle(paraNo);
        style.name.clear();
        return style;
    }

    // The shared end of every block style: a centred paragraph has no side
    // indents, and an equal style is reused.
    int finishBlockStyle(ParaStyle style)
    {
        if (style.alignment == ParaAlignment::Center) {
            style.leftIndent = 0;
            style.rightIndent = 0;
        }
        return style_.findOrAddParaStyle(style);
    }

    void setBackground(ParaStyle& style, TColor color)
    {
        // White counts as no background, so a block explicitly set to white leaves the document's
        // background showing.
        if (color == clNone || color == RGBColor(255, 255, 255))
            return;
        style.backColor = color;
        // The coloured area is described by the spacing and indents already in the style, so
        // callers set those first. With a left indent of 45 and a document margin of 5, backLeft
        // becomes 40.
        style.backTop = style.spaceBefore;
        style.backBottom = style.spaceAfter;
        if (style.leftIndent > 0)
            style.backLeft = style.leftIndent - doc_.fields.leftMargin;
        if (style.rightIndent > 0)
            style.backRight = style.rightIndent - doc_.fields.rightMargin;
    }

    int frameStyle(const QTextFrameFormat& format, int paraNo, bool body)
    {
        ParaStyle style = baseStyle(paraNo);
        if (!body) {
            style.spaceBefore = pixels(format.topMargin());
            style.spaceAfter = pixels(format.bottomMargin());
            // Indents are added to those of the enclosing style while the spacing is replaced, so
            // nested frames move further in. An inherited 10 with a margin of 20 and padding of 5
            // gives 35.
            style.leftIndent += pixels(format.leftMargin());
            style.rightIndent += pixels(format.rightMargin());
        }
        style.leftIndent += pixels(format.padding());
        style.rightIndent += pixels(format.padding());
        style.borderStyle = borderStyleOf(format);
        if (!body)
            setBackground(style, brushColor(format.background()));
        return finishBlockStyle(style);
    }

    int blockStyle(const QTextBlock& block, int paraNo)
    {
        const QTextBlockFormat format = block.blockFormat();
        ParaStyle style = baseStyle(paraNo);
        style.spaceBefore = pixels(format.topMargin());
        style.spaceAfter = pixels(format.bottomMargin());
        // A list block gets no indent from its level here, because the list level made in
        // importListItem carries it and it would count twice. Elsewhere two levels add 80 pixels,
        // and the clamp bounds the sum for extreme values.
        const int indentLevels = block.textList() ? 0 : std::clamp(format.indent(), 0, kMaxIndentLevels);
        style.leftIndent += pixels(format.leftMargin()) + indentLevels * kIndentStep;
        style.rightIndent += pixels(format.rightMargin());
        style.firstIndent = pixels(format.textIndent());
        style.borderStyle = ParaBorderStyle::None;
        setBackground(style, brushColor(format.background()));
        style.alignment = alignmentOf(format.alignment());
        return finishBlockStyle(style);
    }

    int tableStyle(const QTextTableFormat& format, int paraNo)
    {
        // A table's background is not turned into a paragraph background: importTable puts it into
        // the table's own colour.
        ParaStyle style = baseStyle(paraNo);
        style.spaceBefore = pixels(format.topMargin());
        style.spaceAfter = pixels(format.bottomMargin());
        style.leftIndent += pixels(format.leftMargin()) + pixels(format.padding());
        style.rightIndent += pixels(format.rightMargin()) + pixels(format.padding());
        style.borderStyle = ParaBorderStyle::None;
        style.alignment = alignmentOf(format.alignment());
        return finishBlockStyle(style);
    }

    // The children of a frame (the body, a cell, another frame) in order.
    void children(QTextFrame::iterator it, RichItems& items, int paraNo, int depth)
    {
        for (; !it.atEnd(); ++it) {
            if (QTextFrame* frame = it.currentFrame()) {
                // QTextTable is itself a QTextFrame, so it must be tried first or its cells would
                // be walked as a plain frame. A plain frame at the nesting limit is skipped with
                // its contents; importTable checks the depth itself.
                if (auto* table = qobject_cast<QTextTable*>(frame))
                    importTable(*table, items, paraNo, depth);
                else if (depth < kMaxHtmlTableNesting)
                    children(frame->begin(), items, frameStyle(frame->frameFormat(), paraNo, false), depth + 1);
                continue;
            }
            const QTextBlock block = it.currentBlock();
            if (!block.isValid())
                continue;
            const QTextBlockFormat format = block.blockFormat();
            // A horizontal rule arrives as a block carrying this property, so it is tested before
            // the block is read as text or as a list item.
            if (format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
                importRule(format, items, paraNo);
            else if (block.textList())
                importListItem(block, items, paraNo);
            else
                importBlock(block, items, paraNo);
        }
    }

    void importBlock(const QTextBlock& block, RichItems& items, int paraNo)
    {
        const int blockPara = blockStyle(block, paraNo);
        const std::vector<Section> sections = sectionsOf(block);
        const ParaAlignment alignment = alignmentOf(block.blockFormat().alignment());
        for (size_t k = 0; k < sections.size(); ++k) {
            // An empty section among several is a blank line, as the middle one in "a", break,
            // break, "b". It gets a piece holding only the mark, since importSection drops empty
            // sections. A block whose single section is empty yields no items.
            if (sections[k].empty() && sections.size() > 1)
                importSection({Piece{QString(QChar(kEmptyItemMark)), block.charFormat()}}, items, blockPara, alignment,
                              k + 1 == sections.size(), k == 0);
            else
                importSection(sections[k], items, blockPara, alignment, k + 1 == sections.size(), k == 0);
        }
    }

    void importSection(const Section& section, RichItems& items, int paraNo, ParaAlignment alignment, bool isLast,
                       bool isFirst)
    {
        if (section.empty())
            return;
        // The block's style is only the starting point: each line becomes a paragraph, and the
        // block's outer spacing must not repeat between them. With 12 before and 12 after, three
        // lines get 12/0, 0/0 and 0/12, while a block of one line keeps both.
        ParaStyle style = baseStyle(paraNo);
        style.alignment = alignment;
        if (isFirst && !isLast) {
            style.spaceAfter = 0;
        } else if (isLast && !isFirst) {
            style.spaceBefore = 0;
        } else if (!isFirst && !isLast) {
            style.spaceBefore = 0;
            style.spaceAfter = 0;
        }
        // The coloured area was measured from the whole block's spacing, so it has to follow the
        // values just changed.
        if (style.backColor != clNone) {
            style.backTop = style.spaceBefore;
            style.backBottom = style.spaceAfter;
        }
        sectionPara_ = style_.findOrAddParaStyle(style);
        // Cleared for each section so that its first item opens a paragraph. It is set in addItem
        // and not here, because the first run or picture may be left out.
        sectionStarted_ = false;
        QString pending;
        Run pendingRun;
        for (const Piece& piece : section) {
            if (piece.format.isImageFormat()) {
                // Text gathered so far is written before the picture, otherwise it would land
                // behind it.
                addRun(pending, pendingRun, items);
                pending.clear();
                // Qt joins neighbouring characters of equal format into one fragment, so the same
                // picture placed three times in a row arrives as one piece with three characters.
                for (qsizetype n = 0; n < piece.text.size(); ++n)
                    importPicture(piece.format.toImageFormat(), items);
                continue;
            }
            const Run run = runOf(piece.format);
            // Neighbouring pieces with the same Run are joined into one text item. Formats that
            // differ only in something runOf does not read therefore merge too.
            if (!pending.isEmpty() && !(run == pendingRun)) {
                addRun(pending, pendingRun, items);
                pending.clear();
            }
            pendingRun = run;
            pending += piece.text;
        }
        addRun(pending, pendingRun, items);
    }

    struct Run {
        TextStyle style;
        QString target;
        // The target takes part in the comparison, so two adjacent links that look alike but lead
        // to different places stay separate items.
        bool operator==(const Run&) const = default;
    };

    Run runOf(const QTextCharFormat& format) const
    {
        Run run;
        TextStyle& style = run.style;
        // Fields that the page's format does not set below keep the values of the sheet's text
        // style 0.
        style = style_.textStyle(0);
        const QStringList families = format.fontFamilies().toStringList();
        const QString family = families.isEmpty() ? QString() : families.first();
        const bool fixed = format.fontFixedPitch() || family.compare(QLatin1String("monospace"), Qt::CaseInsensitive) == 0;
        style.fontName = fixed ? viewer_.FixedFontName : family.isEmpty() ? viewer_.DefaultFontName : family;
        // A fixed size of 0 falls back to the default size. Either is only the start: a point size
        // in the format wins, then a pixel size, where 16 pixels make 16 * 72 / 96 = 12 points.
        double size = fixed && viewer_.FixedFontSize > 0 ? viewer_.FixedFontSize : viewer_.DefaultFontSize;
        if (format.fontPointSize() > 0)
            size = format.fontPointSize();
        else if (format.hasProperty(QTextFormat::FontPixelSize) && format.intProperty(QTextFormat::FontPixelSize) > 0)
            size = format.intProperty(QTextFormat::FontPixelSize) * 72.0 / 96.0;
        // The adjustment scales whatever size was found above. With a size of 9, an adjustment of
        // +1 picks step 3, so 9 * 1.2 = 10.8, rounded to 11. The clamp keeps the index inside the
        // seven factors.
        if (format.hasProperty(QTextFormat::FontSizeAdjustment)) {
            static constexpr double kSteps[] = {0.7, 0.8, 1.0, 1.2, 1.5, 2.0, 2.4};
            const int step = std::clamp(format.intProperty(QTextFormat::FontSizeAdjustment) + 2, 0, 6);
            size *= kSteps[step];
        }
        style.size = std::clamp(static_cast<int>(std::lround(size)), 1, 1638);
        style.bold = format.fontWeight() >= 600;
        style.italic = format.fontItalic();
        style.underline = format.fontUnderline();
        style.strikeOut = format.fontStrikeOut();
        const TColor color = brushColor(format.foreground());
        style.color = color == clNone ? viewer_.DefaultFontColor : color;
        style.backColor = brushColor(format.background());
        if (format.isAnchor() && !format.anchorHref().isEmpty())
            run.target = format.anchorHref();
        // The style only records that this is a link; the target goes into the item's tag, so many
        // links can share one text style.
        style.hyperlink = !run.target.isEmpty();
        switch (format.verticalAlignment()) {
        case QTextCharFormat::AlignSubScript: style.verticalShift = -20; break;
        case QTextCharFormat::AlignSuperScript: style.verticalShift = 20; break;
        default: style.verticalShift = 0; break;
        }
        return run;
    }

    // Adds the item at the end of items: the section's first item starts
    // its paragraph, later ones continue it.
    void addItem(RichItem item, RichItems& items)
    {
        items.append(std::move(item), !sectionStarted_, sectionPara_);
        sectionStarted_ = true;
    }

    void addRun(const QString& text, const Run& run, RichItems& items)
    {
        if (text.isEmpty())
            return;
        // The mark is never written as text: it becomes an empty text item in style 0, which keeps
        // the blank line's paragraph in place.
        if (text == QString(QChar(kEmptyItemMark))) {
            addItem(RichItem::makeText(QString(), 0), items);
            return;
        }
        // A link run of exactly one space leaves no item. A plain space, or a longer run of blanks
        // in a link, is kept.
        if (text == QLatin1String(" ") && !run.target.isEmpty())
            return;
        RichItem item = RichItem::makeText(text, style_.findOrAddTextStyle(run.style));
        item.tag = run.target;
        addItem(std::move(item), items);
    }

    // A picture for source through the owner, else the invalid picture.
    bool requestPicture(const QString& source, Picture& picture, int& width, int& height)
    {
        if (importer_.OnImageRequest) {
            // Width and height go in as the size the page asks for and may come back changed.
            // Without a callback they are overwritten by the invalid picture's natural size, so
            // the page's size is then ignored.
            importer_.OnImageRequest(source, picture, width, height);
        } else {
            picture = style_.invalidPicture;
            const QSize size = pictureNaturalSize(picture);
            width = size.isValid() ? size.width() : 0;
            height = size.isValid() ? size.height() : 0;
        }
        return !picture.isEmpty();
    }

    void importPicture(const QTextImageFormat& format, RichItems& items)
    {
        const QString source = format.name();
        if (source.isEmpty())
            return;
        int width = format.hasProperty(QTextFormat::ImageWidth) ? pixels(format.width()) : 0;
        int height = format.hasProperty(QTextFormat::ImageHeight) ? pixels(format.height()) : 0;
        Picture picture;
        // A picture the owner does not supply leaves no item at all, and the text around it closes
        // up.
        if (!requestPicture(source, picture, width, height))
            return;
        const VerticalAlign align =
            format.verticalAlignment() == QTextCharFormat::AlignMiddle ? VerticalAlign::Middle : VerticalAlign::Baseline;
        // The size is read after the request, so the owner's changes count. A negative value is
        // passed on as 0, the same as no size given.
        RichItem item = RichItem::makePicture(picture, width > 0 ? width : 0, height > 0 ? height : 0, align);
        item.name = source;
        addItem(std::move(item), items);
    }

    void importRule(const QTextBlockFormat& format, RichItems& items, int paraNo)
    {
        HtmlRule rule;
        const QTextLength width = format.lengthProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
        // The ruler width does not serve as a length here: it leads back to the entry the tag pass
        // stored in rules(). If it matches none, the line is drawn with the defaults of HtmlRule.
        if (const auto index = ruleIndex(width.rawValue(), viewer_.rules()))
            rule = viewer_.rules()[*index];
        // Shading wins over size. An unshaded rule of size 1 is a plain line, and any other size a
        // rectangle.
        const LineStyle style = rule.shaded ? LineStyle::ThreeD : rule.size == 1 ? LineStyle::Plain : LineStyle::Rectangle;
        items.append(RichItem::makeLine(rule.color, rule.size, style), true, paraNo);
    }

    void importListItem(const QTextBlock& block, RichItems& items, int paraNo)
    {
        const QTextList* list = block.textList();
        const QTextListFormat format = list->format();
        QTextCharFormat font = block.charFormat();
        // The marker follows the item's first text, so an item that starts in red gets a red
        // marker. An empty block has no fragment and uses its own character format.
        if (auto it = block.begin(); !it.atEnd())
            font = it.fragment().charFormat();
        const Run run = runOf(font);
        ListLevel level;
        level.fontSize = run.style.size;
        level.fontCharset = run.style.charset;
        level.fontColor = run.style.color;
        switch (format.style()) {
        case QTextListFormat::ListCircle:
            level.kind = ListKind::Bullet;
            level.text = QStringLiteral("o");
            level.fontName = QStringLiteral("Courier New");
            break;
        case QTextListFormat::ListDecimal:
            level.kind = ListKind::Decimal;
            level.text = QStringLiteral("%0:s.");
            level.fontName = QStringLiteral("Arial");
            break;
        case QTextListFormat::ListDisc:
            level.kind = ListKind::Bullet;
            level.text = QString(QChar(183));
            level.fontName = QStringLiteral("Symbol");
            break;
        case QTextListFormat::ListLowerAlpha: level.kind = ListKind::LowerAlpha; break;
        case QTextListFormat::ListLowerRoman: level.kind = ListKind::LowerRoman; break;
        case QTextListFormat::ListUpperAlpha: level.kind = ListKind::UpperAlpha; break;
        case QTextListFormat::ListUpperRoman: level.kind = ListKind::UpperRoman; break;
        case QTextListFormat::ListSquare:
            level.kind = ListKind::Bullet;
            level.text = QString(QChar(167));
            level.fontName = QStringLiteral("Symbol");
            break;
        default:
            level.kind = ListKind::Bullet;
            level.text.clear();
            break;
        }
        // A list without a start number in its prefix begins at 1.
        const int start = startFromPrefix(format.numberPrefix()).value_or(1);
        level.startFrom = start;
        // The marker stands 20 pixels left of the text. Level 1 gives a marker at 20 and text at
        // 40, level 2 gives 60 and 80. A level below 1 is treated as 1.
        const int listIndent = std::clamp(format.indent(), 1, kMaxIndentLevels) * kIndentStep - 20;
        level.markerIndent = listIndent;
        level.firstIndent = 0;
        level.leftIndent = listIndent + 20;
        ListStyle listStyle;
        listStyle.levels.push_back(level);
        const int listNo = style_.findOrAddListStyle(listStyle);
        // The count is remembered because importBlock may append several items, or none, and the
        // marker has to go in front of the first. If nothing was added, the item gets no marker.
        const int before = items.count();
        importBlock(block, items, paraNo);
        if (items.count() == before)
            return;
        RichItem marker = RichItem::makeListMarker(listNo, 0, start);
        // The marker takes over the start of the paragraph: it copies the style of the first item,
        // which then continues the paragraph. Without that change the marker would stand on a line
        // of its own. Reading items[before] must come before the insertion shifts it.
        marker.paraNo = items[before].paraNo;
        items[before].newParagraph = false;
        items.insertAfter(before - 1, std::move(marker), true);
    }

    void importTable(const QTextTable& table, RichItems& items, int paraNo, int depth)
    {
        if (depth >= kMaxHtmlTableNesting)
            return;
        const QTextTableFormat format = table.format();
        int rows = table.rows(), cols = std::min(table.columns(), kMaxHtmlTableColumns);
        if (rows <= 0 || cols <= 0) {
            rows = 1;
            cols = 1;
        }
        // The budget is spent in whole rows. With 10 cells left, a table of 4 columns keeps at
        // most 2 rows and leaves 2 cells; the next table of 4 columns is left out, while one of 2
        // columns still gets a row.
        if (cellsLeft_ < cols)
            return;  // past the cap: the table is left out
        rows = static_cast<int>(std::min<qint64>(rows, cellsLeft_ / cols));
        // The cells are charged before any is filled, so tables nested inside them draw on what
        // remains.
        cellsLeft_ -= static_cast<qint64>(rows) * cols;
        const int tablePara = tableStyle(format, paraNo);

        RichItem item = RichItem::makeTable(rows, cols);
        RichTable& out = *item.table;
        out.color = brushColor(format.background());
        out.borderWidth = pixels(format.border());
        out.cellHSpacing = out.cellVSpacing = pixels(format.cellSpacing());
        out.borderHSpacing = out.borderVSpacing = pixels(format.cellSpacing());
        out.cellPadding = pixels(format.cellPadding());
        TColor dark = brushColor(format.borderBrush());
        if (dark == clNone)
            dark = RGBColor(128, 128, 128);
        // Only the four three-dimensional styles get a lighter second colour; grey 100 becomes
        // 175, for example. Where both colours come out equal, the border is drawn flat.
        TColor light = dark;
        switch (format.borderStyle()) {
        case QTextFrameFormat::BorderStyle_Outset:
        case QTextFrameFormat::BorderStyle_Inset:
        case QTextFrameFormat::BorderStyle_Groove:
        case QTextFrameFormat::BorderStyle_Ridge: light = fromQColor(format.borderBrush().color().lighter(175)); break;
        default: break;
        }
        out.borderColor = dark;
        out.borderLightColor = light;
        out.borderStyle = light == dark ? TableBorderStyle::Color : TableBorderStyle::Raised;
        out.cellBorderStyle = out.borderStyle;
        out.cellBorderColor = dark;
        out.cellBorderLightColor = light;
        out.cellBorderWidth = out.borderWidth;
        const QList<QTextLength> widths = format.columnWidthConstraints();

        struct Span {
            int row, col, rowSpan, colSpan;
        };
        std::vector<Span> spans;
        // The grid may have been cut to the caps, or raised to 1 by 1 for an empty table, so both
        // loops stop at the smaller of the two sizes.
        for (int r = 0; r < std::min(rows, table.rows()); ++r)
            for (int c = 0; c < std::min(cols, table.columns()); ++c) {
                const QTextTableCell cell = table.cellAt(r, c);
                // Qt returns the same cell for every position a span covers. Only its top left
                // position is taken, otherwise a cell spanning two columns would have its contents
                // imported twice.
                if (!cell.isValid() || cell.row() != r || cell.column() != c)
                    continue;
                const int columnWidth = c < widths.size() ? widthOf(widths[c], false) : 0;
                importCell(cell, out.cell(r, c), columnWidth, depth);
                if (cell.rowSpan() > 1 || cell.columnSpan() > 1)
                    spans.push_back({r, c, cell.rowSpan(), cell.columnSpan()});
            }
        // Merging waits until all cells are filled, so the loop above can address them by plain
        // row and column. Spans are cut to the rows and columns kept: a row span of 5 starting at
        // row 2 of 4 becomes 2.
        for (const Span& span : spans)
            out.mergeCells(span.row, span.col, std::min(span.rowSpan, rows - span.row), std::min(span.colSpan, cols - span.col));
        out.bestWidth = widthOf(format.width(), true);
        items.append(std::move(item), true, tablePara);
    }

    void importCell(const QTextTableCell& cell, RichCell& out, int columnWidth, int depth)
    {
        out.items.clear();
        const QTextTableCellFormat format = cell.format().toTableCellFormat();
        const QString backSource = format.property(QTextFormat::BackgroundImageUrl).toString();
        if (!backSource.isEmpty()) {
            Picture picture;
            int width = 0, height = 0;
            if (requestPicture(backSource, picture, width, height)) {
                out.backPicture = picture;
                out.backStyle = TableBackStyle::Tiled;
            }
        }
        out.bestHeight = 0;
        out.color = brushColor(format.background());
        switch (format.verticalAlignment()) {
        case QTextCharFormat::AlignTop: out.verticalAlign = CellVerticalAlign::Top; break;
        case QTextCharFormat::AlignMiddle: out.verticalAlign = CellVerticalAlign::Middle; break;
        case QTextCharFormat::AlignBottom: out.verticalAlign = CellVerticalAlign::Bottom; break;
        default: out.verticalAlign = CellVerticalAlign::Default; break;
        }
        out.bestWidth = columnWidth;
        // The left side stands for the whole cell, since one colour is used for its border; the
        // other three brushes are not read.
        const TColor border = brushColor(format.leftBorderBrush());
        out.borderColor = border;
        out.borderLightColor = border;
        // Contents start from paragraph style 0 and not from the style around the table, so outer
        // indents do not carry into cells. The depth grows by one here, which is what bounds
        // nested tables.
        children(cell.begin(), out.items, 0, depth + 1);
        // A cell is never left without items: an empty one gets an empty text item that opens a
        // paragraph in style 0.
        if (out.items.isEmpty())
            out.items.append(RichItem::makeText(QString(), 0), true, 0);
    }

    const TvyrImportHTMLViewer& importer_;
    const HtmlViewer& viewer_;
    RichDocument& doc_;
    StyleSheet& style_;
    // One budget serves all tables of a walk, nested ones included. Import makes a new Walk each
    // time, so it starts full for every page.
    qint64 cellsLeft_ = kMaxHtmlTableCells;
    // The style and start flag of the section being written; importSection sets both before
    // addItem may use them.
    int sectionPara_ = 0;
    bool sectionStarted_ = false;
};

void TvyrImportHTMLViewer::Import(const HtmlViewer& Viewer, RichDocument& RichView)
{
    // The Walk holds references to all three objects and lives only for this statement, so none of
    // them has to outlast the call.
    Walk(*this, Viewer, RichView).run();
}

bool importHtml(const QByteArray& html, RichDocument& target, const HtmlImportFonts& fonts,
                const HtmlImageRequest& request, QString* error)
{
    HtmlViewer viewer;
    // The settings are needed twice: the load uses the default font for parsing, and the import
    // reads fonts and colours again for runs that name none. They must therefore be set before
    // LoadFromBytes.
    viewer.DefaultFontName = fonts.name;
    viewer.DefaultFontSize = fonts.size;
    viewer.FixedFontName = fonts.fixedName;
    viewer.FixedFontSize = fonts.fixedSize;
    viewer.DefaultFontColor = fonts.color;
    viewer.DefaultBackground = fonts.background;
    // A refused page returns before the target is touched, so the caller's document stays as it
    // was.
    if (!viewer.LoadFromBytes(html, error))
        return false;
    TvyrImportHTMLViewer importer;
    importer.OnImageRequest = request;
    importer.Import(viewer, target);
    return true;
}
