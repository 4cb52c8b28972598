// The data module's settings command: "Settings and Preferences" opens the
// settings window (app/dialogs/settings_form.h) over the module's options,
// and after OK applies what takes effect at once and saves the settings
// file (see dm.h).
#include "app/datamodule/dm.h"
#include "app/settings/app_options.h"

#include "app/datamodule/link_windows.h"
#include "app/dialogs/settings_form.h"
#include "app/sections/section_codes.h"
#include "app/sections/section_window.h"
#include "app/settings/app_settings.h"
#include "foundation/appstate/app_state.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/forms/section/base_sub_form.h"
#include "foundation/settings/fast_ini_file.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <algorithm>

class TdmSettingsHost : public TSettingsHost {
public:
    explicit TdmSettingsHost(Tdm& Module) : FModule(Module) {}
    TAppOptions& SettingsOptions() override { return FModule.Options; }
    bool SettingsSignedIn() override { return FModule.SignedIn(); }
    bool SettingsPermission(int Permission) override { return FModule.HasPermission(Permission); }
    TAlertLook AlertLook() override
    {
        return FModule.MiniBarAlertLook ? FModule.MiniBarAlertLook() : FModule.AlertLookWithoutMiniBar;
    }
    void SetAlertLook(const TAlertLook& Look) override
    {
        if (FModule.MiniBarSetAlertLook)
            FModule.MiniBarSetAlertLook(Look);
        else
            FModule.AlertLookWithoutMiniBar = Look;
    }
    void ShowAlertPreview(const QString& Text) override { FModule.ShowAlert(kPreviewImage, Text, false); }
    bool ChooseSettingsColor(int32_t& Color, QWidget* Parent) override
    {
        return FModule.ExecuteColorDialog(Color, Parent);
    }
    void EditDefaultsFile(int Tag) override { FModule.smiDefaultRichTextTemplateClick(Tag); }

private:
    // The mail alerts' picture, which the page's alerts are about.
    static constexpr int kPreviewImage = 27;
    Tdm& FModule;
};

namespace {

constexpr int kSettingsImage = 8;
constexpr int kMailSection = 9;

// Keeps Window on top or not; a shown window is shown again, as changing
// its flags hides it.
void setStaysOnTop(QWidget* Window, bool OnTop)
{
    if (!Window || bool(Window->windowFlags() & Qt::WindowStaysOnTopHint) == OnTop)
        return;
    const bool shown = Window->isVisible();
    Window->setWindowFlag(Qt::WindowStaysOnTopHint, OnTop);
    if (shown)
        Window->show();
}

}  // namespace

void Tdm::makeSettingsAction()
{
    actSettings = new QAction(QStringLiteral("Settings and Preferences"), this);
    actSettings->setObjectName(QStringLiteral("actSettings"));
    actSettings->setProperty("category", QStringLiteral("Tools"));
    actSettings->setProperty("imageIndex", kSettingsImage);
    actSettings->setToolTip(QStringLiteral("Settings and Preferences"));
    actSettings->setStatusTip(QStringLiteral("Settings and Preferences"));
    connect(actSettings, &QAction::triggered, this, [this] { actSettingsExecute(sender()); });
    // The pictures are loaded after the actions are made.
    QTimer::singleShot(0, this, [this] {
        if (kSettingsImage < ImageListSmall->Count())
            actSettings->setIcon(ImageListSmall->Icon(kSettingsImage));
    });
}

void Tdm::actSettingsExecute(QObject* Sender)
{
    const bool signedIn = SignedIn();
    const int tag = Sender ? Sender->property("Tag").toInt() : 0;
    if (MiniBarUnregisterHotKeys)
        MiniBarUnregisterHotKeys();
    bool accepted = false;
    {
        TdmSettingsHost host(*this);
        TSettingsForm form(host, QApplication::activeWindow());
        form.LoadOptions();
        if (tag > 0)
            form.ShowPage(tag);
        accepted = (RunSettingsDialog ? RunSettingsDialog(form) : form.exec()) == QDialog::Accepted;
        if (accepted) {
            form.StoreOptions();
            if (signedIn) {
                if (TSectionWindow* mail = AsSectionWindow(SectionWindow(kMailSection)))
                    mail->RefreshMessagePreview();
                MailCheckerTimer->setInterval(std::max(Options.AutoCheckMailDurationMS, kMinMailCheckInterval));
                setStaysOnTop(ToolWindow(QStringLiteral("TReminderForm")), Options.AlarmOnTop);
                for (int code : {kCalendarSection, kJournalsSection})
                    if (TSectionWindow* window = AsSectionWindow(SectionWindow(code)))
                        window->ApplyDateNavigatorOptions(Options.dnStartOfWeek, Options.dnFirstWeekOfYear,
                                                          Options.dnShowWeekNumbers);
            }
        }
        // The window's own section is written as it closes, before it goes.
        if (!form.Closed())
            form.done(accepted ? QDialog::Accepted : QDialog::Rejected);
    }
    if (MiniBarRegisterHotKeys)
        MiniBarRegisterHotKeys();
    if (!accepted)
        return;
    // The registration is the user's own, so it is offered whoever signs in.
    if (CheckDefaultMailClient && OfferDefaultMailClient)
        OfferDefaultMailClient();
    // Each window also shows the setting on its own "Always on top" item.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* note = dynamic_cast<TSingleNoteWindow*>(window))
            note->SetAlwaysOnTop(Options.ZtNoteAlwaysOnTop);
    try {
        SaveSettings();
    } catch (const EFileStreamError& e) {
        DynaMessOK(mkError, QStringLiteral("The settings could not be saved: %1").arg(QString::fromUtf8(e.what())));
    }
}
