// SPDX-License-Identifier: MIT
#include "commit_changes.h"

#include "deadline.h"
#include "exit_status.h"
#include "journal_folder.h"
#include "message.h"
#include "output.h"
#include "printable.h"
#include "program.h"
#include "record.h"
#include "recovery.h"
#include "reload.h"
#include "text_view.h"
#include "waiter.h"
#include "write_all.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <unistd.h>

namespace {

// A file that the requests name, locked for them.
struct named_file {
    file_change change;
    printable shown_name;          // for a request that names it no other way
    const char *operand = nullptr; // as the first request named it
    bool with_lines = false;       // a request judges it against a schema
};

// A new change's ID, which no change before had.
void make_id(char (&id)[id_size + 1]) noexcept
{
    unsigned long long bytes = 0;
    if (::getrandom(&bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        bytes ^= static_cast<unsigned long long>(now.tv_sec) * 1000000007u ^
                 static_cast<unsigned long long>(now.tv_nsec) << 20 ^
                 static_cast<unsigned long long>(::getpid()) << 44 ^
                 static_cast<unsigned long long>(clock_now());
    }
    std::snprintf(id, sizeof id, "%016llx", bytes);
}

class commit_run {
public:
    commit_run(const change_request *requests, std::size_t count, const commit_options &o) noexcept
        : requests_(requests), count_(count), o_(o)
    {
    }

    // The commit, once; again when it must start over (a batch made the
    // journal folder while the files were being locked).
    int run(bool &again) noexcept;
    int reload(bool made) noexcept;

private:
    int name_files() noexcept;
    int lock_files(bool &again) noexcept;
    int refuse_pending() noexcept;
    int write_prepare() noexcept;
    int commit_transaction() noexcept;
    void report() noexcept;
    int fail(int status) noexcept;

    named_file &file_of(std::size_t request) noexcept { return files_[of_request_[request]]; }

    const change_request *requests_;
    std::size_t count_;
    const commit_options &o_;
    object_array<named_file> files_;
    std::size_t file_count_ = 0;
    malloc_ptr<std::size_t[]> of_request_;
    malloc_ptr<std::size_t[]> locked_; // files in the order of their paths
    bool transaction_ = false;
    journal_folder folder_;
    record_set recovered_;
    journal_record record_; // the transaction's, once it is written
    byte_buffer text_;      // its text
    bool changed_ = false;
};

int commit_run::name_files() noexcept
{
    std::size_t capacity = 0;
    std::size_t locked_capacity = 0;
    if (!files_.make(count_) || !reserve(of_request_, capacity, count_) ||
        !reserve(locked_, locked_capacity, count_)) {
        say_errno(requests_->operand, ENOMEM);
        return exit_status::not_written;
    }
    for (std::size_t i = 0; i < count_; ++i) {
        const change_request &r = requests_[i];
        named_file &f = files_[file_count_];
        f.shown_name = printable(r.operand);
        const char *shown = r.shown != nullptr ? r.shown : f.shown_name.c_str();
        if (const int status = f.change.resolve(r.operand, shown, r.creates); status != 0) {
            return status;
        }
        // A file named twice, in whatever spelling, is one file.
        std::size_t same = 0;
        while (same < file_count_ && std::strcmp(files_[same].change.commit.path(), f.change.commit.path()) != 0) {
            ++same;
        }
        of_request_[i] = same;
        if (same == file_count_) {
            f.operand = r.operand;
            // One order of locks for every change: by path.
            std::size_t at = file_count_++;
            while (at > 0 && std::strcmp(files_[locked_[at - 1]].change.commit.path(), f.change.commit.path()) > 0) {
                locked_[at] = locked_[at - 1];
                --at;
            }
            locked_[at] = same;
        }
        files_[same].with_lines = files_[same].with_lines || r.rules != nullptr;
    }
    transaction_ = o_.confirm || file_count_ > 1;
    return 0;
}

int commit_run::lock_files(bool &again) noexcept
{
    if (const int status = folder_.open(o_.journal, transaction_); status != 0) {
        return status;
    }
    if (folder_.present()) {
        if (const int status = folder_.lock(true); status != 0) {
            return status;
        }
        if (const int status = recover(folder_, recovered_); status != 0) {
            return status;
        }
    }
    for (std::size_t i = 0; i < file_count_; ++i) {
        named_file &f = files_[locked_[i]];
        if (const int status = f.change.lock(f.with_lines); status != 0) {
            return status;
        }
    }
    // A batch that began meanwhile made the folder, and may have changed
    // the files before this change locked them: recover it first.
    again = folder_.appeared();
    return 0;
}

int commit_run::refuse_pending() noexcept
{
    for (std::size_t i = 0; i < recovered_.records.size(); ++i) {
        const journal_record &r = recovered_.records[i];
        for (std::size_t k = 0; k < r.file_count && r.state == record_state::pending; ++k) {
            for (std::size_t j = 0; j < file_count_; ++j) {
                if (r.files[k].changed && std::strcmp(r.files[k].path, files_[j].change.commit.path()) == 0) {
                    say(files_[j].change.shown,
                        "a change to it awaits confirmation: brelconfig confirm %s, or brelconfig "
                        "rollback %s",
                        r.id, r.id);
                    return exit_status::pending;
                }
            }
        }
    }
    return 0;
}

// The record, in prepare, before any new file is made: what a recovery
// removes if this run is cut off.
int commit_run::write_prepare() noexcept
{
    make_id(record_.id);
    text_.append("brelconfig-journal 1\n");
    for (std::size_t i = 0; i < file_count_; ++i) {
        file_commit &commit = files_[locked_[i]].change.commit;
        add_text(text_, "file", commit.path());
        if (!commit.name_new(record_.id)) {
            say(files_[locked_[i]].change.shown, "cannot name its new file: %s", std::strerror(ENAMETOOLONG));
            return exit_status::not_written;
        }
    }
    char name[32];
    record_name(record_.id, record_state::prepare, name);
    record_.fd = ::openat(folder_.fd(), name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (text_.failed() || record_.fd < 0 || ::flock(record_.fd, LOCK_EX) != 0 ||
        !write_all(record_.fd, text_.view())) {
        say(folder_.shown(), "cannot write the record of change %s: %s", record_.id,
            std::strerror(text_.failed() ? ENOMEM : errno));
        return fail(exit_status::not_written);
    }
    return 0;
}

// Whatever went wrong before the commit: the record and its files go.
int commit_run::fail(int status) noexcept
{
    if (transaction_ && record_.fd >= 0 && record_.state == record_state::prepare) {
        record_.text.clear();
        record_.text.append(text_.view());
        parse_record(record_);
        discard(folder_, record_);
    }
    return status;
}

int commit_run::commit_transaction() noexcept
{
    // Each old version kept, and each file checked for another writer,
    // before anything is committed.
    const std::size_t head = text_.view().size();
    for (std::size_t i = 0; i < file_count_; ++i) {
        named_file &f = files_[locked_[i]];
        file_commit &commit = f.change.commit;
        char old[PATH_MAX];
        if (!f.change.changed()) {
            continue;
        }
        if (o_.confirm && commit.exists() &&
            (!old_version_path(commit.path(), record_.id, old) || !commit.keep_old(old))) {
            return fail(f.change.not_written());
        }
        if (!commit.unchanged_since_lock()) {
            return fail(f.change.not_written());
        }
        add_numbers(text_, "change", static_cast<long long>(i), commit.exists() ? 0 : 1);
        const char *section = f.change.sections().c_str();
        for (std::size_t s = 0; s < f.change.section_count(); ++s, section += std::strlen(section) + 1) {
            add_text(text_, "section", section);
        }
    }
    if (o_.confirm) {
        add_numbers(text_, "confirm", static_cast<long long>(o_.within),
                    deadline_after(clock_now(), o_.within));
    }
    if (o_.reload != nullptr) {
        add_text(text_, "reload", o_.reload);
    }
    add_end(text_);
    record_.text.append(text_.view());
    if (text_.failed() || record_.text.failed() || !parse_record(record_)) {
        say_errno(folder_.shown(), ENOMEM);
        return fail(exit_status::not_written);
    }
    // The record whole and synced, and the new versions' names synced in
    // their folders, before the rename that commits.
    if (!write_all(record_.fd, slice(text_.view(), head)) || ::fsync(record_.fd) != 0) {
        say(folder_.shown(), "cannot write the record of change %s: %s", record_.id, std::strerror(errno));
        return fail(exit_status::not_written);
    }
    if (const int status = sync_folders(record_); status != 0) {
        return fail(status);
    }
    // The commit: from here on the new files are the record's to rename,
    // whatever becomes of this run (a folder's sync that fails after it
    // leaves the change made, as one file's does).
    const int committed = move_record(folder_, record_, record_state::commit);
    if (record_.state != record_state::commit) {
        return fail(committed);
    }
    for (std::size_t i = 0; i < file_count_; ++i) {
        files_[i].change.commit.forget_new();
    }
    if (const int status = roll_forward(record_); status != 0) {
        std::fprintf(stderr, "%s: change %s is committed, and the next change or brelconfig recover "
                             "completes it\n", program, record_.id);
        return status;
    }
    if (!o_.confirm) {
        char name[32];
        record_name(record_.id, record_.state, name);
        ::unlinkat(folder_.fd(), name, 0);
        return committed;
    }
    if (const int status = move_record(folder_, record_, record_state::pending);
        record_.state != record_state::pending) {
        return status;
    }
    if (const int error = start_waiter(folder_, record_); error != 0) {
        const int status = roll_back(folder_, record_);
        std::fprintf(stderr, "%s: cannot start the waiter of change %s: %s; %s\n", program, record_.id,
                     std::strerror(error), status == 0 ? "rolled back" : "the next change or brelconfig recover rolls it back");
        return exit_status::not_written;
    }
    return committed;
}

void commit_run::report() noexcept
{
    if (o_.confirm && changed_) {
        std::printf("%s\n", record_.id);
    }
    for (std::size_t i = 0; i < file_count_ && o_.report; ++i) {
        const bool changed = files_[i].change.changed();
        if (o_.batch) {
            std::printf("%s %s\n", changed ? "changed" : "unchanged", files_[i].operand);
        } else {
            std::puts(changed ? "changed" : "unchanged");
        }
    }
    for (std::size_t i = 0; i < file_count_ && o_.changed_sections; ++i) {
        const file_change &f = files_[i].change;
        const char *section = f.sections().c_str();
        for (std::size_t s = 0; s < f.section_count(); ++s, section += std::strlen(section) + 1) {
            if (o_.batch) {
                std::printf("%s %s\n", files_[i].operand, section);
            } else {
                std::puts(section);
            }
        }
    }
}

// The reload commands, once every lock is let go (a command may change a
// file too): of the changes that the recovery rolled back, logged, and of
// this one when it was made.
int commit_run::reload(bool made) noexcept
{
    byte_buffer input;
    made = made && changed_ && o_.reload != nullptr;
    for (std::size_t i = 0; i < file_count_ && made; ++i) {
        const file_change &f = files_[i].change;
        const char *section = f.sections().c_str();
        for (std::size_t s = 0; s < f.section_count(); ++s, section += std::strlen(section) + 1) {
            input.append(f.commit.path());
            input.append(' ');
            input.append(section);
            input.append('\n');
        }
    }
    files_.clear();
    folder_.unlock();
    run_due_reloads(recovered_);
    const int status = made ? run_reload(o_.reload, input.view(), nullptr) : 0;
    if (status > 0) {
        std::fprintf(stderr, "%s: changed, but the reload command exited with %d\n", program, status);
    }
    return status != 0 ? exit_status::changed_unreported : 0;
}

int commit_run::run(bool &again) noexcept
{
    again = false;
    if (const int status = name_files(); status != 0) {
        return status;
    }
    if (const int status = lock_files(again); status != 0 || again) {
        return status;
    }
    if (const int status = refuse_pending(); status != 0) {
        return status;
    }
    if (o_.confirm) {
        // The records of earlier confirmations and rollbacks, which a late
        // confirm reads, go with the next change that awaits one.
        for (std::size_t i = 0; i < recovered_.records.size(); ++i) {
            journal_record &r = recovered_.records[i];
            if (r.state == record_state::confirmed || r.state == record_state::rolled_back) {
                char name[32];
                record_name(r.id, r.state, name);
                ::unlinkat(folder_.fd(), name, 0);
            }
        }
    }
    if (transaction_) {
        if (const int status = write_prepare(); status != 0) {
            return status;
        }
    }
    for (std::size_t i = 0; i < count_; ++i) {
        if (const int status = file_of(i).change.apply(requests_[i]); status != 0) {
            return fail(status);
        }
    }
    for (std::size_t i = 0; i < file_count_; ++i) {
        changed_ = changed_ || files_[i].change.changed();
    }
    int status = 0;
    if (!changed_) {
        status = fail(0);
    } else if (transaction_) {
        status = commit_transaction();
    } else {
        status = files_[0].change.replace();
    }
    if (status != 0) {
        return status;
    }
    report();
    return finish(0);
}

} // namespace

int commit_changes(const change_request *requests, std::size_t count,
                   const commit_options &options) noexcept
{
    for (std::size_t i = 0; i < count; ++i) {
        if (const int status = refuse_unwritable(requests[i]); status != 0) {
            return status;
        }
    }
    for (;;) {
        bool again = false;
        commit_run run(requests, count, options);
        const int status = run.run(again);
        if (!again) {
            const int reloaded = run.reload(status == 0);
            return status != 0 ? status : reloaded;
        }
    }
}
