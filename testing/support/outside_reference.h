// What a test does when an outside reference it checks against is missing
// (a MariaDB server, LibreOffice, dovecot, a Python module, a program of
// scripts/*packages.txt): outside continuous integration it reports itself
// as skipped, with the reason, and CTest counts it so (the test programs
// exit with kSkippedExitCode when tests skipped and none failed, see
// skip_exit_code.cpp); under CI=true, where every reference is installed,
// the missing reference is a failure that names it.
//
// Conditions of the machine rather than missing references (running as
// root, a printer, CPU instructions, a date) stay plain GTEST_SKIPs.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// The exit code of a test program some of whose tests skipped while none
// failed; the tests of such programs carry it as SKIP_RETURN_CODE.
inline constexpr int kSkippedExitCode = 77;

// Whether this is a run of the continuous integration (CI=true), which must
// check against every reference.
inline bool OutsideReferencesRequired()
{
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

// Reports that the reference What is missing: a failure under CI=true, a
// skip otherwise. The caller returns at once: `return MissingReference(...);`
// in the test's body or SetUp.
inline void MissingReference(const std::string& What)
{
    if (OutsideReferencesRequired()) {
        ADD_FAILURE() << "missing outside reference under CI=true: " << What;
        return;
    }
    GTEST_SKIP() << What;
}
