// SPDX-License-Identifier: MIT
#include "byte_buffer.h"

void byte_buffer::append(std::string_view text) noexcept
{
    if (failed_ || text.empty()) {
        return;
    }
    if (text.size() > SIZE_MAX - size_ - 1 || !reserve(data_, capacity_, size_ + text.size() + 1)) {
        failed_ = true;
        return;
    }
    std::memcpy(data_.get() + size_, text.data(), text.size());
    size_ += text.size();
    data_[size_] = '\0';
}

void byte_buffer::append(char c) noexcept
{
    append(std::string_view(&c, 1));
}
