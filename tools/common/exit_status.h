// SPDX-License-Identifier: MIT
// The tool's exit statuses, one table for every command, as scripts and a
// web backend map them: exit_table is the one statement of it, which --help
// prints and the README and brelconfig(1) show word for word (a test holds
// the three to each other and to what the tool returns). Usage, input,
// output, try-again and permission take sysexits.h's numbers. Each cause
// that a caller handles differently has a status of its own.
#ifndef BRELCONFIG_TOOL_EXIT_STATUS_H
#define BRELCONFIG_TOOL_EXIT_STATUS_H

#include <cerrno>

namespace exit_status {
inline constexpr int ok = 0;
// The section or key does not exist; nothing is printed or changed.
inline constexpr int not_found = 1;
// A FILE does not load: what is in the file (or at its path) is at fault;
// or a record in the journal is damaged.
inline constexpr int not_loaded = 2;
// A value or name is not acceptable: a --strict value, a FILE that check
// judges, a name or value that the file syntax or the parser in use cannot
// hold, keys that make no shell names: what was asked for is at fault.
inline constexpr int not_passed = 3;
// A change to the FILE awaits its confirmation: confirm or roll it back
// first.
inline constexpr int pending = 4;
// The change was committed, but what came after failed: its output could
// not be written, a folder not synced, or the reload command failed. The
// FILE holds the change (or, where a rename after the commit failed, the
// next change or recover completes it).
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
// The caller may not read or write the FILE (or its folder); or the journal
// folder or a record in it is another user's, or others may write it.
inline constexpr int not_permitted = 77;

// The status of a FILE that cannot be opened or read, by the system's
// reason; otherwise for any reason but a missing file and a refused right.
constexpr int of_errno(int error, int otherwise) noexcept
{
    return error == ENOENT || error == ENOTDIR || error == EBADF ? no_input
           : error == EACCES || error == EPERM                   ? not_permitted
                                                                 : otherwise;
}
} // namespace exit_status

// The table, as --help prints it: the status, what a web backend answers
// for it, and what it means (README and brelconfig(1) show the same words).
// A row for each status above.
inline constexpr char exit_table[] =
    "  0   200  done\n"
    "  1   404  the SECTION or KEY does not exist (for sections and keys, FILE too)\n"
    "  2   500  a FILE, or a record in the journal, does not load\n"
    "  3   422  a value or name is not acceptable: --strict, check, SCHEMA, a name\n"
    "           or value that the file syntax or the parser in use cannot hold, a\n"
    "           key that makes no shell name, a section to rename to that exists\n"
    "  4   409  a change to FILE awaits confirmation: confirm or roll it back first\n"
    "  5   500  FILE holds the change, but what followed failed: its output, a\n"
    "           folder's sync or the --reload command (or a rename after the\n"
    "           commit, which the next change or recover completes)\n"
    "  64  500  wrong arguments, or a wrong SCHEMA\n"
    "  66  404  a FILE that must exist does not, or standard input is closed\n"
    "  74  500  the output or FILE cannot be written: FILE is as it was\n"
    "  75  503  FILE changed meanwhile, as it was read or written: try again\n"
    "  77  403  the caller may not read or write FILE (or its folder), or the\n"
    "           journal folder or a record is another user's or others may write it\n";

#endif
