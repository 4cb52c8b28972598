// TBrowserSlice: what the data module asks of the program's own browser
// (sections/vault/browser), which stands above it. The program makes the
// slice beside Tdm at start-up and hands it over (Tdm::SetBrowserSlice); Tdm
// owns it from then on and answers the link launcher's own-browser
// questions through it. Without a slice web addresses go outside.
#pragma once

#include <QString>

class TBrowserSlice {
public:
    virtual ~TBrowserSlice() = default;
    // Shows URL in the program's browser; False when it cannot.
    virtual bool OpenInOwnBrowser(const QString& URL) = 0;
    // GetBrowserURL("ztBrowser"): the address, a comma and the title in
    // double quotes of the page the program's browser shows; empty for none.
    virtual QString OwnBrowserURL() = 0;
    // The same page's address and title apart. False when no browser of the
    // program shows a page.
    virtual bool OwnBrowserPage(QString& URL, QString& Title) = 0;
    // The data module is going: every browser window closes now.
    virtual void CloseBrowsers() = 0;
};
