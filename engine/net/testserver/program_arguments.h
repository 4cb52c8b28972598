// What zt_test_server and zt_net_probe read from their arguments alike.
#pragma once

#include <cstdlib>
#include <string>

namespace ruv {

// A cipher by its number's name (none, Rijndael_128, ... DES_Triple_24) or
// its number; -1 for neither.
inline int CipherNumber(const std::string& name)
{
    static const char* const names[] = {"none",          "Rijndael_128", "Rijndael_256", "Blowfish",
                                        "Twofish_128",   "Twofish_256",  "Square",       "DES_Single_8",
                                        "DES_Double_8",  "DES_Double_16", "DES_Triple_8", "DES_Triple_16",
                                        "DES_Triple_24"};
    for (int i = 0; i < int(sizeof names / sizeof *names); ++i)
        if (name == names[i] || name == std::to_string(i))
            return i;
    return -1;
}

// HOST:PORT into its parts; false without a colon.
inline bool SplitServerAddress(const std::string& address, std::string& host, int& port)
{
    const size_t colon = address.rfind(':');
    if (colon == std::string::npos)
        return false;
    host = address.substr(0, colon);
    port = std::atoi(address.c_str() + colon + 1);
    return true;
}

}  // namespace ruv
