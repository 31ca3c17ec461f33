#include "option_reader.h"

#include "printable.h"
#include "text_view.h"
#include "usage.h"

#include <cstring>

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

bool option_reader::is(std::string_view name, const char *placeholder, const char *&text) noexcept
{
    const std::string_view given = option();
    if (starts_with(given, name) && given.size() > name.size() && given[name.size()] == '=') {
        text = option() + name.size() + 1;
        return true;
    }
    if (given != name) {
        return false;
    }
    if (at_ + 1 >= argc_) {
        failed_ = true;
        usage_error("%s needs %s", printable(option()).c_str(), placeholder);
        return true;
    }
    text = argv_[at_ + 1];
    taken_ = 2;
    return true;
}

int read_no_options(option_reader &options) noexcept
{
    return read_flags(options, nullptr, 0);
}

int read_flags(option_reader &options, const flag_option *flags, int count) noexcept
{
    while (options.next()) {
        const flag_option *flag = flags;
        while (flag != flags + count && std::strcmp(options.option(), flag->name) != 0) {
            ++flag;
        }
        if (flag == flags + count) {
            return unknown_option(options.option());
        }
        if (*flag->given) {
            return given_twice(options.option());
        }
        *flag->given = true;
    }
    return 0;
}
