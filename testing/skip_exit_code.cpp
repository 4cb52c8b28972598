// Linked into every test program that CTest runs whole: when some of its
// tests skipped and none failed, the program exits with kSkippedExitCode,
// which its CTest entry takes as "skipped" (SKIP_RETURN_CODE) instead of
// counting a program that checked nothing as passed.
#include "testing/support/outside_reference.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

bool programSkipped = false;

class TSkipRecorder : public ::testing::EmptyTestEventListener {
    void OnTestProgramEnd(const ::testing::UnitTest& unitTest) override
    {
        programSkipped = unitTest.Passed() && unitTest.skipped_test_count() > 0;
    }
};

// Runs after main returned: the program's own result was success, so only
// the code changes.
void exitSkipped()
{
    if (!programSkipped)
        return;
    std::fflush(nullptr);
    std::_Exit(kSkippedExitCode);
}

const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new TSkipRecorder);
    std::atexit(exitSkipped);
    return true;
}();

} // namespace
