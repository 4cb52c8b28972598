// TDBConnectionForm: "Connect to Remote Zentavo Database", the modal dialog
// that asks for the MySQL server and database the remote open connects to.
// It remembers the hosts and database names used before (20 of each, newest
// first) and the last text of every edit in section "DBConnectionForm" of the
// settings file, written on every close, Cancel included. The password never
// goes to the settings file: it is kept in the desktop's keyring under a name
// made of the host, the port and the user, and put back when the window is
// made. A "Password.text" key an earlier version left in the file is moved
// into the keyring and removed from the file as soon as it is read; where no
// keyring answers it is dropped, so the password is then kept nowhere.
#pragma once

#include "app/settings/recent_list.h"
#include "foundation/forms/win_magnet_form.h"

#include <QString>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class TvelmRegistry;
namespace ruv {
class TSecretText;
}

// The keyring entry of a server's password for a user.
QString RemotePasswordKeyringName(const QString& Host, const QString& Port, const QString& User);

class TDBConnectionForm : public TWinMagnetForm {
public:
    explicit TDBConnectionForm(QWidget* Owner = nullptr);
    ~TDBConnectionForm() override;

    static constexpr int kRecentEntries = 20;

    // Section "DBConnectionForm": the place, the recent lists (read from the
    // last index down, so their stored order stays), the edits' last texts,
    // the password and the compression box.
    void LoadSettings();
    void SaveSettings();
    // FormClose: SaveSettings, once, however the window ends.
    void FormClose();

    // "Co&nnect": the empty host and empty database checks (message, focus,
    // the window stays), else both go on top of their lists and the window
    // is accepted. True when accepted.
    bool ConnectClick();
    // The values of a server database of the recent databases, with the
    // password the keyring keeps for that server and user (empty when none).
    void Prefill(const QString& Host, int Port, const QString& User, const QString& Database);
    bool HoldsPassword() const;
    // A recent entry chosen from the drop-downs.
    void MRUHostsClick(const QString& Entry);
    void MRUDatabaseNamesClick(const QString& Entry);

    // Moves the typed password into Password: the box is emptied and the
    // text's own buffer overwritten, so no copy of it stays behind. The
    // window wipes whatever is left in the box when it goes.
    void TakePassword(ruv::TSecretText& Password);

    const TRecentList& MRUHosts() const { return FHosts; }
    const TRecentList& MRUDatabaseNames() const { return FDatabaseNames; }
    // The drop-down menus (rebuilt each time they open): the entries, then
    // "Cancel".
    QMenu* HostsMenu() const { return FHostsMenu; }
    QMenu* DatabaseNamesMenu() const { return FDatabaseNamesMenu; }

    QLabel* HeaderLabel = nullptr;
    QLineEdit *edHost = nullptr, *edPort = nullptr, *edUsername = nullptr, *edPassword = nullptr,
              *edDatabaseName = nullptr;
    QToolButton *btnHosts = nullptr, *btnDatabaseNames = nullptr;
    QCheckBox* velmCheckBox1 = nullptr;
    QPushButton *ButtonHelp = nullptr, *TeButton2 = nullptr, *ButtonCancel = nullptr;

protected:
    void done(int Result) override;

private:
    void fillMenu(QMenu* Menu, const TRecentList& List, void (TDBConnectionForm::*Click)(const QString&));
    void readPassword(TvelmRegistry& Registry);
    QString passwordLabel() const;

    TRecentList FHosts{kRecentEntries, false, false};
    TRecentList FDatabaseNames{kRecentEntries, false, false};
    QMenu* FHostsMenu = nullptr;
    QMenu* FDatabaseNamesMenu = nullptr;
    bool FSaved = false;
};

// Shows the dialog modally through the current presenter (the modal exec
// unless one is installed: the driver and the tests fill the edits and press
// a button); returns its result.
using TDBConnectionPresenter = std::function<int(TDBConnectionForm&)>;
TDBConnectionPresenter SetDBConnectionPresenter(TDBConnectionPresenter Presenter);
int PresentDBConnection(TDBConnectionForm& Form);
