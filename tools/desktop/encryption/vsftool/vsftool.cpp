// vsftool encrypt NUMBER PASSWORD FILE OUTDIR
// vsftool decrypt PASSWORD FILE OUTDIR
// Runs one file through the classes the Encrypt Files and Decrypt Files
// windows use. Exit status 0 when the output was written (its path on
// standard output), 2 when the file was skipped, 1 on errors (on standard
// error).
#include "tools/desktop/encryption/encrypted_file.h"

#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    try {
        std::string output;
        if (command == "encrypt" && argc == 6) {
            char* end = nullptr;
            const long number = std::strtol(argv[2], &end, 10);
            if (end == argv[2] || *end != '\0' || number < 1 || number > kVsfCipherCount) {
                std::cerr << "the cipher number is 1 to 10\n";
                return 1;
            }
            TVsfEncryptor encryptor(static_cast<int32_t>(number), argv[3]);
            output = encryptor.EncryptFile(argv[4], argv[5]);
        } else if (command == "decrypt" && argc == 5) {
            TVsfDecryptor decryptor(argv[2]);
            output = decryptor.DecryptFile(argv[3], argv[4]);
        } else {
            std::cerr << "usage: vsftool encrypt NUMBER PASSWORD FILE OUTDIR\n"
                         "       vsftool decrypt PASSWORD FILE OUTDIR\n";
            return 1;
        }
        if (output.empty())
            return 2;
        std::cout << output << "\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
