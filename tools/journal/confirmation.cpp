// SPDX-License-Identifier: MIT
#include "confirmation.h"

#include "deadline.h"
#include "exit_status.h"
#include "journal_folder.h"
#include "json_writer.h"
#include "output.h"
#include "program.h"
#include "recovery.h"
#include "system_log.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/file.h>
#include <sys/stat.h>
#include <syslog.h>

namespace {

// For a change that is not pending: when it was rolled back and which
// files, or that there is none such.
int not_pending(const journal_record *r, const char *id) noexcept
{
    // The comparison leans on the order of record_state: prepare, commit and pending sort below
    // rollback, and confirmed is excluded by name, so only rollback and rolled_back go on to the
    // report.
    if (r == nullptr || r->state < record_state::rollback || r->state == record_state::confirmed) {
        std::fprintf(stderr, "%s: no change%s%s awaits confirmation\n", program, id != nullptr ? " " : "",
                     id != nullptr ? id : "");
        return exit_status::not_found;
    }
    // A rename to a new state updates the inode's change time on the usual Linux file systems, so
    // that time stands for the rollback's; when it cannot be read, "?" is printed.
    struct stat info {};
    char when[40] = "?";
    tm local {};
    if (::fstat(r->fd, &info) == 0 && ::localtime_r(&info.st_ctim.tv_sec, &local) != nullptr) {
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
    }
    byte_buffer files;
    list_files(*r, files);
    std::fprintf(stderr, "%s: change %s was rolled back at %s, not confirmed: %s\n", program, r->id, when,
                 files.c_str());
    return exit_status::not_found;
}

} // namespace

bool is_change_id(const char *text) noexcept
{
    // The length bounds the whole text and the span its letters: 17 hex digits fail the first
    // test, an uppercase digit the second.
    return std::strlen(text) == id_size && std::strspn(text, "0123456789abcdef") == id_size;
}

int run_journal_command(journal_command command, const char *option, const char *id, bool json) noexcept
{
    journal_folder folder;
    record_set records;
    int status = folder.open(option, false);
    // pending --json answers with a document, an empty one when nothing
    // awaits: a page reads it whatever the exit status.
    const bool document = json && command == journal_command::pending;
    if (status != 0 || !folder.present()) {
        std::fputs(document && status == 0 ? "{\"changes\":[]}\n" : "", stdout);
        // Without a folder, recover has nothing to do and succeeds, pending exits 1, and confirm
        // and rollback say that no such change awaits.
        return status != 0 || command == journal_command::recover ? status
               : command == journal_command::pending              ? exit_status::not_found
                                                                  : not_pending(nullptr, id);
    }
    // pending only reads, so it shares the lock; the other commands rename records and files and
    // must run alone. The records are loaded under the lock, so that no other command moves one to
    // a new state meanwhile.
    status = folder.lock(command != journal_command::pending);
    status = status != 0 ? status : records.load(folder);
    const bool opened = document && status == 0;
    std::fputs(opened ? "{\"changes\":[" : "", stdout);
    const timespec now = clock_now();
    journal_record *found = nullptr;
    std::size_t done = 0;
    for (std::size_t i = 0; i < records.records.size() && status == 0; ++i) {
        journal_record &r = records.records[i];
        if (id != nullptr && std::strcmp(r.id, id) != 0) {
            continue;
        }
        // Kept before the state is tested, so that a confirm that comes too late can still tell
        // what became of its change.
        found = &r;
        // recover passes over every record in this loop: the recover() call after it does that
        // work.
        if (r.state != record_state::pending || command == journal_command::recover) {
            continue;
        }
        if (!r.complete) {
            status = refuse_damaged(folder, r);
        } else if (command == journal_command::pending) {
            // A waiter holds the record's lock while it waits.
            const long long left = ::flock(r.fd, LOCK_EX | LOCK_NB) != 0 ? seconds_left(r.deadline, now) : 0;
            if (json) {
                json_print(stdout, "%,{\"id\":%s,\"seconds\":%d,\"files\":[", done != 0, r.id, left);
            }
            for (std::size_t f = 0, listed = 0; f < r.file_count; ++f) {
                if (r.files[f].changed && json) {
                    json_print(stdout, "%,%s", listed++ != 0, r.files[f].path);
                } else if (r.files[f].changed) {
                    std::printf("%s %lld %s\n", r.id, left, r.files[f].path);
                }
            }
            std::fputs(json ? "]}" : "", stdout);
        } else if (command == journal_command::confirm) {
            // The record moves before the old versions go: a process killed in between leaves a
            // confirmed record with leftovers, not a pending one that could no longer be rolled
            // back.
            status = move_record(folder, r, record_state::confirmed);
            if (r.state == record_state::confirmed) {
                status = step_files(r, file_step::drop_old);
            }
        } else {
            r.asked = true;
            status = roll_back(folder, r);
        }
        if (status == 0 && command != journal_command::pending) {
            byte_buffer files;
            list_files(r, files);
            log_line(LOG_NOTICE, "change %s %s: %s", r.id,
                     command == journal_command::confirm ? "confirmed" : "rolled back", files.c_str());
        }
        done += status == 0 ? 1 : 0;
    }
    // Closed after a damaged record too, as the lines before it stay printed.
    std::fputs(opened ? "]}\n" : "", stdout);
    // Confirming needs no recovery first: a change whose waiter is gone may
    // still be confirmed, until a recovery rolls it back.
    if (status == 0 && command != journal_command::confirm && command != journal_command::pending) {
        status = recover(folder, records, true);
    }
    // Let go before the reload commands run: one that ran a changing journal command itself would
    // wait for a lock that this process holds.
    folder.unlock();
    const int reloaded = run_due_reloads(records);
    if (status != 0 || command == journal_command::recover) {
        return status;
    }
    // Nothing was pending, yet nothing failed. A second confirm of the same ID exits 0, as the
    // change does stay. Without an ID, found is merely the last record seen, so it is not passed
    // on.
    if (done == 0) {
        return command == journal_command::pending ? exit_status::not_found
               : command == journal_command::confirm && found != nullptr &&
                       found->state == record_state::confirmed
                   ? 0
                   : not_pending(id != nullptr ? found : nullptr, id);
    }
    if (reloaded != 0) {
        std::fprintf(stderr, "%s: rolled back, but the reload command exited with %d\n", program, reloaded);
        return exit_status::changed_unreported;
    }
    return finish(0);
}
