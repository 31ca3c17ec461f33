// The header must compile as C++ with every warning an error, and declare
// C linkage: these calls must bind to the library's undecorated names.
#include "brelconfig.h"

#include <type_traits>

static_assert(std::is_same_v<decltype(&config_open), config_t *(*)(const char *)>);
static_assert(std::is_same_v<decltype(&config_getbool),
                             int (*)(const config_t *, const char *, const char *,
                                     const char *, bool *)>);

int header_cxx_reads(const char *path)
{
    config_t *handle = config_open(path);
    int32_t number = 0;
    const int found = config_getint(handle, "network", "lan_mtu", &number);
    config_close(handle);
    return found != 0 ? number : -1;
}
