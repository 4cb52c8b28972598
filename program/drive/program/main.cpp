// The zentavo_drive executable (see program/drive/drive.h).
#include "program/drive/drive.h"

#ifdef ZT_ASAN_WEB_ENGINE_OPTIONS
// A sanitizer build: the options scripts/asan-web-engine-options.txt gives
// the processes that may start the web engine, below those of ASAN_OPTIONS.
extern "C" const char* __asan_default_options()
{
    return ZT_ASAN_WEB_ENGINE_OPTIONS;
}
#endif

int main(int argc, char** argv)
{
    return ZentavoDriveMain(argc, argv);
}
