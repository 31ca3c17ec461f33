// SPDX-License-Identifier: MIT
// The headers must compile as C++ with every warning an error, and declare
// C linkage: these calls must bind to the library's undecorated names.
#include "brelconfig.h"
#include "brelconfig_strict.h"
#include "brelconfig_types.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

// The comparison happens while compiling and covers the exact return and parameter types, so a
// changed declaration stops the build.
static_assert(std::is_same_v<decltype(&config_open), config_t *(*)(const char *)>);
static_assert(std::is_same_v<decltype(&config_getbool),
                             int (*)(const config_t *, const char *, const char *,
                                     const char *, bool *)>);

static_assert(std::is_same_v<decltype(&config_strict_getbool),
                             config_read_status (*)(const config_t *, const char *, const char *,
                                                    const char *, const char *, bool *)>);

// Being defined with external linkage, this function is compiled without a caller, and its calls
// leave references that the linker must resolve by the library's C names. It gives the number only
// if both reads succeed, otherwise -1.
int header_cxx_strict_reads(const config_t *handle)
{
    std::int32_t number = 0;
    float real = 0;
    return config_strict_getint(handle, "network", "lan_mtu", &number) == CONFIG_READ_OK &&
                   config_strict_getflt(handle, "wireless", "tx_power_dbm", &real) == CONFIG_READ_OK
               ? number
               : -1;
}

static_assert(std::is_same_v<decltype(&config_type_accepts),
                             int (*)(const config_type *, std::size_t, const char *)>);

int header_cxx_types(const char *value)
{
    // The values are matched to the fields by position, so reordering config_type in its header
    // means reordering them here.
    static const config_type mtu[] = {{CONFIG_TYPE_RANGE, 0, 576, 9000, nullptr, 0, 0, 0}};
    char words[32];
    // The sum only puts both results to use. The cast makes the narrowing from size_t explicit,
    // which a conversion warning would otherwise reject.
    return config_type_accepts(mtu, 0, value) +
           static_cast<int>(config_type_describe(mtu, 0, words, sizeof words));
}

int header_cxx_reads(const char *path)
{
    config_t *handle = config_open(path);
    int32_t number = 0;
    // A failed open passes null on to this call, which must then answer 0, so the function returns
    // -1. The number is a copy and outlives the close.
    const int found = config_getint(handle, "network", "lan_mtu", &number);
    config_close(handle);
    return found != 0 ? number : -1;
}
