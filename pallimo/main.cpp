// pallimo, the program the user runs.
#include "pallimo/program.h"

int main(int argc, char** argv) {
    return tivoran::RunPallimo(argc, argv, tivoran::ProgramOptions{});
}
