// SPDX-License-Identifier: MIT
// rollback [--journal DIR] [ID]: the change ID, or every change that
// awaits confirmation, rolled back now.
#include "commands.h"

#include "change_options.h"
#include "confirmation.h"

int run_rollback(int argc, char **argv) noexcept
{
    const char *journal = nullptr;
    const char *id = nullptr;
    if (const int status = read_journal_arguments(argc, argv, "rollback", "[ID]", journal, id);
        status != 0) {
        return status;
    }
    return run_journal_command(journal_command::rollback, journal, id);
}
