/*
 * Builds exception texts: FormatMessage expands a printf-style format, and both constructors
 * append the native error code to the message and keep it in nativeError_.
 */
#include "engine/storage/errors.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace ruv {

namespace {

std::string WithSuffix(const std::string& text, int32_t nativeError)
{
    char number[32];
    // The precision pads with zeros to at least five digits: 7 becomes 00007, 50001 stays
    // unchanged.
    std::snprintf(number, sizeof number, "%.5d", static_cast<int>(nativeError));
    return text + " - Native error: " + number;
}

}  // namespace

ERUVException::ERUVException(int32_t nativeError, const std::string& msg)
    : std::runtime_error(WithSuffix(msg, nativeError)), nativeError_(nativeError)
{
}

ERUVException::ERUVException(int32_t nativeError, const std::string& formatted, RawMessage)
    : std::runtime_error(WithSuffix(formatted, nativeError)), nativeError_(nativeError)
{
}

std::string ERUVException::FormatMessage(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    va_list copy;
    // The measuring pass uses up args, so the writing pass needs a copy taken before it.
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    std::string result;
    if (length < 0) {
        result = std::string(fmt) + " Arguments are invalid!";
    } else {
        // The extra byte holds the terminator vsnprintf writes, which the result leaves out.
        std::vector<char> buffer(static_cast<size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), fmt, copy);
        result.assign(buffer.data(), static_cast<size_t>(length));
    }
    va_end(copy);
    return result;
}

}  // namespace ruv
