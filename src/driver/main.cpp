// Entry point of the vorlisk executable.
#include "vorlisk.h"

int main(int argc, char** argv) { return vorlisk::vorlisk_main(argc, argv); }
