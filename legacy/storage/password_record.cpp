// Making and checking the password-and-hint record.
#include "legacy/storage/password_record.h"

#include "crypto/engine/os_random.h"
#include "engine/base/byte_order.h"
#include "legacy/storage/cipher_units.h"
#include "legacy/storage/legacy_errors.h"

#include <algorithm>
#include <mutex>

namespace ruv::legacy {

namespace {

// Guards the string in HintKeySetting, which hands out a reference; callers must hold this lock
// for as long as they use that reference.
std::mutex hintKeyLock;
std::string& HintKeySetting()
{
    static std::string key = "Qv7#Lm2!zR9@kD4$x";
    return key;
}

// 32 bytes from 1 to 254, each equally likely: bytes 0 and 255 drawn from
// the generator are dropped and drawn again.
void DrawKeyBytes(uint8_t* key)
{
    size_t filled = 0;
    uint8_t pool[64];
    // One pool of 64 usually yields the 32 bytes needed, as about one byte in 128 is dropped;
    // another pool is drawn only when too many were.
    while (filled < kKeyBytes) {
        OsRandomBytes(pool, sizeof pool);
        for (size_t i = 0; i < sizeof pool && filled < kKeyBytes; ++i)
            if (pool[i] != 0 && pool[i] != 255)
                key[filled++] = pool[i];
    }
    // The pool still holds a copy of the key bytes just handed out, so it is wiped.
    SecureZero(pool, sizeof pool);
}

}  // namespace

std::string PasswordHintKey()
{
    std::lock_guard lock(hintKeyLock);
    return HintKeySetting();
}

void SetPasswordHintKey(std::string_view key)
{
    std::lock_guard lock(hintKeyLock);
    HintKeySetting() = std::string(key);
}

void MakePasswordRecord(TPasswordRecord& record, std::string_view password, std::string_view hintQuestion,
                        std::string_view hintAnswer)
{
    // Both limits are tested before the record is touched, so a refused call leaves it unchanged.
    // Exactly 32 and exactly 100 characters pass.
    if (password.size() > kMaxPasswordLength)
        throw ELegacyError("Password length should be shorter then " + std::to_string(kMaxPasswordLength));
    if (hintQuestion.size() > kMaxHintQuestionLength)
        throw ELegacyError("Question length should be shorter then " + std::to_string(kMaxHintQuestionLength));

    TSecureBuffer key(kKeyBytes);
    DrawKeyBytes(key.data());
    record.fill(0);
    // Taken over the plain key bytes, before they are enciphered in place below, because
    // CheckPasswordRecord compares it with the CRC of the deciphered bytes.
    StoreUInt32LE(record.data() + kRecordKeyChecksumOffset, Crc16(key.data(), kKeyBytes));
    std::copy_n(key.data(), kKeyBytes, record.data() + kRecordKeyOffset);
    EncodeWithKeyText(password, record.data() + kRecordKeyOffset, kKeyBytes);

    if (!hintQuestion.empty() && !hintAnswer.empty()) {
        std::copy(hintQuestion.begin(), hintQuestion.end(), record.begin() + kRecordQuestionOffset);
        std::copy(password.begin(), password.end(), record.begin() + kRecordPasswordOffset);
        EncodeWithKeyText(PasswordHintKey(), record.data() + kRecordQuestionOffset, kMaxHintQuestionLength);
        // The CRC covers all 32 bytes of the field, the password and its zero padding, and must be
        // taken before the next step enciphers that field with the answer.
        StoreUInt32LE(record.data() + kRecordPasswordChecksumOffset,
                      Crc16(record.data() + kRecordPasswordOffset, kMaxPasswordLength));
        EncodeWithKeyText(hintAnswer, record.data() + kRecordPasswordOffset, kMaxPasswordLength);
    }
}

bool CheckPasswordRecord(const TPasswordRecord& record, std::string_view password, TSecretText& keyText)
{
    if (password.empty())
        return false;
    TSecureBuffer text(kKeyTextLength);
    std::copy_n(record.data() + kRecordKeyOffset, kKeyBytes, text.data());
    const auto start = std::chrono::steady_clock::now();
    // Each round deciphers the previous round's output, and the result is thrown away; the loop
    // only spends the time. The key field is therefore copied afresh afterwards and deciphered
    // exactly once for the real answer.
    while (std::chrono::steady_clock::now() - start < kPasswordCheckTime) {
        DecodeWithKeyText(password, text.data(), kKeyBytes);
        (void)Crc16(text.data(), kKeyBytes);
    }
    std::copy_n(record.data() + kRecordKeyOffset, kKeyBytes, text.data());
    DecodeWithKeyText(password, text.data(), kKeyBytes);
    const bool match = Crc16(text.data(), kKeyBytes) == LoadUInt32LE(record.data() + kRecordKeyChecksumOffset);
    text[kKeyBytes] = 0;
    // Assigned for a wrong password too, so the caller must go by the result and not by whether
    // keyText is filled.
    keyText.Assign(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    return match;
}

}  // namespace ruv::legacy
