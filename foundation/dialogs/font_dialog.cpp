// The font dialog and its presenter (see font_dialog.h).
#include "foundation/dialogs/font_dialog.h"

#include "foundation/dialogs/dyna_mess.h"

#include <QApplication>
#include <QFontDialog>

#include <utility>

namespace {

// Runs the font choice on a copy of the dialog, asking the installed presenter or else Qt's font
// dialog, and repeats until the size fits the limits or the choice is cancelled. The copy reaches
// the caller only on success.
TFontDialogPresenter& fontPresenter()
{
    static TFontDialogPresenter presenter;
    return presenter;
}

} // namespace

bool TFontDialog::Execute(QWidget* Parent)
{
    TFontDialog answer = *this;
    for (;;) {
        bool chosen = false;
        if (const TFontDialogPresenter& presenter = fontPresenter()) {
            chosen = presenter(answer);
        } else {
            answer.Font = QFontDialog::getFont(&chosen, answer.Font, Parent ? Parent : QApplication::activeWindow());
        }
        if (!chosen)
            return false;
        const int size = answer.Font.pointSize();
        // A limit of 0 or less is off: with MinSize 8 and MaxSize 0, size 72 passes and 7 is
        // refused.
        if ((MinSize <= 0 || size >= MinSize) && (MaxSize <= 0 || size <= MaxSize))
            break;
        DynaMessOK(mkWarning, QStringLiteral("Size must be between %1 and %2 points.").arg(MinSize).arg(MaxSize));
    }
    *this = answer;
    return true;
}

TFontDialogPresenter SetFontDialogPresenter(TFontDialogPresenter Presenter)
{
    return std::exchange(fontPresenter(), std::move(Presenter));
}
