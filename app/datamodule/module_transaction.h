// A transaction of the data module's main database for the length of a
// scope: rolled back on every way out unless committed (a rollback's own
// failure is swallowed, so the error that led out is the one that leaves).
#pragma once

#include "app/datamodule/dm.h"

#include <stdexcept>
#include <string>

class TModuleTransaction {
public:
    explicit TModuleTransaction(Tdm& Module, std::string FailureText)
        : FModule(Module), FFailureText(std::move(FailureText))
    {
        FModule.StartTransaction();
    }
    ~TModuleTransaction()
    {
        if (FDone)
            return;
        try {
            FModule.RollbackTransaction();
        } catch (...) {
        }
    }
    TModuleTransaction(const TModuleTransaction&) = delete;
    TModuleTransaction& operator=(const TModuleTransaction&) = delete;
    // Raises std::runtime_error with the failure text when the commit
    // rolled back or failed.
    void Commit()
    {
        FDone = true;
        if (!FModule.CommitTransaction())
            throw std::runtime_error(FFailureText);
    }

private:
    Tdm& FModule;
    std::string FFailureText;
    bool FDone = false;
};
