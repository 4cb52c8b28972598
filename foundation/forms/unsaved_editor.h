// TUnsavedEditor: what the program's exit check asks of an editor window (a
// single note, a bookmark, a task being edited). A window that derives from
// it and reports unsaved changes is closed through its own close handling,
// which asks the user to save or cancel; a window that stays open refuses
// the exit. Windows without unsaved changes are left to close with the rest.
#pragma once

class TUnsavedEditor {
public:
    virtual ~TUnsavedEditor() = default;
    virtual bool HasUnsavedChanges() const = 0;
};
