// The settings objects of a database component: lock retries (LockParams),
// the page and session settings a new file is made with (Options),
// encryption (CryptoParams), the networked mode's connection (ConnectionParams
// with its network settings) and backups (BackupParams). Each setter keeps its
// value inside the range the engine accepts (clamping or ignoring, as each
// says); Assign copies only from an editor of the same class and silently
// ignores any other source. The editors turn into the plain records an engine
// session takes: lock retries, options, TRUVCryptoInfo and TRUVConnectParams.
//
// The crypto editor keeps key, vector and password in wiping buffers; every
// overwrite and its destruction wipe them. A new crypto editor takes the
// engine's default password (EngineDefaultPassword) but no cipher, so a file
// is enciphered only when the user chooses a cipher.
#pragma once

#include "crypto/engine/crypto_front.h"
#include "base/dataset/component.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ruv {

class TRUVBaseSession;
struct TRUVConnectParams;

enum class TCompressionAlgorithm : uint8_t { caNone, caZLIB, caBZIP, caPPM };

// The engine's compression numbers 0-3, one to one. FromEngine throws
// std::out_of_range for a number above 3.
uint8_t CompressionAlgorithmToEngine(TCompressionAlgorithm value);
TCompressionAlgorithm CompressionAlgorithmFromEngine(uint8_t value);
// Cipher numbers 0-12 and mode numbers 0-3 of TRUVCryptoInfo, one to one;
// FromEngine throws std::out_of_range for a number past the last.
uint8_t CryptoAlgorithmToEngine(TRUVCryptoAlgorithm value);
TRUVCryptoAlgorithm CryptoAlgorithmFromEngine(uint8_t value);
uint8_t CryptoModeToEngine(TRUVCryptoMode value);
TRUVCryptoMode CryptoModeFromEngine(uint8_t value);

// The engine's default password: one process-wide value (default
// "BXQmolterin") that every new crypto editor takes. The program may change it
// once at start, before it makes any database component. Thread-safe.
TSecretText EngineDefaultPassword();
void SetEngineDefaultPassword(std::string_view password);

class TRUVLockParamsEditor : public TPersistent {
public:
    std::string ClassName() const override { return "TRUVLockParamsEditor"; }
    void Assign(const TPersistent& source) override;

    int32_t Delay() const { return delay_; }
    // Milliseconds between lock retries; a negative value is ignored.
    void SetDelay(int32_t value);
    int32_t RetryCount() const { return retryCount_; }
    // A value <= 0 is ignored.
    void SetRetryCount(int32_t value);

    // Copies RetryCount and Delay into the session.
    void GetLockParams(TRUVBaseSession& session) const;

private:
    int32_t delay_ = 500;
    int32_t retryCount_ = 10;
};

class TRUVOptionsEditor : public TPersistent {
public:
    TRUVOptionsEditor();
    std::string ClassName() const override { return "TRUVOptionsEditor"; }
    // Copies the four values of another options editor as they are.
    void Assign(const TPersistent& source) override;

    int32_t MaxSessionCount() const { return maxSessionCount_; }
    void SetMaxSessionCount(int32_t value);  // <= 0 → 1, above 1000000 → 1000000
    int32_t PageSize() const { return pageSize_; }
    void SetPageSize(int32_t value);  // clamped to 128..65535
    int32_t ExtentPageCount() const { return extentPageCount_; }
    void SetExtentPageCount(int32_t value);  // clamped to 4..100
    int32_t RandomSearchRetryCount() const { return randomSearchRetryCount_; }
    void SetRandomSearchRetryCount(int32_t value);  // <= 0 → 1, above 100 → 100

    // Exchange the values with the session's options (MaxSessionCount,
    // PageSize, ExtentPageCount, RandomSearchRetryCount); SetOptions takes
    // them as they are.
    void GetOptions(TRUVBaseSession& session) const;
    void SetOptions(const TRUVBaseSession& session);

private:
    int32_t maxSessionCount_;
    int32_t pageSize_ = 4096;
    int32_t extentPageCount_ = 8;
    int32_t randomSearchRetryCount_ = 10;
};

class TRUVCryptoParamsEditor : public TPersistent {
public:
    static constexpr int32_t kMaxKeySize = static_cast<int32_t>(kCryptoKeyBytes);

    // No cipher, CTS mode, key size 56, the engine's default password.
    TRUVCryptoParamsEditor();
    // Wipes key, key size, vector and password.
    ~TRUVCryptoParamsEditor() override;
    TRUVCryptoParamsEditor(const TRUVCryptoParamsEditor&) = delete;
    TRUVCryptoParamsEditor& operator=(const TRUVCryptoParamsEditor&) = delete;

    std::string ClassName() const override { return "TRUVCryptoParamsEditor"; }
    // From another crypto editor only: wipes the password, then copies key,
    // key size, vector, password, cipher, mode and UseInitVector.
    void Assign(const TPersistent& source) override;

    TRUVCryptoAlgorithm CryptoAlgorithm() const { return algorithm_; }
    void SetCryptoAlgorithm(TRUVCryptoAlgorithm value) { algorithm_ = value; }
    TRUVCryptoMode CryptoMode() const { return mode_; }
    void SetCryptoMode(TRUVCryptoMode value) { mode_ = value; }
    int32_t KeySize() const { return keySize_; }
    // Accepts 0..56 and then wipes and clears the password (the raw key is
    // used instead). Throws ERUVException 10720 for any other value.
    void SetKeySize(int32_t value);
    std::string_view Password() const { return password_.view(); }
    // Wipes the old password first.
    void SetPassword(std::string_view value);
    bool UseInitVector() const { return useInitVector_; }
    void SetUseInitVector(bool value) { useInitVector_ = value; }

    // The raw key (56 bytes) and the initialisation vector (32 bytes).
    TSecureBuffer& Key() { return key_; }
    const TSecureBuffer& Key() const { return key_; }
    std::array<uint8_t, kCryptoInitVectorBytes>& InitVector() { return vector_; }
    const std::array<uint8_t, kCryptoInitVectorBytes>& InitVector() const { return vector_; }

    // Fills info from the editor (a separate copy of key and password).
    void GetCryptoInfo(TRUVCryptoInfo& info) const;
    // Sets the editor from info, wiping the old password first.
    void SetCryptoInfo(const TRUVCryptoInfo& info);

private:
    void wipePassword() noexcept;

    TSecureBuffer key_;
    int32_t keySize_ = kMaxKeySize;
    std::array<uint8_t, kCryptoInitVectorBytes> vector_{};
    TSecretText password_;
    TRUVCryptoAlgorithm algorithm_ = craNone;
    TRUVCryptoMode mode_ = acmCTS;
    bool useInitVector_ = false;
};

class TRUVNetworkSettingsEditor : public TPersistent {
public:
    std::string ClassName() const override { return "TRUVNetworkSettingsEditor"; }
    // From a source of exactly this class only.
    void Assign(const TPersistent& source) override;

    int32_t PacketSize() const { return packetSize_; }
    void SetPacketSize(int32_t value);  // outside 128..65507 is ignored
    int32_t MaxThreadCount = 100;
    bool ConnectionParamsTunning = false;
    int32_t TestPacketCount = 8;
    int32_t DisconnectRetryCount = 12;
    int32_t DisconnectDelay = 300;

protected:
    void copyNetworkSettings(const TRUVNetworkSettingsEditor& source);

private:
    int32_t packetSize_ = 8192;
};

class TRUVClientNetworkSettingsEditor : public TRUVNetworkSettingsEditor {
public:
    std::string ClassName() const override { return "TRUVClientNetworkSettingsEditor"; }
    // From a source of this class only; copies all eighteen values.
    void Assign(const TPersistent& source) override;

    // Milliseconds, except the count.
    int32_t ConnectRetryCount = 20;
    int32_t ConnectDelay = 500;
    int32_t StartReceiveTimeOut = 60000;
    int32_t ReceiveTimeOut = 600000;
    int32_t ReceiveSleep = 1;
    int32_t MinSendTimeOut = 10000;
    int32_t SendTimeOut = 180000;
    int32_t WaitForSendSleep = 0;
    int32_t ResendDelay = 300;
    int32_t RequestDelay = 300;
    int32_t WaitForTimeOut = 120000;
    int32_t ThreadsTerminateDelay = 30000;
};

class TRUVConnectionParamsEditor : public TPersistent {
public:
    std::string ClassName() const override { return "TRUVConnectionParamsEditor"; }
    // From a source of this class only: assigns the two sub-editors.
    void Assign(const TPersistent& source) override;

    std::string RemoteHost = "127.0.0.1";
    int32_t RemotePort = 12007;
    int32_t LocalPort = 12008;
    std::string DatabaseName = "DBDemos";
    TCompressionAlgorithm CompressionAlgorithm = TCompressionAlgorithm::caNone;
    uint8_t CompressionMode = 1;
    TRUVCryptoParamsEditor CryptoParams;
    int32_t ServerID = 0;
    TRUVClientNetworkSettingsEditor NetworkSettings;

    // Fills the record the client session takes.
    void GetConnectParams(TRUVConnectParams& params) const;
};

class TRUVBackupParamsEditor : public TPersistent {
public:
    std::string ClassName() const override { return "TRUVBackupParamsEditor"; }
    // From another backup editor: copies all, assigning its CryptoParams.
    void Assign(const TPersistent& source) override;

    TCompressionAlgorithm CompressionAlgorithm = TCompressionAlgorithm::caNone;
    uint8_t CompressionMode = 1;
    TRUVCryptoParamsEditor CryptoParams;
    std::string Description;
    int32_t BlockSize = 102400;
};

}  // namespace ruv
