/*
 * Defines the two texts for a build without the generator command.
 */
#include "build_usage.h"

extern const char build_usage[] = "";
extern const char build_help[] = "";
