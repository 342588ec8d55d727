// quendle, the updater pallimo starts.
#include "quendle/program.h"

int main(int argc, char** argv) {
    return tivoran::quendle::RunQuendle(argc, argv, tivoran::quendle::ProgramOptions{});
}
