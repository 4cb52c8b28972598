// The encryption and decryption runs of the Encrypt Files and Decrypt Files
// windows, apart from the windows: the checks before a run, the walk over
// the list with its progress labels, the closing label and message, and the
// deletion of originals that only touches verified outputs. The windows
// show what these return; the tests and vsftool call them directly.
#pragma once

#include "tools/desktop/encryption/encrypted_file.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// One line of a window's list.
struct TVsfFileEntry {
    std::string path;
    int64_t size = 0;
};

// Called before each file (label, position) and at the end.
using TVsfProgress = std::function<void(const std::string& label, int32_t position)>;

// Why an encryption run may not start (the error text), or nothing. method
// is the list index (-1 for none).
std::optional<std::string> EncryptionRunRefusal(int32_t method, const std::string& password,
                                                const std::string& confirmation);
// "You must enter a password." when the password is empty after trimming.
std::optional<std::string> DecryptionRunRefusal(const std::string& password);

struct TVsfEncryptionRun {
    int32_t count = 0;
    std::string label;    // "Encryption Complete: N file(s)"
    std::string message;  // the closing information (without the deletion question)
    std::string question; // the question asked when originals are to be deleted
    // Entries encrypted, with their output paths, in list order.
    std::vector<std::pair<TVsfFileEntry, std::string>> written;
};

// Encrypts every entry whose file exists with cipher number method + 1.
// Raises EVsfFileError (the run stops at that file; earlier outputs stay).
TVsfEncryptionRun RunEncryption(const std::vector<TVsfFileEntry>& entries, int32_t method,
                                const std::string& password, const std::string& folder,
                                const TVsfProgress& progress);

// Deletes the originals of run.written whose output passes
// TVsfEncryptor::OutputVerified for the run's cipher and password; returns
// the paths deleted. Calls progress with position 1, 2... per entry.
std::vector<std::string> DeleteVerifiedOriginals(const TVsfEncryptionRun& run, int32_t method,
                                                 const std::string& password, const TVsfProgress& progress);

struct TVsfDecryptionRun {
    int32_t done = 0;
    std::string label;    // "Decryption Complete: N file(s)"
    std::string message;  // by outcome
};

// Decrypts every entry whose file exists; skipped files count among the
// entries only. Raises EVsfFileError (the run stops at that file).
TVsfDecryptionRun RunDecryption(const std::vector<TVsfFileEntry>& entries, const std::string& password,
                                const std::string& folder, const TVsfProgress& progress);
