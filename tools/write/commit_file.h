// SPDX-License-Identifier: MIT
// Replacing a configuration file so that no reader ever sees half of it and
// no change is lost: the new text goes to a new file in the same folder,
// which is synced and then renamed over the old one, and the folder is
// synced after. Writers are serialised by a kernel lock (flock), which dies
// with its process, on the file itself (or, while there is none, on its
// folder), and by a record lock that lockf's writers see, taken again
// until the path still names the locked file; one that takes no lock is
// noticed before the rename.
#ifndef BRELCONFIG_TOOL_COMMIT_FILE_H
#define BRELCONFIG_TOOL_COMMIT_FILE_H

#include "byte_buffer.h"
#include "held_file.h"

#include <climits>
#include <string_view>
#include <sys/stat.h>

// The path ".NAME.brelconfig-SUFFIX" beside the file at target (a real
// path), into out: false when it does not fit.
bool path_beside(const char *target, std::string_view suffix, char (&out)[PATH_MAX]) noexcept;

// A step that failed, as "cannot STEP[ OBJECT]: strerror(sys_errno)".
struct commit_failure {
    const char *step = nullptr;
    int sys_errno = 0;              // 0: the step says all
    const char *object = nullptr;   // a path the step names, or null
    bool locking = false;           // taking the lock failed: another try may not
};

class file_commit {
public:
    file_commit() = default;
    file_commit(const file_commit &) = delete;
    file_commit &operator=(const file_commit &) = delete;
    // Removes a new file that was not renamed, then drops the lock.
    ~file_commit();

    // Follows operand (symbolic links, "..") to the file it names, which need
    // not exist, and locks it. false with failure() set; unreadable() when
    // the file exists but cannot be opened, which a load then explains.
    bool lock(const char *operand) noexcept { return resolve(operand) && lock(); }

    // The two steps of that, for a transaction, which follows every file's
    // path first and locks them in the order of their paths. A folder that
    // stands in for a file not made yet may be one that this process holds
    // locked already, exclusively (the journal folder, another new file's):
    // held names those, count descriptors, and one of the same folder is
    // shared rather than locked again, which would wait for this process.
    bool resolve(const char *operand) noexcept;
    bool lock(const int *held = nullptr, std::size_t count = 0) noexcept;
    // The folder locked in place of a file not made yet, or -1.
    int folder_lock() const noexcept { return exists_ ? -1 : folder_fd_; }

    // Names the new file ".NAME.brelconfig-SUFFIX" beside the file (for
    // "new" unless told otherwise, before write_new): false when too long.
    bool name_new(std::string_view suffix) noexcept;

    bool exists() const noexcept { return exists_; }
    bool unreadable() const noexcept { return unreadable_; }
    // The file that is replaced, with every link followed.
    const char *path() const noexcept { return target_; }
    // A path that reads the locked file, whatever is renamed over path()
    // meanwhile (held_file.h), for the library and the parser.
    const char *locked_path() const noexcept { return held_[0] != '\0' ? held_ : target_; }

    // The locked file's bytes.
    bool read_old(byte_buffer &out) noexcept;

    // Writes text to the new file beside the old one, with the old one's mode
    // (and owner and group when run as root; a new file's mode comes from the
    // umask), reads it back, syncs and closes it. Refused first where the
    // caller may not write the file (or its folder) itself.
    bool write_new(std::string_view text) noexcept;

    // Where write_new wrote, for the new text to be loaded before it counts.
    const char *new_path() const noexcept { return temp_; }

    // Renames the new file over the old one and syncs the folder, unless the
    // path no longer names the file locked, as it was then (device, inode,
    // size, change time): another writer, which took no lock, changed it,
    // and changed_meanwhile() tells. A failed folder sync leaves the new
    // file in place: renamed() tells.
    bool replace() noexcept { return unchanged_since_lock() && rename_new() && sync_folder(); }
    bool renamed() const noexcept { return renamed_; }
    bool changed_meanwhile() const noexcept { return changed_meanwhile_; }

    // The steps of replace, for a transaction, which checks every file
    // before its commit and renames them after it (or leaves the rename to
    // whoever recovers it: forget_new).
    bool unchanged_since_lock() noexcept;
    bool rename_new() noexcept;
    bool sync_folder() noexcept;
    void forget_new() noexcept { temp_made_ = false; }

    // Gives the locked file a second name, link, which keeps it when the new
    // file replaces it (a change that may be rolled back): false with
    // failure() set, changed_meanwhile() when it changed since the lock.
    bool keep_old(const char *link) noexcept;

    commit_failure failure() const noexcept { return failure_; }

private:
    bool fail(const char *step, int sys_errno, const char *object = nullptr,
              bool locking = false) noexcept;

    char target_[PATH_MAX] = "";
    char folder_[PATH_MAX] = "";
    char temp_[PATH_MAX] = "";
    char held_[descriptor_path_size] = ""; // empty where /proc is not mounted
    struct stat old_ {};
    int fd_ = -1;        // the locked file, while it exists
    int folder_fd_ = -1; // the folder, locked while the file does not exist
    int temp_fd_ = -1;
    bool exists_ = false;
    bool unreadable_ = false;
    bool temp_made_ = false;
    bool renamed_ = false;
    bool changed_meanwhile_ = false;
    commit_failure failure_;
};

#endif
