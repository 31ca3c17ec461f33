// SPDX-License-Identifier: MIT
#include "load_operand.h"

#include "diagnose.h"
#include "exit_status.h"
#include "pipe_operand.h"
#include "program.h"
#include "message.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

// Turns a FILE operand into a library handle, then reads its names back from the parser.
// load_operand chooses the source: standard input or a pipe is copied whole, any other file is
// held open, and the result is the path that config_open loads. list_names parses that same path
// again and checks it against the handle, so load_operand must have filled the loaded_file first.
loaded_file::loaded_file() noexcept = default;
loaded_file::~loaded_file() = default;

int load_operand(const char *operand, loaded_file &file, bool absent_is_empty, bool streams) noexcept
{
    file.printable_path = printable(operand);
    file.shown = file.printable_path.c_str();
    int error = 0;
    if (std::strcmp(operand, "-") == 0) {
        file.shown = stdin_name;
        error = file.copy.copy_from(STDIN_FILENO);
    } else if (const int stream = open_anonymous_pipe(operand, error, streams); stream >= 0) {
        error = file.copy.copy_from(stream);
        ::close(stream);
    } else if (error == 0) {
        if (const char *held = file.held.hold(operand)) {
            file.path = held;
        } else if (errno == ENOENT && absent_is_empty) {
            // Leaves path and handle null, which list_names later takes as a file without names.
            return exit_status::ok;
        } // else the load's own open says why
    }
    if (error != 0) {
        say_errno(file.shown, error);
        return exit_status::of_errno(error, exit_status::not_loaded);
    }
    if (file.path == nullptr) { // not held
        // When hold failed, nothing was copied either, so the operand itself is opened and that
        // open sets the errno to explain.
        file.path = file.copy.path()[0] != '\0' ? file.copy.path() : operand;
    }
    // A failed hold may have left errno set; cleared, it tells explain_load_failure only about
    // config_open.
    errno = 0;
    file.handle.reset(config_open(file.path));
    if (!file.handle) {
        const load_failure failure = explain_load_failure(file.path, file.shown, errno);
        file.broken_header = failure.broken_header;
        return failure.status;
    }
    return exit_status::ok;
}

listing_status list_names(const char *path, const char *shown, const config_t *handle,
                          bool with_lines, listing &names) noexcept
{
    const listing_status status =
        read_listing(path, handle, with_lines && parser_has_diagnostics(), names);
    switch (status) {
    case listing_status::complete:
        break;
    case listing_status::out_of_memory:
        say_errno(shown, ENOMEM);
        break;
    // The handle came from this same path, so a parse that no longer fits it is reported as a
    // change.
    case listing_status::not_opened:
    case listing_status::disagrees:
    case listing_status::repeats:
        say(shown, "changed while it was read");
        break;
    }
    return status;
}

int list_names(const loaded_file &file, listing &names, bool with_lines) noexcept
{
    if (!file.handle) {
        return exit_status::ok;
    }
    return listing_exit_status(list_names(file.path, file.shown, file.handle.get(), with_lines, names));
}

int listing_exit_status(listing_status status) noexcept
{
    return status == listing_status::complete        ? exit_status::ok
           : status == listing_status::out_of_memory ? exit_status::not_loaded
                                                     : exit_status::try_again;
}
