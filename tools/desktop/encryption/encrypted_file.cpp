// Encrypted files: key buffer, check block and the per-file work of the two
// runs. Content goes through the components' stream operations in pieces
// that are whole multiples of their 8,192-byte chunk, so files past 4 GiB
// code exactly as one call would, chunk for chunk.
#include "tools/desktop/encryption/encrypted_file.h"

#include "crypto/components/numbered_ciphers.h"
#include "crypto/components/rijndael_component.h"
#include "base/codepage/codepage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace {

// Turns files into ".VSF" files and back. Such a file is a prefix of kVsfOverhead bytes (header
// text, cipher number, check block) followed by the coded content, which is as long as the
// original. TVsfEncryptor keys one cipher and uses it for many files; TVsfDecryptor keeps the key
// buffer and keys a new cipher per file, because the number comes from the file. Both write
// through TemporaryOutput, so an output appears under its name only after Commit. File errors are
// thrown, while a foreign file or a wrong password gives an empty name.
constexpr std::array<const char*, kVsfCipherCount> kCipherTexts = {
    "TwoFish (256 bit)", "BlowFish (256 bit)", "Rijndael (256 bit)", "DES (64 bit)",     "3DES (192 bit)",
    "RC2 (1024 bit)",    "RC4 (2048 bit)",     "RC5 (2048 bit)",     "RC6 (2048 bit)", "Serpent (256 bit)"};

// The largest piece handed to one stream call: 2^30 bytes, a whole number of
// chunks, well inside the calls' 32-bit sizes.
constexpr int64_t kStreamPiece = int64_t(1) << 30;

std::string FileName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An empty folder means the root: for the output "/a.VSF" TemporaryOutput passes "", and the added
// slash gives the right place.
std::string InFolder(const std::string& folder, const std::string& name)
{
    if (!folder.empty() && folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

// The error number is a parameter so that errno is read at the call, before building the text can
// change it.
[[noreturn]] void RaiseOpen(const std::string& path, int error)
{
    throw EVsfFileError("Cannot open file \"" + path + "\". " + std::strerror(error));
}

[[noreturn]] void RaiseCreate(const std::string& path, const std::string& reason)
{
    throw EVsfFileError("Cannot create file \"" + path + "\". " + reason);
}

// This size decides how many bytes are coded: later growth is ignored, and a file that shrinks
// makes CipherContent throw.
int64_t FileSize(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        RaiseOpen(path, errno);
    return info.st_size;
}

// Compares device and inode, so links and other spellings of a path are recognised too. An output
// that does not exist yet passes. Decrypting "/d/a" into "/d" would hit this, as a name without
// the extension stays the same.
void RefuseSameFile(const std::string& input, const std::string& output)
{
    struct stat in {};
    struct stat out {};
    if (::stat(input.c_str(), &in) == 0 && ::stat(output.c_str(), &out) == 0 && in.st_dev == out.st_dev &&
        in.st_ino == out.st_ino)
        RaiseCreate(output, "The output would be the input file itself.");
}

// A temporary file beside the output, renamed over it when complete and
// removed when anything fails before.
class TemporaryOutput {
public:
    // The temporary file must lie in the output's folder, because rename cannot move a file to
    // another file system.
    explicit TemporaryOutput(const std::string& output) : output_(output)
    {
        // Created new (never an existing file) with the usual permissions
        // the user's mask leaves, as the output itself would be.
        const size_t slash = output.find_last_of('/');
        const std::string folder = slash == std::string::npos ? "." : output.substr(0, slash);
        // The process id separates processes and the shared counter separates objects within one,
        // so a taken name is normally a leftover.
        static std::atomic<unsigned> serial{0};
        int fd = -1;
        for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
            path_ = InFolder(folder, ".vsf-" + std::to_string(::getpid()) + "-" + std::to_string(serial++) + ".tmp");
            fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            // Another name helps only when this one is taken; a missing folder or a denied
            // permission would fail again each time.
            if (fd < 0 && errno != EEXIST)
                break;
        }
        if (fd < 0) {
            const int error = errno;
            path_.clear();
            RaiseCreate(output, std::strerror(error));
        }
        ::close(fd);
        // A standard stream cannot take over a descriptor, so the new file is opened again by
        // name.
        stream_.open(path_, std::ios::binary | std::ios::trunc);
        if (!stream_)
            RaiseCreate(output, std::strerror(errno));
    }
    ~TemporaryOutput()
    {
        // A path that is not empty means the file is still temporary; Commit clears it once the
        // rename has succeeded.
        if (!path_.empty()) {
            stream_.close();
            std::remove(path_.c_str());
        }
    }
    std::ofstream& Stream() { return stream_; }
    void Commit()
    {
        // Closing flushes the buffer, so a full disk may show only now. The fail state also keeps
        // earlier write errors, so one test covers them all.
        stream_.close();
        if (stream_.fail())
            RaiseCreate(output_, "The file could not be written completely.");
        // Rename replaces an existing output in one step, so the old file stays whole until the
        // new one is complete.
        if (std::rename(path_.c_str(), output_.c_str()) != 0)
            RaiseCreate(output_, std::strerror(errno));
        path_.clear();
    }

private:
    std::string output_;
    std::string path_;
    std::ofstream stream_;
};

// Runs the stream operation over size bytes in whole-chunk pieces.
void CipherContent(ciphers::TCipherComponent& cipher, std::istream& in, std::ostream& out, int64_t size, bool encrypt,
                   const std::string& inputPath)
{
    // A size of 2.5 GiB gives pieces of 2^30, 2^30 and 2^29 bytes. Size 0 skips the loop, so an
    // empty file becomes a prefix alone. The chain is not reset between pieces.
    for (int64_t done = 0; done < size;) {
        const auto piece = static_cast<uint32_t>(std::min(kStreamPiece, size - done));
        const uint32_t count = encrypt ? cipher.EncryptStream(in, out, piece) : cipher.DecryptStream(in, out, piece);
        if (count != piece)
            throw EVsfFileError("Cannot read file \"" + inputPath + "\". It ended before its size.");
        done += piece;
    }
}

// Writes the lowest byte first on every machine: 9 becomes 09 00 00 00.
void StoreInt32(uint8_t* at, int32_t value)
{
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(v >> (8 * i));
}

int32_t LoadInt32(const uint8_t* at)
{
    // The top byte is made unsigned before the shift, since 128 or more shifted by 24 does not fit
    // an int.
    return static_cast<int32_t>(at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<uint32_t>(at[3]) << 24));
}

}  // namespace

std::string VsfCipherText(int32_t number)
{
    // Numbers start at 1 and the array at 0: number 7 gives entry 6, "RC4 (2048 bit)". Other
    // numbers give an empty text.
    return number >= 1 && number <= kVsfCipherCount ? kCipherTexts[number - 1] : "";
}

std::unique_ptr<ciphers::TCipherComponent> NewVsfCipher(int32_t number)
{
    // Files of the oldest form carry 0 for Rijndael.
    if (number == 0)
        return std::make_unique<ciphers::TRijndaelComponent>();
    // DecryptFile relies on null for a number that has no cipher.
    return ciphers::NewNumberedCipher(number);
}

uint32_t VsfKeyBits(const ciphers::TCipherComponent& cipher) { return ciphers::NumberedCipherKeyBits(cipher); }

bool VsfPasswordFits(const std::string& utf8Password)
{
    // The key is made from the ANSI bytes, so a character without an ANSI form would be lost from
    // it. Such a password does not survive the way there and back.
    return ansiToUtf8(utf8ToAnsi(utf8Password)) == utf8Password;
}

// PassPhraseKeyBuffer gets a bare pointer without a size, so the block must have exactly this
// length.
static_assert(sizeof(TVsfBlock) == ciphers::kPassPhraseKeySize);

TVsfBlock VsfKeyBuffer(const std::string& utf8Password)
{
    TVsfBlock buffer;
    const std::string ansi = utf8ToAnsi(utf8Password);
    ciphers::PassPhraseKeyBuffer(ansi.data(), static_cast<uint32_t>(ansi.size()), buffer.data());
    return buffer;
}

// Leaves the cipher keyed and returns its check block. The same password and cipher give the same
// block, so a password can be tested without being stored.
TVsfBlock VsfKeyCipher(ciphers::TCipherComponent& cipher, const TVsfBlock& keyBuffer)
{
    TVsfBlock check;
    ciphers::KeyWithCheckBlock(cipher, keyBuffer.data(), check.data());
    return check;
}

// Removes the extension wherever it stands, not just at the end: "a.VSF.txt.VSF" becomes "a.txt".
// The search goes on from the cut, so one formed across it stays: "a.VS.VSFF" becomes "a.VSF".
std::string VsfDecryptedName(const std::string& fileName)
{
    std::string name = fileName;
    for (size_t at = name.find(kVsfExtension); at != std::string::npos; at = name.find(kVsfExtension, at))
        name.erase(at, 4);
    return name;
}

// ---- TVsfEncryptor ----

TVsfEncryptor::TVsfEncryptor(int32_t number, const std::string& utf8Password) : number_(number)
{
    // 0 is refused although NewVsfCipher accepts it, because that number is meant for reading old
    // files.
    if (number < 1 || number > kVsfCipherCount)
        throw std::invalid_argument("cipher number outside 1-10");
    if (!VsfPasswordFits(utf8Password))
        throw EVsfPasswordError("The password contains characters that encrypted files cannot hold.");
    cipher_ = NewVsfCipher(number);
    checkBlock_ = VsfKeyCipher(*cipher_, VsfKeyBuffer(utf8Password));
}

TVsfEncryptor::~TVsfEncryptor() { WipeKey(); }

void TVsfEncryptor::WipeKey()
{
    // The test lets the destructor call this even when no cipher was made or it holds no key.
    if (cipher_ != nullptr && cipher_->Initialized())
        cipher_->WipeKey();
}

std::string TVsfEncryptor::EncryptFile(const std::string& path, const std::string& folder)
{
    const std::string output = InFolder(folder, FileName(path) + kVsfExtension);
    const int64_t size = FileSize(path);
    std::ifstream in(path, std::ios::binary);
    if (!in)
        RaiseOpen(path, errno);
    RefuseSameFile(path, output);
    TemporaryOutput out(output);
    // DecryptFile and OutputVerified read the prefix at these same offsets, so the three must
    // change together.
    uint8_t prefix[kVsfOverhead];
    std::memcpy(prefix, kVsfHeaderText, kVsfHeaderTextSize);
    StoreInt32(prefix + kVsfHeaderTextSize, number_);
    std::memcpy(prefix + kVsfHeaderTextSize + 4, checkBlock_.data(), checkBlock_.size());
    out.Stream().write(reinterpret_cast<const char*>(prefix), kVsfOverhead);
    // The cipher is shared by all files of the run. Without the reset a second file would continue
    // the first one's chain, while DecryptFile starts each file with a newly keyed cipher.
    cipher_->ResetChain();
    CipherContent(*cipher_, in, out.Stream(), size, true, path);
    out.Commit();
    return output;
}

// Compares the length and the prefix; the content is not decrypted. For an empty original the
// output must be exactly kVsfOverhead bytes long.
bool TVsfEncryptor::OutputVerified(const std::string& output, int64_t plainSize) const
{
    struct stat info {};
    if (::stat(output.c_str(), &info) != 0 || info.st_size != plainSize + kVsfOverhead)
        return false;
    std::ifstream in(output, std::ios::binary);
    uint8_t prefix[kVsfOverhead];
    if (!in.read(reinterpret_cast<char*>(prefix), kVsfOverhead))
        return false;
    return std::memcmp(prefix, kVsfHeaderText, kVsfHeaderTextSize) == 0 &&
           LoadInt32(prefix + kVsfHeaderTextSize) == number_ &&
           std::memcmp(prefix + kVsfHeaderTextSize + 4, checkBlock_.data(), checkBlock_.size()) == 0;
}

// ---- TVsfDecryptor ----

TVsfDecryptor::TVsfDecryptor(const std::string& utf8Password) : keyBuffer_(VsfKeyBuffer(utf8Password)) {}

TVsfDecryptor::~TVsfDecryptor() { keyBuffer_.fill(0); }

std::string TVsfDecryptor::DecryptFile(const std::string& path, const std::string& folder)
{
    const int64_t size = FileSize(path);
    std::ifstream in(path, std::ios::binary);
    if (!in)
        RaiseOpen(path, errno);
    // A file of exactly kVsfOverhead bytes goes on, as it is an encrypted empty file.
    if (size < kVsfOverhead)
        return {};
    uint8_t prefix[kVsfOverhead];
    if (!in.read(reinterpret_cast<char*>(prefix), kVsfOverhead))
        throw EVsfFileError("Cannot read file \"" + path + "\".");
    if (std::memcmp(prefix, kVsfHeaderText, kVsfHeaderTextSize) != 0)
        return {};
    const std::unique_ptr<ciphers::TCipherComponent> cipher = NewVsfCipher(LoadInt32(prefix + kVsfHeaderTextSize));
    if (cipher == nullptr)
        return {};
    const TVsfBlock check = VsfKeyCipher(*cipher, keyBuffer_);
    if (std::memcmp(prefix + kVsfHeaderTextSize + 4, check.data(), check.size()) != 0) {
        // VsfKeyCipher has already keyed the cipher, so the key is wiped on a mismatch too.
        cipher->WipeKey();
        return {};
    }
    const std::string output = InFolder(folder, VsfDecryptedName(FileName(path)));
    RefuseSameFile(path, output);
    TemporaryOutput out(output);
    // The stream stands just behind the prefix, so the remaining size - kVsfOverhead bytes are all
    // content.
    CipherContent(*cipher, in, out.Stream(), size - kVsfOverhead, false, path);
    out.Commit();
    cipher->WipeKey();
    return output;
}
