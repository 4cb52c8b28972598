// TSmallMain.AlertWindow: the program's alert window. A frameless, always-on-
// top window at a corner (or the centre) of the work area that keeps a list of
// messages, each with a 32-pixel picture and a small markup text, shows one of
// them with "1 of 2" and the buttons Previous, Next, Delete and Close in its
// caption strip, fades in when shown and hides itself after its display time.
// Messages stay until the user deletes them, a link in one is clicked, or the
// MiniBar replaces them (small_main.h ShowAlert).
//
// The markup is the program's own: "<b>", "</b>", "<BR>", "<HR>",
// "<A href="...">" and "</A>" (any case) and the entities &amp; &lt; &gt;
// &quot; &#39;. Nothing else is read as markup, so every text from outside
// (a peer's sender name, a received file name, a mail summary) goes in through
// EscapeAlertText and shows as the text it is. A click opens only a link that
// the message's markup holds.
#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QAbstractButton;
class QLabel;
class QPropertyAnimation;
class QTextDocument;
class QTextEdit;
class QTimer;

// Text as it is, for a place in alert markup: "&", "<", ">" and the double
// quote become entities.
QString EscapeAlertText(const QString& Text);

// Renders Markup (see above) into Document, replacing what it holds, and
// returns the link targets of its anchors in their order. A rule is an
// empty block whose format holds kAlertRuleProperty; the window draws it.
constexpr int kAlertRuleProperty = 0x100001;  // QTextFormat::UserProperty + 1
QStringList RenderAlertMarkup(const QString& Markup, QTextDocument& Document);

// The window's top-left corner for Position on WorkArea: 0 top-left,
// 1 top-right, 2 bottom-left, 3 bottom-right, 5 centred; 4 (the popup
// rectangle's own place) the work area's top-left corner; any other value
// bottom-right.
QPoint AlertWindowPosition(int Position, const QRect& WorkArea, QSize Size);

struct TAlertMessage {
    int ImageIndex = -1;
    QString Markup;
    QStringList Links;  // the anchors the markup holds
};

class TAlertWindow : public QWidget {
public:
    explicit TAlertWindow(QWidget* Owner = nullptr);
    ~TAlertWindow() override;

    // The settings (section "MiniBar", "AlertWindow." keys): the window's
    // gradient from WindowColor at the top to WindowColorTo at the bottom,
    // where it shows and how long (milliseconds; the settings raise values
    // below 5 to 5).
    QColor WindowColor = QColor(255, 255, 220);
    QColor WindowColorTo = QColor(248, 227, 186);
    int WindowPosition = 3;
    int DisplayTime = 30000;
    // The largest size the window takes; the popup rectangle is the smallest.
    static constexpr QSize kMaximumSize{400, 200};
    static constexpr QSize kPopupSize{300, 100};

    // The picture of an image index (the data module's 32-pixel main
    // pictures); a null picture draws none.
    std::function<QImage(int ImageIndex)> Picture;
    // The work area the window is placed on (the primary screen's available
    // geometry unless a test sets it).
    std::function<QRect()> WorkArea;
    // A click on a link of the shown message; Anchor is the link target as
    // the markup gives it.
    std::function<void(const QString& Anchor)> OnAnchorClick;

    // Appends a message and makes it the one shown.
    void AddMessage(int ImageIndex, const QString& Markup);
    // Removes every message of ImageIndex, from the last to the first.
    void RemoveMessagesOfImage(int ImageIndex);
    void ClearMessages();
    int MessageCount() const { return int(FMessages.size()); }
    const TAlertMessage& Message(int Index) const { return FMessages.at(size_t(Index)); }
    // The message shown (-1 when there is none).
    int CurrentIndex() const { return FCurrent; }
    void SetCurrentIndex(int Index);
    // "%d of %d" for the message shown; empty without messages.
    QString PositionText() const;

    // Sizes the window to the message shown, places it by WindowPosition,
    // shows it fading in and starts the display time; hides it when there is
    // no message.
    void Popup();
    // A click on Anchor in the shown message: nothing unless the message's
    // markup holds that link; then OnAnchorClick.
    void ClickAnchor(const QString& Anchor);

    // The parts, for tests and screenshots.
    QTextEdit* TextView;
    QLabel* PositionLabel;
    QAbstractButton* btnPrevious;
    QAbstractButton* btnNext;
    QAbstractButton* btnDelete;
    QAbstractButton* btnClose;
    QTimer* DisplayTimer;

protected:
    void paintEvent(class QPaintEvent* event) override;
    void resizeEvent(class QResizeEvent* event) override;

private:
    void showCurrent();
    void layoutParts();
    QSize sizeForCurrent();

    std::vector<TAlertMessage> FMessages;
    int FCurrent = -1;
    QImage FPicture;
    QPropertyAnimation* FFade;
};
