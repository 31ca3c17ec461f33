// SPDX-License-Identifier: MIT
// pending [--json] [--journal DIR]: each change that awaits confirmation, a
// line "ID SECONDS FILE" for each of its files, or with --json one document
// of them all; exit 1 when there is none.
#include "commands.h"

#include "change_options.h"
#include "confirmation.h"

int run_pending(int argc, char **argv) noexcept
{
    const char *journal = nullptr;
    const char *none = nullptr;
    bool json = false;
    if (const int status = read_journal_arguments(argc, argv, "pending", nullptr, journal, none, &json);
        status != 0) {
        return status;
    }
    return run_journal_command(journal_command::pending, journal, nullptr, json);
}
