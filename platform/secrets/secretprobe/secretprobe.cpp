// secretprobe: drives the keyring layer and the protector from the command
// line for tests.
//   secretprobe protect PURPOSE     plain value on stdin, stored form on stdout
//   secretprobe unprotect PURPOSE   stored form on stdin, plain value on stdout
//   secretprobe store NAME          secret on stdin, kept in the keyring
//   secretprobe lookup NAME         the secret on stdout; exit 1 when none
//   secretprobe delete NAME         exit 1 when there was none
// Exit status 2 with the message when a value does not open, 3 when no
// keyring answers, 64 on wrong use.
#include "platform/secrets/keyring.h"
#include "platform/secrets/protector.h"

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

namespace {

ruv::TSecretText ReadStdin()
{
    ruv::TSecretText text;
    std::string buffer((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    text.Assign(buffer);
    ruv::SecureZero(buffer.data(), buffer.size());
    return text;
}

void Write(const void* data, size_t size)
{
    std::fwrite(data, 1, size, stdout);
    std::fflush(stdout);
}

int Run(const std::string& command, const std::string& argument)
{
    if (command == "protect") {
        const std::string stored = secrets::ProtectSecret(ReadStdin(), argument);
        Write(stored.data(), stored.size());
        return 0;
    }
    if (command == "unprotect") {
        const ruv::TSecretText stored = ReadStdin();
        const ruv::TSecretText plain = secrets::UnprotectSecret(stored.view(), argument);
        Write(plain.data(), plain.size());
        return 0;
    }
    if (command == "store") {
        const ruv::TSecretText secret = ReadStdin();
        secrets::KeyringStore(argument, ruv::TSecureBuffer(secret.data(), secret.size()), argument);
        return 0;
    }
    if (command == "lookup") {
        const auto secret = secrets::KeyringRead(argument);
        if (!secret)
            return 1;
        Write(secret->data(), secret->size());
        return 0;
    }
    if (command == "delete")
        return secrets::KeyringDelete(argument) ? 0 : 1;
    std::cerr << "secretprobe: unknown command " << command << "\n";
    return 64;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: secretprobe protect|unprotect|store|lookup|delete ARGUMENT\n";
        return 64;
    }
    try {
        return Run(argv[1], argv[2]);
    } catch (const secrets::TSecretUnreadable& error) {
        std::cerr << error.what() << "\n";
        return error.keyringUnavailable() ? 3 : 2;
    } catch (const secrets::TSecretNotStored& error) {
        std::cerr << error.what() << "\n";
        return 3;
    } catch (const secrets::TKeyringUnavailable& error) {
        std::cerr << error.what() << "\n";
        return 3;
    } catch (const std::exception& error) {
        std::cerr << "secretprobe: " << error.what() << "\n";
        return 1;
    }
}
