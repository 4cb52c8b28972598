// The support service as both programs reach it: Sendora posts a support
// message to it, the main program reads its support feed and answers its
// messages. The service address is a setting Sendora keeps ("ServiceAddress"
// in section "VLM" of "VLM_Settings.ini", never written here); the
// registration number lives in the keyring, never in a file.
//
// An address may be used only when it is https (certificates and host names
// verified by the caller's requests), or http to this computer. The
// registration number travels in the support feed's address, so that address
// is never shown, logged or written anywhere.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QUrl;

// The form encoding of the service, byte by byte: a blank becomes "+"; A-Z,
// a-z, 0-9 and "*-.=@_" stay; every other byte becomes "%" and two upper-case
// hexadecimal digits.
QByteArray UrlEncodeForm(const QByteArray& Text);

// A field as the service receives it: without blanks and control characters
// at either end, in Windows-1252 ("?" for characters it lacks). Line breaks
// inside are CR LF.
QByteArray VlmFieldBytes(const QString& Text);

// True when Url may be contacted: https anywhere, http only to this
// computer (localhost or a loopback address).
bool SupportAddressAllowed(const QUrl& Url);

// The checked service address without trailing "/", or empty when Address is
// not one that may be used; Refused tells a set but unusable address from a
// missing one.
QString UsableServiceAddress(const QString& Address, bool& Refused);

// Sendora's settings file ("VLM_Settings.ini" in the settings folder).
QString SupportSettingsFile();
// "ServiceAddress" of section "VLM" of SettingsFile as it stands (empty when
// the file, the section or the value is missing).
QString ReadServiceAddress(const QString& SettingsFile);

// The keyring name of the registration number ("secret-tool lookup
// application zentavo name sendora-registration-number").
inline constexpr const char* kVlmSecretName = "sendora-registration-number";

// Where the registration number is kept. Every call throws
// secrets::TKeyringUnavailable when no keyring answers.
class TVlmCredentialStore {
public:
    virtual ~TVlmCredentialStore() = default;
    virtual std::optional<QString> Read() = 0;
    virtual void Store(const QString& RegNum) = 0;
    virtual void Delete() = 0;
};

// The desktop keyring: one secret named kVlmSecretName.
class TVlmKeyringStore : public TVlmCredentialStore {
public:
    std::optional<QString> Read() override;
    void Store(const QString& RegNum) override;
    void Delete() override;
};
