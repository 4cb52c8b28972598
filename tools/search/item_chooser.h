// Makes the "Choose an item" dialog the data module's chooser for its link
// commands (related links and hyperlink addresses).
#pragma once

#include <functional>

class Tdm;
class TChooseFolderForm;

// Sets Module.ChooseItemDialog: the dialog with every section the user's
// rights allow; the choice is the node's id, kind and internal link. A
// choice whose link leads nowhere counts as none.
void InstallItemChooser(Tdm& Module);
// Runs the dialog modally and answers its result: exec, unless a driver
// or a test sets its own (empty: exec).
void SetItemChooserRunner(std::function<int(TChooseFolderForm&)> Runner);
