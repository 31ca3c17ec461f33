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
#include "text_view.h"
#include "usage.h"

#include <cstdio>
#include <string_view>

namespace {

constexpr command every_builds[] = {
    {"get", run_get},
    {"show", run_show},
    {"export", run_export},
    {"check", run_check},
    {"sections", run_sections},
    {"keys", run_keys},
    {"set", run_set},
    {"unset", run_unset},
    {"merge", run_merge},
    {"remove-section", run_remove_section},
    {"rename-section", run_rename_section},
};

// And what this build adds (tools/variants/).
constexpr auto commands = joined(every_builds, build_commands);

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        return usage_error("missing command");
    }
    const std::string_view name = argv[1];
    if (name == "--help" || name == "-h") {
        print_usage(stdout);
        print_help(stdout);
        return finish(exit_status::ok);
    }
    if (name == "--version") {
        std::printf("brelconfig %s\n", BRELCONFIG_VERSION);
        return finish(exit_status::ok);
    }
    for (const command &c : commands) {
        if (c.name == name) {
            return c.run(argc - 2, argv + 2);
        }
    }
    if (starts_with(name, '-')) {
        return usage_error("unknown option '%s'", printable(argv[1]).c_str());
    }
    return usage_error("unknown command '%s'", printable(argv[1]).c_str());
}
