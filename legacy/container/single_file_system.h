// TVSingleFileSystem: the single-file container as the engine opens it. It
// creates or opens the container's pages (page_file_manager.h), tests the
// password of an encrypted container before anything else is read, and
// asks its owner for the password of a user file through a callback (this
// layer shows no window).
#pragma once

#include "crypto/engine/secure_buffer.h"
#include "legacy/container/page_file_manager.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace ruv::legacy {

class TVSingleFileSystem {
public:
    // Called with the user file's name and the password (in and out); sets
    // cancel to give up.
    using TPasswordEvent = std::function<void(const std::string& fileName, std::string& password, bool& cancel)>;
    using TDiskFullEvent = std::function<void()>;

    struct Options {
        bool inMemory = false;
        std::string password;
        std::string hintQuestion;
        std::string hintAnswer;
        int32_t pageSize = 4096;
        int32_t extentPageCount = 8;
        int64_t maxPartSize = -1;  // -1: from the volume
    };

    // Creates (mode 0xFFFF) or opens the container. An in-memory container
    // asked to be created over an existing file loads that file instead
    // (and never writes it). Opening an encrypted container with a password
    // that does not open it raises EContainerPassword
    // "TVSingleFileSystem.Create - invalid password specified, file name =
    // "<name>"". Raises what TPageFileManager raises.
    TVSingleFileSystem(const std::string& fileName, uint16_t mode, const Options& options);
    ~TVSingleFileSystem();
    TVSingleFileSystem(const TVSingleFileSystem&) = delete;
    TVSingleFileSystem& operator=(const TVSingleFileSystem&) = delete;

    bool IsEncrypted() const { return pages_->Header().Encrypted(); }
    bool ReadOnly() const { return pages_->ReadOnly(); }
    bool Exclusive() const { return pages_->Exclusive(); }
    uint16_t Mode() const { return mode_; }
    const std::string& FileName() const { return fileName_; }
    TPageFileManager& Pages() { return *pages_; }
    // The container's password while it is encrypted, empty otherwise.
    std::string_view Password() const { return password_.view(); }

    TPasswordEvent OnPassword;
    TDiskFullEvent OnDiskFull;
    // Asks OnPassword for a user file's password; without a handler the
    // request is cancelled.
    void AskPassword(const std::string& fileName, std::string& password, bool& cancel);
    void DoDiskFull();

private:
    std::string fileName_;
    uint16_t mode_;
    TSecretText password_;
    std::unique_ptr<TPageFileManager> pages_;
};

}  // namespace ruv::legacy
