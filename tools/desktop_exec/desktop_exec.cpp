// Build tool: prints the Exec= value of a desktop entry that runs the given command, quoted by the
// same rule as the start-at-login entry. The install step writes the launcher with it.
//
// usage: desktop_exec <program> [<argument>...]

#include <iostream>
#include <string>
#include <vector>

#include "desktop/launch_at_login.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: desktop_exec <program> [<argument>...]\n";
    return 2;
  }
  std::cout << ovra::desktop::desktop_exec_line(std::vector<std::string>(argv + 1, argv + argc)) << '\n';
  return 0;
}
