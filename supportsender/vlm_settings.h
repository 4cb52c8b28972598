// What Sendora keeps between runs: the window's placement and the e-mail
// address in the section "VLM" of "VLM_Settings.ini" (TvelmRegistry), the
// message text in "vlm.txt" (UTF-8), and the registration number in the
// keyring (platform/secrets), never in the settings file. The service's own
// settings ("ServiceAddress", "AcceptanceCode") are read from the same
// section and never written.
//
// A plain "edRegNum" that an older settings file holds is read and used, and
// removed from the file at the next save once the keyring has taken the
// number. When no keyring answers, the number is kept nowhere.
#pragma once

#include "platform/support/support_service.h"
#include "supportsender/vlm_sender.h"

#include <QString>

#include <optional>

// The window's placement; a key missing from the file stays empty.
struct TVlmPlacement {
    bool Maximized = false;
    std::optional<int> Top, Left, Width, Height;
};

// The state the window shows and gives back at its close.
struct TVlmState {
    TVlmPlacement Placement;
    QString Email;
    QString RegNum;
    QString MessageText;
    bool SectionFound = false;  // the file had the section "VLM"
};

class TVlmSettings {
public:
    // The files of the user's installation ("VLM_Settings.ini" in the
    // settings folder, "vlm.txt" in the data folder) and the keyring.
    TVlmSettings();
    TVlmSettings(QString SettingsFile, QString MessageFile, TVlmCredentialStore& Store);
    TVlmSettings(const TVlmSettings&) = delete;
    TVlmSettings& operator=(const TVlmSettings&) = delete;

    // The start: the message text, then the section's values. The keyring's
    // number is used unless the file still holds a plain one.
    TVlmState Load();

    // The close: "vlm.txt" replaced by MessageText; the placement (only
    // "Maximized" when maximised) and "edEmail" written; the number stored in
    // the keyring (deleted there when empty) and any plain "edRegNum" removed
    // once the keyring took it. False when a number was to be kept and no
    // keyring answered (the caller tells the user); Error is set when a file
    // could not be written.
    bool Save(const TVlmState& State, QString& Error);

    // The service settings of the section "VLM".
    TVlmService Service();

    const QString& SettingsFile() const { return settingsFile_; }
    const QString& MessageFile() const { return messageFile_; }

private:
    QString keptRegNum();

    TVlmKeyringStore keyring_;
    QString settingsFile_;
    QString messageFile_;
    TVlmCredentialStore& store_;
};
