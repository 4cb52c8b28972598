// The Tools menu's launchers and the Pocket PC commands (see dm.h, "Tools,
// devices, reports and list export"). The tool windows stand above the data
// module and come from the tool-window registry; the handheld devices are
// answered by platform/mobiledevice, which reaches none on this system.
#include "app/datamodule/dm.h"

#include "app/datamodule/tool_windows.h"
#include "app/sections/section_codes.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/dialogs/dyna_mess.h"
#include "platform/mobiledevice/mobile_device.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QProcess>
#include <QWidget>

#include <memory>

namespace {

constexpr int kPermissionImport = 13;
constexpr int kPermissionExport = 14;
constexpr int kPermissionPocketPC = 112;
constexpr int kYesResult = 6;

const QString kPhrasesWindow = QStringLiteral("TCommonPhrasesForm");
const QString kBackupWindow = QStringLiteral("TBackupForm");

// The launchers that show a kept window of the registry, with what the user
// is told while it has not been registered.
const struct {
    const char* name;
    const char* windowClass;
    const char* what;
} kKeptToolWindows[] = {
    {"actLaunchIconLibrary", "TIconLibForm", "The icon library"},
    {"actLaunchFilesExplorer", "TFilesExplorer", "The files explorer"},
    {"actPasswordGenerator", "TPassGenForm", "The password generator"},
    {"actShowCalculator", "TQuickCalcForm", "The expression calculator"},
};

void toolNotAvailable(const QString& What)
{
    DynaMessOK(mkInformation, What + QStringLiteral(" is not available in this version of Zentavo yet."));
}

} // namespace

void Tdm::makeToolLaunchers()
{
    auto make = [this](const char* Name, const char* Category, const char* Caption, const char* Hint,
                       const char* Shortcut, int Image) {
        auto* action = new QAction(QString::fromLatin1(Caption), this);
        action->setObjectName(QString::fromLatin1(Name));
        action->setProperty("category", QString::fromLatin1(Category));
        action->setProperty("imageIndex", Image);
        action->setToolTip(QString::fromLatin1(Hint));
        action->setStatusTip(QString::fromLatin1(Hint));
        if (*Shortcut) {
            action->setShortcut(QKeySequence(QString::fromLatin1(Shortcut)));
            // The section windows all carry the commands: the key works in
            // whichever of them is active.
            action->setShortcutContext(Qt::ApplicationShortcut);
        }
        FToolActions << action;
        return action;
    };
    actLaunchCommonPhrases = make("actLaunchCommonPhrases", "Tools", "Manage Quotes and Phrases",
                                  "Quotations, Common Phrases, Signatures, Addresses..", "F11", -1);
    actLaunchIconLibrary = make("actLaunchIconLibrary", "Tools", "Manage Icon Library", "Manage Icon Library", "F12", -1);
    actLaunchFilesExplorer =
        make("actLaunchFilesExplorer", "Tools", "Files Explorer", "Launch File Explorer", "F10", -1);
    actPasswordGenerator = make("actPasswordGenerator", "Tools", "Password Generator", "Password Generator", "F8", -1);
    actBackupFiles = make("actBackupFiles", "Tools", "Archive Files...", "Create Archive Files...", "F6", -1);
    actShowCalculator = make("actShowCalculator", "Tools", "Expression Calculator", "", "F7", 1);
    connect(actLaunchCommonPhrases, &QAction::triggered, this, [this] { actLaunchCommonPhrasesExecute(); });
    connect(actBackupFiles, &QAction::triggered, this, [this] { actBackupFilesExecute(); });
    for (const auto& tool : kKeptToolWindows) {
        const QString windowClass = QString::fromLatin1(tool.windowClass);
        const QString what = QString::fromLatin1(tool.what);
        connect(Action(QString::fromLatin1(tool.name)), &QAction::triggered, this, [this, windowClass, what] {
            if (!ShowToolWindow(windowClass))
                toolNotAvailable(what);
        });
    }

    actPocketPCtools = make("actPocketPCtools", "PDA", "PocketPC Tools", "PocketPC Tools", "", 35);
    actPPCsync = make("actPPCsync", "PDA", "Sync with Mobile Device...",
                      "Syncronize data between this database and the mobile device", "", -1);
    actPDAimport = make("actPDAimport", "PDA", "Import from Mobile Device...", "Import data from mobile device", "", -1);
    actPDAexport = make("actPDAexport", "PDA", "Export to Mobile Device...", "Export data to mobile device", "", -1);
    actPDAinfo = make("actPDAinfo", "PDA", "Mobile Device Information...",
                      "Information on connected Mobile Device such as storage space", "", -1);
    actPPCsync->setEnabled(false);
    actPPCsync->setVisible(false);
    connect(actPDAimport, &QAction::triggered, this, [this] { actPDAimportExecute(); });
    connect(actPDAexport, &QAction::triggered, this, [this] { actPDAexportExecute(); });
    connect(actPDAinfo, &QAction::triggered, this, [this] { actPDAinfoExecute(); });
    ActionUpdates.push_back([this] {
        actPocketPCtools->setEnabled(true);
        actPocketPCtools->setVisible(true);
        actPPCsync->setEnabled(false);
        actPPCsync->setVisible(false);
    });

    if (!ProgramStarter)
        ProgramStarter = [](const QString& Program, const QStringList& Arguments) {
            return QProcess::startDetached(Program, Arguments);
        };
}

void Tdm::actLaunchCommonPhrasesExecute()
{
    if (!OpenPhrasesDatabase()) {
        if (!PhrasesOpenError.isEmpty())
            DynaMessOK(mkError, PhrasesOpenError);
        return;
    }
    if (!ShowToolWindow(kPhrasesWindow))
        toolNotAvailable(QStringLiteral("The quotes and phrases manager"));
}

void Tdm::actBackupFilesExecute()
{
    // The command's menu is gone from the screen before the dialog opens.
    QApplication::processEvents();
    std::unique_ptr<QWidget> window(MakeToolWindow(kBackupWindow));
    auto* dialog = dynamic_cast<QDialog*>(window.get());
    if (!dialog) {
        toolNotAvailable(QStringLiteral("Archiving files"));
        return;
    }
    const int result = dialog->exec();
    window.reset();
    if (result == kYesResult)
        if (QWidget* mainForm = ApplicationMainForm())
            mainForm->close();
}

void Tdm::runPocketPCWizard(bool Import)
{
    if (!SignedIn() || !HasPermission(Import ? kPermissionImport : kPermissionExport)
        || !HasPermission(kPermissionPocketPC))
        return;
    const TSectionInfo* section = SectionInfo(CurrentSection());
    if (section && section->Permission > 0 && !HasPermission(section->Permission))
        return;
    // No device layer here: the wizard's device road could only say so from
    // its start page, so the command says it and opens nothing.
    DynaMessOK(mkInformation, MobileDevicesUnavailableText());
}

void Tdm::actPDAimportExecute() { runPocketPCWizard(true); }
void Tdm::actPDAexportExecute() { runPocketPCWizard(false); }

void Tdm::actPDAinfoExecute()
{
    // No device can answer here; the five device lines would only ever say
    // that nothing is connected.
    TMobileDeviceInfo info;
    if (!ReadMobileDeviceInfo(2000, info))
        DynaMessOK(mkInformation, MobileDevicesUnavailableText());
}
