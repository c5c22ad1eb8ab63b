// Started by the single-instance test as a second program: exits 0 when it found (and asked to
// raise) a window of the class named on its command line, 1 when not, 2 on bad use.
#include "Platform/Window.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    return win_activate_instance(argv[1]) ? 0 : 1;
}
