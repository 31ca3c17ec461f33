// SPDX-License-Identifier: MIT
// A FILE operand that names an anonymous pipe: /dev/fd/N as <(command)
// gives it, or /dev/stdin when standard input is a pipe. The parser reads
// regular files only, so such a pipe is read whole first, as "-" is. A
// named FIFO is left to the parser, which refuses it without waiting.
#ifndef BRELCONFIG_TOOL_PIPE_OPERAND_H
#define BRELCONFIG_TOOL_PIPE_OPERAND_H

// A new descriptor that reads the pipe that path names, with blocking
// reads, or -1. Then error is 0 when path names no anonymous pipe (nothing
// was opened), else why the pipe cannot be read: the errno of the open, or
// EDEADLK when this process holds a writing end of it (/dev/stdout into a
// pipe), whose end of file would never come. With any_stream, a named FIFO
// or a character device (/dev/null) is opened the same way, to be read
// once as a stream.
int open_anonymous_pipe(const char *path, int &error, bool any_stream = false) noexcept;

#endif
