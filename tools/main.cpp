// SPDX-License-Identifier: MIT
// brelconfig: configuration files for shell scripts, through the library.
// main finds the command in its table; each command is a file of its own
// under commands/, and what it needs lies below it (ARCHITECTURE.md).
#include "build_commands.h"
#include "command.h"
#include "commands.h"
#include "exit_status.h"
#include "joined.h"
#include "output.h"
#include "printable.h"
#include "usage.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace {

constexpr command every_builds[] = {
    {"get", run_get},
    {"show", run_show},
    {"export", run_export},
    {"sections", run_sections},
    {"keys", run_keys},
    {"set", run_set},
    {"unset", run_unset},
    {"merge", run_merge},
    {"remove-section", run_remove_section},
    {"rename-section", run_rename_section},
    {"schema", run_schema},
    {"batch", run_batch},
    {"recover", run_recover},
    {"confirm", run_confirm},
    {"rollback", run_rollback},
    {"pending", run_pending},
};

// check, which judges whole files before an image ships: build-machine code
// that the device's tool is built without (BRELCONFIG_CHECK_COMMAND).
constexpr auto check_command = [] {
    if constexpr (BRELCONFIG_CHECK_COMMAND) {
        return std::array{command{"check", run_check}};
    } else {
        return std::array<command, 0>{};
    }
}();

// And what this build adds (tools/variants/).
constexpr auto commands = joined(joined(every_builds, check_command), build_commands);

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        return usage_error("missing command");
    }
    const char *const name = argv[1];
    if (std::strcmp(name, "--help") == 0 || std::strcmp(name, "-h") == 0) {
        print_usage(stdout);
        print_help(stdout);
        return finish(exit_status::ok);
    }
    if (std::strcmp(name, "--version") == 0) {
        std::fputs("brelconfig " BRELCONFIG_VERSION "\n", stdout);
        return finish(exit_status::ok);
    }
    for (const command &c : commands) {
        if (std::strcmp(c.name, name) == 0) {
            use_usage_of(c.name); // its usage errors show its usage alone
            return c.run(argc - 2, argv + 2);
        }
    }
    return usage_error(name[0] == '-' ? "unknown option '%s'" : "unknown command '%s'",
                       printable(name).c_str());
}
