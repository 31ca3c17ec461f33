// SPDX-License-Identifier: MIT
// The one shape of the tool's messages about a file: "PROGRAM: FILE: what",
// or "PROGRAM: FILE:LINE: what", one line on standard error. FILE is the
// name as messages show it (printable.h), and so must be every name or
// value in what. A command that answers in JSON (check --json) takes the
// messages instead, each as a finding of its file: every message about a
// file goes through here.
#ifndef BRELCONFIG_TOOL_MESSAGE_H
#define BRELCONFIG_TOOL_MESSAGE_H

#include <cstdio>

// "PROGRAM: SHOWN: " and the formatted line.
[[gnu::format(printf, 2, 3)]] void say(const char *shown, const char *format, ...) noexcept;

// "PROGRAM: SHOWN:LINE: " (line 0: none known) and the formatted line.
[[gnu::format(printf, 3, 4)]] void say_at(const char *shown, unsigned long line,
                                          const char *format, ...) noexcept;

// "PROGRAM: SHOWN: " and the system's reason for error.
void say_errno(const char *shown, int error) noexcept;

// Where messages go when a command takes them (divert_messages), rather
// than standard error: a command derives its own. Each message's words go
// to the stream that begin returns, then end is called.
class message_sink {
public:
    // The stream for the words of one message about shown at line.
    virtual std::FILE *begin(const char *shown, unsigned long line) noexcept;
    // The message is whole.
    virtual void end() noexcept;

protected:
    ~message_sink() = default;
};

// Sends every message to sink, until it is called again (null: standard
// error once more).
void divert_messages(message_sink *sink) noexcept;

// One message, whole when the object ends; its words are written to out().
class message {
public:
    message(const char *shown, unsigned long line) noexcept;
    message(const message &) = delete;
    message &operator=(const message &) = delete;
    ~message();

    std::FILE *out() const noexcept { return out_; }

private:
    std::FILE *out_;
};

#endif
