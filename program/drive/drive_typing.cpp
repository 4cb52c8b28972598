// Typing any text from a driver script (see drive_typing.h).
#include "program/drive/drive_typing.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>
#include <QWidget>

namespace {

// Surrogate halves lie far above 0x80, so a character outside the BMP counts as two non-key units
// and is never cut in half.
bool typedAsKeys(QChar Letter) { return Letter.unicode() < 0x80; }

void commitText(QWidget* Target, const QString& Text)
{
    QInputMethodEvent commit;
    commit.setCommitString(Text);
    QApplication::sendEvent(Target, &commit);
}

}  // namespace

void DriveTypeText(QWidget* Target, const QString& Text)
{
    qsizetype at = 0;
    while (at < Text.size()) {
        const bool keys = typedAsKeys(Text.at(at));
        qsizetype end = at;
        // The class of the first unit settles the run, so end moves at least one step and the loop
        // finishes.
        while (end < Text.size() && typedAsKeys(Text.at(end)) == keys)
            ++end;
        const QString run = Text.mid(at, end - at);
        if (keys)
            QTest::keyClicks(Target, run);
        else
            commitText(Target, run);
        at = end;
    }
}
