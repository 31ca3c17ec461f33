// set [--report] [--schema SCHEMA [--strict]] FILE SECTION KEY VALUE
//     [SECTION KEY VALUE]...
#include "commands.h"

#include "change_options.h"

int run_set(int argc, char **argv) noexcept
{
    return change_by_groups(argc, argv,
                            {.name = "set",
                             .remove = false,
                             .too_few = "set needs FILE SECTION KEY VALUE",
                             .not_whole_groups = "set takes SECTION KEY VALUE in threes",
                             .not_standard_input = "set cannot change standard input"});
}
