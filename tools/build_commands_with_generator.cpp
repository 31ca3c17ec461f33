/*
 * Gives the gen-c row its working handler, run_gen_c.
 */
#include "build_commands.h"

#include "commands.h"

namespace {

constexpr command rows[] = {{"gen-c", run_gen_c}};

} // namespace

extern const std::span<const command> build_commands = rows;
