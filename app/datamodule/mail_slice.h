// TMailSlice: the data module's members that belong to the mail section.
// The data module cannot include sections/, so the mail engine registers a
// factory at program start (SetMailSliceFactory) and Tdm makes the slice on
// first use and owns it (Tdm::Mail). The slice itself is
// sections/mail/engine/mail_slice.h.
#pragma once

#include <functional>
#include <memory>

class Tdm;

class TMailSlice {
public:
    virtual ~TMailSlice() = default;
    // Asks a running mail thread to stop and waits for its end while still
    // answering its steps (with "stopped"), so nothing ever waits on a
    // thread that waits on the main thread.
    virtual void StopMailThreads() = 0;
    // Wipes the passwords kept in memory for this run.
    virtual void WipePasswords() = 0;
    // A main-thread database unit that lets events through began (True) or
    // ended: no step of a mail thread runs while one is held.
    virtual void HoldSteps(bool Held) = 0;
    // Removes every message of the Deleted folder (Tdm::EmptyDeletedItemsFolder).
    virtual void EmptyDeletedItemsFolder() {}
};

using TMailSliceFactory = std::function<std::unique_ptr<TMailSlice>(Tdm& Module)>;
// Registers (or, empty, removes) the factory; data modules made later use it.
void SetMailSliceFactory(TMailSliceFactory Factory);
