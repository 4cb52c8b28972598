// ERUVException: message building for the engine's one exception type.
#include "base/errors/errors.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace ruv {

namespace {

// The two constructors write the number differently: the plain one pads with
// zeros ("%.5d"), the formatted one right-aligns in five places ("%5d").
// Five-digit numbers, which every raise site uses, read the same either way.
std::string WithSuffix(const std::string& text, int32_t nativeError, const char* numberFormat)
{
    char number[32];
    std::snprintf(number, sizeof number, numberFormat, static_cast<int>(nativeError));
    return text + " - Native error: " + number;
}

}  // namespace

ERUVException::ERUVException(int32_t nativeError, const std::string& msg)
    : std::runtime_error(WithSuffix(msg, nativeError, "%.5d")), nativeError_(nativeError)
{
}

ERUVException::ERUVException(int32_t nativeError, const std::string& formatted, RawMessage)
    : std::runtime_error(WithSuffix(formatted, nativeError, "%5d")), nativeError_(nativeError)
{
}

std::string ERUVException::FormatMessage(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    std::string result;
    if (length < 0) {
        result = std::string(fmt) + " Arguments are invalid!";
    } else {
        std::vector<char> buffer(static_cast<size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), fmt, copy);
        result.assign(buffer.data(), static_cast<size_t>(length));
    }
    va_end(copy);
    return result;
}

std::string ExceptionMessage(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

}  // namespace ruv
