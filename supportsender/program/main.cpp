// The sendora executable: everything happens in SendoraMain.
#include "supportsender/sendora_main.h"

int main(int argc, char** argv)
{
    return SendoraMain(argc, argv);
}
