// TForm1: Sendora's one window, "Velm - Vantline Message". A header with a
// picture and two texts, the e-mail, registration number and subject fields
// with the send picture beside them, the message field, the privacy note and
// the bottom row of buttons. The window only shows and collects: the start
// and close go through TVlmSettings (vlm_settings.h), Send through
// TVlmSender (vlm_sender.h), and every message through the common message
// dialog titled "Velm - VLM".
#pragma once

#include "supportsender/vlm_sender.h"
#include "supportsender/vlm_settings.h"

#include <QWidget>

#include <functional>

class QLabel;
class TvelmButton;
class TvelmEdit;
class TvelmMemo;
class TvelmPanel;

// The application title, also the start of every message dialog's title.
inline constexpr const char* kSendoraTitle = "Velm - VLM";

class TForm1 : public QWidget {
public:
    // Settings supplies the files and the keyring; the window loads them at
    // once (FormCreate) and saves them at every close.
    explicit TForm1(TVlmSettings& Settings, QWidget* parent = nullptr);

    // The controls, for the tests and the screenshot.
    TvelmPanel* HeaderPanel;
    QLabel* HeaderImage;
    QLabel* HeaderTitle;
    QLabel* HeaderText;
    TvelmEdit* edEmail;
    TvelmEdit* edRegNum;
    TvelmEdit* edSubject;
    QLabel* SendImage;
    TvelmMemo* edMemo;
    QLabel* PrivacyLabel;
    TvelmPanel* BottomPanel;
    TvelmButton* btnWebSite;
    TvelmButton* btnSend;
    TvelmButton* btnClose;

    // The handlers of the window.
    void btnSendClick();
    void btnCloseClick();
    void btnWebSiteClick();

    // Makes the sender Send uses (tests shorten its time-outs).
    std::function<void(TVlmSender&)> ConfigureSender;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void SaveSettings();
    void focusField(TVlmField field);

    TVlmSettings& settings_;
    bool shown_ = false;
};
