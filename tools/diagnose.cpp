/*
 * Finds the cause of a failed load by parsing the file once more. A refused open is reported from
 * the parser's own error; a file that opens is searched for a key given twice in one section. For
 * that search the entries are gathered in an array, sorted by name and line, and compared with
 * their neighbours. The open configuration is state of the parser, not an argument:
 * explain_load_failure opens it, and explain_repeat reads and closes it.
 */
#include "diagnose.h"

#include "brelparser.h"
#include "brelparser_error.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct seen_key {
    const char *section;
    const char *key;
    unsigned long line;
};

struct repeat {
    const seen_key *first = nullptr;
    const seen_key *again = nullptr;
};

int by_name_then_line(const void *a, const void *b) noexcept
{
    const auto *x = static_cast<const seen_key *>(a);
    const auto *y = static_cast<const seen_key *>(b);
    if (int c = std::strcmp(x->section, y->section); c != 0) {
        return c;
    }
    if (int c = std::strcmp(x->key, y->key); c != 0) {
        return c;
    }
    return (x->line > y->line) - (x->line < y->line);
}

bool same_name(const seen_key &a, const seen_key &b) noexcept
{
    return std::strcmp(a.section, b.section) == 0 && std::strcmp(a.key, b.key) == 0;
}

// The repeat the loader stops at: the earliest line whose (section, key)
// came before. Sorting keeps this O(n log n) for large files.
repeat first_repeat(seen_key *keys, std::size_t count) noexcept
{
    std::qsort(keys, count, sizeof *keys, by_name_then_line);
    repeat found;
    for (std::size_t i = 1; i < count; ++i) {
        const bool repeats = same_name(keys[i - 1], keys[i]);
        const bool third_or_later = i >= 2 && same_name(keys[i - 2], keys[i]);
        if (repeats && !third_or_later &&
            (found.again == nullptr || keys[i].line < found.again->line)) {
            found = {&keys[i - 1], &keys[i]};
        }
    }
    // Both pointers lead into keys, so the array must outlive the result.
    return found;
}

// Runs one parse of path; true when it could begin. The parser keeps every
// text valid until close, so the keys can be held by pointer.
bool explain_repeat(std::FILE *out, const char *program, const char *path) noexcept
{
    std::unique_ptr<seen_key, void (*)(void *)> keys(nullptr, &std::free);
    std::size_t count = 0;
    std::size_t capacity = 0;
    bool complete = true;
    while (const brelparser_entry *entry = brelparser_getcfg()) {
        if (count == capacity) {
            const std::size_t grown = capacity == 0 ? 64 : capacity * 2;
            void *bigger = std::realloc(keys.get(), grown * sizeof(seen_key));
            if (bigger == nullptr) {
                complete = false;
                break;
            }
            static_cast<void>(keys.release()); // realloc took it over
            keys.reset(static_cast<seen_key *>(bigger));
            capacity = grown;
        }
        keys.get()[count++] = {entry->section, entry->key, entry->line};
    }
    // A list cut short is not searched; the false returned then makes the caller report that
    // memory ran out.
    const repeat found = complete ? first_repeat(keys.get(), count) : repeat{};
    if (found.again != nullptr) {
        std::fprintf(out, "%s: %s:%lu: key \"%s\" repeats in section \"%s\" (first on line %lu)\n",
                     program, path, found.again->line, found.again->key,
                     found.again->section, found.first->line);
    }
    // Closed only after the message, whose key and section texts belong to the parser.
    brelparser_closecfg();
    return found.again != nullptr;
}

} // namespace

void explain_load_failure(std::FILE *out, const char *program, const char *path) noexcept
{
    // Nonzero means that the file opened.
    if (brelparser_opencfg(path) != 0) {
        if (!explain_repeat(out, program, path)) {
            std::fprintf(out, "%s: %s: cannot be loaded: out of memory\n", program, path);
        }
        return;
    }
    const brelparser_error *error = brelparser_errorcfg();
    // The most exact cause comes first: a line with its message, then a system error, then the
    // message alone.
    if (error->line != 0) {
        std::fprintf(out, "%s: %s:%lu: %s\n", program, path, error->line, error->message);
    } else if (error->sys_errno != 0) {
        std::fprintf(out, "%s: %s: %s\n", program, path, std::strerror(error->sys_errno));
    } else {
        std::fprintf(out, "%s: %s: %s\n", program, path, error->message);
    }
}
