// The barwright executable: everything happens in BarwrightMain.
#include "designer/barwright_main.h"

int main(int argc, char** argv) { return BarwrightMain(argc, argv); }
