// SPDX-License-Identifier: MIT
// Bytes that grow at the end, for a tool without the C++ runtime: a failed
// allocation is remembered, so that a caller appends freely and checks once.
#ifndef BRELCONFIG_TOOL_BYTE_BUFFER_H
#define BRELCONFIG_TOOL_BYTE_BUFFER_H

#include "heap.h"

#include <cstddef>
#include <cstring>
#include <string_view>

class byte_buffer {
public:
    // Out of line, in byte_buffer.cpp: the editor appends in many places.
    void append(std::string_view text) noexcept;
    void append(char c) noexcept;
    // Appends what can be read from fd until its end: 0, or the errno of
    // the read that failed (ENOMEM: an append ran out of memory).
    int append_from(int fd) noexcept;

    void clear() noexcept { size_ = 0; }

    // Sets the size to n (the bytes not yet written) and returns where they
    // go, or null when memory runs out.
    char *resize(std::size_t n) noexcept
    {
        if (failed_ || n == SIZE_MAX || !reserve(data_, capacity_, n + 1)) {
            failed_ = true;
            return nullptr;
        }
        size_ = n;
        data_[n] = '\0';
        return data_.get();
    }

    // Whether an append ran out of memory since the buffer was made.
    bool failed() const noexcept { return failed_; }

    std::string_view view() const noexcept { return {data_ ? data_.get() : "", size_}; }

    // NUL-terminated.
    const char *c_str() const noexcept { return data_ ? data_.get() : ""; }

private:
    malloc_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    bool failed_ = false;
};

#endif
