/*
 * Sets the name that messages carry, with a fixed fallback for an empty argv, then exits with the
 * program's status.
 */
#include "program.h"
#include "runtime/program_name.h"

int main(int argc, char** argv) {
  rt::set_program_name(argc > 0 ? argv[0] : "chgscan");
  return chgscan::run_program(argc, argv);
}
