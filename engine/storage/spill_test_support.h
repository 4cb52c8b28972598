// For tests of changed pages that leave memory: the bytes of this process's
// spill files (unlinked files of its temporary folder still open).
#pragma once

#include "engine/base/streams.h"
#include "engine/base/test_support.h"

#include <dirent.h>
#include <unistd.h>

#include <string>

namespace ruv::testsupport {

inline std::string SpillFileBytes()
{
    std::string bytes;
    const std::string folder = TemporaryPath() + "/";
    DIR* fds = ::opendir("/proc/self/fd");
    if (fds == nullptr)
        return bytes;
    while (dirent* entry = ::readdir(fds)) {
        const std::string fd = std::string("/proc/self/fd/") + entry->d_name;
        char target[4096];
        const ssize_t length = ::readlink(fd.c_str(), target, sizeof target - 1);
        if (length <= 0)
            continue;
        const std::string name(target, size_t(length));
        if (name.rfind(folder, 0) == 0 && name.find("(deleted)") != std::string::npos)
            bytes += FileBytes(fd);
    }
    ::closedir(fds);
    return bytes;
}

}  // namespace ruv::testsupport
