// The sending of one support message, Sendora's Send command without its
// window: the fields are checked, the service is asked over HTTP whether the
// e-mail address and the registration number belong together, and only then
// is the message posted. The window (vlm_form.h) hands the fields over, wears
// the hourglass meanwhile and shows the answer; everything the service sees
// is decided here.
//
// The requests run on Qt's network access with the system's proxy settings in
// a local event loop that lets no user input through. The service address is
// a setting: it must be https (certificates and host names verified, TLS 1.2
// at least, redirects never from https to http), or http to this computer.
// The registration number travels in both requests, so no other address is
// ever contacted, and nothing here logs or stores it in the clear.
#pragma once

#include "platform/support/support_service.h"

#include <QByteArray>
#include <QString>

class QIODevice;

// The field a result puts the keyboard focus into.
enum class TVlmField { None, Email, RegNum, Subject };

// What the user entered.
struct TVlmMessage {
    QString Email;
    QString RegNum;
    QString Subject;
    QString Message;
};

enum class TVlmOutcome {
    MissingField,       // an empty e-mail address, registration number or subject
    NoServiceAddress,   // no "ServiceAddress" setting
    AddressRefused,     // not https, and not http to this computer
    NoAcceptanceCode,   // no "AcceptanceCode" setting
    ReplyFileMissing,   // the check's reply file could not be made
    NoConnection,       // the check did not answer 200 (no connection included)
    CredentialRefused,  // the check answered something else than the acceptance code
    NotSent,            // the post did not answer 200
    Sent,
};

// The answer of Send: the message to show (empty: none), the field to focus
// and whether the message field is to be emptied.
struct TVlmSendResult {
    TVlmOutcome Outcome = TVlmOutcome::NotSent;
    QString Message;
    TVlmField Focus = TVlmField::None;
    bool ClearMessage = false;
};

// The settings of the service, section "VLM" of "VLM_Settings.ini".
struct TVlmService {
    QString ServiceAddress;  // scheme and host, "https://support.example"
    QString AcceptanceCode;  // the check's answer for a valid credential
};

// The texts the user sees.
namespace vlm_text {
inline constexpr const char* kEnterEmail = "Please enter your registered e-mail address.";
inline constexpr const char* kEnterRegNum = "Please enter your Software Registration Number.";
inline constexpr const char* kEnterSubject = "Please enter a Subject.";
inline constexpr const char* kNoAddress = "No support service address is set.";
inline constexpr const char* kAddressRefused =
    "The support service address must begin with \"https://\". Only an address on this computer may use \"http://\".";
inline constexpr const char* kNoAcceptanceCode = "No support service acceptance code is set.";
inline constexpr const char* kIncorrect =
    "Unable to send this message because the e-mail or the registration number you entered is incorrect.";
inline constexpr const char* kTryLater = "Unable to send this message, please try again later.";
inline constexpr const char* kNoConnection =
    "A connection cannot be established with the Velm server. Please check your internet settings in the Windows "
    "Control Panel.";
inline constexpr const char* kSent = "Message Was Sent.";
inline constexpr const char* kNotSent = "The message could not be sent. Please try again later.";
inline constexpr const char* kRegNumNotKept =
    "The registration number was not kept, because no keyring (Secret Service) answers on this desktop. Please "
    "enter it again the next time.";
}  // namespace vlm_text

class TVlmSender {
public:
    // ReplyFolder receives "tmp.$$$" and "tmp.$$2".
    TVlmSender(TVlmService Service, QString ReplyFolder);

    // The time-outs in milliseconds: the check's connecting, the check's
    // silence once connected, and the post's reading (its whole wait).
    int ConnectTimeoutMs = 5000;
    int CheckReadTimeoutMs = 30000;
    int ReadTimeoutMs = 5000;

    // The Send command for Message; never throws for network failures.
    TVlmSendResult Send(const TVlmMessage& Message);

    // GET of URL (after the address rule) with extra Headers ("Name: value"
    // lines), a fresh download with the user agent "Velm - VLM". On 200 or
    // 302 the body goes to Stream: with ReadOnce only its first MaxBytes
    // bytes (at most 2049). The HTTP status with 302 given as 200, or 0 when
    // there was no connection (none within the connect time-out, a refused
    // certificate, an unusable proxy, silence after connecting).
    int HttpGet(QIODevice& Stream, const QString& URL, const QString& Headers, bool ReadOnce, int MaxBytes);

    // Form POST of Body to URL (after the address rule); the reply body goes
    // to ResponseStream. The response code, 0 without ResponseStream or
    // without an answer within the read time-out.
    int HttpPost(QIODevice* ResponseStream, const QString& URL, const QByteArray& Body);

private:
    TVlmService service_;
    QString replyFolder_;
};
