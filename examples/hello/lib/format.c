/*
 * Builds the greeting text; a null name becomes "world", and a formatting error counts as length
 * 0.
 */
#include <stdio.h>

#include "greet.h"
#include "version.h"

size_t greet_format(char *buffer, size_t size, const char *name) {
  int n = snprintf(buffer, size, "Hello, %s! (hello %s)", name ? name : "world", HELLO_VERSION);
  return n < 0 ? 0 : (size_t)n;
}
