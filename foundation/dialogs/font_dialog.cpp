// The font dialog and its presenter (see font_dialog.h).
#include "foundation/dialogs/font_dialog.h"

#include <QApplication>
#include <QFontDialog>

#include <utility>

namespace {

TFontDialogPresenter& fontPresenter()
{
    static TFontDialogPresenter presenter;
    return presenter;
}

} // namespace

bool TFontDialog::Execute(QWidget* Parent)
{
    TFontDialog answer = *this;
    bool chosen = false;
    if (const TFontDialogPresenter& presenter = fontPresenter()) {
        chosen = presenter(answer);
    } else {
        answer.Font = QFontDialog::getFont(&chosen, Font, Parent ? Parent : QApplication::activeWindow());
    }
    if (chosen)
        *this = answer;
    return chosen;
}

TFontDialogPresenter SetFontDialogPresenter(TFontDialogPresenter Presenter)
{
    return std::exchange(fontPresenter(), std::move(Presenter));
}
