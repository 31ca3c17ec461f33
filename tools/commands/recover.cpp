// SPDX-License-Identifier: MIT
// recover [--journal DIR]: what killed changes and a restart left in the
// journal folder, recovered, as an init script runs it early at boot:
// committed changes made whole, uncommitted ones gone, changes that await a
// confirmation that no waiter can take any more rolled back.
#include "commands.h"

#include "change_options.h"
#include "confirmation.h"

int run_recover(int argc, char **argv) noexcept
{
    const char *journal = nullptr;
    const char *none = nullptr;
    if (const int status = read_journal_arguments(argc, argv, "recover", nullptr, journal, none);
        status != 0) {
        return status;
    }
    return run_journal_command(journal_command::recover, journal, nullptr);
}
