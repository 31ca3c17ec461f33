/*
 * Keeps gen-c a known command name whose handler only reports a usage error.
 */
#include "build_commands.h"

#include "usage.h"

namespace {

int not_built(int, char **) noexcept
{
    return usage_error("gen-c is not in this build: run it on the build machine");
}

constexpr command rows[] = {{"gen-c", not_built}};

} // namespace

extern const std::span<const command> build_commands = rows;
