/*
 * Builds a sticky note as text lines behind a binary length and sends it over TCP.
 * BuildStickyMessage does no network work and reports an oversized note by its result; SendSticky
 * calls it first, turns that result into an exception, then resolves the host, connects and
 * writes. The calls block the caller until they finish or time out.
 */
#include "sections/notes/transfer/sticky_message.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QTcpSocket>

#include <stdexcept>

bool BuildStickyMessage(QByteArray& Message, const TStickyParams& Params)
{
    Message.clear();
    int height = -13, weight = 400, italic = 0, underline = 0, strikeout = 0;
    QString name = QStringLiteral("Comic Sans MS");
    QColor fontColor = Qt::black;
    if (Params.Font) {
        const QFont& f = *Params.Font;
        // pixelSize() is -1 for a font set in points, so the points are converted at 96 dots per
        // inch: 10 points give 13.33, rounded to 13.
        const int pixels = f.pixelSize() > 0 ? f.pixelSize() : qRound(f.pointSizeF() * 96.0 / 72.0);
        height = -pixels;
        weight = f.bold() ? 700 : 400;
        italic = f.italic();
        underline = f.underline();
        strikeout = f.strikeOut();
        name = f.family();
        fontColor = Params.FontColor;
    }
    QByteArray body = "#sticky ";
    body += QStringLiteral("FORM=%1|0|0|0|%2|%3|%4|%5|0|0|0|0|0|%6|%7|%8|%9|")
                .arg(height)
                .arg(weight)
                .arg(italic)
                .arg(underline)
                .arg(strikeout)
                .arg(name)
                .arg(fontColor.red())
                .arg(fontColor.green())
                .arg(fontColor.blue())
                .toLocal8Bit();
    if (Params.BackColor.isValid())
        body += QByteArray::number(Params.BackColor.red()) + '|' + QByteArray::number(Params.BackColor.green()) +
                '|' + QByteArray::number(Params.BackColor.blue());
    else
        body += "255|255|180";
    body += '\n';
    if (Params.Width != 0)
        body += "W=" + QByteArray::number(Params.Width) + '\n';
    if (Params.StayOnTop)
        body += "O=O_SS\n";
    QByteArray text = Params.Rtf ? Params.Text.toLatin1() : Params.Text.toLocal8Bit();
    // A line feed ends each part of the body, so line breaks inside the note travel as the two
    // characters ^M.
    text.replace("\r\n", "^M");
    body += (Params.Rtf ? "RTF=" : "TEXT=") + text + '\n';
    const qsizetype length = body.size();
    // Checked before anything is added to Message, which therefore stays empty on failure.
    if (length > MaxStickyMessageBytes)
        return false;
    if (length <= 254) {
        Message += char(length);
    } else {
        // The mark 255 announces two length bytes: 300 is sent as 255, 44, 1, since 300 = 1 * 256
        // + 44. The prefix itself is not counted.
        Message += char(255);
        Message += char(length % 256);
        Message += char(length / 256);
    }
    Message += body;
    return true;
}

void SendSticky(const TStickyParams& Params, const QString& Host, quint16 Port)
{
    QByteArray message;
    if (!BuildStickyMessage(message, Params))
        throw std::runtime_error(StickyTooLargeText());
    // An address in numbers is used directly; only a name needs the lookup, which waits for its
    // answer.
    QHostAddress address(Host);
    if (address.isNull()) {
        const QHostInfo info = QHostInfo::fromName(Host);
        if (info.error() != QHostInfo::NoError || info.addresses().isEmpty())
            throw std::runtime_error(QStringLiteral("SendSticky: Unknown host \"%1\".").arg(Host).toStdString());
        address = info.addresses().constFirst();
    }
    QTcpSocket socket;
    socket.connectToHost(address, Port);
    if (!socket.waitForConnected(10000))
        throw std::runtime_error(
            QStringLiteral("SendSticky: Error on socket connection. \r\nMake sure that Stickies is running on \"%1\".")
                .arg(Host)
                .toStdString());
    socket.write(message);
    socket.waitForBytesWritten(10000);
    socket.disconnectFromHost();
    // The socket may already be closed here, and waiting is only valid while it is not.
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(1000);
}
