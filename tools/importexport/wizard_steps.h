// The import/export wizard's step table as plain code: which page a step
// number shows, its header text, where Back and Next lead, which
// preparation the page needs and which program-side folder kind it lists;
// the steps of the roads this system cannot travel (Outlook automation, a
// Windows CE device) and the sentences that say so. The window
// (import_export_form.h) turns an entry into what it shows.
#pragma once

#include "platform/mobiledevice/mobile_device.h"
#include "platform/outlook/outlook.h"

#include <QString>

// The pages of the wizard's page stack, in stack order.
enum class TWizardPage {
    tsBegin,
    tsImportFinished,
    tsOutlookOptions,
    tsImportOutlookFolder,
    tsExportOutlookFolder,
    tsPPCOptions,
    tsImportPPC,
    tsExportPPC,
    tsGenImport,
    tsGenImportFile,
    tsGenExport,
    tsGenExportFile,
};
inline constexpr int kWizardPageCount = 12;
// The page's object name ("tsBegin", ...).
QString WizardPageName(TWizardPage Page);

// How a page is made ready (the letters of the table).
enum class TStepPreparation { None, A, B, C, D, E, F, G };

struct TStepEntry {
    bool Listed = false;  // False: the step only changes the wizard's state
    TWizardPage Page = TWizardPage::tsBegin;
    QString Header;
    int Back = -1;        // -1: Back disabled
    int Next = -1;        // -1: Next disabled
    TStepPreparation Preparation = TStepPreparation::None;
    bool DatePanelShown = false;  // C and D only
    int FolderKind = 0;   // 0 nothing, 1502 resources, 300 task folders, 600 contact folders
};

// The entry of Step; OldStep is the step shown before, where Back of the
// finished page (step 1) leads.
TStepEntry StepEntry(int Step, int OldStep);

// The export page texts (steps 60 .. 64, 68) and the import page texts
// (43 .. 52); empty for any other step.
QString ExportPageText(int Step);
QString ImportPageText(int Step);

// The roads that need Outlook or a Windows CE device.
bool IsOutlookStep(int Step);  // 9 .. 14 and 19 .. 24
bool IsDeviceStep(int Step);   // 3 and 30 .. 40
QString ExportUnavailableText();
QString ImportUnavailableText();
