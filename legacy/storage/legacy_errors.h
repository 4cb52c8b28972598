// The errors of the older engine. OTblException is its coded error: a
// message from a fixed table, the raising component's name in front when it
// has one, and " - Native error: " with the code in five digits, as every
// engine error ends (it is an ERUVException, so callers that catch engine
// errors catch it too). ELegacyError carries the engine's plain messages
// that have no code ("Password length should be shorter then 32").
// RandomName makes the names with a random number used for temporary
// databases, id fields and temporary indexes.
#pragma once

#include "base/errors/errors.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ruv::legacy {

// The codes the older engine raises with OTblException.
constexpr int32_t kErrCannotAddIndexFieldNotFound = 1067;
constexpr int32_t kErrInvalidSessionName = 1072;
constexpr int32_t kErrSessionActive = 1073;
constexpr int32_t kErrAutoSessionName = 1074;
constexpr int32_t kErrDuplicateSessionName = 1075;
constexpr int32_t kErrSessionNameMissing = 1076;
constexpr int32_t kErrAutoSessionNameManySessions = 1078;
constexpr int32_t kErrAddSessionWhileAuto = 1079;
constexpr int32_t kErrDatabaseOpen = 1080;
constexpr int32_t kErrDatabaseNameMissing = 1081;
constexpr int32_t kErrNotEditing = 1085;
constexpr int32_t kErrVisibleRecordsList = 1089;

// The message of code (with its "%s" placeholders), "Unknown error" for a
// code that is not in the table.
std::string_view OTblMessageOf(int32_t code);

class OTblException : public ERUVException {
public:
    // componentName is the raising component's Name, empty when it has none
    // or when no component raised the error; each "%s" of the code's message
    // takes the next of arguments in turn (a missing argument gives "").
    OTblException(int32_t code, std::string_view componentName, const std::vector<std::string>& arguments = {});

    // The slot of the code's message in the table, 0 for an unknown code.
    int32_t MessageIndex() const noexcept { return messageIndex_; }

private:
    int32_t messageIndex_;
};

// A plain failure of the older engine: its text is the message as it stands.
class ELegacyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// prefix followed by a number from 0 to 99999 in decimal without leading
// zeros: a random number below 2,147,483,647 plus the milliseconds of a
// steady clock, added as unsigned 32-bit values, modulo 100000.
std::string RandomName(std::string_view prefix);

}  // namespace ruv::legacy
