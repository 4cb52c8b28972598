// The zentavo_drive executable (see foundation/startup/drive/drive.h).
#include "foundation/startup/drive/drive.h"

int main(int argc, char** argv)
{
    return ZentavoDriveMain(argc, argv);
}
