// SPDX-License-Identifier: MIT
// The tool's exit statuses, one table for every command, as scripts and a
// web backend map them (README, brelconfig(1) and --help say the same);
// usage and input/output take sysexits.h's numbers.
#ifndef BRELCONFIG_TOOL_EXIT_STATUS_H
#define BRELCONFIG_TOOL_EXIT_STATUS_H

namespace exit_status {
inline constexpr int ok = 0;
// The file, section or key does not exist; nothing is printed or changed.
inline constexpr int not_found = 1;
// A FILE does not load, or changed while it was read, or another writer
// changed it while a change was made: what is in the file is at fault.
inline constexpr int not_loaded = 2;
// A value or name is not acceptable: a --strict value, a FILE that check
// judges, a name or value that the file syntax or the parser in use cannot
// hold, keys that make no shell names: what was asked for is at fault.
inline constexpr int not_passed = 3;
// Wrong arguments, or a wrong schema.
inline constexpr int usage = 64;
// Input or output: the output or the changed FILE cannot be written
// (permission, a read-only file system, a full disk).
inline constexpr int not_written = 74;
} // namespace exit_status

#endif
