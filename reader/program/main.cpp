// The lectoria executable: everything happens in LectoriaMain.
#include "reader/program/lectoria_artwork.h"
#include "reader/window/lectoria_main.h"

int main(int argc, char** argv) { return LectoriaMain(argc, argv, LectoriaArtwork()); }
