// SPDX-License-Identifier: MIT
#include "option_reader.h"

#include "exit_status.h"
#include "printable.h"
#include "usage.h"

#include <cstring>

// Moves past the option read last, by as many arguments as it took, and looks at the one there.
// taken_ starts at 0, so the first call looks at argument 0. After a false it must not be called
// again: that would step over the first operand.
bool option_reader::next() noexcept
{
    at_ += taken_;
    taken_ = 1;
    if (at_ >= argc_ || argv_[at_][0] != '-' || argv_[at_][1] == '\0') {
        return false;
    }
    if (std::strcmp(argv_[at_], "--") == 0) {
        ++at_;
        return false;
    }
    return true;
}

bool option_reader::is(const char *name) const noexcept
{
    return std::strcmp(option(), name) == 0;
}

bool option_reader::is(const char *name, const char *placeholder, const char *&text) noexcept
{
    // With name "--schema", "--schema=x" matches at byte 8 and text becomes "x"; "--schema=" gives
    // an empty text, which counts as given.
    const std::size_t length = std::strlen(name);
    if (std::strlen(option()) > length && option()[length] == '=' &&
        std::memcmp(option(), name, length) == 0) {
        text = option() + length + 1;
        return true;
    }
    if (!is(name)) {
        return false;
    }
    if (at_ + 1 >= argc_) {
        failed_ = true;
        usage_error("%s needs %s", printable(option()).c_str(), placeholder);
        return true;
    }
    // The next argument is taken whatever it holds, even one that starts with '-'; taken_ makes
    // next() step over both.
    text = argv_[at_ + 1];
    taken_ = 2;
    return true;
}

bool option_reader::is_once(const char *name, const char *placeholder, const char *&slot,
                            int &status) noexcept
{
    const char *text = nullptr;
    if (!is(name, placeholder, text)) {
        return false;
    }
    const char *const before = slot;
    slot = text;
    // failed_ is tested first, so that an option without its text gives one usage error, not a
    // second for being repeated. A null slot means not given yet.
    status = failed_ ? exit_status::usage : before != nullptr ? given_twice(name) : 0;
    return true;
}

bool option_reader::is_once(const char *name, bool &flag, int &status) noexcept
{
    if (!is(name)) {
        return false;
    }
    status = flag ? given_twice(name) : 0;
    flag = true;
    return true;
}

int read_no_options(option_reader &options) noexcept
{
    return options.next() ? unknown_option(options.option()) : 0;
}

int read_json_option(option_reader &options, bool &json) noexcept
{
    while (options.next()) {
        int status = 0;
        if (!options.is_once("--json", json, status)) {
            return unknown_option(options.option());
        }
        if (status != 0) {
            return status;
        }
    }
    return 0;
}
