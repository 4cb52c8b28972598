// What the data module and the section windows ask of the import/export
// wizard ("TImportExportForm"), which stands above them and comes from the
// tool-window registry: to open at the page of a step before it runs
// modally. The wizard implements this interface; callers cast the window
// they made to it.
#pragma once

class TImportExportWizard {
public:
    virtual ~TImportExportWizard() = default;
    // Shows the page of Step (3 the device choice page, 30 to 40 the device
    // import and export pages, ...).
    virtual void ShowStep(int Step) = 0;
};
