// The test server's session service: the session requests of the client
// answered from the engine files of one folder, each through the engine's
// own in-process session.
#include "base/errors/errors.h"
#include "engine/base/byte_order.h"
#include "engine/core/local_session.h"
#include "engine/net/testserver/command_parameters.h"
#include "engine/net/testserver/served_session.h"
#include "engine/net/testserver/test_server.h"

#include <sys/stat.h>

#include <cstring>
#include <sstream>

namespace ruv {

using namespace testserver;

namespace {

// How the log shows settings: the password and the key by their lengths.
std::string describeCrypto(const TRUVCryptoInfo& info)
{
    // The scan folds the key bytes into one flag, so the log can tell whether any of them is
    // nonzero without printing one.
    bool keyZero = true;
    for (size_t i = 0; i < info.Key.size(); ++i)
        keyZero = keyZero && info.Key.data()[i] == 0;
    std::ostringstream text;
    text << " cipher=" << int(info.CryptoAlgorithm) << " password-length=" << info.Password.size()
         << " key=" << (keyZero ? "zero" : "set") << " key-size=" << info.KeySize;
    return text.str();
}




// stat follows symbolic links, so a link to a regular file counts. A directory, a missing path or
// a failed stat gives false.
bool fileThere(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

// The first byte of a message is its kind: 0 here for text, 1 for binary, 2 for a stream.
std::vector<uint8_t> TextMessage(const std::string& text)
{
    std::vector<uint8_t> message{0};
    putText(message, text);
    return message;
}

// The length goes through int32_t, so the payload has to stay below 2 GiB for the count to match
// the bytes after it.
std::vector<uint8_t> BinaryMessage(const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> message{1};
    putInt32(message, int32_t(bytes.size()));
    message.insert(message.end(), bytes.begin(), bytes.end());
    return message;
}

// The length takes eight little-endian bytes here: 300 bytes of payload give 2, then 2C 01 and six
// zero bytes, then the payload, 309 bytes in all.
std::vector<uint8_t> StreamMessage(const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> message{2};
    uint8_t size[8];
    StoreInt64LE(size, int64_t(bytes.size()));
    message.insert(message.end(), size, size + 8);
    message.insert(message.end(), bytes.begin(), bytes.end());
    return message;
}

// The parameters follow the code directly, so callers begin them with a space. The flush hands the
// line on before the request runs.
void TTestServer::logRequest(const TSession& session, int code, const std::string& parameters)
{
    if (!requestLog_)
        return;
    *requestLog_ << "session " << session.SessionID << " request " << code << parameters << '\n';
    requestLog_->flush();
}

// Dispatches on the first byte. The cases handled here read their parameters in wire order and log
// them before they use an engine session, so a request the engine refuses still shows in the log.
std::vector<uint8_t> TTestServer::serveCommand(TSession& session, const std::vector<uint8_t>& command)
{
    // This has to precede command[0], which an empty vector does not have. A command of 11 bytes
    // is answered under code 0, whatever its first byte.
    if (command.size() < 12)
        return replyOf(0, replyFailed);
    const uint8_t code = command[0];
    TParameters parameters(command);
    // The file a request names: a plain name inside the folder.
    auto fileOf = [&](const std::string& name) {
        // A NUL is refused because c_str() would end the path there, so the file opened would
        // differ from the name given. "a..b" passes, "../a" fails on its slash.
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
            name.find('\\') != std::string::npos || name.find('\0') != std::string::npos)
            throw ERUVException::Fmt(60046, "Database '%s' is not a file name of the served folder", name.c_str());
        return options_.Folder + "/" + name;
    };
    // A session of the engine for a named file, attached or not.
    auto prepared = [&](TRUVLocalSession& engine, const std::string& name) {
        engine.DatabaseFileName = fileOf(name);
        engine.DatabaseName = engine.DatabaseFileName;
        // Request 1 sends four of these settings back to the client; RetryCount and Delay stay on
        // this side.
        engine.MaxSessionCount = 367;
        engine.PageSize = 4096;
        engine.ExtentPageCount = 8;
        engine.RandomSearchRetryCount = 10;
        engine.RetryCount = 10;
        engine.Delay = 50;
    };
    std::string logged;
    try {
        std::vector<uint8_t> reply = replyOf(code, replyDone);
        // Byte 1 of a reply is its status, so a yes or no answer replaces replyDone instead of
        // adding a byte.
        auto yesNo = [&](bool answer) { reply[1] = answer ? replyYes : replyNo; };
        // Tests Engine and not OwnEngine: the first SQL request moves OwnEngine into its database
        // component, while Engine goes on pointing at the same session.
        auto signedIn = [&]() -> TRUVLocalSession& {
            if (!session.Engine)
                throw ERUVException(60048, "The session has not signed in to a database");
            return *session.Engine;
        };
        switch (code) {
            case 1: {
                const std::string name = parameters.text();
                TRUVCryptoInfo crypto = parameters.crypto();
                logged = " name=" + name + describeCrypto(crypto);
                // The settings are logged before crypto is moved into the engine session below.
                logRequest(session, code, logged);
                auto engine = std::make_unique<TRUVLocalSession>();
                prepared(*engine, name);
                if (options_.Create && !fileThere(engine->DatabaseFileName))
                    engine->CreateDatabase();
                engine->CryptoInfo = std::move(crypto);
                // The old sign-in ends only once the name is accepted and any file creation has
                // succeeded, so a failure up to here leaves it usable. If SetConnected then
                // throws, the session is signed out and later requests get error 60048.
                session.SignOut();
                engine->SetConnected(true);
                putInt32(reply, engine->MaxSessionCount);
                putInt32(reply, engine->PageSize);
                putInt32(reply, engine->ExtentPageCount);
                putInt32(reply, engine->RandomSearchRetryCount);
                reply.push_back(engine->ReadOnly ? 255 : 0);
                session.OwnEngine = std::move(engine);
                session.Engine = session.OwnEngine.get();
                return reply;
            }
            // These four need no sign-in: each asks a temporary engine session that is never
            // connected here and ends with the request.
            case 3: case 9: case 10: case 11: {
                const std::string name = parameters.text();
                logged = " name=" + name;
                TRUVCryptoInfo crypto;
                if (code == 11) {
                    crypto = parameters.crypto();
                    logged += describeCrypto(crypto);
                }
                logRequest(session, code, logged);
                TRUVLocalSession engine;
                prepared(engine, name);
                // Request 3 answers before the file test below, since a missing file is an
                // ordinary answer for it but error 10105 for the other three.
                if (code == 3) {
                    yesNo(engine.DatabaseFileExists());
                    return reply;
                }
                if (!fileThere(engine.DatabaseFileName))
                    throw ERUVException::Fmt(10105, "Database file '%s' does not exists", name.c_str());
                engine.CryptoInfo = std::move(crypto);
                yesNo(code == 9 ? engine.IsEncrypted() : code == 10 ? engine.HasPassword() : engine.CheckPassword());
                return reply;
            }
            case 4: {
                logRequest(session, code, "");
                std::vector<std::string> names;
                signedIn().GetTableNames(names);
                putInt32(reply, int32_t(names.size()));
                for (const std::string& name : names)
                    putText(reply, name);
                return reply;
            }
            case 5: {
                const std::string name = parameters.text();
                logRequest(session, code, " name=" + name);
                yesNo(signedIn().TableExists(name));
                return reply;
            }
            case 6: {
                logRequest(session, code, "");
                uint8_t value[8];
                StoreDoubleLE(value, signedIn().GetFormatVersion());
                reply.insert(reply.end(), value, value + 8);
                return reply;
            }
            case 7: case 8: {
                logRequest(session, code, "");
                putInt32(reply, code == 7 ? signedIn().GetPageCount() : signedIn().GetFreePageCount());
                return reply;
            }
            case 12:
                logRequest(session, code, "");
                yesNo(signedIn().InTransaction());
                return reply;
            case 13:
                logRequest(session, code, "");
                signedIn().StartTransaction();
                return reply;
            case 14: {
                const uint8_t flush = parameters.byte();
                logRequest(session, code, " flush=" + std::to_string(flush));
                signedIn().Commit(flush != 0);
                return reply;
            }
            case 15:
                logRequest(session, code, "");
                signedIn().Rollback();
                return reply;
            default:
                // 42 also lies in the range 16 to 43, so it must be tested first. Both services
                // get the whole command and parse it again from the start.
                if (code == 42)
                    return serveSQLCommand(session, command);
                if (code >= 16 && code <= 43)
                    return serveCursorCommand(session, command);
                // Codes such as 2 or 44 end here, logged without parameters and answered as error
                // 60049.
                logRequest(session, code, "");
                throw ERUVException::Fmt(60049, "Request %d is not served", int(code));
        }
    } catch (const std::exception& error) {
        // A partly filled reply is local to the try block and is dropped; the failure reply is
        // built afresh from the code and the error.
        return failureReply(code, error);
    }
}

}  // namespace ruv
