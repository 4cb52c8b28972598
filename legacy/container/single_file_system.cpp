// Creating and opening the container, and its owner's callbacks.
#include "legacy/container/single_file_system.h"

#include "legacy/container/container_errors.h"

#include <sys/stat.h>

namespace ruv::legacy {

namespace {

std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

}  // namespace

TVSingleFileSystem::TVSingleFileSystem(const std::string& fileName, uint16_t mode, const Options& options)
    : fileName_(fileName), mode_(mode)
{
    struct stat info;
    if (options.inMemory && mode_ == kModeCreate && ::stat(fileName_.c_str(), &info) == 0)
        mode_ = 2;
    if (mode_ != kModeCreate && !CheckVSFSPassword(fileName_, options.password))
        throw EContainerPassword("TVSingleFileSystem.Create - invalid password specified, file name = " +
                                 Quoted(fileName_));
    pages_ = std::make_unique<TPageFileManager>(fileName_, mode_, options.password, options.hintQuestion,
                                                options.hintAnswer, options.inMemory, options.pageSize,
                                                options.extentPageCount, options.maxPartSize);
    if (pages_->Header().Encrypted())
        password_.Assign(options.password);
}

TVSingleFileSystem::~TVSingleFileSystem()
{
    if (pages_)
        pages_->Flush();
}

void TVSingleFileSystem::AskPassword(const std::string& fileName, std::string& password, bool& cancel)
{
    if (OnPassword)
        OnPassword(fileName, password, cancel);
    else
        cancel = true;
}

void TVSingleFileSystem::DoDiskFull()
{
    if (OnDiskFull)
        OnDiskFull();
}

}  // namespace ruv::legacy
