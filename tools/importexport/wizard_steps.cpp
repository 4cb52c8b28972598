/*
 * Maps a wizard step number to the description of the page it shows: header text, Back and Next
 * targets, preparation, folder kind and date panel. StepEntry is the centre: steps with wording of
 * their own have a case in its switch, while the file import and file export steps are caught by
 * range checks after it and take their headers from ImportPageText and ExportPageText. A number
 * that matches neither gives a default entry that is not listed. The page names and the Outlook
 * and device checks are separate lookups that do not consult the table. Results depend only on the
 * arguments, so calls may come in any order.
 */
#include "tools/importexport/wizard_steps.h"

#include <array>

namespace {

using P = TWizardPage;
using Prep = TStepPreparation;

// Starts with a space because it is appended straight after the full stop of outlookImportText.
// Only the second step of each Outlook import pair carries it, as Start belongs to that step.
const QString kOutlookImportTail =
    QStringLiteral(" Specify any further options then click on \"Start\" to begin importing.");
const QString kOutlookExportTail =
    QStringLiteral(" Specify any further options then click on \"Start\" to begin exporting.");

// Kind is read as Latin-1 and must end in a zero. "Tasks" gives "This will Import Tasks from
// Outlook 2000+ to Zentavo."
QString outlookImportText(const char* Kind)
{
    return QStringLiteral("This will Import %1 from Outlook 2000+ to Zentavo.").arg(QLatin1String(Kind));
}

QString outlookExportText(const char* Kind)
{
    return QStringLiteral("This will Export Zentavo %1 to Outlook 2000+.").arg(QLatin1String(Kind));
}

// Builds a listed row of the table. Setting Listed here is what sets a real entry apart from the
// default one StepEntry returns for unknown numbers. The defaults suit pages without preparation,
// folder list or date panel, so the plain pages pass only four arguments.
TStepEntry entry(P Page, QString Header, int Back, int Next, Prep Preparation = Prep::None, int FolderKind = 0,
                 bool DatePanel = false)
{
    TStepEntry e;
    e.Listed = true;
    e.Page = Page;
    e.Header = std::move(Header);
    e.Back = Back;
    e.Next = Next;
    e.Preparation = Preparation;
    e.FolderKind = FolderKind;
    e.DatePanelShown = DatePanel;
    return e;
}

// The kind words of the import and export pages, by step.
struct TKindWords {
    int Step;
    // Fills the first gap of the sentence, "Import of ...".
    const char* First;
    // Fills the second gap, "to hold the new ...". It differs from First where the short form
    // reads better: "Mail Messages" becomes "Messages" and "Finance Transactions" becomes
    // "Transactions".
    const char* Second;
};
// Covers steps 44 to 52. Step 43 is absent because appointments go into a Resource and need a
// sentence of their own. Rows are found by their Step value, so their order does not matter.
constexpr std::array<TKindWords, 9> kImportKinds = {{{44, "Tasks", "Tasks"},
                                                     {45, "Contacts", "Contacts"},
                                                     {46, "Resources", "Resources"},
                                                     {47, "Mail Messages", "Messages"},
                                                     {48, "Bookmarks", "Bookmarks"},
                                                     {49, "Vuzezu Notes", "Vuzezu Notes"},
                                                     {50, "Journal Entries", "Journal Entries"},
                                                     {51, "Finance Transactions", "Transactions"},
                                                     {52, "Spreadsheet", "Spreadsheet"}}};

} // namespace

QString WizardPageName(TWizardPage Page)
{
    // Indexed by the enum's value, so the order must match TWizardPage exactly. A new page needs
    // its name at the same position and a higher kWizardPageCount; with too few names the
    // remaining entries would be null pointers.
    static const std::array<const char*, kWizardPageCount> names = {
        "tsBegin",      "tsImportFinished", "tsOutlookOptions", "tsImportOutlookFolder",
        "tsExportOutlookFolder", "tsPPCOptions", "tsImportPPC", "tsExportPPC",
        "tsGenImport",  "tsGenImportFile",  "tsGenExport",      "tsGenExportFile"};
    // There is no range check: Page has to be one of the enum's named values.
    return QLatin1String(names[static_cast<int>(Page)]);
}

// Step 43 has its own text, and the other kinds share one sentence filled from kImportKinds. For
// 47 it reads "Import of Mail Messages from a file", later "to hold the new Messages".
QString ImportPageText(int Step)
{
    if (Step == 43)
        return QStringLiteral("Import of Appointments from a file. First choose an appropriate Zentavo Resource, to "
                              "hold the new Appointments. Click on Browse to choose a file. Some files, such as CSV, "
                              "will require further options. These will be shown after you click on Start.");
    for (const TKindWords& kind : kImportKinds)
        if (kind.Step == Step)
            return QStringLiteral("Import of %1 from a file. First choose an appropriate Zentavo folder, to hold the "
                                  "new %2. Click on Browse to choose a file. Some files, such as CSV, will require "
                                  "further options. These will be shown after you click on Start.")
                .arg(QLatin1String(kind.First), QLatin1String(kind.Second));
    // Reached for any step outside 43 to 52.
    return {};
}

QString ExportPageText(int Step)
{
    const char* kind = nullptr;
    // Each listed step sets kind and the default leaves the function, so kind is never null when
    // the sentence is built. Steps 65 to 67 end in the default.
    switch (Step) {
    case 60: kind = "Calendar Appointments"; break;
    case 61: kind = "Tasks"; break;
    case 62: kind = "Contacts"; break;
    case 63: kind = "Resources"; break;
    case 64: kind = "Mail Messages"; break;
    case 68: kind = "Finance Transactions"; break;
    default: return {};
    }
    return QStringLiteral("Export of %1 to a file. First choose the appropriate options. Click on Browse to choose a "
                          "new file, then click on Start.")
        .arg(QLatin1String(kind));
}

// OldStep matters for step 1 only. A step number added here also has to be considered in
// IsOutlookStep and IsDeviceStep, which repeat the number ranges by hand.
TStepEntry StepEntry(int Step, int OldStep)
{
    switch (Step) {
    case 0:
        return entry(P::tsBegin,
                     "This will enable you to import or export data into, or out of, your Zentavo database.", -1, -1);
    // Back returns to the step that was shown before the operation finished, so the caller must
    // pass that step. Next restarts at 0.
    case 1:
        return entry(P::tsImportFinished,
                     "The data operation is now complete. Either click on Next to go to the start and import and "
                     "export more data or click on Close to exit this facility.",
                     OldStep, 0);
    // Next repeats the step's own number. That is not -1, so the button is not disabled, but the
    // table itself names no further step. Steps 3, 42 and 59, the other pages that offer a choice,
    // do the same.
    case 2:
        return entry(P::tsOutlookOptions,
                     "This will enable you to import or export data from Zentavo directly to Outlook 2000+.", 0, 2);
    case 3:
        return entry(P::tsPPCOptions,
                     "This will enable you to import or export data from Zentavo directly to a connected PocketPC.",
                     0, 3);
    // Outlook imports come in pairs. The first step (9, 11, 13) goes back to the options page 2,
    // leads to its partner and uses preparation A. The second (10, 12, 14) goes back to the first,
    // has Next disabled and uses B. For tasks the road is 2, 11, 12. Both halves name the same
    // folder kind and must agree on it.
    case 9: return entry(P::tsImportOutlookFolder, outlookImportText("Appointments"), 2, 10, Prep::A, 1502);
    case 10:
        return entry(P::tsImportOutlookFolder, outlookImportText("Appointments") + kOutlookImportTail, 9, -1, Prep::B,
                     1502);
    case 11: return entry(P::tsImportOutlookFolder, outlookImportText("Tasks"), 2, 12, Prep::A, 300);
    case 12:
        return entry(P::tsImportOutlookFolder, outlookImportText("Tasks") + kOutlookImportTail, 11, -1, Prep::B, 300);
    case 13: return entry(P::tsImportOutlookFolder, outlookImportText("Contacts"), 2, 14, Prep::A, 600);
    case 14:
        return entry(P::tsImportOutlookFolder, outlookImportText("Contacts") + kOutlookImportTail, 13, -1, Prep::B,
                     600);
    // The exports follow the same pairing with preparations C and D. Appointments alone pass true
    // for the date panel, and both steps of the pair have to do so.
    case 19:
        return entry(P::tsExportOutlookFolder, outlookExportText("Appointments"), 2, 20, Prep::C, 1502, true);
    case 20:
        return entry(P::tsExportOutlookFolder, outlookExportText("Appointments") + kOutlookExportTail, 19, -1,
                     Prep::D, 1502, true);
    case 21: return entry(P::tsExportOutlookFolder, outlookExportText("Tasks"), 2, 22, Prep::C, 300);
    case 22:
        return entry(P::tsExportOutlookFolder, outlookExportText("Tasks") + kOutlookExportTail, 21, -1, Prep::D, 300);
    case 23: return entry(P::tsExportOutlookFolder, outlookExportText("Contacts"), 2, 24, Prep::C, 600);
    case 24:
        return entry(P::tsExportOutlookFolder, outlookExportText("Contacts") + kOutlookExportTail, 23, -1, Prep::D,
                     600);
    // The device roads have a single step each: Back leads to page 3, Next is disabled and the
    // preparation is E. Only even numbers from 30 to 40 are in use, and the odd ones between them
    // end in the unlisted entry at the bottom.
    case 30:
        return entry(P::tsImportPPC,
                     "This will Import Appointments from the connected PocketPC to Zentavo. First choose a Resource "
                     "to hold the appointments then click on Start.",
                     3, -1, Prep::E, 1502);
    case 32:
        return entry(P::tsImportPPC,
                     "This will Import Tasks from the connected PocketPC to Zentavo. First choose a Zentavo folder to "
                     "store the Tasks in, then click on Start.",
                     3, -1, Prep::E, 300);
    case 34:
        return entry(P::tsImportPPC,
                     "This will Import Contacts from the connected PocketPC to Zentavo. First choose a Zentavo folder "
                     "to store the Contacts in, then click on Start.",
                     3, -1, Prep::E, 600);
    case 36:
        return entry(P::tsExportPPC,
                     "This will Export Appointments from the selected Zentavo Resource to the connected PocketPC. "
                     "First choose a Resource, set the desired options, then click on Start.",
                     3, -1, Prep::E, 1502);
    case 38:
        return entry(P::tsExportPPC,
                     "This will Export Tasks from the selected Zentavo folder to the connected PocketPC. First choose "
                     "a folder, set the desired options, then click on Start.",
                     3, -1, Prep::E, 300);
    case 40:
        return entry(P::tsExportPPC,
                     "This will Export Contacts from the selected Zentavo folder to the connected PocketPC. First "
                     "choose a folder, set the desired options, then click on Start.",
                     3, -1, Prep::E, 600);
    case 42:
        return entry(P::tsGenImport, "This will enable you to import data into Zentavo from a file on a disk.", 0,
                     42);
    case 59: return entry(P::tsGenExport, "This will enable you to export data from Zentavo to disk.", 0, 59);
    // Numbers without a case are not yet unknown: the file steps are recognised by range below.
    default: break;
    }
    // These entries leave FolderKind at 0, unlike the Outlook and device pages.
    if (Step >= 43 && Step <= 52)
        return entry(P::tsGenImportFile, ImportPageText(Step), 42, -1, Prep::F);
    // Must accept the same steps as the switch in ExportPageText, otherwise a listed page would
    // appear with an empty header.
    if ((Step >= 60 && Step <= 64) || Step == 68)
        return entry(P::tsGenExportFile, ExportPageText(Step), 59, -1, Prep::G);
    // A default entry names tsBegin as its page, so a caller has to test Listed before it uses
    // Page.
    return {};
}

// The gap from 15 to 18 is left out, and so is step 2, the page on which an Outlook road is
// chosen.
bool IsOutlookStep(int Step) { return (Step >= 9 && Step <= 14) || (Step >= 19 && Step <= 24); }

// Unlike the Outlook check, this one includes the options page itself, step 3.
bool IsDeviceStep(int Step) { return Step == 3 || (Step >= 30 && Step <= 40); }

QString ExportUnavailableText() { return QStringLiteral("This export is not available."); }

QString ImportUnavailableText() { return QStringLiteral("This import is not available."); }
