// SPDX-License-Identifier: MIT
// A FILE operand loaded into the library, as every command reads one: "-"
// (standard input) and a pipe named as <(command) gives it are copied whole
// first, since the parser reads regular files only; any other FILE is held
// open, so that every reading of it reads one version (held_file.h). And
// the names of what was loaded, which the library does not list.
#ifndef BRELCONFIG_TOOL_LOAD_OPERAND_H
#define BRELCONFIG_TOOL_LOAD_OPERAND_H

#include "handle.h"
#include "listing.h"
#include "held_file.h"
#include "printable.h"
#include "stdin_file.h"

struct loaded_file {
    // In one place, since every command holds one: each has a copy's and a
    // held file's room for a descriptor path.
    loaded_file() noexcept;
    loaded_file(const loaded_file &) = delete;
    loaded_file &operator=(const loaded_file &) = delete;
    ~loaded_file();

    stdin_file copy;             // for "-" or a pipe
    held_file held;              // for any other FILE
    const char *path = nullptr;  // what the library and the parser open
    const char *shown = nullptr; // the name for messages, printable
    printable printable_path;
    handle_ptr handle;           // null for a FILE that does not exist, read as empty
    // When the load failed: the line of the header that its message named
    // as the cause (see diagnose.h), else 0.
    unsigned long broken_header = 0;
};

// Loads operand into file: 0, or the exit status (exit_status.h's no_input,
// not_permitted or not_loaded) after why on standard error. With
// absent_is_empty a FILE that does not exist loads as an empty one, with a
// null handle: a device's first boot, before anything wrote it, is no error
// for a read that has a default or lists names. With streams, a FIFO or a
// character device (/dev/null) is read once, whole, as "-" is: what a file
// of changes may be.
int load_operand(const char *operand, loaded_file &file, bool absent_is_empty = false,
                 bool streams = false) noexcept;

// The names of the file at path, loaded into handle, read again from the
// parser, which must agree with the store; with lines when with_lines and
// the parser in use tells them (parser_has_diagnostics). Anything but
// complete comes with one line on standard error that names the file as
// shown: out of memory, or changed while it was read.
listing_status list_names(const char *path, const char *shown, const config_t *handle,
                          bool with_lines, listing &names) noexcept;

// The same for a loaded operand (none for an empty handle): 0 when
// complete, else the exit status: try_again for a file that changed while
// it was read, not_loaded when memory ran out.
int list_names(const loaded_file &file, listing &names, bool with_lines = false) noexcept;

// The exit status of a listing that list_names read: ok when complete.
int listing_exit_status(listing_status status) noexcept;

#endif
