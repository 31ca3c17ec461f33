// SPDX-License-Identifier: MIT
#include "brelconfig.h"
#include "store.h"

#include <cstring>

using brelconfig::load_sections;
using brelconfig::release_sections;

namespace {

// Lets each early return in config_open give back a partly built handle through config_close, so
// there is one teardown path.
struct close_deleter {
    void operator()(config_t *handle) const noexcept { config_close(handle); }
};

} // namespace

extern "C" [[gnu::visibility("default")]] config_t *config_open(const char *path)
{
    if (path == nullptr) {
        return nullptr;
    }
    std::unique_ptr<config_t, close_deleter> handle(
        static_cast<config_t *>(std::malloc(sizeof(config_t))));
    if (!handle) {
        return nullptr;
    }
    // malloc leaves the fields unset, and config_close walks sections even when strdup fails, so
    // this must come before the first return that follows.
    handle->sections = nullptr;
    handle->path = strdup(path);
    if (handle->path == nullptr || load_sections(handle.get()) == 0) {
        return nullptr;
    }
    return handle.release();
}

extern "C" [[gnu::visibility("default")]] int config_refresh(config_t *handle)
{
    if (handle == nullptr) {
        return 0;
    }
    // The old store goes before the new parse, so texts handed out by config_getstr dangle even
    // when the load fails.
    release_sections(handle);
    return load_sections(handle);
}

extern "C" [[gnu::visibility("default")]] void config_close(config_t *handle)
{
    if (handle == nullptr) {
        return;
    }
    release_sections(handle);
    std::free(handle->path);
    std::free(handle);
}
