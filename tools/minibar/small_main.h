// TSmallMain: the MiniBar window, the application's main form. Its title
// contains "Zentavo MiniBar". It receives the arguments of later starts (and,
// through its start-up message, the first start's own) and acts on them; it
// closes the splash once start-up is through, and saves the settings when it
// closes.
#pragma once

#include "foundation/forms/win_magnet_form.h"
#include "tools/minibar/remote_params.h"

#include <QStringList>

#include <functional>

class TvelmPanel;
class QLabel;

class TSmallMain : public TWinMagnetForm {
public:
    explicit TSmallMain(QWidget* Owner = nullptr);
    ~TSmallMain() override;

    // Acts on the arguments of a start. Opening databases, notes and links
    // belongs to the data module's slices; while no database is open a
    // "-compose" request is answered with the message that one is needed.
    void WMRemoteParams(const QStringList& arguments);

    // The start-up message: closes the splash and processes the first start's
    // own arguments. Posted by the start-up once the window exists.
    void StartUpMessage(const QStringList& ownArguments);

    // Called after each WMRemoteParams with the arguments and what they asked for.
    std::function<void(const QStringList&, const std::vector<TRemoteAction>&)> OnRemoteParams;

protected:
    void keyPressEvent(class QKeyEvent* event) override;
    void closeEvent(class QCloseEvent* event) override;

private:
    TvelmPanel* header_;
    QLabel* status_;
};
