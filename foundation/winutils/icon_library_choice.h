// ChooseIconFromLibrary: lets the user pick an icon in the icon library
// window, shown modally with its OK/Cancel bar and preview. The window is a
// desktop tool that stands above this layer, so the program registers the
// call that shows it (SetIconLibraryChooser); until one is registered no
// choice can be made and IconLibraryAvailable answers False, so callers can
// tell the user plainly.
#pragma once

#include <functional>

class QImage;

// Shows the library for a choice; True when the user chose an icon with OK,
// which then is copied into Icon. OK without a choice counts as Cancel. A
// null Icon returns False without showing anything, and so does a program
// without a registered library.
bool ChooseIconFromLibrary(QImage* Icon);

// The call that shows the library and fills the icon (an empty one
// unregisters it).
using TIconLibraryChooser = std::function<bool(QImage& Icon)>;
void SetIconLibraryChooser(TIconLibraryChooser Chooser);
bool IconLibraryAvailable();
