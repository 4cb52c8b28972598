// The parameter editors' setter rules, Assign and the records they fill.
#include "engine/components/param_editors.h"

#include "engine/base/constants.h"
#include "base/errors/errors.h"
#include "engine/core/connect_params.h"
#include "engine/core/session_base.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace ruv {

namespace {

// A local static is built on the first call, and the language makes that first build thread-safe,
// so the lock already works when another file's static initialiser asks for the password.
std::mutex& defaultPasswordMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Returns a bare reference without locking. A caller must hold defaultPasswordMutex for as long as
// it uses the reference, as the getter and the setter below do.
TSecretText& defaultPasswordValue()
{
    static TSecretText value("BXQmolterin");
    return value;
}

// The check has to come before the cast to an enumeration, because static_cast would accept a
// number that has no enumerator. The bound is inclusive: with last = 3, the value 3 passes and 4
// throws "unknown compression number 4".
uint8_t checkedEngineNumber(uint8_t value, uint8_t last, const char* what)
{
    if (value > last)
        throw std::out_of_range(std::string("unknown ") + what + " number " + std::to_string(value));
    return value;
}

}  // namespace

uint8_t CompressionAlgorithmToEngine(TCompressionAlgorithm value) { return static_cast<uint8_t>(value); }
TCompressionAlgorithm CompressionAlgorithmFromEngine(uint8_t value)
{
    // 3 is caPPM, the last enumerator. A new algorithm added after it needs this bound raised, or
    // its number is refused here although CompressionAlgorithmToEngine hands it out.
    return static_cast<TCompressionAlgorithm>(checkedEngineNumber(value, 3, "compression"));
}
uint8_t CryptoAlgorithmToEngine(TRUVCryptoAlgorithm value) { return static_cast<uint8_t>(value); }
TRUVCryptoAlgorithm CryptoAlgorithmFromEngine(uint8_t value)
{
    return static_cast<TRUVCryptoAlgorithm>(checkedEngineNumber(value, craDES_Triple_24, "cipher"));
}
uint8_t CryptoModeToEngine(TRUVCryptoMode value) { return static_cast<uint8_t>(value); }
TRUVCryptoMode CryptoModeFromEngine(uint8_t value)
{
    return static_cast<TRUVCryptoMode>(checkedEngineNumber(value, acmOFB, "cipher mode"));
}

TSecretText EngineDefaultPassword()
{
    std::lock_guard lock(defaultPasswordMutex());
    // The clone is made while the lock is still held, since the guard is released only after the
    // return value is built. The caller gets its own text, which a later SetEngineDefaultPassword
    // does not touch.
    return defaultPasswordValue().Clone();
}

// Affects only editors made afterwards. Existing ones keep the clone they took in their
// constructor.
void SetEngineDefaultPassword(std::string_view password)
{
    std::lock_guard lock(defaultPasswordMutex());
    defaultPasswordValue().Assign(password);
}

// --- lock retries ---

void TRUVLockParamsEditor::Assign(const TPersistent& source)
{
    // The pointer form of dynamic_cast yields null for a foreign class instead of throwing, which
    // is what makes a wrong source a silent no-op.
    if (auto* other = dynamic_cast<const TRUVLockParamsEditor*>(&source)) {
        delay_ = other->delay_;
        retryCount_ = other->retryCount_;
    }
}

void TRUVLockParamsEditor::SetDelay(int32_t value)
{
    // Zero is a valid delay, whereas SetRetryCount below refuses zero.
    if (value >= 0)
        delay_ = value;
}

void TRUVLockParamsEditor::SetRetryCount(int32_t value)
{
    if (value > 0)
        retryCount_ = value;
}

void TRUVLockParamsEditor::GetLockParams(TRUVBaseSession& session) const
{
    session.RetryCount = retryCount_;
    session.Delay = delay_;
}

// --- options ---

TRUVOptionsEditor::TRUVOptionsEditor() : maxSessionCount_(std::min(DefaultMaxSessionCount, 1000000)) {}

void TRUVOptionsEditor::Assign(const TPersistent& source)
{
    if (auto* other = dynamic_cast<const TRUVOptionsEditor*>(&source)) {
        maxSessionCount_ = other->maxSessionCount_;
        pageSize_ = other->pageSize_;
        extentPageCount_ = other->extentPageCount_;
        randomSearchRetryCount_ = other->randomSearchRetryCount_;
    }
}

void TRUVOptionsEditor::SetMaxSessionCount(int32_t value) { maxSessionCount_ = std::clamp(value, 1, 1000000); }
// Clamping replaces the old value even when the input is out of range: 70000 stores 65535 and 1
// stores 128.
void TRUVOptionsEditor::SetPageSize(int32_t value) { pageSize_ = std::clamp(value, 128, 65535); }
void TRUVOptionsEditor::SetExtentPageCount(int32_t value) { extentPageCount_ = std::clamp(value, 4, 100); }
void TRUVOptionsEditor::SetRandomSearchRetryCount(int32_t value)
{
    randomSearchRetryCount_ = std::clamp(value, 1, 100);
}

void TRUVOptionsEditor::GetOptions(TRUVBaseSession& session) const
{
    session.MaxSessionCount = maxSessionCount_;
    session.PageSize = pageSize_;
    session.ExtentPageCount = extentPageCount_;
    session.RandomSearchRetryCount = randomSearchRetryCount_;
}

// Bypasses the clamping setters, so the setters' ranges need not hold for values loaded from a
// session, and GetOptions passes them on unchanged.
void TRUVOptionsEditor::SetOptions(const TRUVBaseSession& session)
{
    maxSessionCount_ = session.MaxSessionCount;
    pageSize_ = session.PageSize;
    extentPageCount_ = session.ExtentPageCount;
    randomSearchRetryCount_ = session.RandomSearchRetryCount;
}

// --- encryption ---

TRUVCryptoParamsEditor::TRUVCryptoParamsEditor() : key_(kCryptoKeyBytes), password_(EngineDefaultPassword()) {}

TRUVCryptoParamsEditor::~TRUVCryptoParamsEditor()
{
    key_.Clear();
    // The key size and the vector are plain members that do not clear themselves, so they are
    // zeroed by hand.
    SecureZero(&keySize_, sizeof keySize_);
    SecureZero(vector_.data(), vector_.size());
    wipePassword();
}

// Leaves the password empty. Callers either store a new one straight afterwards or, like
// SetKeySize, mean to have none.
void TRUVCryptoParamsEditor::wipePassword() noexcept
{
    // The text's own buffer is wiped with zeros when it is cleared; the
    // 0xFF pass keeps the editor's documented overwrite.
    if (!password_.empty())
        SecureFill(const_cast<uint8_t*>(password_.data()), password_.size(), 0xFF);
    password_.Clear();
}

void TRUVCryptoParamsEditor::Assign(const TPersistent& source)
{
    auto* other = dynamic_cast<const TRUVCryptoParamsEditor*>(&source);
    // The self check is needed because the password is wiped before it is copied. Without it,
    // assigning an editor to itself would clone an already empty password.
    if (other == nullptr || other == this)
        return;
    wipePassword();
    key_ = other->key_.Clone();
    keySize_ = other->keySize_;
    vector_ = other->vector_;
    password_ = other->password_.Clone();
    algorithm_ = other->algorithm_;
    mode_ = other->mode_;
    useInitVector_ = other->useInitVector_;
}

void TRUVCryptoParamsEditor::SetKeySize(int32_t value)
{
    // The range is checked before anything changes, so a refused size leaves both the old key size
    // and the password in place.
    if (value < 0 || value > kMaxKeySize)
        throw ERUVException::Fmt(10720, "Error setting Key, invalid KeySize = %d. KeySize should be >= 0 and < %d",
                                 value, kMaxKeySize);
    keySize_ = value;
    // Happens even when the size is unchanged: SetKeySize(56) on a new editor drops the default
    // password. To have both, call SetKeySize first and SetPassword after it.
    wipePassword();
}

void TRUVCryptoParamsEditor::SetPassword(std::string_view value)
{
    // The old text is overwritten before value is read, so value must not be a view into this
    // editor's own password, such as the one Password() returns.
    wipePassword();
    password_.Assign(value);
}

void TRUVCryptoParamsEditor::GetCryptoInfo(TRUVCryptoInfo& info) const
{
    info.Key = key_.Clone();
    // keySize_ is at most 56, so narrowing it to 16 bits loses nothing.
    info.KeySize = static_cast<uint16_t>(keySize_);
    info.InitVector = vector_;
    info.Password = password_.Clone();
    info.CryptoAlgorithm = CryptoAlgorithmToEngine(algorithm_);
    info.CryptoMode = CryptoModeToEngine(mode_);
    info.UseInitVector = useInitVector_ ? 1 : 0;
}

void TRUVCryptoParamsEditor::SetCryptoInfo(const TRUVCryptoInfo& info)
{
    wipePassword();
    key_.Reset(kCryptoKeyBytes);
    // The copy is bounded by both buffers: a 16-byte key fills the first 16 bytes, and one longer
    // than the editor's buffer is cut.
    std::copy_n(info.Key.data(), std::min(info.Key.size(), key_.size()), key_.data());
    // An oversized record is cut down instead of refused as in SetKeySize: 60 becomes 56.
    keySize_ = std::min<int32_t>(info.KeySize, kMaxKeySize);
    vector_ = info.InitVector;
    password_ = info.Password.Clone();
    algorithm_ = CryptoAlgorithmFromEngine(info.CryptoAlgorithm);
    mode_ = CryptoModeFromEngine(info.CryptoMode);
    useInitVector_ = info.UseInitVector != 0;
}

// --- network settings ---

void TRUVNetworkSettingsEditor::copyNetworkSettings(const TRUVNetworkSettingsEditor& source)
{
    packetSize_ = source.packetSize_;
    MaxThreadCount = source.MaxThreadCount;
    ConnectionParamsTunning = source.ConnectionParamsTunning;
    TestPacketCount = source.TestPacketCount;
    DisconnectRetryCount = source.DisconnectRetryCount;
    DisconnectDelay = source.DisconnectDelay;
}

void TRUVNetworkSettingsEditor::Assign(const TPersistent& source)
{
    // Compares class names because a dynamic_cast would also accept the derived client editor.
    // Equal names are what justify the static_cast.
    if (source.ClassName() == ClassName())
        copyNetworkSettings(static_cast<const TRUVNetworkSettingsEditor&>(source));
}

void TRUVNetworkSettingsEditor::SetPacketSize(int32_t value)
{
    // An out-of-range size keeps the previous one instead of being clamped: 127 on a new editor
    // leaves 8192.
    if (value >= 128 && value <= 65507)
        packetSize_ = value;
}

void TRUVClientNetworkSettingsEditor::Assign(const TPersistent& source)
{
    auto* other = dynamic_cast<const TRUVClientNetworkSettingsEditor*>(&source);
    if (other == nullptr)
        return;
    // packetSize_ is private to the base class, so the six inherited values go through its
    // protected helper. The twelve below belong to this class.
    copyNetworkSettings(*other);
    ConnectRetryCount = other->ConnectRetryCount;
    ConnectDelay = other->ConnectDelay;
    StartReceiveTimeOut = other->StartReceiveTimeOut;
    ReceiveTimeOut = other->ReceiveTimeOut;
    ReceiveSleep = other->ReceiveSleep;
    MinSendTimeOut = other->MinSendTimeOut;
    SendTimeOut = other->SendTimeOut;
    WaitForSendSleep = other->WaitForSendSleep;
    ResendDelay = other->ResendDelay;
    RequestDelay = other->RequestDelay;
    WaitForTimeOut = other->WaitForTimeOut;
    ThreadsTerminateDelay = other->ThreadsTerminateDelay;
}

// --- connection ---

void TRUVConnectionParamsEditor::Assign(const TPersistent& source)
{
    if (auto* other = dynamic_cast<const TRUVConnectionParamsEditor*>(&source)) {
        // Host, ports, ServerID, DatabaseName and the compression settings of the target stay as
        // they were.
        CryptoParams.Assign(other->CryptoParams);
        NetworkSettings.Assign(other->NetworkSettings);
    }
}

// DatabaseName is not put into the record, so whoever needs it reads it from the editor.
void TRUVConnectionParamsEditor::GetConnectParams(TRUVConnectParams& params) const
{
    const TRUVClientNetworkSettingsEditor& net = NetworkSettings;
    params.ConnectionParamsTunning = net.ConnectionParamsTunning;
    params.CompressionAlgorithm = CompressionAlgorithmToEngine(CompressionAlgorithm);
    params.CompressionMode = CompressionMode;
    CryptoParams.GetCryptoInfo(params.CryptoInfo);
    params.RemoteHost = RemoteHost;
    params.RemotePort = RemotePort;
    params.LocalPort = LocalPort;
    params.ServerID = ServerID;
    params.PacketSize = net.PacketSize();
    params.MaxThreadCount = net.MaxThreadCount;
    params.TestPacketCount = net.TestPacketCount;
    params.ConnectRetryCount = net.ConnectRetryCount;
    params.ConnectDelay = net.ConnectDelay;
    params.StartReceiveTimeOut = net.StartReceiveTimeOut;
    params.ReceiveTimeOut = net.ReceiveTimeOut;
    params.ReceiveSleep = net.ReceiveSleep;
    params.MinSendTimeOut = net.MinSendTimeOut;
    params.SendTimeOut = net.SendTimeOut;
    params.WaitForSendSleep = net.WaitForSendSleep;
    params.ResendDelay = net.ResendDelay;
    params.RequestDelay = net.RequestDelay;
    params.DisconnectRetryCount = net.DisconnectRetryCount;
    params.DisconnectDelay = net.DisconnectDelay;
    params.WaitForTimeOut = net.WaitForTimeOut;
    params.ThreadsTerminateDelay = net.ThreadsTerminateDelay;
}

// --- backup ---

void TRUVBackupParamsEditor::Assign(const TPersistent& source)
{
    if (auto* other = dynamic_cast<const TRUVBackupParamsEditor*>(&source)) {
        CompressionAlgorithm = other->CompressionAlgorithm;
        CompressionMode = other->CompressionMode;
        // The crypto editor's copy assignment is deleted, so its own Assign does the work, wiping
        // the old password and cloning the secrets.
        CryptoParams.Assign(other->CryptoParams);
        Description = other->Description;
        BlockSize = other->BlockSize;
    }
}

}  // namespace ruv
