// The icon library choice (see icon_library_choice.h).
#include "foundation/winutils/icon_library_choice.h"

#include <QImage>

namespace {

// Holds the one registered chooser for the whole program, created on first use, and calls it on
// request.
TIconLibraryChooser& chooser()
{
    static TIconLibraryChooser registered;
    return registered;
}

} // namespace

void SetIconLibraryChooser(TIconLibraryChooser Chooser) { chooser() = std::move(Chooser); }

bool IconLibraryAvailable() { return bool(chooser()); }

bool ChooseIconFromLibrary(QImage* Icon)
{
    if (!Icon || !chooser())
        return false;
    // The chooser fills a local image, so a cancelled or empty choice leaves the caller's icon
    // untouched.
    QImage chosen;
    if (!chooser()(chosen) || chosen.isNull())
        return false;
    *Icon = chosen;
    return true;
}
