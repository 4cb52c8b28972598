// The encrypted-file format (".VSF") of the Encrypt Files and Decrypt Files
// tools, and the work on one file that their runs repeat: a 23-byte header
// text, the cipher number (int32), a 32-byte check block (the key buffer
// enciphered under itself) and the content enciphered by the cipher
// component's stream operation, so an encrypted file is exactly 59 bytes
// longer than the plain one. The ciphers are the components of
// crypto/components; the windows (encrypt_files_form.h, decrypt_files_form.h)
// only call what is here.
//
// The format is kept as existing files need it: one unsalted SHA-1 of the
// password as the key, the vector derived from the key, a check block that
// tells a wrong password at once, nothing guarding the content.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace ciphers {
class TCipherComponent;
}

constexpr char kVsfHeaderText[] = "Velm - VL.SFile v1.0 - ";
constexpr int64_t kVsfHeaderTextSize = 23;
constexpr int64_t kVsfOverhead = 59;  // header text, cipher number, check block
constexpr int32_t kVsfCipherCount = 10;
constexpr char kVsfExtension[] = ".VSF";

using TVsfBlock = std::array<uint8_t, 32>;

// A file that could not be opened, created, read or written: the message
// names the file and the system's reason.
class EVsfFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A password encrypted files cannot hold (a character outside Windows-1252).
class EVsfPasswordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The method list's text of cipher number 1-10 ("TwoFish (256 bit)"...);
// empty for other numbers.
std::string VsfCipherText(int32_t number);

// A new component for cipher number 1-10, or 0 (Rijndael, as in old files);
// null for any other number. Block ciphers are in their default CBC mode.
std::unique_ptr<ciphers::TCipherComponent> NewVsfCipher(int32_t number);

// The key size the format keys a cipher with: min(its largest key, 256) bits.
uint32_t VsfKeyBits(const ciphers::TCipherComponent& cipher);

// True when every character of the UTF-8 password has a Windows-1252 byte.
bool VsfPasswordFits(const std::string& utf8Password);

// The key buffer: 32 bytes of 0xFF with the SHA-1 digest of the password's
// Windows-1252 bytes (characters without one become '?') over the first 20.
TVsfBlock VsfKeyBuffer(const std::string& utf8Password);

// Keys cipher with the key buffer (no vector), enciphers a copy of the
// buffer under itself (the stream operation for RC4, CBC for the block
// ciphers), restarts the chain and returns the enciphered copy: the check
// block.
TVsfBlock VsfKeyCipher(ciphers::TCipherComponent& cipher, const TVsfBlock& keyBuffer);

// The name a decrypted file gets: every ".VSF" (this case only) removed.
std::string VsfDecryptedName(const std::string& fileName);

// Encrypts files with one cipher and password: every file of the run gets
// the same check block.
class TVsfEncryptor {
public:
    // Raises EVsfPasswordError "The password contains characters that
    // encrypted files cannot hold." and std::invalid_argument for a number
    // outside 1-10.
    TVsfEncryptor(int32_t number, const std::string& utf8Password);
    ~TVsfEncryptor();
    TVsfEncryptor(const TVsfEncryptor&) = delete;
    TVsfEncryptor& operator=(const TVsfEncryptor&) = delete;

    const TVsfBlock& CheckBlock() const { return checkBlock_; }

    // Writes folder/<name>.VSF (replacing a file of that name) and returns
    // its path. The output is built in a temporary file of the folder and
    // renamed into place only when complete. Raises EVsfFileError.
    std::string EncryptFile(const std::string& path, const std::string& folder);

    // True when output exists, is exactly 59 bytes longer than plainSize,
    // and carries this run's header, number and check block: the test an
    // original must pass before it is deleted.
    bool OutputVerified(const std::string& output, int64_t plainSize) const;

    // Overwrites the key material.
    void WipeKey();

private:
    int32_t number_;
    std::unique_ptr<ciphers::TCipherComponent> cipher_;
    TVsfBlock checkBlock_{};
};

// Decrypts files with one password.
class TVsfDecryptor {
public:
    explicit TVsfDecryptor(const std::string& utf8Password);
    ~TVsfDecryptor();
    TVsfDecryptor(const TVsfDecryptor&) = delete;
    TVsfDecryptor& operator=(const TVsfDecryptor&) = delete;

    // Writes folder/<decrypted name> and returns its path, or returns an
    // empty text when the file is skipped: shorter than 59 bytes, another
    // header, a number outside 0-10, or a check block that does not match
    // (a wrong password). Raises EVsfFileError when the file cannot be read
    // or the output cannot be written, and when the output would be the
    // input itself (nothing is opened for writing then).
    std::string DecryptFile(const std::string& path, const std::string& folder);

private:
    TVsfBlock keyBuffer_{};
};
