// Helpers for the tests of crypto/cores, crypto/components and (through its
// test_helpers.h) crypto/engine: hex text, random keys and blocks, a checked
// one-block encipherment, the published known-answer files of the Crypto++
// test data (Debian package libcrypto++-utils, read as plain vectors),
// OpenSSL as an independent reference, and Python 3 scripts run on
// temporary files.
// Header-only so that no test helper ends up in a library.
#pragma once

#include "testing/support/temp_dir.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cipher_test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes fromHex(std::string_view hex) {
  Bytes out;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  int high = -1;
  for (char c : hex) {
    int d = digit(c);
    if (d < 0) continue;
    if (high < 0) {
      high = d;
    } else {
      out.push_back(std::uint8_t(high * 16 + d));
      high = -1;
    }
  }
  return out;
}

inline std::string toHex(const std::uint8_t* data, std::size_t size) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < size; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

inline std::string toHex(const Bytes& data) { return toHex(data.data(), data.size()); }

inline std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Whitespace-separated tokens of a known-answer file of the Crypto++ data.
inline std::vector<std::string> knownAnswerTokens(const std::string& name) {
  const std::string path = "/usr/share/crypto++/TestData/" + name;
  std::ifstream in(path);
  if (!in) throw std::runtime_error("missing " + path + " (install libcrypto++-utils)");
  std::vector<std::string> tokens;
  std::string token;
  while (in >> token) tokens.push_back(token);
  return tokens;
}

// One line of a known-answer file that holds key, plain text and cipher text;
// the cipher text in upper-case hexadecimal.
struct KnownAnswer {
  Bytes key;
  Bytes plain;
  std::string cipher;
};

inline std::vector<KnownAnswer> knownAnswers(const std::string& name) {
  const auto tokens = knownAnswerTokens(name);
  if (tokens.size() % 3 != 0) throw std::runtime_error(name + " does not hold whole lines of three values");
  std::vector<KnownAnswer> answers;
  for (std::size_t i = 0; i < tokens.size(); i += 3)
    answers.push_back({fromHex(tokens[i]), fromHex(tokens[i + 1]), upper(tokens[i + 2])});
  return answers;
}

inline Bytes randomBytes(std::mt19937& random, std::size_t size) {
  Bytes bytes(size);
  for (auto& b : bytes) b = std::uint8_t(random());
  return bytes;
}

// Keys a fresh Cipher with setKey(key, keyLength), enciphers one block,
// expects deciphering to give the block back, and returns the cipher text in
// hexadecimal.
template <typename Cipher>
std::string encryptChecked(const Bytes& key, const Bytes& block, std::size_t keyLength) {
  Cipher cipher;
  cipher.setKey(key.data(), keyLength);
  Bytes out(block.size()), back(block.size());
  cipher.encryptBlock(block.data(), out.data());
  cipher.decryptBlock(out.data(), back.data());
  if (back != block) ADD_FAILURE() << "deciphering does not restore " << toHex(block);
  return toHex(out);
}

template <typename Cipher>
std::string encryptChecked(const Bytes& key, const Bytes& block) {
  return encryptChecked<Cipher>(key, block, key.size());
}

// Loads OpenSSL's default and legacy providers once (RC2, RC4, Blowfish and
// single DES live in the legacy one).
inline void loadOpenSslProviders() {
  static OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
  static OSSL_PROVIDER* fallback = OSSL_PROVIDER_load(nullptr, "default");
  // Unloaded at exit so that leak checkers see OpenSSL's state released.
  static const bool unloadAtExit = [] {
    std::atexit([] {
      if (fallback != nullptr) OSSL_PROVIDER_unload(fallback);
      if (legacy != nullptr) OSSL_PROVIDER_unload(legacy);
    });
    return true;
  }();
  (void)unloadAtExit;
}

// Runs an OpenSSL cipher without padding. rc2EffectiveBits > 0 sets RC2's
// effective key length.
inline Bytes openssl(const char* name, const Bytes& key, const Bytes& iv, const Bytes& data, bool encrypt,
                     int rc2EffectiveBits = 0) {
  loadOpenSslProviders();
  EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, name, nullptr);
  if (!cipher) throw std::runtime_error(std::string("OpenSSL lacks ") + name);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  Bytes out(data.size() + 64);
  int written = 0, final = 0;
  bool ok = EVP_CipherInit_ex(ctx, cipher, nullptr, nullptr, nullptr, encrypt ? 1 : 0) == 1 &&
            EVP_CIPHER_CTX_set_key_length(ctx, int(key.size())) == 1;
  if (ok && rc2EffectiveBits > 0) ok = EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_SET_RC2_KEY_BITS, rc2EffectiveBits, nullptr) == 1;
  ok = ok && EVP_CipherInit_ex(ctx, nullptr, nullptr, key.data(), iv.empty() ? nullptr : iv.data(), -1) == 1 &&
       EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
       EVP_CipherUpdate(ctx, out.data(), &written, data.data(), int(data.size())) == 1 &&
       EVP_CipherFinal_ex(ctx, out.data() + written, &final) == 1;
  EVP_CIPHER_CTX_free(ctx);
  EVP_CIPHER_free(cipher);
  if (!ok) throw std::runtime_error(std::string("OpenSSL failed for ") + name);
  out.resize(std::size_t(written + final));
  return out;
}

// A private temporary folder, removed with everything in it.
class TempFolder {
 public:
  std::filesystem::path path() const { return folder_.path(); }

 private:
  TestTempDir folder_;
};

// Runs `script` with the given Python interpreter, the script's argv[1] being
// `inputFile`; returns its standard output.
inline std::string runPython(const std::string& interpreter, const std::string& script, const std::string& inputFile) {
  TempFolder folder;
  const auto scriptPath = folder.path() / "reference.py";
  std::ofstream(scriptPath) << script;
  const std::string command = interpreter + " '" + scriptPath.string() + "' '" + inputFile + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("popen failed");
  std::string output;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  if (pclose(pipe) != 0) throw std::runtime_error("python reference failed: " + output);
  return output;
}

inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) out.push_back(line);
  return out;
}

// Random byte strings, one of each length from 0 to maxLength.
inline std::vector<std::string> randomStringsUpTo(unsigned seed, std::size_t maxLength) {
  std::mt19937 random(seed);
  std::vector<std::string> samples;
  for (std::size_t length = 0; length <= maxLength; ++length) {
    std::string s(length, '\0');
    for (char& c : s) c = char(random());
    samples.push_back(s);
  }
  return samples;
}

// Evaluates the Python expression `expression` for every sample, bound to
// the name chunk (bytes), after `import modules`; returns the printed lines,
// one per sample.
inline std::vector<std::string> pythonForEachSample(const std::vector<std::string>& samples, const std::string& modules,
                                                    const std::string& expression) {
  TempFolder folder;
  const auto input = folder.path() / "samples.bin";
  {
    std::ofstream out(input, std::ios::binary);
    for (const auto& s : samples) {
      out << s.size() << '\n';
      out.write(s.data(), std::streamsize(s.size()));
    }
  }
  const std::string script =
      "import sys, " + modules + "\n"
      "data = open(sys.argv[1], 'rb').read()\n"
      "pos = 0\n"
      "while pos < len(data):\n"
      "    end = data.index(b'\\n', pos)\n"
      "    n = int(data[pos:end])\n"
      "    chunk = data[end + 1:end + 1 + n]\n"
      "    pos = end + 1 + n\n"
      "    print(" + expression + ")\n";
  return lines(runPython("/usr/bin/python3", script, input.string()));
}

// Enciphers each (key, block) pair with Botan's block cipher `algorithm`
// through Debian's python3-botan (the system interpreter, which has the module).
struct KeyAndBlock {
  Bytes key;
  Bytes block;
};

// perKeySize random keys of each size, each with one random block.
inline std::vector<KeyAndBlock> randomKeysAndBlocks(unsigned seed, std::initializer_list<std::size_t> keySizes,
                                                    int perKeySize, std::size_t blockSize) {
  std::mt19937 random(seed);
  std::vector<KeyAndBlock> cases;
  for (std::size_t size : keySizes) {
    for (int i = 0; i < perKeySize; ++i) {
      Bytes key = randomBytes(random, size);
      cases.push_back({key, randomBytes(random, blockSize)});
    }
  }
  return cases;
}

inline std::vector<std::string> botanEncrypt(const std::string& algorithm, const std::vector<KeyAndBlock>& cases) {
  TempFolder folder;
  const auto input = folder.path() / "cases.txt";
  {
    std::ofstream out(input);
    for (const auto& c : cases) out << toHex(c.key) << ' ' << toHex(c.block) << '\n';
  }
  const std::string script =
      "import sys, botan2\n"
      "cipher = botan2.BlockCipher('" + algorithm + "')\n"
      "for line in open(sys.argv[1]):\n"
      "    key, block = line.split()\n"
      "    cipher.set_key(bytes.fromhex(key))\n"
      "    print(bytes(cipher.encrypt(bytes.fromhex(block))).hex().upper())\n";
  return lines(runPython("/usr/bin/python3", script, input.string()));
}

}  // namespace cipher_test
