// SPDX-License-Identifier: MIT
#include "confirmation.h"

#include "deadline.h"
#include "exit_status.h"
#include "journal_folder.h"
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

int none_awaits(const char *id) noexcept
{
    std::fprintf(stderr, "%s: no change%s%s awaits confirmation\n", program, id != nullptr ? " " : "",
                 id != nullptr ? id : "");
    return exit_status::not_found;
}

// For a change that is rolled back: when, and which files.
int rolled_back_already(const journal_record &r) noexcept
{
    struct stat info {};
    char when[40] = "?";
    tm local {};
    if (::fstat(r.fd, &info) == 0 && ::localtime_r(&info.st_ctim.tv_sec, &local) != nullptr) {
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
    }
    byte_buffer files;
    list_files(r, files);
    std::fprintf(stderr, "%s: change %s was rolled back at %s, not confirmed: %s\n", program, r.id, when,
                 files.c_str());
    return exit_status::not_found;
}

} // namespace

bool is_change_id(const char *text) noexcept
{
    return std::strlen(text) == id_size && std::strspn(text, "0123456789abcdef") == id_size;
}

int confirm_change(const char *option, const char *id) noexcept
{
    journal_folder folder;
    record_set records;
    if (const int status = folder.open(option, false); status != 0 || !folder.present()) {
        return status != 0 ? status : none_awaits(id);
    }
    int status = folder.lock(true);
    status = status != 0 ? status : records.load(folder);
    if (status != 0) {
        return status;
    }
    journal_record *r = records.find(id);
    if (r == nullptr || r->state == record_state::prepare || r->state == record_state::commit) {
        return none_awaits(id);
    }
    if (r->state == record_state::rollback || r->state == record_state::rolled_back) {
        return rolled_back_already(*r);
    }
    if (!r->complete) {
        return refuse_damaged(folder, *r);
    }
    if (r->state == record_state::pending) {
        if (const int moved = move_record(folder, *r, record_state::confirmed);
            r->state != record_state::confirmed) {
            return moved;
        }
        drop_old_versions(*r);
        byte_buffer files;
        list_files(*r, files);
        log_line(LOG_NOTICE, "change %s confirmed: %s", r->id, files.c_str());
    }
    return 0;
}

int roll_back_changes(const char *option, const char *id) noexcept
{
    journal_folder folder;
    record_set records;
    if (const int status = folder.open(option, false); status != 0 || !folder.present()) {
        return status != 0 ? status : none_awaits(id);
    }
    int status = folder.lock(true);
    status = status != 0 ? status : records.load(folder);
    std::size_t rolled = 0;
    for (std::size_t i = 0; i < records.records.size() && status == 0; ++i) {
        journal_record &r = records.records[i];
        if (r.state != record_state::pending || !r.complete || (id != nullptr && std::strcmp(r.id, id) != 0)) {
            continue;
        }
        r.asked = true;
        status = roll_back(folder, r);
        if (status == 0) {
            ++rolled;
            byte_buffer files;
            list_files(r, files);
            log_line(LOG_NOTICE, "change %s rolled back: %s", r.id, files.c_str());
        }
    }
    // And what the recovery of the others does.
    const int recovered = status != 0 ? status : recover_loaded(folder, records);
    folder.unlock();
    const int reloaded = run_due_reloads(records);
    status = status != 0 ? status : recovered;
    if (status != 0) {
        return status;
    }
    if (rolled == 0) {
        const journal_record *r = id != nullptr ? records.find(id) : nullptr;
        return r != nullptr && r->state == record_state::rolled_back ? rolled_back_already(*r)
                                                                      : none_awaits(id);
    }
    if (reloaded != 0) {
        std::fprintf(stderr, "%s: rolled back, but the reload command exited with %d\n", program,
                     reloaded);
        return exit_status::changed_unreported;
    }
    return 0;
}

int print_pending(const char *option) noexcept
{
    journal_folder folder;
    record_set records;
    if (const int status = folder.open(option, false); status != 0 || !folder.present()) {
        return status != 0 ? status : exit_status::not_found;
    }
    int status = folder.lock(false);
    status = status != 0 ? status : records.load(folder);
    if (status != 0) {
        return status;
    }
    const long long now = clock_now();
    bool any = false;
    for (std::size_t i = 0; i < records.records.size(); ++i) {
        journal_record &r = records.records[i];
        if (r.state != record_state::pending || !r.complete) {
            continue;
        }
        // A waiter holds the record's lock while it waits.
        const bool waited_for = ::flock(r.fd, LOCK_EX | LOCK_NB) != 0;
        const long long left = waited_for ? seconds_left(r.deadline, now) : 0;
        for (std::size_t f = 0; f < r.file_count; ++f) {
            if (r.files[f].changed) {
                std::printf("%s %lld %s\n", r.id, left, r.files[f].path);
                any = true;
            }
        }
    }
    return finish(any ? exit_status::ok : exit_status::not_found);
}
