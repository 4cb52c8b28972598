// The main host window; see main_host.h.
#include "foundation/forms/main_host.h"


#include "foundation/controls/palette.h"
#include "foundation/controls/panel.h"
#include "foundation/settings/fast_ini_file.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include <cstdio>

// Keeps one host window: the constructor places it from the settings file, section windows are
// docked into its panel, and a close asks them first and then stores the placement. Loading runs
// from ReadStoredPlacement through DecidePlacement, which touches neither file nor window, to
// LoadPlacement, which applies the result. The close and minimise handlers share the registered
// services pointer, which may be null. Main follows the window's life and is null again once the
// window is destroyed.
TMain* Main = nullptr;

namespace {

TMainHostServices* services = nullptr;
const QString section = QStringLiteral("Main");

QRect workArea(const QWidget* window)
{
    // Without any screen a fixed rectangle stands in, so the placement arithmetic still has an
    // area to work on.
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

QList<QRect> availableAreas()
{
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas << screen->availableGeometry();
    return areas;
}

} // namespace

TMainHostServices* MainHostServices()
{
    return services;
}

TMainHostServices* SetMainHostServices(TMainHostServices* newServices)
{
    // Returning the former pointer lets a temporary registrant put it back afterwards.
    TMainHostServices* old = services;
    services = newServices;
    return old;
}

TStoredPlacement ReadStoredPlacement(TvelmRegistry& Registry)
{
    TStoredPlacement stored;
    // A missing section leaves every value empty, which DecidePlacement turns into the first-start
    // placement.
    if (!Registry.OpenKey(section, false))
        return stored;
    stored.Maximized = Registry.ValueExists(QStringLiteral("Maximized")) && Registry.ReadBool(QStringLiteral("Maximized"));
    const auto read = [&](const char* name, std::optional<int>& value) {
        if (Registry.ValueExists(QString::fromLatin1(name)))
            value = Registry.ReadInteger(QString::fromLatin1(name));
    };
    read("Top", stored.Top);
    read("Left", stored.Left);
    read("Width", stored.Width);
    read("Height", stored.Height);
    return stored;
}

QRect FirstStartPlacement(const QRect& WorkArea)
{
    const int width = WorkArea.width() - 100;
    const int height = WorkArea.height() - 100;
    // Summed by hand because QRect::right() and bottom() are one less than position plus size. For
    // an area at (0, 30) of 1280 x 994 the edges are 1280 and 1024, the size is 1180 x 894 and the
    // corner is (50, 65).
    const int right = WorkArea.x() + WorkArea.width();
    const int bottom = WorkArea.y() + WorkArea.height();
    return QRect((right - width) / 2, (bottom - height) / 2, width, height);
}

TPlacementDecision DecidePlacement(const TStoredPlacement& Stored, const QRect& Design, const QList<QRect>& Screens,
                                   const QRect& WorkArea)
{
    TPlacementDecision decision;
    decision.Normal = Design;
    if (Stored.Maximized) {
        decision.Maximize = true;
        // Normal stays at Design here, which gives the window a size to return to when it is
        // restored.
        decision.UseDefault = false;
    } else {
        // Moving keeps the size and resizing keeps the corner, so each stored value acts alone:
        // only Width = 500 on a 792 x 566 design gives 500 x 566.
        if (Stored.Top) decision.Normal.moveTop(*Stored.Top);
        if (Stored.Left) decision.Normal.moveLeft(*Stored.Left);
        if (Stored.Width) decision.Normal.setWidth(*Stored.Width);
        if (Stored.Height) decision.Normal.setHeight(*Stored.Height);
        if (Stored.Top || Stored.Left || Stored.Width || Stored.Height) {
            decision.UseDefault = false;
            bool seen = false;
            // Any overlap is enough: on a 1600 wide screen a left edge of 1500 is kept, while 3000
            // is not.
            for (const QRect& area : Screens)
                seen = seen || area.intersects(decision.Normal);
            if (!seen || decision.Normal.width() <= 0 || decision.Normal.height() <= 0)
                decision.UseDefault = true;  // no present screen shows it (a monitor was removed)
        }
    }
    if (decision.UseDefault)
        decision.Normal = FirstStartPlacement(WorkArea);
    return decision;
}

TMain::TMain(QWidget* Owner) : QWidget(Owner, Qt::Window)
{
    // An accepted close deletes the window, so it must be created with new, and pointers to it do
    // not outlive the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Zentavo"));
    QFont font(MapFontFamily(QStringLiteral("MS Shell Dlg 2")));
    font.setPointSize(8);
    setFont(font);
    // This is the design size that LoadPlacement passes on for values not stored, so it has to be
    // set before that call.
    resize(792, 566);
    PanelHolder = new TvelmPanel(this);
    PanelHolder->BevelOuter = bvNone;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PanelHolder);
    PanelHolder->installEventFilter(this);
    Main = this;
    LoadPlacement();
}

TMain::~TMain()
{
    // A window created later may have taken over Main; its pointer must not be cleared here.
    if (Main == this)
        Main = nullptr;
}

void TMain::LoadPlacement()
{
    // A settings file that cannot be read (the start-up has told the user)
    // gives the first-start placement.
    TStoredPlacement stored;
    try {
        TvelmRegistry registry(MainSettingsFile());
        stored = ReadStoredPlacement(registry);
    } catch (const EFileStreamError& e) {
        std::fprintf(stderr, "Main window placement not read: %s\n", e.what());
    }
    const TPlacementDecision decision =
        DecidePlacement(stored, QRect(pos(), size()), availableAreas(), workArea(this));
    // The normal geometry is set before maximising, so that restoring the window returns to it.
    move(decision.Normal.topLeft());
    resize(decision.Normal.size());
    if (decision.Maximize)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TMain::SavePlacement()
{
    TvelmRegistry registry(MainSettingsFile());
    registry.OpenKey(section, true);
    registry.WriteBool(QStringLiteral("Maximized"), isMaximized());
    // In the other states the current geometry is not the normal one, so the values already in the
    // file are left alone.
    if (!(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))) {
        // pos() counts the frame and width() does not, just as move() and resize() do in
        // LoadPlacement, so the window does not creep from one run to the next.
        registry.WriteInteger(QStringLiteral("Top"), pos().y());
        registry.WriteInteger(QStringLiteral("Left"), pos().x());
        registry.WriteInteger(QStringLiteral("Width"), width());
        registry.WriteInteger(QStringLiteral("Height"), height());
    }
    registry.UpdateFile();
}

void TMain::DockSectionWindow(QWidget* Section)
{
    if (!Section)
        return;
    // The panel becomes the owner. setParent() hides the widget, so show() is needed even for a
    // window that was visible.
    Section->setParent(PanelHolder, Qt::Widget);
    Section->setGeometry(PanelHolder->rect());
    Section->show();
    Section->raise();
}

QList<QWidget*> TMain::DockedWindows() const
{
    return PanelHolder->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
}

bool TMain::closeDockedWindows()
{
    for (QWidget* window : DockedWindows()) {
        QPointer<QWidget> guard(window);
        // The first refusal ends the loop; windows asked before it have already closed. A window
        // that was deleted during its close does not count as refusing.
        if (!window->close() && guard)
            return false;
    }
    return true;
}

void TMain::closeEvent(QCloseEvent* event)
{
    const bool multipleWindows = services && services->FormsMode() == 1;
    // In multiple-window mode nobody is asked. Otherwise the services decide, and the docked
    // windows are asked directly only when none are registered.
    const bool closed = multipleWindows || (services ? services->CloseSectionWindows(true) : closeDockedWindows());
    if (!closed) {
        event->ignore();
        return;
    }
    try {
        // Has to come before showMinimized(), since a minimised window would not store its
        // position and size.
        SavePlacement();
    } catch (const std::exception&) {
        // The placement is a convenience; the window still closes.
    }
    // Set before minimising, so that changeEvent does not take the close for a user's minimise and
    // lock the vault.
    closing_ = true;
    showMinimized();
    event->accept();
}

void TMain::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange && isMinimized() && !closing_) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        // Only the step into the minimised state counts; a further state change while minimised
        // does not lock again.
        if (!(change->oldState() & Qt::WindowMinimized) && services && services->VaultLockMinimize() &&
            services->PasswordsWindowExists())
            services->LockVault();
    }
    QWidget::changeEvent(event);
}

bool TMain::eventFilter(QObject* watched, QEvent* event)
{
    // Docked windows are in no layout, so they are fitted to the panel here whenever it is
    // resized.
    if (watched == PanelHolder && event->type() == QEvent::Resize)
        for (QWidget* window : DockedWindows())
            window->setGeometry(PanelHolder->rect());
    return QWidget::eventFilter(watched, event);
}
