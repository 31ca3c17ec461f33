/*
 * Turns an operand into an open handle: standard input or a pipe is copied first, then whichever
 * path results is opened, with failures reported under the shown name.
 */
#include "load_operand.h"

#include "diagnose.h"
#include "pipe_operand.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

bool load_operand(const char *program, const char *operand, loaded_file &file) noexcept
{
    file.path = operand;
    file.printable_path = printable(operand);
    file.shown = file.printable_path.c_str();
    int error = 0;
    if (std::strcmp(operand, "-") == 0) {
        file.shown = stdin_name;
        error = file.copy.copy_from(STDIN_FILENO);
    } else if (const int pipe = open_anonymous_pipe(operand, error); pipe >= 0) {
        error = file.copy.copy_from(pipe);
        ::close(pipe);
    }
    if (error != 0) {
        std::fprintf(stderr, "%s: %s: %s\n", program, file.shown, std::strerror(error));
        return false;
    }
    // An empty path means no copy was made, so the operand itself is opened.
    if (file.copy.path()[0] != '\0') {
        file.path = file.copy.path();
    }
    // Cleared so that the explanation cannot pick up an error left by an earlier call.
    errno = 0;
    file.handle.reset(config_open(file.path));
    if (!file.handle) {
        explain_load_failure(stderr, program, file.path, file.shown, errno);
        return false;
    }
    return true;
}
