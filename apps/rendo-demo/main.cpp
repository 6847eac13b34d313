// rendo-demo init DIR: builds the stand-alone demo environment and prints the shell variables.

#include <iostream>
#include <string>
#include <vector>

#include "demo_builder.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return rendo::demo::RunDemoCommand(args, std::cout, std::cerr);
}
