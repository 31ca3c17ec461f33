// SPDX-License-Identifier: MIT
#include "commit_changes.h"

#include "deadline.h"
#include "exit_status.h"
#include "journal_folder.h"
#include "json_writer.h"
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
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file that the requests name, locked for them.
struct named_file {
    file_change change;
    printable shown_name;          // for a request that names it no other way
    const char *operand = nullptr; // as the first request named it
    struct stat at {};             // st_ino 0: not there yet

    // What tells two files apart: the real path, or for one whose folder
    // does not exist, the operand.
    const char *key() const noexcept { return change.absent() ? operand : change.commit.path(); }
};

// Each name of a file's changed sections, NUL-terminated one after another.
template <typename F>
void each_section(const file_change &f, F &&use) noexcept
{
    const char *section = f.sections().c_str();
    for (std::size_t s = 0; s < f.section_count(); ++s, section += std::strlen(section) + 1) {
        use(section);
    }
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
    // The reload commands, once every lock is let go (a command may change
    // a file too): of the changes that the recovery rolled back, logged,
    // and of this one when it was made.
    int reload(bool made) noexcept;

private:
    int prepare(bool &again) noexcept;
    int commit() noexcept;
    int fail(int status) noexcept;
    int record_unwritten() const noexcept;
    void print_json(const char *id) const noexcept;

    const change_request *requests_;
    std::size_t count_;
    const commit_options &o_;
    object_array<named_file> files_;
    std::size_t file_count_ = 0;
    malloc_ptr<std::size_t[]> of_request_;
    malloc_ptr<std::size_t[]> locked_; // files in the order of their paths
    std::size_t locked_count_ = 0;     // all but the absent ones
    bool transaction_ = false;
    journal_folder folder_;
    record_set recovered_;
    journal_record record_; // its fields, once the record is whole
    byte_buffer text_;      // the record's text
    bool changed_ = false;
};

// The files named, the journal recovered, the files locked in the order of
// their paths, none with a change awaiting confirmation; and for a
// transaction, its record in prepare, before any new file is made.
int commit_run::prepare(bool &again) noexcept
{
    std::size_t capacity = 0;
    std::size_t locked_capacity = 0;
    // locked_ keeps room behind its entries for the folders' locks below.
    if (!files_.make(count_) || !reserve(of_request_, capacity, count_) ||
        !reserve(locked_, locked_capacity, 2 * count_ + 1)) {
        return exit_status::not_written;
    }
    for (std::size_t i = 0; i < count_; ++i) {
        const change_request &r = requests_[i];
        named_file &f = files_[file_count_];
        f.shown_name = printable(r.operand);
        if (const int status = f.change.resolve(r.operand, r.shown != nullptr ? r.shown : f.shown_name.c_str(),
                                                r.creates, r.if_exists);
            status != 0) {
            return status;
        }
        // A file named twice, in whatever spelling, is one file.
        f.operand = r.operand;
        const char *const path = f.key();
        std::size_t same = 0;
        while (same < file_count_ && (files_[same].change.absent() != f.change.absent() ||
                                      std::strcmp(files_[same].key(), path) != 0)) {
            ++same;
        }
        of_request_[i] = same;
        // Another name of a file named already (a hard link) would have this
        // run wait for its own lock of it.
        if (same == file_count_ && !f.change.absent() && ::stat(path, &f.at) == 0) {
            for (std::size_t k = 0; k < file_count_; ++k) {
                if (files_[k].at.st_ino == f.at.st_ino && files_[k].at.st_dev == f.at.st_dev) {
                    say(f.change.shown, "is a second name of %s (a hard link): name it once",
                        files_[k].shown_name.c_str());
                    return exit_status::usage;
                }
            }
        }
        if (same == file_count_ && !f.change.absent()) {
            std::size_t at = locked_count_++;
            for (; at > 0 && std::strcmp(files_[locked_[at - 1]].change.commit.path(), path) > 0; --at) {
                locked_[at] = locked_[at - 1];
            }
            locked_[at] = same;
        }
        file_count_ += same == file_count_ ? 1 : 0;
    }
    transaction_ = o_.confirm || locked_count_ > 1;
    int status = folder_.open(o_.journal, transaction_, !transaction_);
    if (status == 0 && folder_.present()) {
        status = folder_.lock(true);
        status = status != 0 ? status : recover(folder_, recovered_);
    }
    // One order for every lock, in every changing command: the journal
    // folder's first, then each file's in the order of the paths. A file not
    // made yet locks its folder, which this run may hold already (for
    // another new file there, or as the journal folder): that lock is
    // shared, since a second one would wait for this process for ever.
    int *const held = reinterpret_cast<int *>(&locked_[count_]); // each folder's descriptor
    std::size_t held_count = 0;
    if (folder_.lock_fd() >= 0) {
        held[held_count++] = folder_.lock_fd();
    }
    for (std::size_t i = 0; i < locked_count_ && status == 0; ++i) {
        bool with_lines = false;
        for (std::size_t r = 0; r < count_; ++r) {
            with_lines = with_lines || (of_request_[r] == locked_[i] && requests_[r].rules != nullptr);
        }
        file_change &f = files_[locked_[i]].change;
        status = f.lock(with_lines, held, held_count);
        if (status == 0 && f.commit.folder_lock() >= 0) {
            held[held_count++] = f.commit.folder_lock();
        }
    }
    // A batch that began meanwhile made the folder, and may have changed
    // the files before this change locked them: recover it first.
    again = status == 0 && folder_.appeared();
    for (std::size_t i = 0; i < recovered_.records.size() && status == 0 && !again; ++i) {
        journal_record &r = recovered_.records[i];
        for (std::size_t k = 0; k < r.file_count && r.state == record_state::pending; ++k) {
            for (std::size_t j = 0; j < locked_count_; ++j) {
                const file_change &f = files_[locked_[j]].change;
                if (r.files[k].changed && std::strcmp(r.files[k].path, f.commit.path()) == 0) {
                    say(f.shown,
                        "a change to it awaits confirmation: brelconfig confirm %s, or brelconfig rollback %s",
                        r.id, r.id);
                    return exit_status::pending;
                }
            }
        }
        // The records of earlier confirmations and rollbacks, which a late
        // confirm reads, go with the next change that awaits one.
        char name[32];
        record_name(r.id, r.state, name);
        if (o_.confirm && r.state >= record_state::confirmed) {
            ::unlinkat(folder_.fd(), name, 0);
        }
    }
    if (status != 0 || again || !transaction_) {
        return status;
    }
    // A new ID, which no change before had.
    unsigned long long random = 0;
    if (::getrandom(&random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        const timespec now = clock_now();
        random ^= static_cast<unsigned long long>(now.tv_sec) << 32 ^ static_cast<unsigned long long>(now.tv_nsec) ^
                  static_cast<unsigned long long>(::getpid()) << 20;
    }
    std::snprintf(record_.id, sizeof record_.id, "%016llx", random);
    begin_record(text_);
    for (std::size_t i = 0; i < locked_count_; ++i) {
        file_commit &commit = files_[locked_[i]].change.commit;
        add_field(text_, 'F', commit.path());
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
        return fail(record_unwritten());
    }
    return 0;
}

int commit_run::record_unwritten() const noexcept
{
    const int error = errno;
    say(folder_.shown(), "cannot write the record of change %s: %s", record_.id, std::strerror(error));
    return exit_status::of_errno(error, exit_status::not_written);
}

// Whatever went wrong before the commit: the record and its files go.
int commit_run::fail(int status) noexcept
{
    if (record_.fd >= 0 && record_.state == record_state::prepare) {
        record_.text.clear();
        record_.text.append(text_.view());
        parse_record(record_);
        step_files(record_, file_step::discard);
        char name[32];
        record_name(record_.id, record_.state, name);
        ::unlinkat(folder_.fd(), name, 0);
    }
    return status;
}

int commit_run::commit() noexcept
{
    if (!transaction_) {
        return files_[locked_[0]].change.replace();
    }
    // Each old version kept, and each file checked for another writer,
    // before anything is committed.
    const std::size_t head = text_.view().size();
    for (std::size_t i = 0; i < locked_count_; ++i) {
        file_change &f = files_[locked_[i]].change;
        char old[PATH_MAX];
        if (!f.changed()) {
            continue;
        }
        if ((o_.confirm && f.commit.exists() &&
             (!old_version_path(f.commit.path(), record_.id, old) || !f.commit.keep_old(old))) ||
            !f.commit.unchanged_since_lock()) {
            return fail(f.not_written());
        }
        char number[48];
        std::snprintf(number, sizeof number, "%zu", i);
        add_field(text_, f.commit.exists() ? 'C' : 'M', number);
        each_section(f, [this](const char *section) { add_field(text_, 'S', section); });
    }
    if (o_.confirm) {
        char numbers[48];
        std::snprintf(numbers, sizeof numbers, "%lu %lld", o_.within, deadline_after(clock_now(), o_.within));
        add_field(text_, 'W', numbers);
    }
    if (o_.reload != nullptr) {
        add_field(text_, 'R', o_.reload);
    }
    add_end(text_);
    record_.text.append(text_.view());
    // The record whole and synced, and the new versions' names synced in
    // their folders, before the rename that commits.
    if (text_.failed() || record_.text.failed() || !parse_record(record_) ||
        !write_all(record_.fd, slice(text_.view(), head)) || ::fsync(record_.fd) != 0) {
        return fail(record_unwritten());
    }
    int status = step_files(record_, file_step::sync);
    // The commit: from here on the new files are the record's to rename,
    // whatever becomes of this run, and the change is made (a folder's sync
    // that fails after it leaves it made, as one file's does).
    status = status != 0 ? status : move_record(folder_, record_, record_state::commit);
    if (record_.state != record_state::commit) {
        return fail(status);
    }
    status = status != 0 ? exit_status::changed_unreported : 0;
    for (std::size_t i = 0; i < file_count_; ++i) {
        files_[i].change.commit.forget_new();
    }
    if (step_files(record_, file_step::forward) != 0) {
        std::fprintf(stderr, "%s: change %s is committed: the next change or brelconfig recover completes it\n",
                     program, record_.id);
        return exit_status::changed_unreported;
    }
    char name[32];
    record_name(record_.id, record_.state, name);
    if (!o_.confirm) {
        ::unlinkat(folder_.fd(), name, 0);
        return status;
    }
    move_record(folder_, record_, record_state::pending);
    if (const int error = record_.state == record_state::pending ? start_waiter(folder_, record_) : EIO;
        error != 0) {
        std::fprintf(stderr, "%s: cannot start the waiter of change %s: %s; %s\n", program, record_.id,
                     std::strerror(error),
                     roll_back(folder_, record_) == 0 ? "rolled back" : "the next change or brelconfig recover rolls it back");
        return exit_status::not_written;
    }
    return status;
}

int commit_run::run(bool &again) noexcept
{
    int status = prepare(again);
    if (status != 0 || again) {
        return status;
    }
    for (std::size_t i = 0; i < count_ && status == 0; ++i) {
        status = files_[of_request_[i]].change.apply(requests_[i]);
    }
    for (std::size_t i = 0; i < file_count_; ++i) {
        changed_ = changed_ || files_[i].change.changed();
    }
    status = status != 0 || !changed_ ? fail(status) : commit();
    // Once committed, the change is made: what the command prints still
    // comes after what failed then.
    if (status != 0 && status != exit_status::changed_unreported) {
        return status;
    }
    // What it prints: the change's ID first, then what --report and
    // --changed-sections ask for, each file's own in a batch.
    const char *const id = o_.confirm && changed_ ? record_.id : nullptr;
    if (o_.json != nullptr) {
        print_json(id);
    } else if (id != nullptr) {
        std::printf("%s\n", record_.id);
    }
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < file_count_; ++i) {
            const named_file &f = files_[i];
            const bool changed = f.change.changed();
            const char *const file = o_.batch ? f.operand : nullptr;
            if (pass == 0 && o_.report) {
                std::printf("%s%s%s\n", changed ? "changed" : "unchanged", file != nullptr ? " " : "",
                            file != nullptr ? file : "");
            } else if (pass == 1 && o_.changed_sections) {
                each_section(f.change, [file](const char *section) {
                    std::printf("%s%s%s\n", file != nullptr ? file : "", file != nullptr ? " " : "", section);
                });
            }
        }
    }
    if (!changed_) {
        return finish(0);
    }
    const int output = finish_changed(locked_count_ == 1 ? files_[locked_[0]].change.shown : nullptr);
    return status != 0 ? status : output;
}

void commit_run::print_json(const char *id) const noexcept
{
    if (!o_.batch) {
        write_change_json(stdout, files_[0].change, id, nullptr);
    } else {
        json_print(stdout, id != nullptr ? "{\"id\":%s,\"files\":[" : "{\"files\":[", id);
        for (std::size_t i = 0; i < file_count_; ++i) {
            json_print(stdout, "%,", i != 0);
            write_change_json(stdout, files_[i].change, nullptr, files_[i].operand);
        }
        std::fputs("]}", stdout);
    }
    std::putc('\n', stdout);
}

int commit_run::reload(bool made) noexcept
{
    made = made && changed_ && o_.reload != nullptr;
    // As a rollback reads them from the record: in the order of the paths.
    byte_buffer input;
    if (transaction_) {
        list_files(record_, input, false);
    }
    for (std::size_t i = 0; i < file_count_ && made && !transaction_; ++i) {
        const file_change &f = files_[i].change;
        each_section(f, [&input, &f](const char *section) {
            input.append(f.commit.path());
            input.append(' ');
            input.append(section);
            input.append('\n');
        });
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
            const int reloaded = run.reload(status == 0 || status == exit_status::changed_unreported);
            return status != 0 ? status : reloaded;
        }
    }
}
