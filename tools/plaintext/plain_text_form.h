// TPlainTextForm: the "Plain Text Viewer" window, one for the whole program,
// made on first use and kept until the user closes it. It shows a text
// read-only in a rich view (rv) as plain paragraphs: a message's source, a
// text attachment. ShowPlainText and ShowPlainTextStream fill it and show it
// without blocking. Nothing the text holds is run or followed.
#pragma once

#include <QString>
#include <QWidget>

class QIODevice;
class TvelmRichView;

class TPlainTextForm : public QWidget {
public:
    explicit TPlainTextForm(QWidget* Owner = nullptr);

    // The text shown, replacing what was shown.
    void SetText(const QString& Text);
    QString Text() const { return FText; }
    // The size in characters of the text shown.
    qint64 TextSize = 0;

    TvelmRichView* rv = nullptr;

private:
    QString FText;
};

// The shared viewer, made on first use (null when none is open and
// Create is false).
TPlainTextForm* PlainTextForm(bool Create = false);

// Shows Text in the shared viewer (made on first use), not modally. 8-bit
// text is widened by the caller. True when it is shown.
bool ShowPlainText(const QString& Text);
// Shows the bytes Stream holds from its position to its end, read as
// UTF-8 when they are valid UTF-8, else as Windows-1252. False for a null
// stream; nothing is shown for an empty one.
bool ShowPlainTextStream(QIODevice* Stream);
