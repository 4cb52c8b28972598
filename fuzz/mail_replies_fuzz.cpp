// libFuzzer target: POP3 and SMTP server replies fed to the clients' reply
// readers (seeds in fuzz/corpus/mail_replies): the input's lines are a STAT
// reply, a UIDL listing and an EHLO reply. A refusal with MailError is fine;
// a crash or another escaped exception is a fault.
#include "platform/mailtransfer/mail_transfer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= input.size()) {
        const std::size_t end = input.find('\n', start);
        lines.push_back(input.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    try {
        zt::mail::ParseStatReply(lines.front());
    } catch (const zt::mail::MailError&) {
    }
    try {
        zt::mail::ParseUidlListing(lines);
    } catch (const zt::mail::MailError&) {
    }
    zt::mail::SignInMechanism(lines);
    if (zt::mail::QuoteReply(input).size() > 200)
        __builtin_trap();
    zt::mail::EnvelopeOf(input);
    zt::mail::WithoutBcc(input);
    return 0;
}
