// The 172-byte password-and-hint record that protects an encrypted
// container (inside its header) and a user file with its own password
// (inside its directory item). It holds 32 random key bytes enciphered with
// the password, their CRC-16, and optionally the password enciphered with a
// hint answer and the hint question enciphered with the hint key. Checking a
// password takes at least 256 ms of repeated deciphering, which bounds how
// fast passwords can be tried, and yields the 33-character key text (the key
// bytes and a zero) that keys the container's page cipher.
//
// Layout (little-endian): 0 enciphered key (32), 32 enciphered password
// (32), 64 key checksum (uint32), 68 password checksum (uint32), 72
// enciphered question (100).
#pragma once

#include "crypto/engine/secure_buffer.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace ruv::legacy {

constexpr size_t kPasswordRecordSize = 172;
constexpr size_t kKeyBytes = 32;
constexpr size_t kKeyTextLength = kKeyBytes + 1;
constexpr size_t kMaxPasswordLength = 32;
constexpr size_t kMaxHintQuestionLength = 100;
constexpr size_t kHintKeyLength = 17;
constexpr std::chrono::milliseconds kPasswordCheckTime{256};

constexpr size_t kRecordKeyOffset = 0;
constexpr size_t kRecordPasswordOffset = 32;
constexpr size_t kRecordKeyChecksumOffset = 64;
constexpr size_t kRecordPasswordChecksumOffset = 68;
constexpr size_t kRecordQuestionOffset = 72;

using TPasswordRecord = std::array<uint8_t, kPasswordRecordSize>;

// The key text the hint question is enciphered with. A setting: nothing in
// the program deciphers the question, so any value serves; the default is a
// fixed text of 17 printable characters.
std::string PasswordHintKey();
void SetPasswordHintKey(std::string_view key);

// Fills record for the password (8-bit text). The key bytes come from the
// operating system's generator, each from 1 to 254. The hint fields are
// written only when question and answer are both non-empty. Throws
// ELegacyError "Password length should be shorter then 32" or "Question
// length should be shorter then 100" before writing anything when the
// password is longer than 32 or the question longer than 100 characters.
void MakePasswordRecord(TPasswordRecord& record, std::string_view password, std::string_view hintQuestion,
                        std::string_view hintAnswer);

// Whether password opens the record. An empty password gives false at once
// and leaves keyText as it was; otherwise, after at least 256 ms measured on
// a steady clock, keyText holds 33 characters: what the password deciphers
// from the key field and a zero, and the result says whether their CRC-16
// equals the stored key checksum.
bool CheckPasswordRecord(const TPasswordRecord& record, std::string_view password, TSecretText& keyText);

}  // namespace ruv::legacy
