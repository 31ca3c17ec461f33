// SPDX-License-Identifier: MIT
// What the journal's own commands do, each on the journal folder that
// option (--journal, or null) names:
//
//   recover      every record recovered (recovery.h), as at boot
//   confirm ID   the change ID stays and its old versions go; it exits 1
//                for a change that does not await confirmation, saying so,
//                and when and which files where it was rolled back. A
//                confirm and a deadline that come together both take the
//                folder's lock: the first wins.
//   rollback     the change ID, or every change awaiting confirmation, back
//                now, its reload command in the foreground; 1 when none
//   pending      "ID SECONDS FILE" for each file of each change that awaits
//                confirmation (SECONDS left until its deadline; 0 when its
//                waiter is gone, and the next recovery rolls it back); 1
//                when none does. With json, one document instead, and
//                {"changes":[]} when none does:
//                {"changes":[{"id":ID,"seconds":SECONDS,"files":[FILE,...]},...]}
//
// The reload commands of the changes that a recovery rolled back run once
// the folder's lock is let go, into the system log.
#ifndef BRELCONFIG_TOOL_CONFIRMATION_H
#define BRELCONFIG_TOOL_CONFIRMATION_H

enum class journal_command { recover, confirm, rollback, pending };

// The exit status, after the messages.
int run_journal_command(journal_command command, const char *option, const char *id,
                        bool json = false) noexcept;

// Whether text is a change's ID, as a change that awaits confirmation
// prints it.
bool is_change_id(const char *text) noexcept;

#endif
