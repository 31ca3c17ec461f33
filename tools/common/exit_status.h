// The tool's exit statuses, one table for every command, as scripts test
// them; usage and output take sysexits.h's numbers.
#ifndef BRELCONFIG_TOOL_EXIT_STATUS_H
#define BRELCONFIG_TOOL_EXIT_STATUS_H

namespace exit_status {
inline constexpr int ok = 0;
// The section or key does not exist; for unset, nothing is changed.
inline constexpr int not_found = 1;
// A FILE does not load or changed while it was read, export's keys make no
// shell names, or a change cannot be written in the file syntax or would
// not be read as intended by the parser in use.
inline constexpr int not_loaded = 2;
// A --strict value is not such a number, or a FILE that check read loads
// but does not pass.
inline constexpr int not_passed = 3;
// Wrong arguments, or a wrong schema.
inline constexpr int usage = 64;
// The output or the changed FILE cannot be written.
inline constexpr int not_written = 74;
} // namespace exit_status

#endif
