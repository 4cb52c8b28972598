// The engine's one exception type. Every failure inside the engine is raised
// as an ERUVException carrying a five-digit native error number that names the
// failing step; the message always ends with " - Native error: " and the number.
#pragma once

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace ruv {

class ERUVException : public std::runtime_error {
public:
    // Message = msg + " - Native error: " + the number zero-padded to five digits.
    ERUVException(int32_t nativeError, const std::string& msg);

    // Message = printf-style formatting of fmt with the arguments, then
    // " - Native error: " and the number right-aligned in five places ("%5d").
    // A format that fails to expand gives fmt + " Arguments are invalid!" as
    // the first part. Pass strings as const char* (.c_str()).
    template <typename... Args>
    static ERUVException Fmt(int32_t nativeError, const char* fmt, Args... args)
    {
        static_assert((std::is_scalar_v<Args> && ...),
                      "ERUVException::Fmt takes scalars and const char*; pass .c_str() for strings");
        return ERUVException(nativeError, FormatMessage(fmt, args...), RawMessage{});
    }

    int32_t NativeError() const noexcept { return nativeError_; }

private:
    struct RawMessage {};
    ERUVException(int32_t nativeError, const std::string& formatted, RawMessage);
    static std::string FormatMessage(const char* fmt, ...);

    int32_t nativeError_;
};

// The text of a caught failure, whatever its kind ("Unknown error" for one
// that is no std::exception).
std::string ExceptionMessage(const std::exception_ptr& error);

}  // namespace ruv
