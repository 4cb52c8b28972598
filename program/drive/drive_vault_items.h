// The vault window's item commands of the driver (drive_vault_items.cpp),
// called by the "vault" command for the verbs it does not know itself.
#pragma once

#include <QString>

class TDriveContext;
class TPasswordsForm;

// True when Verb is one of the item commands (it ran, or failed the run).
bool RunVaultItemCommand(TDriveContext& Context, TPasswordsForm& Window, const QString& Verb, const QString& Rest);
