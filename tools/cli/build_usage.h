// The usage lines and help of the commands that only some builds have, from
// the file that the build picks: build_usage_with_generator.cpp (gen-c) or
// build_usage_without_generator.cpp (the device's tool: nothing).
#ifndef BRELCONFIG_TOOL_BUILD_USAGE_H
#define BRELCONFIG_TOOL_BUILD_USAGE_H

// Printed after the other commands' usage lines, and after their help.
extern const char build_usage[];
extern const char build_help[];

#endif
