// Tests of the encrypted-file format: every cipher number over file sizes
// around the chunk and block edges, the checks that make the decryption run
// skip a file, output names, and outside references (OpenSSL's CBC for the
// ciphers it has, an RC4 written in Python from the format's description).
#include "tools/desktop/encryption/encrypted_file.h"

#include "crypto/components/cipher_component.h"
#include "crypto/cores/cipher_test_support.h"
#include "testing/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

Bytes RandomContent(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

size_t FilesIn(const std::string& folder)
{
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

struct Folders {
    TestTempDir plain;
    TestTempDir secret;
    TestTempDir back;
};

TEST(EncryptedFile, EveryCipherNumberRoundTripsEverySize)
{
    Folders f;
    const size_t sizes[] = {0, 1, 15, 16, 17, 8191, 8192, 8193, 100000};
    for (int32_t number = 1; number <= kVsfCipherCount; ++number) {
        TVsfEncryptor encryptor(number, "pässword 1");
        TVsfDecryptor decryptor("pässword 1");
        for (size_t size : sizes) {
            const std::string name = "file" + std::to_string(size) + ".bin";
            const Bytes content = RandomContent(size, static_cast<uint32_t>(size + number));
            WriteBytes(f.plain.file(name), content);
            const std::string secret = encryptor.EncryptFile(f.plain.file(name), f.secret.path());
            EXPECT_EQ(secret, f.secret.file(name + ".VSF"));
            const Bytes stored = ReadBytes(secret);
            ASSERT_EQ(stored.size(), size + 59) << number << " " << size;
            EXPECT_EQ(std::string(stored.begin(), stored.begin() + 23), "Velm - VL.SFile v1.0 - ");
            EXPECT_EQ(stored[23], number);
            EXPECT_EQ(Bytes(stored.begin() + 27, stored.begin() + 59),
                      Bytes(encryptor.CheckBlock().begin(), encryptor.CheckBlock().end()));
            EXPECT_TRUE(encryptor.OutputVerified(secret, static_cast<int64_t>(size)));
            const std::string back = decryptor.DecryptFile(secret, f.back.path());
            EXPECT_EQ(back, f.back.file(name));
            EXPECT_EQ(ReadBytes(back), content) << VsfCipherText(number) << " " << size;
        }
    }
}

TEST(EncryptedFile, CheckBlocksOfARunAndOfAnotherPassword)
{
    Folders f;
    WriteBytes(f.plain.file("a"), RandomContent(100, 1));
    WriteBytes(f.plain.file("b"), RandomContent(5000, 2));
    TVsfEncryptor run(3, "secret");
    const Bytes a = ReadBytes(run.EncryptFile(f.plain.file("a"), f.secret.path()));
    const Bytes b = ReadBytes(run.EncryptFile(f.plain.file("b"), f.secret.path()));
    EXPECT_EQ(Bytes(a.begin() + 27, a.begin() + 59), Bytes(b.begin() + 27, b.begin() + 59));
    TVsfEncryptor other(3, "secret2");
    EXPECT_NE(other.CheckBlock(), run.CheckBlock());
    // The check block fails verification of another run's output.
    EXPECT_FALSE(other.OutputVerified(f.secret.file("a.VSF"), 100));
    EXPECT_FALSE(run.OutputVerified(f.secret.file("a.VSF"), 99));
    EXPECT_FALSE(run.OutputVerified(f.secret.file("missing.VSF"), 100));
}

TEST(EncryptedFile, FilesTheDecryptionSkips)
{
    Folders f;
    WriteBytes(f.plain.file("note.txt"), RandomContent(3000, 4));
    TVsfEncryptor encryptor(1, "right");
    const std::string secret = encryptor.EncryptFile(f.plain.file("note.txt"), f.secret.path());
    const Bytes good = ReadBytes(secret);

    // A wrong password: skipped, nothing written.
    EXPECT_EQ(TVsfDecryptor("wrong").DecryptFile(secret, f.back.path()), "");
    EXPECT_EQ(FilesIn(f.back.path()), 0u);

    struct Damage {
        const char* what;
        Bytes bytes;
    };
    Bytes shortFile(good.begin(), good.begin() + 58);
    Bytes header = good;
    header[5] ^= 1;
    Bytes number11 = good;
    number11[23] = 11;
    Bytes numberNegative = good;
    numberNegative[26] = 0x80;
    Bytes check = good;
    check[40] ^= 0x10;
    for (const Damage& d : {Damage{"58 bytes", shortFile}, Damage{"header", header}, Damage{"number 11", number11},
                            Damage{"negative number", numberNegative}, Damage{"check block", check}}) {
        WriteBytes(f.secret.file("damaged.VSF"), d.bytes);
        EXPECT_EQ(TVsfDecryptor("right").DecryptFile(f.secret.file("damaged.VSF"), f.back.path()), "") << d.what;
        EXPECT_EQ(FilesIn(f.back.path()), 0u) << d.what;
    }
    // Number 0 reads as Rijndael.
    TVsfEncryptor rijndael(3, "right");
    Bytes zero = ReadBytes(rijndael.EncryptFile(f.plain.file("note.txt"), f.secret.path()));
    zero[23] = 0;
    WriteBytes(f.secret.file("zero.VSF"), zero);
    EXPECT_EQ(ReadBytes(TVsfDecryptor("right").DecryptFile(f.secret.file("zero.VSF"), f.back.path())),
              ReadBytes(f.plain.file("note.txt")));
}

TEST(EncryptedFile, OutputNames)
{
    EXPECT_EQ(VsfDecryptedName("report.txt.VSF"), "report.txt");
    EXPECT_EQ(VsfDecryptedName("a.VSF.b.VSF"), "a.b");
    EXPECT_EQ(VsfDecryptedName("x.vsf"), "x.vsf");
    EXPECT_EQ(VsfDecryptedName(".VSF.VSF"), "");

    TestTempDir root;
    const std::string folder = root.file("out.VSF");
    std::filesystem::create_directory(folder);
    WriteBytes(root.file("report.txt"), RandomContent(10, 5));
    TVsfEncryptor encryptor(2, "pw");
    const std::string secret = encryptor.EncryptFile(root.file("report.txt"), folder);
    EXPECT_EQ(secret, folder + "/report.txt.VSF");
    // A folder whose path holds ".VSF" keeps its name; only the file's loses it.
    EXPECT_EQ(TVsfDecryptor("pw").DecryptFile(secret, folder), folder + "/report.txt");

    // Two entries for one file: the same output twice, the second replacing
    // the first.
    EXPECT_EQ(encryptor.EncryptFile(root.file("report.txt"), folder), secret);
    EXPECT_EQ(ReadBytes(secret).size(), 69u);
}

TEST(EncryptedFile, AnOutputThatIsTheInputIsRefused)
{
    TestTempDir folder;
    WriteBytes(folder.file("plain"), RandomContent(500, 6));
    TVsfEncryptor encryptor(5, "pw");
    const std::string secret = encryptor.EncryptFile(folder.file("plain"), folder.path());
    std::rename(secret.c_str(), folder.file("x.vsf").c_str());
    const Bytes before = ReadBytes(folder.file("x.vsf"));
    EXPECT_THROW(TVsfDecryptor("pw").DecryptFile(folder.file("x.vsf"), folder.path()), EVsfFileError);
    EXPECT_EQ(ReadBytes(folder.file("x.vsf")), before);
    EXPECT_EQ(FilesIn(folder.path()), 2u);  // no temporary file left behind
    // Outputs get the permissions the user's mask leaves, not a private mode.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat info {};
    ASSERT_EQ(::stat(secret.c_str(), &info), -1);  // renamed away above
    ASSERT_EQ(::stat(encryptor.EncryptFile(folder.file("plain"), folder.path()).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
    // A missing input is a file error too.
    EXPECT_THROW(encryptor.EncryptFile(folder.file("missing"), folder.path()), EVsfFileError);
    EXPECT_THROW(encryptor.EncryptFile(folder.file("plain"), folder.file("no folder")), EVsfFileError);
}

TEST(EncryptedFile, PasswordsOutsideWindows1252)
{
    EXPECT_TRUE(VsfPasswordFits("naïve €uro"));
    EXPECT_FALSE(VsfPasswordFits("пароль"));
    EXPECT_THROW(TVsfEncryptor(3, "пароль"), EVsfPasswordError);
    try {
        TVsfEncryptor(3, "密码");
    } catch (const EVsfPasswordError& e) {
        EXPECT_STREQ(e.what(), "The password contains characters that encrypted files cannot hold.");
    }
    // Decryption keeps the old conversion: each such character is '?'.
    EXPECT_EQ(VsfKeyBuffer("пароль"), VsfKeyBuffer("??????"));
    // The key buffer: SHA-1 of the Windows-1252 bytes, then 0xFF.
    // (The digest is Python's hashlib.sha1(b'\\xe9').)
    const TVsfBlock key = VsfKeyBuffer("\xC3\xA9");  // é is the byte E9
    EXPECT_EQ(cipher_test::toHex(key.data(), 20), "1599E9FA41EC68C80230491902786BEE889F5BCB");
    for (size_t i = 20; i < 32; ++i)
        EXPECT_EQ(key[i], 0xFF);
}

// Rijndael, Blowfish, DES and 3DES against OpenSSL's CBC with the key
// buffer's bytes and the vector OpenSSL computes in ECB mode from a zero
// block.
TEST(EncryptedFile, BlockCiphersMatchOpenSsl)
{
    struct Reference {
        int32_t number;
        const char* cbc;
        const char* ecb;
        size_t keyBytes;
        size_t blockBytes;
    };
    Folders f;
    const Bytes content = RandomContent(3 * 8192 + 64, 7);
    WriteBytes(f.plain.file("whole"), content);
    const TVsfBlock keyBuffer = VsfKeyBuffer("reference password");
    for (const Reference& r : {Reference{3, "AES-256-CBC", "AES-256-ECB", 32, 16}, Reference{2, "BF-CBC", "BF-ECB", 32, 8},
                               Reference{4, "DES-CBC", "DES-ECB", 8, 8},
                               Reference{5, "DES-EDE3-CBC", "DES-EDE3-ECB", 24, 8}}) {
        const cipher_test::Bytes key(keyBuffer.begin(), keyBuffer.begin() + static_cast<long>(r.keyBytes));
        const cipher_test::Bytes vector =
            cipher_test::openssl(r.ecb, key, {}, cipher_test::Bytes(r.blockBytes, 0), true);
        const cipher_test::Bytes check =
            cipher_test::openssl(r.cbc, key, vector, cipher_test::Bytes(keyBuffer.begin(), keyBuffer.end()), true);
        const cipher_test::Bytes body = cipher_test::openssl(r.cbc, key, vector, content, true);
        TVsfEncryptor encryptor(r.number, "reference password");
        const Bytes stored = ReadBytes(encryptor.EncryptFile(f.plain.file("whole"), f.secret.path()));
        EXPECT_EQ(Bytes(stored.begin() + 27, stored.begin() + 59), check) << r.cbc;
        EXPECT_EQ(Bytes(stored.begin() + 59, stored.end()), body) << r.cbc;
    }
}

// RC4 written in Python from the format's description: the key is the
// buffer's 32 bytes, the check block is the buffer enciphered from the
// keyed table, then the content starts again from the keyed table; within
// the content the table carries on while the two indices restart with every
// 8,192-byte chunk.
TEST(EncryptedFile, Rc4MatchesAPythonRc4)
{
    Folders f;
    const Bytes content = RandomContent(2 * 8192 + 1000, 8);
    WriteBytes(f.plain.file("rc4"), content);
    TVsfEncryptor encryptor(7, "stream password");
    const std::string secret = encryptor.EncryptFile(f.plain.file("rc4"), f.secret.path());
    const TVsfBlock key = VsfKeyBuffer("stream password");
    const std::string keyHex = cipher_test::toHex(key.data(), key.size());
    const std::string script =
        "import sys\n"
        "key = bytes.fromhex('" + keyHex + "')\n"
        "def schedule():\n"
        "    s = list(range(256)); j = 0\n"
        "    for i in range(256):\n"
        "        j = (j + s[i] + key[i % len(key)]) % 256\n"
        "        s[i], s[j] = s[j], s[i]\n"
        "    return s\n"
        "def run(s, data):\n"
        "    i = j = 0; out = bytearray()\n"
        "    for b in data:\n"
        "        i = (i + 1) % 256; j = (j + s[i]) % 256\n"
        "        s[i], s[j] = s[j], s[i]\n"
        "        out.append(b ^ s[(s[i] + s[j]) % 256])\n"
        "    return bytes(out)\n"
        "check = run(schedule(), key)\n"
        "plain = open(sys.argv[1], 'rb').read()\n"
        "s = schedule(); body = b''\n"
        "for at in range(0, len(plain), 8192):\n"
        "    body += run(s, plain[at:at + 8192])\n"
        "sys.stdout.write((check + body).hex().upper())\n";
    const std::string python = cipher_test::runPython("/usr/bin/python3", script, f.plain.file("rc4"));
    const Bytes stored = ReadBytes(secret);
    EXPECT_EQ(python, cipher_test::toHex(Bytes(stored.begin() + 27, stored.end())));
}

// Sizes are 64-bit: a sparse file of 2.5 GiB encrypts to its size plus 59
// bytes and decrypts back to the same bytes.
TEST(EncryptedFile, FilesPastTwoGiB)
{
    Folders f;
    constexpr int64_t kSize = int64_t(5) << 29;
    const std::string plain = f.plain.file("huge.bin");
    { std::ofstream(plain, std::ios::binary); }
    std::filesystem::resize_file(plain, kSize);
    TVsfEncryptor encryptor(3, "big");
    const std::string secret = encryptor.EncryptFile(plain, f.secret.path());
    EXPECT_EQ(static_cast<int64_t>(std::filesystem::file_size(secret)), kSize + 59);
    EXPECT_TRUE(encryptor.OutputVerified(secret, kSize));
    std::filesystem::remove(plain);
    const std::string back = TVsfDecryptor("big").DecryptFile(secret, f.back.path());
    std::filesystem::remove(secret);
    ASSERT_EQ(static_cast<int64_t>(std::filesystem::file_size(back)), kSize);
    // The original was all zeros.
    std::ifstream in(back, std::ios::binary);
    std::vector<char> piece(1 << 20);
    int64_t zeros = 0;
    while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i)
            zeros += piece[static_cast<size_t>(i)] == 0;
    }
    EXPECT_EQ(zeros, kSize);
}

// The driver runs the same classes: 0 written, 2 skipped, 1 errors.
TEST(EncryptedFile, DriverExitStatus)
{
    Folders f;
    WriteBytes(f.plain.file("doc"), RandomContent(1234, 9));
    auto run = [](const std::string& arguments) {
        const int status = std::system((std::string(VSFTOOL) + " " + arguments + " > /dev/null 2>&1").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(run("encrypt 9 pw '" + f.plain.file("doc") + "' '" + f.secret.path() + "'"), 0);
    EXPECT_EQ(run("decrypt wrong '" + f.secret.file("doc.VSF") + "' '" + f.back.path() + "'"), 2);
    EXPECT_EQ(run("decrypt pw '" + f.secret.file("doc.VSF") + "' '" + f.back.path() + "'"), 0);
    EXPECT_EQ(ReadBytes(f.back.file("doc")), ReadBytes(f.plain.file("doc")));
    EXPECT_EQ(run("encrypt 11 pw '" + f.plain.file("doc") + "' '" + f.secret.path() + "'"), 1);
}

}  // namespace
