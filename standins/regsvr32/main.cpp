/*
 * Runs regsvr32::Run on the arguments after the program name.
 */
#include <iostream>
#include <string>
#include <vector>

#include "Regsvr32.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return regsvr32::Run(args, std::cout, std::cerr);
}
