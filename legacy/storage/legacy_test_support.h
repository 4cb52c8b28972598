// Helpers of the older engine's tests: running the legacydump driver and
// Python scripts as an independent reference (/usr/bin/python3, the
// interpreter that imports Debian's Python packages).
#pragma once

#include "testing/support/python_reference.h"
#include "legacy/storage/legacy_errors.h"

#include <algorithm>
#include <functional>

#include <string>
#include <vector>

namespace ruv::legacy::testing {

inline std::string LegacyDumpPath() { return std::string(ZT_BINARY_DIR) + "/tests/legacydump"; }

// legacydump with the arguments.
inline ProgramResult RunLegacyDump(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), LegacyDumpPath());
    return RunProgram(arguments);
}

// /usr/bin/python3 -c script with the arguments (sys.argv[1:]).
inline ProgramResult RunPythonScript(const std::string& script, const std::vector<std::string>& arguments = {})
{
    std::vector<std::string> command = {"/usr/bin/python3", "-c", script};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunProgram(command);
}

// legacy/testdata/oldformats.py with the arguments.
inline ProgramResult RunOldFormats(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command = {"/usr/bin/python3", std::string(ZT_SOURCE_DIR) + "/legacy/testdata/oldformats.py"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunProgram(command);
}

// The ELegacyError message action raises, empty when it raises none.
inline std::string LegacyMessageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const ELegacyError& e) {
        return e.what();
    }
    return {};
}

// The message of the OTblException that action raises, empty when none.
inline std::string CodedMessageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const OTblException& e) {
        return e.what();
    }
    return {};
}

inline std::vector<std::string> SortedNames(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace ruv::legacy::testing
