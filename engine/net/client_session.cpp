// The network session's command buffers and the client session.
#include "engine/net/client_session.h"

#include "base/errors/errors.h"
#include "crypto/engine/secure_buffer.h"
#include "engine/base/byte_order.h"
#include "engine/base/streams.h"
#include "engine/storage/crypto_info_stream.h"

#include <algorithm>
#include <cstring>

namespace ruv {

namespace {


// Overwrites a memory stream's bytes and empties it.
void wipeStream(TRUVMemoryStream& stream)
{
    // An empty stream may have no memory behind it, so both the pointer and the size are tested
    // before memset. The wipe comes before SetSize(0), since afterwards the size that tells how
    // much to overwrite is gone.
    if (stream.Memory() != nullptr && stream.GetSize() > 0)
        std::memset(stream.Memory(), 0, size_t(stream.GetSize()));
    stream.SetSize(0);
}

// The same settings without password and key: what a database without a
// cipher needs of them.
TRUVCryptoInfo withoutSecrets(const TRUVCryptoInfo& info)
{
    // Starts from a default object and copies the harmless fields one by one, so a field not
    // listed here, such as Password or KeySize, keeps its default and does not reach the stream.
    TRUVCryptoInfo plain;
    plain.InitVector = info.InitVector;
    plain.CryptoAlgorithm = info.CryptoAlgorithm;
    plain.CryptoMode = info.CryptoMode;
    plain.UseInitVector = info.UseInitVector;
    return plain;
}

}  // namespace

// Tells whether the settings carry a secret of the user's own. With craNone the answer is false
// even if a password is set; WriteCryptoSettings matches this by stripping the secrets in that
// case.
bool HoldsOwnSecret(const TRUVCryptoInfo& info, std::string_view defaultPassword)
{
    if (info.CryptoAlgorithm == craNone)
        return false;
    // A password that is present decides the answer by itself: one equal to the default password
    // is not the user's own. KeySize counts just when the password is empty.
    if (!info.Password.empty())
        return info.Password.view() != defaultPassword;
    return info.KeySize > 0;
}

// --- network session ---

TRUVNetworkSession::TRUVNetworkSession()
    : RequestStream(std::make_unique<TRUVMemoryStream>()), ReplyStream(std::make_unique<TRUVMemoryStream>())
{
}

// The streams can still hold passwords or row data, so their bytes are overwritten while the
// unique_ptrs still own the memory.
TRUVNetworkSession::~TRUVNetworkSession()
{
    wipeStream(*RequestStream);
    wipeStream(*ReplyStream);
}

// Joins RequestHeader and the parameters into one block and hands it to SendBuffer. Exceptions
// derived from std::exception do not leave this method: they are reported as 60041, the link is
// marked lost and the result is false. A caller must therefore test the result.
bool TRUVNetworkSession::SendCommand()
{
    const int32_t parameters = int32_t(RequestStream->GetSize());
    // The block is a copy, so the request stream can be wiped before sending starts and holds
    // nothing more even when SendBuffer throws. With no parameters the block is the bare header.
    TSecureBuffer buffer(size_t(CommandHeaderSize + parameters));
    std::memcpy(buffer.data(), RequestHeader, CommandHeaderSize);
    if (parameters > 0)
        std::memcpy(buffer.data() + CommandHeaderSize, RequestStream->Memory(), size_t(parameters));
    RequestStream->SetPosition(0);
    wipeStream(*RequestStream);
    auto failed = [&](int32_t nativeError, const std::string& message) {
        const std::string text =
            ERUVException::Fmt(60041, "Error sending command (request = %d, reply = %d) in session %d: %s",
                               int(RequestHeader[0]), int(RequestHeader[1]), SessionID, message.c_str())
                .what();
        ReportError(60041, nativeError, text);
        return text;
    };
    try {
        SendBuffer(buffer.data(), int32_t(buffer.size()));
        return true;
    } catch (const ERUVException& error) {
        // Reporting comes first, so the failure text is stored before the link state changes and
        // any disconnect handler runs.
        failed(error.NativeError(), error.what());
        // 40080 is the code this unit uses for a session that has already been terminated. For
        // other codes SetConnected(false) closes the transport; it also clears Connected, so the
        // ConnectionLost that follows finds nothing to announce.
        if (error.NativeError() != 40080)
            SetConnected(false);
        ConnectionLost();
    } catch (const std::exception& error) {
        failed(-1, error.what());
        ConnectionLost();
    }
    return false;
}

// Splits a received block into ReplyHeader and ReplyStream and rewinds the stream, ready for the
// reading methods. A block exactly as long as the header is valid and leaves an empty body; a
// shorter one throws 11511 before any state changes.
void TRUVNetworkSession::ReceiveMessage(const uint8_t* buffer, int32_t size)
{
    if (size < CommandHeaderSize || buffer == nullptr)
        throw ERUVException::Fmt(11511,
                                 "Error - invalid command buffer received, buffer size = %d, command header size = %d",
                                 size, CommandHeaderSize);
    ReplyReceived = 1;
    std::memcpy(ReplyHeader, buffer, CommandHeaderSize);
    wipeStream(*ReplyStream);
    if (size > CommandHeaderSize)
        ReplyStream->Write(buffer + CommandHeaderSize, size - CommandHeaderSize);
    ReplyStream->SetPosition(0);
}

// --- client session ---

TRUVClientSession::TRUVClientSession() = default;

// Closes the session in two steps: SetConnected(false) ends a live connection but returns at once
// when Connected is false, so releaseTransport then deals with a channel that may still exist.
// Exceptions are caught because one escaping a destructor would end the program.
TRUVClientSession::~TRUVClientSession()
{
    try {
        SetConnected(false);
    } catch (const std::exception& error) {
        ReportError(60043, -1, error.what());
    }
    // A channel a failed sign-in or a lost link left behind.
    releaseTransport();
    // This wait belongs in the body, where the session's members still exist; after it they are
    // destroyed, and a manager call still using the session would touch freed memory.
    if (ClientConnectionManager != nullptr)
        ClientConnectionManager->WaitForManagerCalls(*this);
}

// Frees the session's channel if it has one. After a disconnect by the server it first gives the
// packet thread time to do so, and disconnects itself when that does not happen in time. It throws
// nothing derived from std::exception from the disconnect, but reports it as 60043.
void TRUVClientSession::releaseTransport()
{
    if (ClientConnectionManager == nullptr)
        return;
    TRUVClientConnectionManager& manager = *ClientConnectionManager;
    const std::shared_ptr<SessionChannel> channel = manager.ChannelOf(*this);
    if (channel == nullptr)
        return;
    if (serverEnded_) {
        // The packet thread that took the server's disconnect frees it.
        std::unique_lock lock(manager.Lock);
        // The wait lasts at least one second: a ThreadsTerminateDelay of 200 gives 1000 ms, one of
        // 5000 gives 5000 ms. It is cut into slices of at most 10 ms, so ListsAlive is tested
        // again even if no notification comes.
        const int64_t deadline = NetClockMilliseconds() + std::max(ConnectParams.ThreadsTerminateDelay, 1000);
        while (channel->ListsAlive && NetClockMilliseconds() < deadline)
            manager.Changed.wait_until(lock, NetClockPoint(std::min(deadline, NetClockMilliseconds() + 10)));
        // If the lists are gone, the other thread has finished the work. Otherwise the lock is
        // released at the end of this block, so DisconnectTransport below runs without holding it.
        if (!channel->ListsAlive)
            return;
    }
    try {
        DisconnectTransport();
    } catch (const std::exception& error) {
        ReportError(60043, -1, error.what());
    }
}

// Builds the exception without throwing it, so that both refusal paths in SetConnected raise the
// same 11335 text.
ERUVException TRUVClientSession::connectRefusal() const
{
    return ERUVException::Fmt(11335,
                              "Cannot connect to remote database server. Check connection parameters and ensure "
                              "that server is started. RemoteHost = %s, RemotePort = %d, LocalPort = %d, "
                              "ServerID = %d",
                              ConnectParams.RemoteHost.c_str(), ConnectParams.RemotePort, ConnectParams.LocalPort,
                              ConnectParams.ServerID);
}

void TRUVClientSession::ConnectTransport(bool tune)
{
    if (ClientConnectionManager == nullptr)
        throw ERUVException(20007, "Database Engine is not initialized");
    ClientConnectionManager->Connect(*this, tune);
}

// Without a manager there is nothing to close, so this returns quietly, while the connecting,
// sending and receiving methods throw 20007. The cleanup paths can thus call it after the engine
// is gone.
void TRUVClientSession::DisconnectTransport()
{
    if (ClientConnectionManager != nullptr)
        ClientConnectionManager->Disconnect(*this);
}

std::vector<uint8_t> TRUVClientSession::ReceiveTransportReply()
{
    if (ClientConnectionManager == nullptr)
        throw ERUVException(20007, "Database Engine is not initialized");
    return ClientConnectionManager->ReceiveReply(*this);
}

// The inherited SendCommand reaches the manager through this method. What it throws here decides
// how SendCommand reports the failure and whether it closes the connection.
void TRUVClientSession::SendBuffer(const uint8_t* buffer, int32_t size)
{
    if (ClientConnectionManager == nullptr)
        throw ERUVException(20007, "Database Engine is not initialized");
    ClientConnectionManager->SendData(*this, buffer, ptCommand, size);
}

void TRUVClientSession::SendMessage(const uint8_t* buffer, int32_t size)
{
    if (ClientConnectionManager == nullptr)
        throw ERUVException(20007, "Database Engine is not initialized");
    ClientConnectionManager->SendMessage(*this, buffer, size);
}

// Refuses to send a user's own database secret over a connection that is not itself protected by a
// user's own password or key. A database with the default password or with craNone passes on any
// connection.
void TRUVClientSession::checkSecretMayTravel(const TRUVCryptoInfo& info)
{
    if (HoldsOwnSecret(info, DefaultPassword.view()) && !HoldsOwnSecret(ConnectParams.CryptoInfo, DefaultPassword.view()))
        throw ERUVException(SecretNeedsEncipheredConnection,
                            "Cannot send the database password to the server: the connection must be enciphered "
                            "with a password or key of the user's own (ConnectionParams.CryptoParams) to carry it");
}

void TRUVClientSession::emptyStreams()
{
    wipeStream(*RequestStream);
    wipeStream(*ReplyStream);
}

// Connecting opens the transport, then signs in with rqConnect and takes the database's settings
// from the reply; a failure throws. Disconnecting reports its errors as 60043 instead of throwing
// them. Asking for the state the session is already in does nothing.
void TRUVClientSession::SetConnected(bool connected)
{
    if (connected) {
        if (Connected)
            return;
        // Checked before the transport is opened, so a refused secret costs no connection and
        // leaves the state untouched.
        checkSecretMayTravel(CryptoInfo);
        // Clears Connecting on each way out of this branch, exceptions included. A flag left at
        // true would make CheckConnection take a later disconnect for a refusal and skip its
        // notice.
        struct TConnecting {
            std::atomic<bool>& Flag;
            ~TConnecting() { Flag = false; }
        } connecting{Connecting};
        // The channel of a connection the server ended must go before a new one is made. This has
        // to precede the reset of serverEnded_ below, because releaseTransport reads that flag to
        // decide whether to wait.
        if (serverEnded_)
            releaseTransport();
        refusedWhileConnecting_ = false;
        serverEnded_ = false;
        Connecting = true;
        try {
            ConnectTransport(true);
        } catch (const ERUVException& error) {
            // CheckConnection may have run on another thread during the call. A refusal by the
            // server then explains the failure better than the transport's own error, so it takes
            // precedence.
            if (refusedWhileConnecting_)
                throw connectRefusal();
            const std::string text = ERUVException::Fmt(60044,
                                                         "Error connecting client session to server (host = %s, "
                                                         "port = %d, server ID = %d): %s",
                                                         ConnectParams.RemoteHost.c_str(), ConnectParams.RemotePort,
                                                         ConnectParams.ServerID, error.what())
                                         .what();
            ReportError(60044, error.NativeError(), text);
            throw;
        }
        // The transport call can return normally although the server has refused in the meantime.
        // The new transport is closed again, and an error in doing so is dropped because the
        // refusal is what the caller must see.
        if (refusedWhileConnecting_) {
            try {
                DisconnectTransport();
            } catch (const std::exception&) {
            }
            throw connectRefusal();
        }
        // The state is set before the sign-in because SendCommand and ReceiveReply give up at once
        // while NoConnection is true. The handler below takes it back if the sign-in fails.
        Connected = true;
        NoConnection = false;
        try {
            BeginRequest(rqConnect);
            WriteString(DatabaseName, 11315, 11315);
            WriteCryptoSettings(CryptoInfo, 11315);
            if (!SendCommand())
                throw ERUVException(11512, "Cannot connect to server - send command failed");
            if (!ReceiveReply())
                throw ERUVException(11513, "Cannot connect to server - receive command failed");
            CheckReply(ReplyDone);
            // The braces guarantee evaluation from left to right, so the four reads follow the
            // order of the reply; as function arguments they could run in any order. With the
            // read-only byte after them, the body needs 4 * 4 + 1 = 17 bytes.
            const int32_t options[4] = {ReadInt32(10871), ReadInt32(10871), ReadInt32(10871), ReadInt32(10871)};
            const uint8_t readOnly = ReadUInt8FromStream(*ReplyStream, 11066);
            MaxSessionCount = options[0];
            PageSize = options[1];
            ExtentPageCount = options[2];
            RandomSearchRetryCount = options[3];
            // The server can add read-only, never take it away.
            ReadOnly = ReadOnly || readOnly != 0;
            emptyStreams();
        } catch (...) {
            emptyStreams();
            Connected = false;
            NoConnection = true;
            throw;
        }
        return;
    }
    if (!Connected)
        return;
    // Both flags change before the transport is closed, so requests are refused from here on and a
    // loss noticed during the closing finds Connected false and does not call OnServerDisconnect.
    NoConnection = true;
    Connected = false;
    emptyStreams();
    try {
        if (serverEnded_)
            releaseTransport();
        else
            DisconnectTransport();
    } catch (const std::exception& error) {
        const auto* engine = dynamic_cast<const ERUVException*>(&error);
        ReportError(60043, engine != nullptr ? engine->NativeError() : -1,
                    ERUVException::Fmt(60043, "Error disconnecting client session %d: %s", SessionID, error.what())
                        .what());
    }
}

// --- requests ---

void TRUVClientSession::BeginRequest(uint8_t code)
{
    std::memset(RequestHeader, 0, CommandHeaderSize);
    RequestHeader[0] = code;
    wipeStream(*RequestStream);
}

// Writes a 32-bit byte count and then the bytes without a terminator: "abc" becomes the count 3
// and three bytes, an empty text just the count 0. ReadString reads the same layout.
void TRUVClientSession::WriteString(const std::string& text, int32_t lengthError, int32_t bytesError)
{
    WriteInt32ToStream(*RequestStream, int32_t(text.size()), lengthError);
    if (!text.empty())
        WriteBufferToStream(text.data(), int32_t(text.size()), *RequestStream, bytesError);
}

void TRUVClientSession::WriteBoolean(bool value, int32_t errorCode)
{
    WriteUInt8ToStream(*RequestStream, value ? 255 : 0, errorCode);
}

// Repeats the secret check because askYesNo and SetConnected both send settings through here. With
// craNone a password left in the settings passes that check, so it is stripped before anything is
// written.
void TRUVClientSession::WriteCryptoSettings(const TRUVCryptoInfo& info, int32_t errorCode)
{
    checkSecretMayTravel(info);
    if (info.CryptoAlgorithm == craNone)
        SaveCryptoInfoToStream(withoutSecrets(info), *RequestStream, errorCode, false);
    else
        SaveCryptoInfoToStream(info, *RequestStream, errorCode, false);
}

int32_t TRUVClientSession::ReadInt32(int32_t errorCode) { return ReadInt32FromStream(*ReplyStream, errorCode); }

std::string TRUVClientSession::ReadString(int32_t lengthError, int32_t bytesError)
{
    const int32_t length = ReadInt32FromStream(*ReplyStream, lengthError);
    // The length comes from the server, so it is compared with what is left in the reply before
    // memory is allocated. A length of 10 with 6 bytes left throws, as does a negative one.
    if (length < 0 || length > ReplyStream->GetSize() - ReplyStream->GetPosition())
        throw ERUVException::Fmt(bytesError, "Error reading a text of %d bytes from the server's reply", length);
    std::string text(size_t(length), '\0');
    if (length > 0)
        ReadBufferFromStream(text.data(), length, *ReplyStream, bytesError);
    return text;
}

// Stores the failure that raiseExchangeFailure will throw, for cases where no send or receive was
// attempted and so no report filled it in.
void TRUVClientSession::recordSessionLost()
{
    std::lock_guard guard(failureLock_);
    failureNative_ = 40080;
    failureText_ = ERUVException::Fmt(40080,
                                      "Cannot send a comand. Session %d has been terminated. Could be server went "
                                      "off-line.",
                                      SessionID)
                       .what();
}

bool TRUVClientSession::SendCommand()
{
    // The request may already hold a password, so it is wiped even though it is not sent.
    if (NoConnection) {
        wipeStream(*RequestStream);
        recordSessionLost();
        return false;
    }
    // The failure report records what the request raises.
    return TRUVNetworkSession::SendCommand();
}

// Waits for the reply and unpacks it through ReceiveMessage. Failures are reported as 60042 and
// mark the link lost, and the caller gets false. ReplyReceived is cleared first and is set again
// once a block of valid size has come in.
bool TRUVClientSession::ReceiveReply()
{
    if (NoConnection) {
        recordSessionLost();
        return false;
    }
    ReplyReceived = 0;
    try {
        std::vector<uint8_t> reply = ReceiveTransportReply();
        // The raw reply is a second copy of the data, so it is overwritten on success and on
        // exceptions alike. The guard is declared after the vector and is therefore destroyed
        // before it, while the bytes still exist.
        struct TWipe {
            std::vector<uint8_t>& Bytes;
            ~TWipe()
            {
                if (!Bytes.empty())
                    std::memset(Bytes.data(), 0, Bytes.size());
            }
        } wipe{reply};
        ReceiveMessage(reply.data(), int32_t(reply.size()));
        return true;
    } catch (const std::exception& error) {
        const auto* engine = dynamic_cast<const ERUVException*>(&error);
        const int32_t native = engine != nullptr ? engine->NativeError() : -1;
        const std::string text =
            ERUVException::Fmt(60042, "Error receiving command in session %d: %s", SessionID, error.what()).what();
        ReportError(60042, native, text);
        ConnectionLost();
    }
    return false;
}

// Returns if the reply code is the expected one; otherwise it throws the server's error. The error
// body is a 32-bit native code, a 32-bit text length and the text.
void TRUVClientSession::CheckReply(uint8_t expected)
{
    if (ReplyHeader[1] == expected)
        return;
    int32_t native = 60000;
    std::string text = "Unknown error";
    // Two 32-bit numbers take 8 bytes, so a body of 8 bytes or fewer has no text and the defaults
    // 60000 and "Unknown error" stand. A body of 12 bytes can carry a text of 4.
    if (ReplyStream->GetSize() > 8) {
        ReplyStream->SetPosition(0);
        native = ReadInt32FromStream(*ReplyStream, 10860);
        const int32_t length = ReadInt32FromStream(*ReplyStream, 10860);
        if (length < 0 || length > ReplyStream->GetSize() - ReplyStream->GetPosition())
            throw ERUVException::Fmt(10861, "Error reading the server's error text of %d bytes", length);
        text.assign(size_t(length), '\0');
        if (length > 0)
            ReadBufferFromStream(text.data(), length, *ReplyStream, 10861);
        wipeStream(*ReplyStream);
    }
    throw ERUVException::Fmt(native, "Error - remote command failed. ReplyNo = %d, error message:\r\n%s",
                             int(ReplyHeader[1]), text.c_str());
}

void TRUVClientSession::ReportError(int32_t errorCode, int32_t nativeError, const std::string& text)
{
    // Failures to send (60041) and to receive (60042) are kept for raiseExchangeFailure. Others,
    // such as 60043 from closing the link afterwards, go to the handler alone and so cannot
    // replace the real cause. The lock ends before OnError is called.
    if (errorCode == 60041 || errorCode == 60042) {
        std::lock_guard guard(failureLock_);
        failureNative_ = nativeError;
        failureText_ = text;
    }
    if (OnError)
        OnError(errorCode, nativeError, text);
}

void TRUVClientSession::ConnectionLost()
{
    NoConnection = true;
    // The atomic exchange lets one caller see true, so if this and CheckConnection run at the same
    // time on two threads, OnServerDisconnect is called once for the connection.
    if (!Connected.exchange(false))
        return;
    if (OnServerDisconnect)
        OnServerDisconnect(false);
}

// Despite its name this tests nothing: it records that the server has ended the link. During a
// connect it just leaves a mark for SetConnected; otherwise it stops further requests and
// announces the loss with true, where ConnectionLost passes false.
void TRUVClientSession::CheckConnection()
{
    serverEnded_ = true;
    if (Connecting) {
        // The connect call under way ends with 11335 and leaves nothing.
        refusedWhileConnecting_ = true;
        return;
    }
    NoConnection = true;
    if (!Connected.exchange(false))
        return;
    recordSessionLost();
    if (OnServerDisconnect)
        OnServerDisconnect(true);
}

void TRUVClientSession::MessageReceived(std::vector<uint8_t> message)
{
    if (OnMessage)
        OnMessage(std::move(message));
}

// ReceiveReply runs only after a successful send. When the result is false, the reason has been
// stored under failureLock_, and callers follow up with raiseExchangeFailure.
bool TRUVClientSession::exchange() { return SendCommand() && ReceiveReply(); }

void TRUVClientSession::ExchangeOrRaise()
{
    if (!exchange())
        raiseExchangeFailure();
}

void TRUVClientSession::raiseExchangeFailure()
{
    std::lock_guard guard(failureLock_);
    // The report may have been wrapped more than once on its way here; each
    // wrapping added its own number, and the exception adds one again.
    std::string text = failureText_;
    // Strips the endings from the back until none is left: "Link lost - Native error: 12 - Native
    // error: 60041" becomes "Link lost". The marker is 17 characters long, hence the offset. An
    // ending not made up purely of digits belongs to the message and stops the loop.
    for (;;) {
        const size_t at = text.rfind(" - Native error: ");
        if (at == std::string::npos)
            break;
        const std::string number = text.substr(at + 17);
        const bool digits = !number.empty() &&
                            number.find_first_not_of("0123456789") == std::string::npos;
        if (!digits)
            break;
        text.erase(at);
    }
    // A stored code of 0 would look like no error, so -1 takes its place.
    throw ERUVException(failureNative_ != 0 ? failureNative_ : -1, text);
}

// Runs a request that returns no data. The flush byte is written only if withFlush is set, so
// StartTransaction and Rollback send a bare header and their flush argument has no effect.
void TRUVClientSession::runOperation(uint8_t code, bool flush, bool withFlush)
{
    BeginRequest(code);
    if (withFlush)
        WriteBoolean(flush, 10913);
    if (!exchange())
        raiseExchangeFailure();
    CheckReply(ReplyDone);
    emptyStreams();
}

// Asks the server for one number. Without a connection, or if the reply code is not ReplyDone, the
// fallback is returned; a failed exchange throws.
template <typename Value>
Value TRUVClientSession::queryValue(uint8_t code, Value fallback, int32_t errorCode)
{
    if (!Connected)
        return fallback;
    BeginRequest(code);
    if (!exchange())
        raiseExchangeFailure();
    Value value = fallback;
    if (ReplyHeader[1] == ReplyDone) {
        // The value travels in little-endian order, 8 bytes for a double and 4 for an int32_t, and
        // is converted from bytes so that the host's own byte order does not matter.
        uint8_t bytes[sizeof(Value)];
        ReadBufferFromStream(bytes, int32_t(sizeof bytes), *ReplyStream, errorCode);
        if constexpr (std::is_same_v<Value, double>)
            value = LoadDoubleLE(bytes);
        else
            value = LoadInt32LE(bytes);
    }
    emptyStreams();
    return value;
}

double TRUVClientSession::GetFormatVersion() { return queryValue<double>(rqGetFormatVersion, 4.1, 10891); }
int32_t TRUVClientSession::GetPageCount() { return queryValue<int32_t>(rqGetPageCount, 0, 10892); }
int32_t TRUVClientSession::GetFreePageCount() { return queryValue<int32_t>(rqGetFreePageCount, 0, 10893); }

// Asks a yes/no question about the database file, with or without a connection. An unconnected
// session opens a transport just for this question, sends no rqConnect, and closes it afterwards.
// A reply code other than ReplyYes counts as no.
bool TRUVClientSession::askYesNo(uint8_t code, int32_t lengthError, int32_t bytesError, const TRUVCryptoInfo* crypto,
                                 int32_t cryptoError, int32_t sendError, int32_t receiveError)
{
    if (crypto != nullptr)
        checkSecretMayTravel(*crypto);
    const bool wasConnected = Connected;
    if (!wasConnected)
        ConnectTransport(false);
    // An unconnected session normally has NoConnection set, and SendCommand would refuse the
    // request. The guard below sets it back once the question is done.
    NoConnection = false;
    // Created after ConnectTransport has succeeded, so it cleans up on return and on exceptions
    // alike. A connection that existed before the call is kept; just the streams are emptied.
    struct TEnd {
        TRUVClientSession& Session;
        bool WasConnected;
        ~TEnd()
        {
            Session.emptyStreams();
            if (WasConnected)
                return;
            // The channel may already be gone by now, and then there is nothing to disconnect.
            // Errors are caught because this destructor can run while another exception is on its
            // way.
            if (ClientConnectionManager == nullptr || ClientConnectionManager->ChannelOf(Session) != nullptr) {
                try {
                    Session.DisconnectTransport();
                } catch (const std::exception& error) {
                    Session.ReportError(60043, -1, error.what());
                }
            }
            Session.NoConnection = true;
        }
    } end{*this, wasConnected};
    BeginRequest(code);
    WriteString(DatabaseName, lengthError, bytesError);
    if (crypto != nullptr)
        WriteCryptoSettings(*crypto, cryptoError);
    if (!SendCommand())
        throw ERUVException(sendError, SendTerminatedText);
    if (!ReceiveReply())
        throw ERUVException(receiveError, ReceiveTerminatedText);
    return ReplyHeader[1] == ReplyYes;
}

// Errors are turned into false, so false can also mean that the server could not be reached.
// IsEncrypted, HasPassword and CheckPassword let the exception through.
bool TRUVClientSession::DatabaseFileExists()
{
    try {
        return askYesNo(rqDatabaseFileExists, 10873, 10874, nullptr, 0, 11571, 11572);
    } catch (const std::exception&) {
        return false;
    }
}

bool TRUVClientSession::IsEncrypted() { return askYesNo(rqIsEncrypted, 10894, 10895, nullptr, 0, 11573, 11574); }

bool TRUVClientSession::HasPassword() { return askYesNo(rqHasPassword, 10896, 10897, nullptr, 0, 11575, 11576); }

bool TRUVClientSession::CheckPassword()
{
    return askYesNo(rqCheckPassword, 10906, 10907, &CryptoInfo, 11314, 11577, 11578);
}

// The reply holds a count followed by that many texts. A count larger than the body provides ends
// in an exception from ReadString, and names then keeps the entries read so far.
void TRUVClientSession::GetTableNames(std::vector<std::string>& names)
{
    names.clear();
    BeginRequest(rqGetTableNames);
    if (!exchange())
        raiseExchangeFailure();
    CheckReply(ReplyDone);
    const int32_t count = ReadInt32(10878);
    for (int32_t i = 0; i < count; ++i)
        names.push_back(ReadString(10879, 10880));
    emptyStreams();
}

bool TRUVClientSession::TableExists(const std::string& name)
{
    BeginRequest(rqTableExists);
    WriteString(name, 10884, 10885);
    if (!exchange())
        raiseExchangeFailure();
    const bool exists = ReplyHeader[1] == ReplyYes;
    emptyStreams();
    return exists;
}

bool TRUVClientSession::InTransaction()
{
    BeginRequest(rqInTransaction);
    if (!exchange())
        raiseExchangeFailure();
    const bool inTransaction = ReplyHeader[1] == ReplyYes;
    emptyStreams();
    return inTransaction;
}

void TRUVClientSession::StartTransaction() { runOperation(rqStartTransaction, false, false); }
void TRUVClientSession::Commit(bool flush) { runOperation(rqCommit, flush, true); }
void TRUVClientSession::Rollback() { runOperation(rqRollback, false, false); }

// The client session does not offer this operation or RemoveEmbeddedDatabase; both throw at once
// without contacting the server.
void TRUVClientSession::AppendDatabaseToFile(const std::string&, int32_t)
{
    throw ERUVException(11288, NotSupportedText);
}

void TRUVClientSession::RemoveEmbeddedDatabase() { throw ERUVException(11298, NotSupportedText); }

}  // namespace ruv
