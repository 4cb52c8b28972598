// Painting and mouse handling of the notebook board; see board_view.h.
#include "reader/views/board_view.h"

#include "foundation/controls/pngimagelist/png_image_list.h"
#include "platform/imaging/gaussian_blur.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>

namespace reader {

namespace {
constexpr int kBarThickness = 16;
// 96 / 0.0254 is 3779.5, rounded up.
constexpr int kDotsPerMeter96 = 3780;  // 96 dots per inch, the size fonts are measured at

// TColor32 has the same byte order as Qt's QRgb, so the value passes unchanged, alpha included.
QColor boardColor(TColor32 Color) { return QColor::fromRgba(Color); }

QFont boardFont(const TBoardFont& Font) {
    QFont font(Font.Name);
    // Qt refuses point sizes of 0 or less, hence the floor of 1.
    font.setPointSize(std::max(1, Font.Size));
    font.setBold(Font.Bold);
    font.setItalic(Font.Italic);
    font.setUnderline(Font.Underline);
    font.setStrikeOut(Font.StrikeOut);
    return font;
}

// The fixed resolution turns point sizes into the same pixel heights on every screen. The pixels
// start uninitialised, so a caller that shows the image must fill it first.
QImage paintDevice(const QSize& Size) {
    QImage image(Size, QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(kDotsPerMeter96);
    image.setDotsPerMeterY(kDotsPerMeter96);
    return image;
}

// Tiles Picture over Area with a tile corner at Origin.
void tileImage(QPainter& Painter, const QRect& Area, const QImage& Picture, QPoint Origin) {
    // The picture must not be null, since its width and height are divisors below; paintBackground
    // checks this before calling.
    const int w = Picture.width(), h = Picture.height();
    // The start is moved to the last tile corner at or before the area's edge. With the origin at
    // -30, the area at 0 and 20-pixel tiles, the division gives -1, the start stays at -30, and
    // the loop below advances it once to -10.
    int startX = Origin.x() - ((Origin.x() - Area.left()) / w + 1) * w;
    int startY = Origin.y() - ((Origin.y() - Area.top()) / h + 1) * h;
    while (startX + w <= Area.left()) startX += w;
    while (startY + h <= Area.top()) startY += h;
    // QRect's bottom and right are the last pixels inside, so the comparisons include them.
    for (int y = startY; y <= Area.bottom(); y += h)
        for (int x = startX; x <= Area.right(); x += w) Painter.drawImage(x, y, Picture);
}

void paintBackground(QPainter& Painter, const TMindscapeModel& Board, const QRect& View) {
    const QImage& picture = Board.fCanvasBackImage;
    if (!Board.fCanvasBackDraw || picture.isNull()) return;
    switch (Board.fCanvasBackDrawMode) {
    // Shifting the origin by the scroll position makes the tiles move with the cells; mode 1 keeps
    // them fixed to the view.
    case 0: tileImage(Painter, View, picture, QPoint(-Board.ScrollX, -Board.ScrollY)); break;
    case 1: tileImage(Painter, View, picture, QPoint(0, 0)); break;
    // A picture larger than the view gets negative offsets and is cut equally on both sides.
    case 2:
        Painter.drawImage((View.width() - picture.width()) / 2, (View.height() - picture.height()) / 2, picture);
        break;
    case 3: Painter.drawImage(View, picture); break;
    default: break;
    }
}

// Word-wrapped text in Box, the last line that fits cut with an ellipsis when
// more text follows.
void drawWrappedText(QPainter& Painter, const QRect& Box, const QString& Text, const QFont& Font) {
    if (Box.width() <= 0 || Box.height() <= 0 || Text.isEmpty()) return;
    const QFontMetrics metrics(Font, Painter.device());
    // Layout and metrics both use the painter's device, so lines break at the widths that will
    // really be drawn.
    QTextLayout layout(Text, Font, Painter.device());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    // The layout only finds the line breaks; the text itself is drawn below at positions counted
    // from the line height.
    std::vector<std::pair<int, int>> lines;  // start, length
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(Box.width());
        lines.emplace_back(line.textStart(), line.textLength());
    }
    layout.endLayout();
    const int lineHeight = metrics.height();
    // Only whole lines count: a box 50 high with 15-pixel lines takes 3, and a box lower than one
    // line shows nothing.
    const int fitting = std::max(0, Box.height() / lineHeight);
    int y = Box.top();
    for (int i = 0; i < int(lines.size()) && i < fitting; ++i, y += lineHeight) {
        QString text = Text.mid(lines[i].first, lines[i].second);
        // The last fitting line is given all the remaining text, not just its own part, so that it
        // overflows and gets the ellipsis. Simplifying turns line breaks into spaces first,
        // because the result is drawn as a single line.
        if (i == fitting - 1 && i + 1 < int(lines.size()))
            text = metrics.elidedText(Text.mid(lines[i].first).simplified(), Qt::ElideRight, Box.width());
        Painter.drawText(QRect(Box.left(), y, Box.width(), lineHeight), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         text.trimmed());
    }
}

void paintShadow(QPainter& Painter, TmmObjectBase& Cell, QPoint Screen) {
    // The blur is computed once per cell. Later changes to its size, shadow colour or blur show
    // only after ShadowPicture is emptied; offset and intensity are applied at each paint.
    if (Cell.ShadowPicture.isNull()) {
        // A margin of 25 pixels on each side gives the blur room to spread: a 100 x 75 cell gets a
        // 150 x 125 picture. The same 25 is subtracted again when the shadow is placed.
        QImage shadow(Cell.Width + 50, Cell.Height + 50, QImage::Format_ARGB32);
        shadow.fill(Qt::transparent);
        // A colour of 0 would be fully transparent, so a nearly black opaque one stands in for it.
        const TColor32 color = Cell.ShadowColor == 0 ? 0xFF010101u : Cell.ShadowColor;
        QPainter shadowPainter(&shadow);
        shadowPainter.fillRect(25, 25, Cell.Width, Cell.Height, boardColor(color));
        shadowPainter.end();
        GaussianBlur(shadow, shadow, float(Cell.ShadowBlur));
        Cell.ShadowPicture = shadow;
    }
    Painter.save();
    Painter.setOpacity(std::clamp(Cell.ShadowIntensity, 0, 255) / 255.0);
    Painter.drawImage(Screen.x() + Cell.ShadowOffsetX - 25, Screen.y() + Cell.ShadowOffsetY - 25, Cell.ShadowPicture);
    Painter.restore();
}

// Later steps paint over earlier ones: shadow, border, title bar with icon, body, picture, then
// both texts. Screen is the cell's top-left corner in the view, with scrolling already subtracted.
void paintCell(QPainter& Painter, TmmObjectBase& Cell, QPoint Screen, TVelmPngImageList* Icons) {
    const QRect cellRect(Screen, QSize(Cell.Width, Cell.Height));
    const int titleHeight = TMindscape::TitleBarHeight(Cell);
    const QRect title(cellRect.left(), cellRect.top(), cellRect.width(), titleHeight);
    const QRect body(cellRect.left(), cellRect.top() + titleHeight, cellRect.width(), cellRect.height() - titleHeight);

    if (Cell.ShadowVisible) paintShadow(Painter, Cell, Screen);
    if (Cell.BorderVisible) {
        const QColor border = boardColor(Cell.BorderColor);
        // Each pass draws a one-pixel ring further out, so the border never takes space from the
        // cell. A width of 2 makes a 100 x 75 cell occupy 104 x 79.
        for (int i = 1; i <= Cell.BorderWidth; ++i) {
            const QRect frame = cellRect.adjusted(-i, -i, i, i);
            Painter.fillRect(frame.left(), frame.top(), frame.width(), 1, border);
            Painter.fillRect(frame.left(), frame.bottom(), frame.width(), 1, border);
            Painter.fillRect(frame.left(), frame.top(), 1, frame.height(), border);
            Painter.fillRect(frame.right(), frame.top(), 1, frame.height(), border);
        }
    }
    Painter.fillRect(title, boardColor(Cell.TitleBackground));
    int textLeft = title.left() + 2;
    if (Icons && Cell.IconImageIndex >= 0 && Cell.IconImageIndex < Icons->Count()) {
        QSize iconSize(Icons->Width, Icons->Height);
        try {
            Icons->GetImageSize(Cell.IconImageIndex, iconSize);
            // An icon taller than 16 pixels is set against the bottom of the title bar and may
            // rise above the cell: with height 32 in a 20-pixel bar at 0, y is 19 - 32 = -13.
            const int y = iconSize.height() > 16 ? title.bottom() - iconSize.height()
                                                 : title.top() + (title.height() - iconSize.height()) / 2;
            Icons->Draw(Painter, title.left() + 2, y, Cell.IconImageIndex);
            // The text moves right only once the icon has been drawn, so a failure leaves it at
            // the plain 2-pixel indent.
            textLeft = title.left() + 2 + iconSize.width() + 3;
        } catch (...) {
            // An icon that does not decode leaves the title without it.
        }
    }
    Painter.fillRect(body, boardColor(Cell.BodyBackground));

    QRect description = body.adjusted(3, 3, -3, -3);
    if (Cell.ShowBackImage && !Cell.fBackImage.isNull()) {
        Painter.save();
        // The clip uses the full inset body, before the picture takes its share, and keeps an
        // oversized picture off the frame.
        Painter.setClipRect(description, Qt::IntersectClip);
        const QImage& picture = Cell.fBackImage;
        if (Cell.BackImageStyle == 2) {
            Painter.drawImage(body.left() + (body.width() - picture.width()) / 2, body.top() + 3, picture);
            // The text area starts 3 pixels below the picture; a picture taller than the body
            // leaves no area, and drawWrappedText then returns at once.
            description.setTop(description.top() + picture.height() + 3);
        } else {
            Painter.drawImage(body.left() + 3, body.top() + 3, picture);
            // Moving the left edge also narrows the box: in a 100-wide cell a 60-wide picture
            // shifts it from 3 to 66 and leaves 31 pixels for text.
            description.setLeft(description.left() + picture.width() + 3);
        }
        Painter.restore();
    }

    const QFont titleFont = boardFont(Cell.TitleFont);
    // The + 1 makes up for right being an inclusive pixel. A 100-wide cell without an icon gets 99
    // - 2 - 2 + 1 = 96 pixels, 2 short on either side.
    const QRect titleText(textLeft, title.top(), title.right() - 2 - textLeft + 1, title.height());
    if (titleText.width() > 0) {
        Painter.setFont(titleFont);
        // Text is forced opaque, so a stored colour with no alpha still shows.
        Painter.setPen(boardColor(Cell.TitleFont.Color | 0xFF000000u));
        const QString text = QFontMetrics(titleFont, Painter.device()).elidedText(Cell.TitleText, Qt::ElideRight, titleText.width());
        Painter.drawText(titleText, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    }
    Painter.save();
    Painter.setClipRect(description, Qt::IntersectClip);
    Painter.setPen(boardColor(Cell.DescriptionFont.Color | 0xFF000000u));
    Painter.setFont(boardFont(Cell.DescriptionFont));
    drawWrappedText(Painter, description, Cell.DescriptionText, boardFont(Cell.DescriptionFont));
    Painter.restore();
}
}  // namespace

TMindscape::TMindscape(QWidget* Owner)
    : QWidget(Owner), horizontal_(new QScrollBar(Qt::Horizontal, this)), vertical_(new QScrollBar(Qt::Vertical, this)) {
    setFocusPolicy(Qt::ClickFocus);
    // Without tracking, Qt sends move events only while a button is held, and the hand cursor
    // would not follow the pointer.
    setMouseTracking(true);
    // Qt no longer erases the background before painting, so RenderBoard has to cover the whole
    // widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    horizontal_->hide();
    vertical_->hide();
    // The signal also fires when the program sets a value; scrolledByUser tells the two apart by
    // updatingBars_.
    connect(horizontal_, &QScrollBar::valueChanged, this, [this] { scrolledByUser(); });
    connect(vertical_, &QScrollBar::valueChanged, this, [this] { scrolledByUser(); });
}

TMindscape::~TMindscape() = default;

int TMindscape::TitleBarHeight(const TmmObjectBase& Cell) {
    // The one-pixel image is never painted on; it only supplies the resolution that RenderBoard
    // also uses, so the measured height suits the drawn title.
    const QImage probe = paintDevice(QSize(1, 1));
    return std::max(20, QFontMetrics(boardFont(Cell.TitleFont), &probe).height());
}

void TMindscape::Clear() {
    ClearCells();
    UpdateView();
}

// The order matters: the extent and bar figures depend on the client size, and the scroll bars are
// set from those figures. Call this after changing the cells, so that bars and picture follow.
void TMindscape::UpdateView() {
    ClientWidth = width();
    ClientHeight = height();
    UpdateExtent();
    updateScrollBars();
    update();
}

void TMindscape::updateScrollBars() {
    // Setting range and value below can emit valueChanged; the flag stops that from being reported
    // through OnScroll as the user's scrolling.
    updatingBars_ = true;
    const auto apply = [](QScrollBar* Bar, const TBoardScrollBar& Figures, int& Position) {
        // The largest position is the content less one page: 210 in a view of 200 leaves 10 pixels
        // to scroll.
        Bar->setRange(0, std::max(0, Figures.Range - Figures.Page));
        Bar->setPageStep(std::max(1, Figures.Page));
        Bar->setSingleStep(std::max(1, Figures.Step));
        Bar->setEnabled(Figures.Enabled);
        Bar->setVisible(Figures.Enabled);
        // After content shrinks or the window grows, the old position may lie past the new
        // maximum, so it is pulled back before the bar receives it.
        Position = std::clamp(Position, 0, Bar->maximum());
        Bar->setValue(Position);
    };
    apply(horizontal_, HorizontalBar(), ScrollX);
    apply(vertical_, VerticalBar(), ScrollY);
    // Placement comes after both bars have been shown or hidden, because each is shortened when
    // the other is present.
    placeScrollBars();
    updatingBars_ = false;
}

void TMindscape::placeScrollBars() {
    // isVisibleTo answers as if this widget were on screen, so the layout is already right before
    // the window is first shown.
    vertical_->setGeometry(width() - kBarThickness, 1, kBarThickness,
                           height() - 2 - (horizontal_->isVisibleTo(this) ? kBarThickness : 0));
    horizontal_->setGeometry(1, height() - kBarThickness, width() - 2 - (vertical_->isVisibleTo(this) ? kBarThickness : 0),
                             kBarThickness);
}

void TMindscape::scrolledByUser() {
    if (updatingBars_) return;
    ScrollX = horizontal_->value();
    ScrollY = vertical_->value();
    update();
    if (OnScroll) OnScroll();
}

QImage TMindscape::RenderBoard() {
    // A size of at least 1 x 1 avoids a null image, on which QPainter cannot start.
    QImage image = paintDevice(size().expandedTo(QSize(1, 1)));
    QPainter painter(&image);
    const QRect view = image.rect();
    painter.fillRect(view, boardColor(fCanvasBackColor));
    paintBackground(painter, *this, view);
    for (auto& cell : Cells) {
        const QPoint screen(cell->Left - ScrollX, cell->Top - ScrollY);
        // The 4 extra pixels keep a cell from being skipped while only its border, 2 wide by
        // default, is in view.
        const QRect reach = QRect(screen, QSize(cell->Width, cell->Height)).adjusted(-4, -4, 4, 4);
        if (!reach.intersects(view)) continue;
        paintCell(painter, *cell, screen, IconList);
    }
    // The stored count decides whether a frame is drawn, so code that changes Selected directly
    // must call UpdateSelectedCount.
    if (SelectedCount > 0) {
        // The frame surrounds all selected cells together, not each by itself; uniting with an
        // empty rectangle yields the other one.
        QRect bounds;
        for (const auto& cell : Cells)
            if (cell->Selected) bounds |= QRect(cell->Left - ScrollX, cell->Top - ScrollY, cell->Width, cell->Height);
        const QColor color = hasFocus() ? palette().color(QPalette::Highlight) : palette().color(QPalette::Button);
        painter.setPen(color);
        painter.setBrush(Qt::NoBrush);
        for (int grow : {5, 6}) {
            const QRect frame = bounds.adjusted(-grow, -grow, grow, grow);
            // drawRect with a one-pixel pen covers one pixel more than the given width and height,
            // hence the reduction.
            painter.drawRect(frame.adjusted(0, 0, -1, -1));
        }
    }
    // The square where the bars meet belongs to neither of them, so it is filled here.
    if (horizontal_->isVisibleTo(this) && vertical_->isVisibleTo(this))
        painter.fillRect(width() - kBarThickness, height() - kBarThickness, kBarThickness, kBarThickness,
                         palette().color(QPalette::Button));
    return image;
}

void TMindscape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, RenderBoard());
}

void TMindscape::resizeEvent(QResizeEvent*) {
    ClientWidth = width();
    ClientHeight = height();
    // Rows depend on the new width and the extent depends on the rows, so arranging comes before
    // UpdateView.
    if (AutoArrange) ArrangeCells();
    UpdateView();
}

void TMindscape::mousePressEvent(QMouseEvent* Event) {
    setFocus(Qt::MouseFocusReason);
    // Cells are stored in content coordinates, so the scroll position is added to the widget's
    // point; the move and release handlers do the same.
    const QPoint point = Event->position().toPoint() + QPoint(ScrollX, ScrollY);
    // A double click changes neither focus nor selection, so there is nothing to repaint.
    if (Press(point.x(), point.y())) {
        if (OnDoubleClick) OnDoubleClick();
        return;
    }
    update();
}

void TMindscape::mouseMoveEvent(QMouseEvent* Event) {
    // The cursor stays as it is from the second press of a double click until its release.
    if (DoubleClickFlag()) return;
    const QPoint point = Event->position().toPoint() + QPoint(ScrollX, ScrollY);
    // Only the inside of a cell shows the hand, although a press in an edge band also selects the
    // cell.
    setCursor(CellAt(point.x(), point.y(), true) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TMindscape::mouseReleaseEvent(QMouseEvent* Event) {
    const QPoint point = Event->position().toPoint() + QPoint(ScrollX, ScrollY);
    bool focusedChanged = false;
    if (!Release(point.x(), point.y(), focusedChanged)) return;
    // OnMouseUp runs before UpdateView, so changes its handler makes to the cells are measured and
    // painted. The corner notice comes last, when the scroll bars are up to date.
    if (OnMouseUp) OnMouseUp();
    UpdateView();
    if (focusedChanged && OnFocusedCellChanged) OnFocusedCellChanged();
}

}  // namespace reader
