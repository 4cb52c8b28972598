// Makes the "Choose an item" dialog the data module's chooser for its link
// commands (related links and hyperlink addresses).
#pragma once

#include <QString>

#include <functional>

class Tdm;
class TChooseFolderForm;

// Sets Module.ChooseItemDialog: the dialog with every section the user's
// rights allow; the choice is the node's id, kind and internal link. A
// choice whose link leads nowhere counts as none.
void InstallItemChooser(Tdm& Module);
// The dialog in address mode, locked to the contacts: Addresses (a
// recipients' list) pre-checks its contacts, and after OK with a contact
// chosen it is the list of the checked ones. False when cancelled.
bool ChooseContactAddresses(Tdm& Module, QString& Addresses);
// The dialog locked to the contacts under Heading: the id of the contact the
// user confirmed (item type 602), else -1.
int ChooseOneContact(Tdm& Module, const QString& Heading);
// Runs the dialog modally and answers its result: exec, unless a driver
// or a test sets its own (empty: exec).
void SetItemChooserRunner(std::function<int(TChooseFolderForm&)> Runner);
// Runs Form as that runner says (exec while none is set) and answers its
// result; for the editors that make the dialog themselves.
int RunChooseFolderForm(TChooseFolderForm& Form);
