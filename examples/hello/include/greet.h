#ifndef GREET_H
#define GREET_H

#include <stddef.h>

/* Writes the greeting for name into buffer (at most size bytes, NUL
   included) and returns its length. */
size_t greet_format(char *buffer, size_t size, const char *name);

/* Prints the greeting for name on standard output. */
void greet(const char *name);

#endif
