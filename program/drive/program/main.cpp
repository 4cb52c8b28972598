// The zentavo_drive executable (see program/drive/drive.h).
#include "program/drive/drive.h"

int main(int argc, char** argv)
{
    return ZentavoDriveMain(argc, argv);
}
