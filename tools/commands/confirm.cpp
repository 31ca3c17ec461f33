// SPDX-License-Identifier: MIT
// confirm [--journal DIR] ID: the change ID, made with --confirm-within,
// kept; no other one.
#include "commands.h"

#include "change_options.h"
#include "confirmation.h"

int run_confirm(int argc, char **argv) noexcept
{
    const char *journal = nullptr;
    const char *id = nullptr;
    if (const int status = read_journal_arguments(argc, argv, "confirm", "ID", journal, id);
        status != 0) {
        return status;
    }
    return run_journal_command(journal_command::confirm, journal, id);
}
