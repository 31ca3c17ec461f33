// A FILE operand loaded into the library, as every command reads one: "-"
// (standard input) and a pipe named as <(command) gives it are copied whole
// first, since the parser reads regular files only.
#ifndef BRELCONFIG_TOOL_LOAD_OPERAND_H
#define BRELCONFIG_TOOL_LOAD_OPERAND_H

#include "brelconfig.h"
#include "printable.h"
#include "stdin_file.h"

#include <memory>

struct handle_closer {
    void operator()(config_t *handle) const noexcept { config_close(handle); }
};
using handle_ptr = std::unique_ptr<config_t, handle_closer>;

inline constexpr const char *stdin_name = "(standard input)";

struct loaded_file {
    stdin_file copy;             // for "-" or a pipe
    const char *path = nullptr;  // what the parser opens
    const char *shown = nullptr; // the name for messages, printable
    printable printable_path;
    handle_ptr handle;
};

// Loads operand into file; false, with why on standard error (after
// program's name), when it does not load.
bool load_operand(const char *program, const char *operand, loaded_file &file) noexcept;

#endif
