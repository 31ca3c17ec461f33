/* SPDX-License-Identifier: MIT */
/*
 * brelconfig.hpp: the C API of brelconfig.h as a C++17 class, header only.
 *
 *     auto cfg = brelconfig::config::open("/etc/device.conf");
 *     if (!cfg) {
 *         return;                               // could not load; no exception
 *     }
 *     std::int32_t mtu = cfg->get_int("network", "lan_mtu").value_or(1500);
 *     std::optional<std::string_view> ssid = cfg->get_string("wireless", "ssid");
 *     ...
 *     if (!cfg->reload()) {
 *         // the file is bad: mtu, ssid and every value are still the old ones
 *     }
 *
 * Loading again: reload() or refresh().
 * - reload() loads the file into a new handle and closes the old one only
 *   when that load succeeded. A missing or invalid file, a repeated key or a
 *   lack of memory leaves the config as it was. Use it wherever the file is
 *   written by someone else, as in a daemon that reloads on SIGHUP. It holds
 *   two stores while it loads.
 * - refresh() is config_refresh: it releases the store first and loads into
 *   the same handle, so after a failure the config holds only what was read
 *   before it: nothing for a missing file, part of the new values for a key
 *   repeated late in the file. Use it only where memory for two stores at
 *   once is lacking and losing the values to a bad file is acceptable.
 *
 * Lifetime: a std::string_view from get_string points into the handle's
 * store. It stays valid until the config's next refresh() (whatever its
 * result), its next reload() that succeeds, or until the config is destroyed
 * or assigned another; a failed reload() and moving the config along keep it
 * valid. Copy it into a std::string to keep it longer.
 *
 * Paths: open() keeps its own copy of the path, and every reload() and
 * refresh() opens that path again, so a relative path is resolved against
 * the working folder of that moment. A program that changes folder (daemon(3)
 * goes to "/") gives open() an absolute path.
 *
 * Names (sections, keys, get_bool's true text, the path) are taken as const
 * char *, std::string or std::string_view; see name_ref. Only a view of
 * name_ref::inline_size bytes or more allocates.
 *
 * Lenient getters (get_string, get_int, get_bool, get_float) call their C
 * function and so follow its rules exactly (brelconfig.h): get_int reads like
 * strtol and clamps to int32, get_bool compares with the given true text
 * byte for byte, get_float reads through strtod in the LC_NUMERIC locale and
 * rounds to the nearest float. They give std::nullopt when the section or
 * the key does not exist; any text reads as some value.
 *
 * Strict reads (strict_int, strict_float, strict_bool) judge the whole text
 * and return a strict<T>: a read_status and, when it is ok, the value. They
 * are brelconfig_strict.h's config_strict_getint, config_strict_getflt and
 * config_strict_getbool, whose comment gives the rules in full:
 * - strict_int: an optional '+' or '-' and one or more decimal digits, and
 *   nothing else, not even a blank ("010" is 10; " 1", "0x1A", "1e5" and
 *   "1.0" are not numbers). out_of_range beyond int32.
 * - strict_float: an optional '+' or '-', then digits with an optional '.'
 *   and an optional exponent, or inf, infinity or nan in any case. No
 *   blanks, no hexadecimal form, and the decimal point is always '.',
 *   whatever the locale. Read as a double and narrowed to float as
 *   get_float does. out_of_range when the text is finite and becomes an
 *   infinity as a float (beyond double too), or is not zero and becomes
 *   zero (at most half the smallest subnormal float, 2^-150 or about
 *   7.0e-46). Subnormal floats are in range.
 * - strict_bool: true when the text equals the true text byte for byte,
 *   false when it equals the false text (the true text is compared first,
 *   so it wins if both words are the same), else not_a_boolean. A word with
 *   a NUL byte inside equals no value.
 * A strict read that is not ok gives T{} as its value; value_or() gives the
 * caller's default instead.
 *
 * Threads: as for the C API, one load (open, reload or refresh) at a time in
 * the process; getters of one config may run side by side while no reload,
 * refresh or destruction of it runs.
 *
 * Needs C++17. Floating point must be IEEE, as for the library: no
 * -ffast-math.
 * Nothing here throws or needs RTTI; it compiles with -fno-exceptions and
 * adds no symbol to libbrelconfig.
 */
#ifndef BRELCONFIG_HPP
#define BRELCONFIG_HPP

#include "brelconfig.h"
#include "brelconfig_strict.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace brelconfig {

namespace detail {

struct close_handle {
    void operator()(config_t *handle) const noexcept { config_close(handle); }
};
using handle_owner = std::unique_ptr<config_t, close_handle>;

struct free_text {
    void operator()(char *text) const noexcept { std::free(text); }
};
using malloc_text = std::unique_ptr<char, free_text>;

} // namespace detail

/*
 * A text for the C calls (a section, a key, a true text or a path), taken as
 * a C string, a std::string or a std::string_view. A C string or a
 * std::string is passed on as it is. A std::string_view need not end in NUL,
 * so it is copied: into a buffer inside this object when it has fewer than
 * inline_size bytes, else into one from malloc. Lives only for the call that
 * takes it, which is why it can be neither copied nor kept; each one takes
 * about inline_size bytes of the caller's stack for that call.
 *
 * c_str() is null when the text can name nothing: a null pointer, a text
 * with a NUL byte inside (stored names and values never hold one, so such a
 * text is not looked up by its first part), or a long view whose copy could
 * not be allocated. The C getters take null as "not found", so each of these
 * reads as absent; the one exception is a true text with a NUL inside, which
 * get_bool reads as false for a key that exists, since it equals no value.
 */
class name_ref {
public:
    static constexpr std::size_t inline_size = 128;

    name_ref(const char *text) noexcept : text_(text) {}

    name_ref(const std::string &text) noexcept
        : nul_inside_(text.find('\0') != std::string::npos)
    {
        if (!nul_inside_) {
            text_ = text.c_str();
        }
    }

    name_ref(std::string_view text) noexcept : nul_inside_(text.find('\0') != text.npos)
    {
        if (nul_inside_) {
            return;
        }
        char *copy = inline_;
        if (text.size() >= inline_size) {
            owned_.reset(static_cast<char *>(std::malloc(text.size() + 1)));
            copy = owned_.get();
            if (copy == nullptr) {
                return;
            }
        }
        if (!text.empty()) { // a default view's data() is null
            std::memcpy(copy, text.data(), text.size());
        }
        copy[text.size()] = '\0';
        text_ = copy;
    }

    name_ref(const name_ref &) = delete;
    name_ref &operator=(const name_ref &) = delete;
    ~name_ref() = default;

    const char *c_str() const noexcept { return text_; }

    /* Whether the text has a NUL byte inside, and so equals no stored text. */
    bool has_nul() const noexcept { return nul_inside_; }

private:
    const char *text_ = nullptr;
    bool nul_inside_ = false;
    detail::malloc_text owned_;
    char inline_[inline_size];
};

/* What a strict read found. */
enum class read_status : unsigned char {
    ok,            /* value holds what the text says */
    absent,        /* the section or the key does not exist */
    not_a_number,  /* strict_int, strict_float: not one number in the type's form */
    not_a_boolean, /* strict_bool: neither of the two words */
    out_of_range,  /* a number in the right form that the type cannot hold */
};

/* The result of a strict read. value is T{} unless status is ok. */
template <class T>
struct strict {
    read_status status = read_status::absent;
    T value = T{};

    constexpr explicit operator bool() const noexcept { return status == read_status::ok; }
    constexpr T value_or(T fallback) const noexcept
    {
        return status == read_status::ok ? value : fallback;
    }
};

namespace detail {

static_assert(static_cast<int>(read_status::ok) == CONFIG_READ_OK &&
              static_cast<int>(read_status::absent) == CONFIG_READ_ABSENT &&
              static_cast<int>(read_status::not_a_number) == CONFIG_READ_NOT_A_NUMBER &&
              static_cast<int>(read_status::not_a_boolean) == CONFIG_READ_NOT_A_BOOLEAN &&
              static_cast<int>(read_status::out_of_range) == CONFIG_READ_OUT_OF_RANGE);

/* The C read's status and output as a strict<T>: T{} unless ok. */
template <class T>
constexpr strict<T> as_strict(config_read_status status, T value) noexcept
{
    const auto read = static_cast<read_status>(status);
    return {read, read == read_status::ok ? value : T{}};
}

} // namespace detail

/* One loaded configuration file; closes its handle when destroyed. */
class config {
public:
    /* An empty config: no handle, every getter gives std::nullopt and
       refresh() and reload() give false. Lets a class hold a config as a
       member before it has one to assign. */
    config() noexcept = default;

    /* std::nullopt when config_open fails (unreadable, invalid, a key
       repeated within a section, or out of memory), or when the copy of the
       path that reload() needs cannot be allocated. */
    [[nodiscard]] static std::optional<config> open(name_ref path) noexcept
    {
        const char *text = path.c_str();
        if (text == nullptr) {
            return std::nullopt;
        }
        // config_t is opaque, so reload() cannot ask the handle for its path.
        const std::size_t size = std::strlen(text) + 1;
        detail::malloc_text copy(static_cast<char *>(std::malloc(size)));
        if (!copy) {
            return std::nullopt;
        }
        std::memcpy(copy.get(), text, size);
        detail::handle_owner handle(config_open(copy.get()));
        if (!handle) {
            return std::nullopt;
        }
        return config(std::move(handle), std::move(copy));
    }

    /* Moving leaves the source empty; assigning closes what the target held. */
    config(config &&) noexcept = default;
    config &operator=(config &&) noexcept = default;
    config(const config &) = delete;
    config &operator=(const config &) = delete;
    ~config() = default;

    /* config_refresh: releases the store, then loads the file into the same
       handle. Every string_view obtained before is invalid afterwards,
       whatever the result. false when the load failed: the config then holds
       what was read before the failure, or nothing. */
    [[nodiscard]] bool refresh() noexcept { return config_refresh(handle_.get()) == 1; }

    /* Loads the file into a new handle and, only when that succeeds, closes
       the current one and takes the new. true: every value is the file's
       new one and every string_view obtained before is invalid. false (the
       file is missing, invalid or repeats a key, memory ran out, or the
       config is empty): nothing changed, every earlier string_view still
       reads the same bytes. */
    [[nodiscard]] bool reload() noexcept
    {
        if (!handle_) {
            return false;
        }
        config_t *fresh = config_open(path_.get());
        if (fresh == nullptr) {
            return false;
        }
        handle_.reset(fresh);
        return true;
    }

    std::optional<std::string_view> get_string(name_ref section, name_ref key) const noexcept
    {
        const char *value = find(section, key);
        if (value == nullptr) {
            return std::nullopt;
        }
        return std::string_view(value);
    }

    std::optional<std::int32_t> get_int(name_ref section, name_ref key) const noexcept
    {
        std::int32_t value = 0;
        if (config_getint(handle_.get(), section.c_str(), key.c_str(), &value) == 0) {
            return std::nullopt;
        }
        return value;
    }

    std::optional<bool> get_bool(name_ref section, name_ref key,
                                 name_ref true_text) const noexcept
    {
        if (true_text.has_nul()) {
            // No stored value equals it, so a found key reads as false.
            return find(section, key) != nullptr ? std::optional<bool>(false) : std::nullopt;
        }
        bool value = false;
        if (config_getbool(handle_.get(), section.c_str(), key.c_str(), true_text.c_str(),
                           &value) == 0) {
            return std::nullopt;
        }
        return value;
    }

    std::optional<float> get_float(name_ref section, name_ref key) const noexcept
    {
        float value = 0;
        if (config_getflt(handle_.get(), section.c_str(), key.c_str(), &value) == 0) {
            return std::nullopt;
        }
        return value;
    }

    /* The whole text as an optional sign and decimal digits. */
    strict<std::int32_t> strict_int(name_ref section, name_ref key) const noexcept
    {
        std::int32_t value = 0;
        const config_read_status status =
            config_strict_getint(handle_.get(), section.c_str(), key.c_str(), &value);
        return detail::as_strict(status, value);
    }

    /* The whole text as a decimal number in the C locale's form. */
    strict<float> strict_float(name_ref section, name_ref key) const noexcept
    {
        float value = 0;
        const config_read_status status =
            config_strict_getflt(handle_.get(), section.c_str(), key.c_str(), &value);
        return detail::as_strict(status, value);
    }

    /* true for the true text, false for the false text, byte for byte. */
    strict<bool> strict_bool(name_ref section, name_ref key, std::string_view true_text,
                             std::string_view false_text) const noexcept
    {
        const char *value = find(section, key);
        if (value == nullptr) {
            return {};
        }
        const std::string_view text(value);
        if (text == true_text) {
            return {read_status::ok, true};
        }
        if (text == false_text) {
            return {read_status::ok, false};
        }
        return {read_status::not_a_boolean, false};
    }

    /* The C handle, for calls this class does not wrap; still owned here.
       Null for an empty config. */
    const config_t *handle() const noexcept { return handle_.get(); }

private:
    /* The stored text of the key, or null when absent. */
    const char *find(const name_ref &section, const name_ref &key) const noexcept
    {
        const char *value = nullptr;
        config_getstr(handle_.get(), section.c_str(), key.c_str(), &value);
        return value;
    }

    config(detail::handle_owner handle, detail::malloc_text path) noexcept
        : handle_(std::move(handle)), path_(std::move(path))
    {
    }

    detail::handle_owner handle_; /* null only when empty */
    detail::malloc_text path_;    /* what open() was given, for reload() */
};

} // namespace brelconfig

#endif /* BRELCONFIG_HPP */
