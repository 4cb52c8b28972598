/*
 * Shows a frameless, see-through modal dialog painted from a single image. The constructor lays
 * out six hidden labels that serve only as storage for text, font and position, then installs the
 * default picture. Setting lines or a picture only stores them and requests a repaint; each paint
 * composes picture and texts afresh. Escape or a mouse press rejects the dialog.
 */
#include "tools/importexport/pocketpc_info_form.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

TPocketPCInfoForm::TPocketPCInfoForm(QWidget* Owner)
    : QDialog(Owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("PocketPCInfoForm"));
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);
    for (int i = 0; i < 6; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        label->setGeometry(36, 48 + i * 26, 260, 20);
        // The composed picture carries the texts; the labels only place them.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Explicitly hidden children stay hidden when the dialog is shown, so the text appears
        // only through ComposedImage.
        label->hide();
        FLabels[i] = label;
    }
    FLabels[5]->setText(QStringLiteral("Press [Escape] or click here to exit."));
    // The closing hint sits 8 pixels below its regular row: y = 48 + 130 + 8 = 186 instead of 178.
    FLabels[5]->move(36, 48 + 5 * 26 + 8);
    SetPicture(DefaultDevicePicture());
}

void TPocketPCInfoForm::SetInfoLines(const QStringList& Lines)
{
    for (int i = 0; i < 5; ++i)
        FLabels[i]->setText(i < Lines.size() ? Lines[i] : QString());
    update();
}

void TPocketPCInfoForm::SetPicture(const QImage& Picture)
{
    FPicture = Picture.convertToFormat(QImage::Format_ARGB32);
    // The window has no frame or layout, so the picture alone decides its size.
    setFixedSize(FPicture.size());
    update();
}

QImage TPocketPCInfoForm::ComposedImage() const
{
    // Painting goes into a converted copy; FPicture keeps no text and can be composed again after
    // the lines change.
    QImage image = FPicture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::black);
    for (const QLabel* label : FLabels) {
        painter.setFont(label->font());
        painter.drawText(label->geometry(), Qt::AlignLeft | Qt::AlignVCenter, label->text());
    }
    // The picture's transparency covers the texts too, so nothing shows
    // where the picture is see-through.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(0, 0, FPicture);
    painter.end();
    return image;
}

void TPocketPCInfoForm::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Source mode replaces the window's pixels, alpha included, instead of blending over what was
    // there.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, ComposedImage());
}

void TPocketPCInfoForm::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_Escape)
        reject();
    else
        Event->ignore();
}

void TPocketPCInfoForm::mousePressEvent(QMouseEvent*) { reject(); }

QImage DefaultDevicePicture()
{
    QImage picture(330, 260, QImage::Format_ARGB32);
    // A new QImage has undefined contents, so it must be cleared before anything is drawn.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // A soft shadow, half transparent, then the card itself.
    QPainterPath shadow;
    shadow.addRoundedRect(QRectF(10, 12, 316, 244), 28, 28);
    painter.fillPath(shadow, QColor(0, 0, 0, 70));
    QPainterPath card;
    card.addRoundedRect(QRectF(4, 4, 312, 240), 26, 26);
    // The gradient ends at 244, the card's bottom edge (4 + 240).
    QLinearGradient fill(0, 0, 0, 244);
    fill.setColorAt(0, QColor(246, 248, 250));
    fill.setColorAt(1, QColor(206, 214, 224));
    painter.fillPath(card, fill);
    painter.setPen(QPen(QColor(120, 130, 145), 2));
    painter.drawPath(card);
    painter.end();
    return picture;
}
