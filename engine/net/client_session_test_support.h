// What the client session suites share: the passwords they use and the
// database files they serve.
#pragma once

#include "engine/components/database.h"

#include <string>

namespace client_test {

inline constexpr const char* UserPassword = "Quill-7-marsh";
inline constexpr const char* ConnectionPassword = "tidal-basin-42";

// A new database file, made by a local database component.
inline void MakeServedFile(const std::string& path, uint8_t cipher, const std::string& password)
{
    ruv::TRUVDatabase local;
    local.SetDatabaseFileName(path);
    local.CryptoParams.SetCryptoAlgorithm(ruv::TRUVCryptoAlgorithm(cipher));
    if (!password.empty())
        local.CryptoParams.SetPassword(password);
    local.CreateDatabase();
}

}  // namespace client_test
