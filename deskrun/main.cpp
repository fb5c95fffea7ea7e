// The desktop program: the framework's entry with the application object.
#include "deskrun/watcher.h"

int main(int argc, char** argv) { return deskrun::DesktopMain(argc, argv); }
