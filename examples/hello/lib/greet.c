/*
 * Prints the greeting through a 128-byte stack buffer, so longer text is cut.
 */
#include <stdio.h>

#include "greet.h"

void greet(const char *name) {
  char line[128];
  greet_format(line, sizeof line, name);
#ifdef DEBUG
  fprintf(stderr, "debug: greeting %zu characters\n", greet_format(NULL, 0, name));
#endif
  puts(line);
}
