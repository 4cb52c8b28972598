// TMain: the single big window that holds the section windows in the
// single-window mode. Section windows are docked into PanelHolder as
// borderless children filling it. The window remembers its placement in
// section "Main" of the settings file; a stored placement that no present
// screen shows gives way to the first-start placement. What the window needs
// of the data module (the forms mode, closing the section windows, the vault
// lock on minimising) goes through TMainHostServices, which the data module
// registers; without it the window works in single-window mode and closes the
// windows docked in it, asking each first.
#pragma once

#include <QList>
#include <QRect>
#include <QWidget>

#include <optional>

class TvelmPanel;
class TvelmRegistry;

class TMainHostServices {
public:
    virtual ~TMainHostServices() = default;
    // 0 all section windows in TMain, 1 each a top-level window of its own.
    virtual int FormsMode() = 0;
    // Tdm.CloseSectionWindows with the home page: True when all closed.
    virtual bool CloseSectionWindows(bool IncludeHome) = 0;
    // The vault's "VaultLockMinimize" option, whether the passwords window
    // exists, and its lock-vault action.
    virtual bool VaultLockMinimize() = 0;
    virtual bool PasswordsWindowExists() = 0;
    virtual void LockVault() = 0;
};

// The registered services, or null; the services must outlive the registration.
TMainHostServices* MainHostServices();
TMainHostServices* SetMainHostServices(TMainHostServices* services);

// The placement values of section "Main" ("Maximized", "Top", "Left",
// "Width", "Height"); absent values stay empty.
struct TStoredPlacement {
    bool Maximized = false;
    std::optional<int> Top, Left, Width, Height;
};
TStoredPlacement ReadStoredPlacement(TvelmRegistry& Registry);

// The first-start placement for a work area: the area less 100 pixels each
// way, at ((right edge - width) div 2, (bottom edge - height) div 2).
QRect FirstStartPlacement(const QRect& WorkArea);

// What LoadPlacement applies. Normal: Design with the stored values put in
// (unless maximised); the first-start placement when nothing was stored or
// the result meets none of Screens' available areas.
struct TPlacementDecision {
    bool Maximize = false;
    bool UseDefault = true;
    QRect Normal;
};
TPlacementDecision DecidePlacement(const TStoredPlacement& Stored, const QRect& Design, const QList<QRect>& Screens,
                                   const QRect& WorkArea);

class TMain : public QWidget {
public:
    explicit TMain(QWidget* Owner = nullptr);  // loads the placement; sets Main
    ~TMain() override;                         // clears Main

    TvelmPanel* PanelHolder;

    // Reads section "Main" of the settings file and places the window.
    void LoadPlacement();
    // Writes "Maximized", and the normal placement when the window is neither
    // maximised nor minimised. Throws EFileStreamError when the file cannot
    // be written.
    void SavePlacement();

    // Makes Section a borderless child of PanelHolder filling it, shows it and
    // brings it to the front.
    void DockSectionWindow(QWidget* Section);
    QList<QWidget*> DockedWindows() const;

protected:
    void closeEvent(class QCloseEvent* event) override;
    void changeEvent(class QEvent* event) override;
    bool eventFilter(QObject* watched, class QEvent* event) override;

private:
    bool closeDockedWindows();
    bool closing_ = false;
};

// The host window while it exists (null otherwise).
extern TMain* Main;
