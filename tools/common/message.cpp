// SPDX-License-Identifier: MIT
#include "message.h"

#include "program.h"

#include <cstdarg>
#include <cstring>

namespace {

// Sends each message about a file to standard error or, while a sink is set, to the stream that
// the sink's begin returns. The message object frames the words: its constructor writes the prefix
// or calls begin, its destructor writes the newline or calls end. say and say_at format their
// words between the two.
message_sink *sink = nullptr; // standard error

} // namespace

// What a sink that takes messages does not override: nothing.
std::FILE *message_sink::begin(const char *, unsigned long) noexcept
{
    return stderr;
}

void message_sink::end() noexcept {}

void divert_messages(message_sink *taker) noexcept
{
    sink = taker;
}

message::message(const char *shown, unsigned long line) noexcept
{
    if (sink != nullptr) {
        out_ = sink->begin(shown, line);
        return;
    }
    std::fprintf(stderr, line != 0 ? "%s: %s:%lu: " : "%s: %s: ", program, shown, line);
    out_ = stderr;
}

message::~message()
{
    // Reads sink again, so it must not change while a message is open, or begin and end would not
    // pair.
    if (sink != nullptr) {
        sink->end();
    } else {
        std::putc('\n', stderr);
    }
}

void say_at(const char *shown, unsigned long line, const char *format, ...) noexcept
{
    const message m(shown, line);
    va_list args;
    va_start(args, format);
    std::vfprintf(m.out(), format, args);
    va_end(args);
}

void say(const char *shown, const char *format, ...) noexcept
{
    const message m(shown, 0);
    va_list args;
    va_start(args, format);
    std::vfprintf(m.out(), format, args);
    va_end(args);
}

void say_errno(const char *shown, int error) noexcept
{
    say(shown, "%s", std::strerror(error));
}
