// The desktop program's entry: see DesktopProgram.

#include "DesktopProgram.h"

int main(int argc, char** argv) {
    return DesktopProgram::run(argc, argv);
}
