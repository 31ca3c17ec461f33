// SPDX-License-Identifier: MIT
// The changes that await confirmation, as their commands see them: confirm
// one, roll one or all back at once, list them. Each takes the journal
// folder that option (--journal, or null) names.
#ifndef BRELCONFIG_TOOL_CONFIRMATION_H
#define BRELCONFIG_TOOL_CONFIRMATION_H

// brelconfig confirm ID: the change stays, its old versions go. 0; or
// not_found for a change that does not await confirmation, saying so, and
// when and which files where it was rolled back. A confirm and a deadline
// that come together both take the folder's lock: the first wins.
int confirm_change(const char *option, const char *id) noexcept;

// brelconfig rollback [ID]: that change, or every one, back now, and its
// reload command run in the foreground: 0, not_found when none awaits
// confirmation, or the status of a step that failed.
int roll_back_changes(const char *option, const char *id) noexcept;

// brelconfig pending: "ID SECONDS FILE" for each file of each change that
// awaits confirmation (SECONDS left until its deadline; 0 when its waiter
// is gone, and the next recovery rolls it back): 0, or not_found when none
// does.
int print_pending(const char *option) noexcept;

// Whether text is a change's ID, as the commands above print it.
bool is_change_id(const char *text) noexcept;

#endif
