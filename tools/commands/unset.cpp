// unset [--report] [--schema SCHEMA [--strict]] FILE SECTION KEY
//       [SECTION KEY]...
#include "commands.h"

#include "change_options.h"

int run_unset(int argc, char **argv) noexcept
{
    return change_by_groups(argc, argv,
                            {.name = "unset",
                             .remove = true,
                             .too_few = "unset needs FILE SECTION KEY",
                             .not_whole_groups = "unset takes SECTION KEY in pairs",
                             .not_standard_input = "unset cannot change standard input"});
}
