// TAbout: "Velm Zentavo - About", the modal window of the version text, the
// product picture and the links to the maker's web site.
#pragma once

#include "foundation/forms/win_magnet_form.h"

#include <QString>

#include <functional>

class QLabel;
class QPushButton;

// The version text of this build, and the version number the update check
// sends.
QString ZentavoVersionText();
QString ZentavoVersionNumber();

class TAbout : public TWinMagnetForm {
public:
    // OpenWebSite opens the maker's web site; without one the link and the
    // button are disabled.
    explicit TAbout(QWidget* Owner, std::function<void()> OpenWebSite);

    QLabel* Image1 = nullptr;  // the product picture
    QLabel* Label1 = nullptr;  // the version text
    QLabel* Label4 = nullptr;  // the web-site link
    QPushButton *MMButton1 = nullptr, *MMButton3 = nullptr;
};

// Shows the window modally through the current presenter (exec unless one is
// installed; the driver and the tests look at the window and close it).
using TAboutPresenter = std::function<int(TAbout&)>;
TAboutPresenter SetAboutPresenter(TAboutPresenter Presenter);
int PresentAbout(TAbout& Form);
