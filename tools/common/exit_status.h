// SPDX-License-Identifier: MIT
// The tool's exit statuses, one table for every command, as scripts and a
// web backend map them (README, brelconfig(1) and --help say the same);
// usage, input, output, try-again and permission take sysexits.h's numbers.
// Each cause that a caller handles differently has a status of its own.
#ifndef BRELCONFIG_TOOL_EXIT_STATUS_H
#define BRELCONFIG_TOOL_EXIT_STATUS_H

namespace exit_status {
inline constexpr int ok = 0;
// The file, section or key does not exist; nothing is printed or changed.
inline constexpr int not_found = 1;
// A FILE does not load: what is in the file is at fault.
inline constexpr int not_loaded = 2;
// A value or name is not acceptable: a --strict value, a FILE that check
// judges, a name or value that the file syntax or the parser in use cannot
// hold, keys that make no shell names: what was asked for is at fault.
inline constexpr int not_passed = 3;
// A change to the FILE awaits its confirmation: confirm or roll it back first.
inline constexpr int pending = 4;
// The change was committed, but what the command had to print could not be
// written: the FILE holds the change.
inline constexpr int changed_unreported = 5;
// Wrong arguments, or a wrong schema.
inline constexpr int usage = 64;
// A FILE that does not exist, or standard input that is closed.
inline constexpr int no_input = 66;
// Input or output: the output or the changed FILE cannot be written (a
// read-only file system, a full disk, an I/O error); the FILE is as it was.
inline constexpr int not_written = 74;
// Another writer changed the FILE meanwhile, or it changed while it was read:
// nothing was written, and the same command may simply run again.
inline constexpr int try_again = 75;
// The caller may not read or write the FILE (or its folder).
inline constexpr int not_permitted = 77;
} // namespace exit_status

#endif
