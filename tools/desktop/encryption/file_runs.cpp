// The two runs over a window's list (see file_runs.h).
#include "tools/desktop/encryption/file_runs.h"

#include <sys/stat.h>

#include <cstdio>

namespace {

// Two sentences of a message, two line breaks apart.
std::string Paragraphs(const std::string& first, const std::string& second)
{
    std::string text;
    // The extra 4 is the length of the two CR LF pairs between the sentences.
    text.reserve(first.size() + second.size() + 4);
    text.append(first).append("\r\n\r\n").append(second);
    return text;
}

bool FileExists(const std::string& path)
{
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file counts, while a folder or a
    // dangling link does not.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Empty after removing spaces and control characters from both ends.
bool BlankText(const std::string& text)
{
    for (char c : text) {
        // The cast matters for UTF-8: where char is signed, the bytes C3 A9 of "é" would be
        // negative and pass for blanks.
        if (static_cast<unsigned char>(c) > ' ')
            return false;
    }
    return true;
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    // A path without a slash is already a bare name and comes back whole.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void Report(const TVsfProgress& progress, const std::string& label, int32_t position)
{
    if (progress)
        progress(label, position);
}

}  // namespace

std::optional<std::string> EncryptionRunRefusal(int32_t method, const std::string& password,
                                                const std::string& confirmation)
{
    // method is a zero-based index, so 0-9 stand for the format's cipher numbers 1-10; a negative
    // value, such as no selection, is refused here.
    if (method < 0 || method >= kVsfCipherCount)
        return "Please choose an encryption type.";
    if (BlankText(password))
        return "You must enter a password.";
    if (password != confirmation)
        return "You must enter the same password in both boxes.";
    // Checked before the run because the TVsfEncryptor constructor throws for such a password.
    if (!VsfPasswordFits(password))
        return "The password contains characters that encrypted files cannot hold.";
    return std::nullopt;
}

std::optional<std::string> DecryptionRunRefusal(const std::string& password)
{
    // Only blankness is refused: the key buffer turns characters outside Windows-1252 into '?', so
    // such a password can still be tried.
    if (BlankText(password))
        return "You must enter a password.";
    return std::nullopt;
}

TVsfEncryptionRun RunEncryption(const std::vector<TVsfFileEntry>& entries, int32_t method,
                                const std::string& password, const std::string& folder,
                                const TVsfProgress& progress)
{
    TVsfEncryptionRun run;
    TVsfEncryptor encryptor(method + 1, password);
    // An EVsfFileError from EncryptFile ends the whole run and no result is returned, but outputs
    // finished earlier stay in the folder.
    for (const TVsfFileEntry& entry : entries) {
        if (!FileExists(entry.path))
            continue;
        // Missing entries do not advance the position: with 5 entries and 2 missing, the reports
        // are 1, 2, 3 and then the closing 5.
        Report(progress, "Encrypting " + NameOf(entry.path) + "...", run.count + 1);
        const std::string output = encryptor.EncryptFile(entry.path, folder);
        run.written.emplace_back(entry, output);
        ++run.count;
    }
    // Must follow the last EncryptFile, which needs the key.
    encryptor.WipeKey();
    run.label = "Encryption Complete: " + std::to_string(run.count) + " file(s)";
    Report(progress, run.label, static_cast<int32_t>(entries.size()));
    run.message = Paragraphs(std::to_string(run.count) + " file(s) encrypted.",
                             "The file(s) were saved in the destination folder with a file extension of .VSF");
    run.question = Paragraphs(run.message, "Would you like to delete the original files now? ");
    return run;
}

std::vector<std::string> DeleteVerifiedOriginals(const TVsfEncryptionRun& run, int32_t method,
                                                 const std::string& password, const TVsfProgress& progress)
{
    std::vector<std::string> deleted;
    // Encrypts nothing; it recreates the run's check block, so method and password must be those
    // of the run, or no output verifies and every original is kept.
    TVsfEncryptor check(method + 1, password);
    int32_t position = 0;
    for (const auto& [entry, output] : run.written) {
        struct stat info {};
        const bool exists = ::stat(entry.path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
        // The order protects the original: removal is tried only after verification. The size is
        // read now, so a 100-byte original needs a 159-byte output, and one that has since grown
        // to 120 bytes is kept. An entry listed twice is deleted and recorded once.
        if (exists && check.OutputVerified(output, info.st_size) && std::remove(entry.path.c_str()) == 0)
            deleted.push_back(entry.path);
        Report(progress, "", ++position);
    }
    return deleted;
}

TVsfDecryptionRun RunDecryption(const std::vector<TVsfFileEntry>& entries, const std::string& password,
                                const std::string& folder, const TVsfProgress& progress)
{
    TVsfDecryptionRun run;
    TVsfDecryptor decryptor(password);
    for (const TVsfFileEntry& entry : entries) {
        if (!FileExists(entry.path))
            continue;
        Report(progress, "Decrypting " + NameOf(entry.path) + "...", run.done + 1);
        // An empty path means the file was skipped. done then stays put, so the next file reports
        // the same position again.
        if (!decryptor.DecryptFile(entry.path, folder).empty())
            ++run.done;
    }
    // Counts missing entries too, so 3 entries with one missing and two decrypted give "2 out of
    // 3". An empty list takes the first branch below.
    const auto count = static_cast<int32_t>(entries.size());
    run.label = "Decryption Complete: " + std::to_string(run.done) + " file(s)";
    Report(progress, run.label, count);
    if (run.done == 0) {
        run.message = Paragraphs("No file(s) decrypted.",
                                 "This is probably due to the wrong data format or incorrect password.");
    } else if (run.done < count) {
        run.message = Paragraphs(std::to_string(run.done) + " out of " + std::to_string(count) + " file(s) decrypted.",
                                 "Some files could not be decrypted due to the wrong data format or incorrect password.");
    } else {
        run.message = Paragraphs(std::to_string(run.done) + " file(s) decrypted.",
                                 "The file(s) were saved in the destination folder without a file extension of .VSF");
    }
    return run;
}
