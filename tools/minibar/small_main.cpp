// The MiniBar window: a header band, the section buttons and a status line.
// Section buttons stay disabled until a database is open.
#include "tools/minibar/small_main.h"

#include "app/datamodule/dm.h"
#include "app/splash/splash_form.h"
#include "foundation/controls/graytheme/gray_theme.h"
#include "foundation/controls/panel.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/settings/fast_ini_file.h"
#include "platform/themes/theme_registry.h"

#include <QAction>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const char* const sectionNames[] = {"Home", "Calendar", "Contacts", "Tasks", "Notes", "Journals", "Mind Maps",
                                    "Planner", "Reports", "Mail", "Bookmarks", "Vault", "Finance", "Resources"};

} // namespace

TSmallMain::TSmallMain(QWidget* Owner) : TWinMagnetForm(Owner, Qt::Window)
{
    // Every toolbar, menu and status bar of the program is drawn by the gray theme.
    SelectTheme(QString::fromLatin1(kVelmGrayThemeName));
    setWindowTitle(QStringLiteral("Zentavo MiniBar"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    header_ = new TvelmPanel(this);
    header_->SetColor(RGBColor(18, 36, 75));
    header_->BackgroundPaintStyle = 1;
    header_->Color2 = RGBColor(46, 78, 140);
    header_->BevelOuter = bvNone;
    header_->Alignment = taLeftJustify;
    header_->SetCaption(QStringLiteral("  Zentavo MiniBar"));
    QFont headerFont = font();
    headerFont.setPointSize(12);
    headerFont.setBold(true);
    header_->setFont(headerFont);
    QPalette headerPalette = header_->palette();
    headerPalette.setColor(QPalette::WindowText, Qt::white);
    header_->setPalette(headerPalette);
    header_->setFixedHeight(34);
    layout->addWidget(header_);

    auto* buttons = new QWidget(this);
    auto* grid = new QGridLayout(buttons);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setSpacing(4);
    int index = 0;
    for (const char* name : sectionNames) {
        auto* button = new QToolButton(buttons);
        button->setObjectName(QStringLiteral("btnSection%1").arg(index));
        button->setText(QLatin1String(name));
        button->setEnabled(false);
        button->setMinimumWidth(84);
        grid->addWidget(button, index / 7, index % 7);
        // Each button runs its section's go-to command and is usable when it is.
        if (QAction* action = dm ? dm->GoToActions[index] : nullptr) {
            connect(button, &QToolButton::clicked, action, &QAction::trigger);
            const auto follow = [button, action] { button->setEnabled(action->isEnabled()); };
            follow();
            connect(action, &QAction::changed, button, follow);
        }
        ++index;
    }
    if (dm) {
        dm->MiniBarApplyTheme = [this] { update(); };
        dm->MiniBarRepaint = [this] { update(); };
    }
    layout->addWidget(buttons);

    status_ = new QLabel(QStringLiteral("No database is open."), this);
    status_->setContentsMargins(8, 2, 8, 4);
    layout->addWidget(status_);
}

TSmallMain::~TSmallMain()
{
    if (dm) {
        dm->MiniBarApplyTheme = nullptr;
        dm->MiniBarRepaint = nullptr;
    }
}

void TSmallMain::WMRemoteParams(const QStringList& arguments)
{
    const std::vector<TRemoteAction> actions = ClassifyRemoteParams(arguments);
    for (const TRemoteAction& action : actions) {
        if (action.kind == TRemoteActionKind::Compose)
            DynaMessOK(mkError, QStringLiteral("In order to send, compose or receive messages, you need to have a "
                                               "database open, signed in and available."));
    }
    if (OnRemoteParams)
        OnRemoteParams(arguments, actions);
}

void TSmallMain::StartUpMessage(const QStringList& ownArguments)
{
    CloseSplashForm();
    raise();
    activateWindow();
    WMRemoteParams(ownArguments);
}

void TSmallMain::keyPressEvent(QKeyEvent* event)
{
    // The main window is no dialog: Esc does not close it.
    if (event->key() == Qt::Key_Escape)
        return;
    TWinMagnetForm::keyPressEvent(event);
}

void TSmallMain::closeEvent(QCloseEvent* event)
{
    if (dm) {
        try {
            dm->SaveSettings();
        } catch (const EFileStreamError& e) {
            DynaMessOK(mkError, QStringLiteral("The settings could not be saved: %1").arg(QString::fromUtf8(e.what())));
        }
    }
    TWinMagnetForm::closeEvent(event);
}
