// The older engine's message table and its coded error.
#include "legacy/storage/legacy_errors.h"

#include <chrono>
#include <random>

namespace ruv::legacy {

namespace {

// One row pairs a code with its text. The texts are string literals, so pointers and views to them
// stay valid for the whole run.
struct CodedMessage {
    int32_t code;
    const char* text;
};

// Slot 0 is the text of every code that is not in the table.
constexpr CodedMessage kMessages[] = {
    {0, "Unknown error"},
    {kErrCannotAddIndexFieldNotFound, "Cannot add index. Field '%s' not found"},
    {kErrInvalidSessionName, "Invalid session name '%s'"},
    {kErrSessionActive, "Cannot perform this operation on an active session"},
    {kErrAutoSessionName, "Cannot modify SessionName while AutoSessionName is enabled"},
    {kErrDuplicateSessionName, "Duplicate session name '%s'"},
    {kErrSessionNameMissing, "Session name missing"},
    {kErrAutoSessionNameManySessions,
     "Cannot enable AutoSessionName property with more than one session on a form or data-module"},
    {kErrAddSessionWhileAuto,
     "Cannot add a session to the form or data-module while session '%s' has AutoSessionName enabled"},
    {kErrDatabaseOpen, "Cannot perform this operation on an open database"},
    {kErrDatabaseNameMissing, "Database name missing"},
    {kErrNotEditing, "Dataset not in edit or insert mode"},
    {kErrVisibleRecordsList, "Internal engine error. Cannot create visible records list"},
};

// A linear scan that starts at slot 1, so 0 is left to mean "not in the table": code 1080 gives 9,
// code 4242 gives 0. The result is therefore a valid index into kMessages for any code.
int32_t MessageIndexOf(int32_t code)
{
    for (int32_t i = 1; i < static_cast<int32_t>(std::size(kMessages)); ++i)
        if (kMessages[i].code == code)
            return i;
    return 0;
}

// Fills each "%s" with the next argument; the table holds no other
// placeholder, so the text never goes through printf.
std::string FillArguments(std::string_view text, const std::vector<std::string>& arguments)
{
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's') {
            // A placeholder without an argument vanishes from the text, and arguments beyond the
            // last placeholder are ignored. Inserted text is not scanned again, so a "%s" inside
            // an argument stays as it is.
            if (next < arguments.size())
                out += arguments[next];
            ++next;
            // Steps over the "s"; the loop's own increment has only passed the "%".
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string TextOf(int32_t code, std::string_view componentName, const std::vector<std::string>& arguments)
{
    std::string text = FillArguments(kMessages[MessageIndexOf(code)].text, arguments);
    // The name goes in front after the arguments are filled in, so a "%s" in a component name is
    // not taken for a placeholder. Code 1075 with "S" and {"X"} gives "S: Duplicate session name
    // 'X'".
    if (!componentName.empty())
        text = std::string(componentName) + ": " + text;
    return text;
}

}  // namespace

std::string_view OTblMessageOf(int32_t code) { return kMessages[MessageIndexOf(code)].text; }

OTblException::OTblException(int32_t code, std::string_view componentName, const std::vector<std::string>& arguments)
    : ERUVException(code, TextOf(code, componentName, arguments)), messageIndex_(MessageIndexOf(code))
{
}

std::string RandomName(std::string_view prefix)
{
    // One generator per thread, seeded on the thread's first call, so concurrent callers share no
    // state and need no lock.
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<uint32_t> below(0, 2147483646u);
    const auto ticks = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    // Both terms are unsigned, so overflow wraps: 2147483646 + 4000000000 becomes 1852516350,
    // which ends in 16350. With only 100000 possible numbers, two calls can return the same name.
    const uint32_t sum = below(generator) + static_cast<uint32_t>(ticks.count());
    return std::string(prefix) + std::to_string(sum % 100000u);
}

}  // namespace ruv::legacy
