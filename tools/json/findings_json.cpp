// SPDX-License-Identifier: MIT
#include "findings_json.h"

#include "json_writer.h"

#include <cstdlib>

// Writes findings to a stream as one JSON document, piece by piece. The message of each is first
// gathered in a memory stream: begin_finding writes the other members and hands out that stream,
// and end_finding adds what was written to it as the last member, so the two calls must come in
// pairs.
findings_json::findings_json(std::FILE *out) noexcept
    : out_(out), words_(open_memstream(&text_, &size_))
{
}

findings_json::~findings_json()
{
    if (words_ != nullptr) {
        std::fclose(words_);
    }
    std::free(text_);
}

void findings_json::open() noexcept
{
    if (!open_) {
        std::fputs("{\"findings\":[", out_);
        open_ = true;
    }
}

std::FILE *findings_json::begin_finding(const finding &f) noexcept
{
    open();
    json_print(out_, "%,{\"file\":%s,\"line\":%n,", count_++ != 0, file_, f.line);
    if (batch_line_ != 0) {
        json_print(out_, "\"batch_line\":%n,", batch_line_);
    }
    json_print(out_, "\"section\":%v,\"key\":%v,\"rule\":%s,\"severity\":%s,", f.section, f.key,
               f.rule, f.warning ? "warning" : "error");
    // Winding back reuses the buffer; the flush in end_finding sets size_ by the position, so a
    // shorter message carries no tail of a longer one.
    std::fseek(words_, 0, SEEK_SET);
    return words_;
}

void findings_json::end_finding() noexcept
{
    std::fflush(words_);
    const std::string_view words(text_, size_);
    json_print(out_, "\"message\":%v}", &words);
}

bool findings_json::close() noexcept
{
    if (open_) {
        std::fputs("]}\n", out_);
    }
    return open_;
}

std::FILE *findings_json::begin(const char *, unsigned long line) noexcept
{
    return begin_finding({line, nullptr, nullptr, nullptr, false});
}

void findings_json::end() noexcept
{
    end_finding();
}
