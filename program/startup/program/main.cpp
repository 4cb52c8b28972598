// The zentavo executable: everything happens in ZentavoMain.
#include "program/startup/zentavo_main.h"

int main(int argc, char** argv)
{
    return ZentavoMain(argc, argv);
}
