// The alert window (see alert_window.h): the markup reader, the placement and
// the window with its caption strip and four buttons.
#include "tools/minibar/alert_window.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QRegularExpression>
#include <QScrollBar>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kCaptionHeight = 18;
constexpr int kMarginX = 4;  // the component's horizontal and vertical margins
constexpr int kMarginY = 1;
constexpr int kPictureSize = 32;
// Works out to 4 + 32 + 4 = 40, so the text starts one margin to the right of the picture.
constexpr int kTextLeft = kMarginX + kPictureSize + kMarginX;
constexpr int kButtonSize = 16;
// Fading from alpha 0 to 255 in steps of 2, one step a millisecond.
constexpr int kFadeMs = 128;

// Colours come in pairs: the plain name is the top of a vertical gradient and the name ending in
// To is the bottom.
const QColor kCaptionColor(89, 135, 214);
const QColor kCaptionColorTo(0, 45, 150);
const QColor kHoverColor(255, 255, 220);
const QColor kHoverColorTo(247, 192, 91);
const QColor kDownColor(232, 127, 8);
const QColor kDownColorTo(247, 218, 124);
const QColor kRuleColor(128, 118, 98);

// Undoes EscapeAlertText() and also accepts &#39;. Entities outside these five, or written in
// capitals, stay in the text as they are.
QString decodeEntities(QString text)
{
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&#39;"), QLatin1String("'"));
    // Last, so "&amp;lt;" stays the text "&lt;".
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

// One of the four caption buttons: a glyph drawn in white, the hover and
// pressed gradients of the alert window behind it.
class TAlertButton : public QAbstractButton {
public:
    enum class TGlyph { Previous, Next, Delete, Close };
    TAlertButton(TGlyph Glyph, const QString& Hint, QWidget* Owner) : QAbstractButton(Owner), FGlyph(Glyph)
    {
        setToolTip(Hint);
        setAccessibleName(Hint);
        // Gives names such as btnPrevious, the same as the window's members, so a button can be
        // found by name.
        setObjectName(QStringLiteral("btn") + Hint);
        setFixedSize(kButtonSize, kButtonSize);
        setFocusPolicy(Qt::NoFocus);
        // Makes the button repaint when the mouse enters or leaves. paintEvent() depends on it,
        // since it picks its colours from underMouse().
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in from each side puts the one-pixel outline on whole pixels; for a 16
        // pixel button the box runs from 0.5 to 15.5.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // A disabled button gets no face even under the mouse, and pressed wins over hover where
        // both apply.
        if (isEnabled() && (isDown() || underMouse())) {
            QLinearGradient face(0, 0, 0, height());
            face.setColorAt(0, isDown() ? kDownColor : kHoverColor);
            face.setColorAt(1, isDown() ? kDownColorTo : kHoverColorTo);
            painter.setPen(QColor(0, 45, 150));
            painter.setBrush(face);
            painter.drawRoundedRect(box, 2, 2);
        }
        const QColor ink = !isEnabled() ? QColor(150, 170, 210) : (isDown() || underMouse()) ? QColor(0, 45, 150)
                                                                                              : Qt::white;
        painter.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(ink);
        // The button is square, so this one value, 8 for 16 pixels, is the centre both across and
        // down.
        const qreal c = width() / 2.0;
        switch (FGlyph) {
        case TGlyph::Previous:
            painter.drawPolygon(QPolygonF({QPointF(c + 2.5, c - 4), QPointF(c - 2.5, c), QPointF(c + 2.5, c + 4)}));
            break;
        case TGlyph::Next:
            painter.drawPolygon(QPolygonF({QPointF(c - 2.5, c - 4), QPointF(c + 2.5, c), QPointF(c - 2.5, c + 4)}));
            break;
        case TGlyph::Delete:
            // The fill set above suits the solid arrows; here it is switched off so the box stays
            // an outline.
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(c - 3, c - 2.5, 6, 6.5));
            painter.drawLine(QPointF(c - 4.5, c - 4), QPointF(c + 4.5, c - 4));
            painter.drawLine(QPointF(c - 1, c - 5.5), QPointF(c + 1, c - 5.5));
            break;
        case TGlyph::Close:
            painter.drawLine(QPointF(c - 3.5, c - 3.5), QPointF(c + 3.5, c + 3.5));
            painter.drawLine(QPointF(c + 3.5, c - 3.5), QPointF(c - 3.5, c + 3.5));
            break;
        }
    }

private:
    TGlyph FGlyph;
};

// The message text: read-only, transparent, and a click reports the exact
// link target under the mouse (no round trip through a URL that could
// change it).
class TAlertTextView : public QTextEdit {
public:
    // Called with the link target on a left click. It may be left unset, in which case clicks on
    // links do nothing.
    std::function<void(const QString&)> OnAnchor;
    explicit TAlertTextView(QWidget* Owner) : QTextEdit(Owner)
    {
        setReadOnly(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // Links react to the mouse, but the text cannot be selected or reached with the keyboard.
        setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        setContextMenuPolicy(Qt::NoContextMenu);
        viewport()->setAutoFillBackground(false);
        // Without tracking, move events arrive only while a button is held, and the hand cursor
        // would not appear on hover.
        viewport()->setMouseTracking(true);
        document()->setDocumentMargin(0);
    }

protected:
    // The rules are drawn here, across the text, so they show however the
    // view is painted (also inside the window's own picture).
    void paintEvent(QPaintEvent* event) override
    {
        // The text is drawn first so the rules end up on top of it.
        QTextEdit::paintEvent(event);
        QPainter painter(viewport());
        painter.setPen(kRuleColor);
        // Block positions are in document coordinates and the painter works in those of the
        // viewport, so the scroll offset is taken off to keep the rules in step with the text.
        const QPointF scrolled(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            if (!block.blockFormat().boolProperty(kAlertRuleProperty))
                continue;
            const QRectF box = document()->documentLayout()->blockBoundingRect(block).translated(scrolled);
            // Lands on the middle of a pixel row so the line stays sharp: a centre of 20.3 becomes
            // 20.5.
            const qreal y = std::floor(box.center().y()) + 0.5;
            painter.drawLine(QPointF(box.left(), y), QPointF(viewport()->width() - 1, y));
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        viewport()->setCursor(anchorAt(event->position().toPoint()).isEmpty() ? Qt::ArrowCursor
                                                                               : Qt::PointingHandCursor);
        QTextEdit::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The target is read before the base class handles the event and is kept as a copy,
        // because the callback can replace the document being clicked on.
        const QString anchor = event->button() == Qt::LeftButton ? anchorAt(event->position().toPoint()) : QString();
        QTextEdit::mouseReleaseEvent(event);
        if (!anchor.isEmpty() && OnAnchor)
            OnAnchor(anchor);
    }
};

} // namespace

// Makes plain text fit for alert markup. Going through the characters once means the & of an
// inserted entity is not escaped again: "a<b&c" becomes "a&lt;b&amp;c". Single quotes pass
// unchanged, so an escaped value used as a link target belongs in double quotes.
QString EscapeAlertText(const QString& Text)
{
    QString escaped;
    escaped.reserve(Text.size());
    for (const QChar c : Text) {
        switch (c.unicode()) {
        case '&': escaped += QLatin1String("&amp;"); break;
        case '<': escaped += QLatin1String("&lt;"); break;
        case '>': escaped += QLatin1String("&gt;"); break;
        case '"': escaped += QLatin1String("&quot;"); break;
        default: escaped += c;
        }
    }
    return escaped;
}

// Replaces the document's content with the markup and returns the link targets in order of
// appearance, repeats included. It walks from tag to tag, inserting the text between them in the
// format in force. For "Call <a href='x'>Ann</a>" the document reads "Call Ann", with Ann as the
// link, and the result is {"x"}.
QStringList RenderAlertMarkup(const QString& Markup, QTextDocument& Document)
{
    // The word boundary keeps <body> from being read as <b>, and makes <br> match as br. Other
    // tags, and a tag without its closing bracket, do not match and therefore show as text.
    // Attributes cannot contain raw angle brackets, so targets with them must be escaped.
    static const QRegularExpression tag(QStringLiteral("<\\s*(/?)\\s*(b|br|hr|a)\\b([^<>]*)>"),
                                        QRegularExpression::CaseInsensitiveOption);
    // One group for each way of writing the value: double quotes, single quotes or none.
    static const QRegularExpression href(QStringLiteral("href\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'>]+))"),
                                         QRegularExpression::CaseInsensitiveOption);
    Document.clear();
    QTextCursor cursor(&Document);
    QTextCharFormat plain = cursor.charFormat();
    // A depth rather than a flag, so in "<b>x<b>y</b>z</b>" the z is still bold.
    int bold = 0;
    QString anchor;
    QStringList links;
    // Captures by reference, so each call builds the format from the bold depth and link target of
    // that moment.
    auto format = [&] {
        QTextCharFormat f = plain;
        if (bold > 0)
            f.setFontWeight(QFont::Bold);
        if (!anchor.isEmpty()) {
            f.setAnchor(true);
            f.setAnchorHref(anchor);
            f.setForeground(QColor(0, 0, 238));
            f.setFontUnderline(true);
        }
        return f;
    };
    int at = 0;
    for (auto match = tag.globalMatch(Markup); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        // Entities are decoded only after the tags have been cut out, so "&lt;b&gt;" shows as
        // "<b>" and does not turn on bold.
        if (m.capturedStart() > at)
            cursor.insertText(decodeEntities(Markup.mid(at, m.capturedStart() - at)), format());
        at = m.capturedEnd();
        const bool closing = !m.captured(1).isEmpty();
        const QString name = m.captured(2).toLower();
        if (name == QLatin1String("b")) {
            // A stray closing tag stops at 0; a negative depth would swallow the next opening tag.
            bold = closing ? std::max(0, bold - 1) : bold + 1;
        } else if (name == QLatin1String("br")) {
            // Breaks the line without starting a new block, so a block stands for a paragraph or a
            // rule.
            cursor.insertText(QString(QChar::LineSeparator), format());
        } else if (name == QLatin1String("hr")) {
            QTextBlockFormat rule;
            rule.setProperty(kAlertRuleProperty, true);
            // The rule is an empty block carrying the mark that the text view looks for when
            // painting. A second, unmarked block follows so that later text does not get a line
            // through it.
            cursor.insertBlock(rule);
            cursor.insertBlock(QTextBlockFormat());
        } else if (closing) {
            anchor.clear();
        } else {
            const QRegularExpressionMatch target = href.match(m.captured(3));
            // A new opening tag ends the link before it, even if it has no target of its own; its
            // text is then shown as plain text.
            anchor.clear();
            if (target.hasMatch()) {
                // At most one of the three groups holds a value, so the loop stops at the first
                // that is not empty.
                for (int group = 1; group <= 3 && anchor.isEmpty(); ++group)
                    anchor = decodeEntities(target.captured(group));
                if (!anchor.isEmpty())
                    links << anchor;
            }
        }
    }
    // Text after the last tag, or the whole markup if it has no tags. Bold or a link left open
    // simply runs to the end.
    if (at < Markup.size())
        cursor.insertText(decodeEntities(Markup.mid(at)), format());
    return links;
}

// Places a window of the given size within the work area. 0 and 4 are the top left, 1 the top
// right, 2 the bottom left and 5 the centre; 3 and unknown values fall to the bottom right. In an
// area of 1024 x 768 at 0,0 a window of 200 x 100 goes to 824,668 at the bottom right and 412,334
// at the centre.
QPoint AlertWindowPosition(int Position, const QRect& WorkArea, QSize Size)
{
    const int left = WorkArea.left();
    const int top = WorkArea.top();
    // Adds the width to x because QRect::right() is one less than that sum, which would leave a
    // one-pixel gap at the edge. The same holds for the bottom.
    const int right = WorkArea.x() + WorkArea.width() - Size.width();
    const int bottom = WorkArea.y() + WorkArea.height() - Size.height();
    switch (Position) {
    case 0: return {left, top};
    case 1: return {right, top};
    case 2: return {left, bottom};
    case 4: return {left, top};
    case 5: return {left + (WorkArea.width() - Size.width()) / 2, top + (WorkArea.height() - Size.height()) / 2};
    default: return {right, bottom};
    }
}

// Builds the child widgets and wires them up, without showing the window. The window flags and the
// attribute below keep the alert from taking the keyboard focus from the window the user is typing
// in.
TAlertWindow::TAlertWindow(QWidget* Owner)
    : QWidget(Owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("AlertWindow"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    QFont font(QStringLiteral("MS Shell Dlg 2"));
    font.setPointSize(8);
    setFont(font);
    // A replaceable function, called each time the window is placed, so a changed screen layout is
    // picked up. The fixed rectangle serves when there is no screen.
    WorkArea = [] {
        QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    };

    auto* view = new TAlertTextView(this);
    view->OnAnchor = [this](const QString& Anchor) { ClickAnchor(Anchor); };
    QPalette text = view->palette();
    text.setColor(QPalette::Text, palette().color(QPalette::WindowText));
    // The window's gradient shows through.
    text.setColor(QPalette::Base, Qt::transparent);
    view->setPalette(text);
    TextView = view;

    PositionLabel = new QLabel(this);
    PositionLabel->setObjectName(QStringLiteral("PositionLabel"));
    QPalette caption = PositionLabel->palette();
    caption.setColor(QPalette::WindowText, Qt::white);
    PositionLabel->setPalette(caption);

    using G = TAlertButton::TGlyph;
    btnPrevious = new TAlertButton(G::Previous, QStringLiteral("Previous"), this);
    btnNext = new TAlertButton(G::Next, QStringLiteral("Next"), this);
    btnDelete = new TAlertButton(G::Delete, QStringLiteral("Delete"), this);
    btnClose = new TAlertButton(G::Close, QStringLiteral("Close"), this);
    // No range check is needed here or for Next: SetCurrentIndex() ignores an index outside the
    // list.
    connect(btnPrevious, &QAbstractButton::clicked, this, [this] { SetCurrentIndex(FCurrent - 1); });
    connect(btnNext, &QAbstractButton::clicked, this, [this] { SetCurrentIndex(FCurrent + 1); });
    connect(btnDelete, &QAbstractButton::clicked, this, [this] {
        if (FCurrent < 0)
            return;
        FMessages.erase(FMessages.begin() + FCurrent);
        if (FMessages.empty()) {
            FCurrent = -1;
            hide();
            return;
        }
        // After the erase the same index names the following message. When the last was deleted it
        // steps back: with three messages and index 2, two remain and min(2, 1) gives 1.
        FCurrent = std::min(FCurrent, MessageCount() - 1);
        showCurrent();
    });
    connect(btnClose, &QAbstractButton::clicked, this, [this] { hide(); });

    DisplayTimer = new QTimer(this);
    // Fires once and then hides the window. The messages stay, so a later Popup() can show them
    // again.
    DisplayTimer->setSingleShot(true);
    connect(DisplayTimer, &QTimer::timeout, this, [this] { hide(); });
    FFade = new QPropertyAnimation(this, "windowOpacity", this);
    FFade->setStartValue(0.0);
    FFade->setEndValue(1.0);
    FFade->setDuration(kFadeMs);
    // Puts the empty window into a consistent state, with Previous, Next and Delete disabled. It
    // touches the label, the text view and the buttons, so it has to come after they are created.
    showCurrent();
}

TAlertWindow::~TAlertWindow() = default;

// Appends a message and makes it the current one. The window is not brought up by this; that takes
// Popup(). One that is already visible changes its content and size, but its display time is not
// extended.
void TAlertWindow::AddMessage(int ImageIndex, const QString& Markup)
{
    TAlertMessage message;
    message.ImageIndex = ImageIndex;
    message.Markup = Markup;
    QTextDocument scratch;
    // Rendered into a throwaway document just to collect the targets, which ClickAnchor() later
    // checks clicks against.
    message.Links = RenderAlertMarkup(Markup, scratch);
    FMessages.push_back(std::move(message));
    FCurrent = MessageCount() - 1;
    showCurrent();
}

void TAlertWindow::RemoveMessagesOfImage(int ImageIndex)
{
    // Runs from the end so that an erase shifts only entries already looked at.
    for (int i = MessageCount() - 1; i >= 0; --i)
        if (FMessages[size_t(i)].ImageIndex == ImageIndex)
            FMessages.erase(FMessages.begin() + i);
    // Brings the index back into the shortened list: with three messages and index 2, removing one
    // gives 1. An empty list gives -1, the mark for no current message.
    FCurrent = FMessages.empty() ? -1 : std::min(std::max(FCurrent, 0), MessageCount() - 1);
    showCurrent();
}

// Does not hide a visible window; Popup() does that when it finds the list empty.
void TAlertWindow::ClearMessages()
{
    FMessages.clear();
    FCurrent = -1;
    showCurrent();
}

// Indexes outside the list are ignored and leave the display time alone. For a valid one in a
// visible window the timer starts afresh, with at least 5 ms even if DisplayTime is smaller.
void TAlertWindow::SetCurrentIndex(int Index)
{
    if (Index < 0 || Index >= MessageCount())
        return;
    FCurrent = Index;
    showCurrent();
    // Stepping through the messages keeps the window up for the full time.
    if (isVisible())
        DisplayTimer->start(std::max(5, DisplayTime));
}

QString TAlertWindow::PositionText() const
{
    // Counts from 1 for the reader: index 0 of three messages reads "1 of 3".
    return FCurrent < 0 ? QString() : QStringLiteral("%1 of %2").arg(FCurrent + 1).arg(MessageCount());
}

// Brings the label, buttons, text and picture in line with FCurrent and the list. Code that
// changes either must set FCurrent to a valid index or -1 first, since it is used here to index
// the list.
void TAlertWindow::showCurrent()
{
    PositionLabel->setText(PositionText());
    btnPrevious->setEnabled(FCurrent > 0);
    btnNext->setEnabled(FCurrent >= 0 && FCurrent < MessageCount() - 1);
    btnDelete->setEnabled(FCurrent >= 0);
    if (FCurrent < 0) {
        TextView->document()->clear();
        FPicture = QImage();
    } else {
        const TAlertMessage& message = FMessages[size_t(FCurrent)];
        RenderAlertMarkup(message.Markup, *TextView->document());
        // Picture is optional; without it, or when it returns a null image, the picture's place
        // stays empty.
        FPicture = Picture ? Picture(message.ImageIndex) : QImage();
    }
    if (isVisible()) {
        // The size comes before the position, because at the right or bottom edge the position is
        // worked out from it. A hidden window is left alone, as Popup() sizes and places it.
        resize(sizeForCurrent());
        move(AlertWindowPosition(WindowPosition, WorkArea(), size()));
    }
    // Called directly because a resize event comes only when the size really changes.
    layoutParts();
    update();
}

// Finds the window size that fits the current text within the popup and maximum sizes. It lays out
// the view's own document to measure it; text too tall for the maximum is reached with the scroll
// bar.
QSize TAlertWindow::sizeForCurrent()
{
    QTextDocument& document = *TextView->document();
    const int widest = kMaximumSize.width() - kTextLeft - kMarginX;
    // Laid out at the widest allowed width first, so the ideal width shows how much the longest
    // line needs. The second layout at the narrower width gives the height that belongs to it.
    document.setTextWidth(widest);
    const int textWidth = std::min(widest, int(std::ceil(document.idealWidth())) + 2);
    document.setTextWidth(textWidth);
    const int textHeight = int(std::ceil(document.size().height()));
    const int width = std::clamp(kTextLeft + textWidth + kMarginX, kPopupSize.width(), kMaximumSize.width());
    // The text or the picture, whichever is taller, decides the height. The extra 6 are the 3
    // pixels above and below that layoutParts() leaves, so the two must change together. A single
    // line beside the picture gives 18 + 2 + 32 + 6 = 58 before the limits apply.
    const int height = std::clamp(kCaptionHeight + 2 * kMarginY + std::max(textHeight, kPictureSize) + 6,
                                  kPopupSize.height(), kMaximumSize.height());
    return {width, height};
}

void TAlertWindow::layoutParts()
{
    const int buttonTop = (kCaptionHeight - kButtonSize) / 2;
    int x = width() - kMarginX - kButtonSize;
    // Goes from right to left, one pixel apart. For a width of 200 Close is at 180, Delete at 163,
    // Next at 146 and Previous at 129; x ends at 112, which bounds the label.
    for (QAbstractButton* button : {btnClose, btnDelete, btnNext, btnPrevious}) {
        button->move(x, buttonTop);
        x -= kButtonSize + 1;
    }
    PositionLabel->setGeometry(kMarginX + 2, 0, std::max(0, x - kMarginX), kCaptionHeight);
    TextView->setGeometry(kTextLeft, kCaptionHeight + kMarginY + 3, width() - kTextLeft - kMarginX,
                          height() - kCaptionHeight - 2 * kMarginY - 6);
}

// Shows the current message, or hides the window if there are none. Calling it while the window is
// up refreshes size and place and restarts the display time, but does not fade in again.
void TAlertWindow::Popup()
{
    if (FMessages.empty()) {
        hide();
        return;
    }
    resize(sizeForCurrent());
    move(AlertWindowPosition(WindowPosition, WorkArea(), size()));
    layoutParts();
    const bool wasVisible = isVisible();
    // Made fully transparent before show(), or the window would flash at full strength before the
    // fade starts.
    if (!wasVisible)
        setWindowOpacity(0.0);
    show();
    raise();
    if (!wasVisible)
        FFade->start();
    DisplayTimer->start(std::max(5, DisplayTime));
}

void TAlertWindow::ClickAnchor(const QString& Anchor)
{
    // Accepts only a target that the current message holds, compared as the exact decoded text.
    if (FCurrent < 0 || !FMessages[size_t(FCurrent)].Links.contains(Anchor))
        return;
    // The handler may remove the message that holds the link.
    const QString link = Anchor;
    if (OnAnchorClick)
        OnAnchorClick(link);
}

void TAlertWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The body gradient starts at the caption's lower edge. The fill covers the whole window, and
    // the caption is then painted over its top part.
    QLinearGradient window(0, kCaptionHeight, 0, height());
    window.setColorAt(0, WindowColor);
    window.setColorAt(1, WindowColorTo);
    painter.fillRect(rect(), window);
    QLinearGradient caption(0, 0, 0, kCaptionHeight);
    caption.setColorAt(0, kCaptionColor);
    caption.setColorAt(1, kCaptionColorTo);
    painter.fillRect(QRect(0, 0, width(), kCaptionHeight), caption);
    painter.setPen(kCaptionColorTo);
    // One less in each direction because a one-pixel outline is drawn along the right and bottom
    // of the rectangle, which would otherwise fall outside the window.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    // The image is scaled to the 32 pixel square. Its top matches that of the text view in
    // layoutParts(), so the picture lines up with the first line.
    if (!FPicture.isNull())
        painter.drawImage(QRect(kMarginX, kCaptionHeight + kMarginY + 3, kPictureSize, kPictureSize), FPicture);
}

void TAlertWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}
