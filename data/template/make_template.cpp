// make_template FILE: writes the installation template database, the file
// whose presence in the program folder tells Zentavo it is installed. The
// database is made through the database component with the default options
// and no cipher, under a temporary name in FILE's folder, and then renamed
// onto FILE, so an interrupted build never leaves half a template behind.
#include "engine/components/database.h"
#include "engine/components/session.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_template FILE\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path target = fs::absolute(argv[1]);
    const fs::path temporary =
        target.parent_path() / (".~" + target.filename().string() + "." + std::to_string(::getpid()));
    int status = 0;
    ruv::StartDatabaseEngine();
    try {
        fs::create_directories(target.parent_path());
        fs::remove(temporary);
        {
            ruv::TRUVDatabase database;
            database.SetDatabaseFileName(temporary.string());
            database.CreateDatabase();
        }
        fs::rename(temporary, target);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_template: cannot make %s: %s\n", target.c_str(), error.what());
        std::error_code ignored;
        fs::remove(temporary, ignored);
        status = 1;
    }
    ruv::StopDatabaseEngine();
    return status;
}
