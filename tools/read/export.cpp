// SPDX-License-Identifier: MIT
#include "export.h"

#include "heap.h"
#include "name_byte.h"
#include "shell_quote.h"

#include <cstdlib>

namespace {

// The order of the names that keys p and q give: below 0, 0 (the same
// name) or above.
int compare_export_names(std::string_view p, std::string_view q) noexcept
{
    // Bytes are compared as name_byte gives them, not as the key spells them, so "a-b" and "a.b"
    // are equal: both give a_b.
    for (std::size_t i = 0; i < p.size() && i < q.size(); ++i) {
        const auto c = static_cast<unsigned char>(name_byte(p[i]));
        const auto d = static_cast<unsigned char>(name_byte(q[i]));
        if (c != d) {
            return c < d ? -1 : 1;
        }
    }
    // When one name begins the other, the shorter sorts first: sizes 3 and 5 give 0 - 1 = -1.
    return (p.size() > q.size()) - (p.size() < q.size());
}

// By the name a key gives, then by file order.
int by_export_name_then_order(const void *a, const void *b) noexcept
{
    const listed_name *x = *static_cast<const listed_name *const *>(a);
    const listed_name *y = *static_cast<const listed_name *const *>(b);
    if (const int by_name = compare_export_names(x->key, y->key); by_name != 0) {
        return by_name;
    }
    // qsort keeps no order among equals, and check_export_names counts on the earliest key of a
    // name standing first.
    return (x->order > y->order) - (x->order < y->order);
}

// The name of key for a message. Its bytes need no escape, but a long
// one is cut, and the mark counts the whole name's bytes.
bool printable_export_name(std::string_view prefix, std::string_view key, printable &out) noexcept
{
    // No terminator is written into the buffer; the view given to printable carries the size.
    const std::size_t size = prefix.size() + key.size();
    const malloc_ptr<char[]> name(static_cast<char *>(std::malloc(size + 1)));
    if (!name) {
        return false;
    }
    prefix.copy(name.get(), prefix.size());
    for (std::size_t i = 0; i < key.size(); ++i) {
        name[prefix.size() + i] = name_byte(key[i]);
    }
    out = printable({name.get(), size});
    return true;
}

} // namespace

bool valid_prefix(const char *prefix) noexcept
{
    for (const char *c = prefix; *c != '\0'; ++c) {
        if (!is_name_byte(*c)) {
            return false;
        }
    }
    return !is_digit(prefix[0]); // true for "" too
}

export_check check_export_names(section_run run, std::string_view prefix) noexcept
{
    const auto count = static_cast<std::size_t>(run.end - run.begin);
    // A non-empty prefix that valid_prefix accepts starts the name with no digit, so the key's
    // first byte is judged only without one.
    if (prefix.empty()) {
        for (const listed_name *at = run.begin; at != run.end; ++at) {
            if (at->key[0] == '\0' || is_digit(at->key[0])) {
                return {export_problem::not_a_name, at, nullptr, {}};
            }
            // A key of one byte such as "-" gives "_" too. The test above has ruled out an empty
            // key, so key[1] is there to read.
            if (at->key[1] == '\0' && name_byte(at->key[0]) == '_') {
                return {export_problem::shell_owned, at, nullptr, {}};
            }
        }
    }
    // Fewer than two keys cannot share a name, and stopping here spares the allocation.
    if (count < 2) {
        return {};
    }
    // The prefix is the same in every name, so the keys alone decide.
    malloc_ptr<const listed_name *[]> sorted;
    std::size_t capacity = 0;
    if (!reserve(sorted, capacity, count)) {
        return {export_problem::out_of_memory, nullptr, nullptr, {}};
    }
    for (std::size_t i = 0; i < count; ++i) {
        // Pointers are sorted, not the entries, so the run itself stays in file order.
        sorted[i] = run.begin + i;
    }
    std::qsort(sorted.get(), count, sizeof(const listed_name *), by_export_name_then_order);
    export_check found;
    std::size_t first_of_name = 0;
    for (std::size_t i = 1; i < count; ++i) {
        if (compare_export_names(sorted[i]->key, sorted[i - 1]->key) != 0) {
            // Within a group of equal names only the second key counts, being the earliest to
            // clash; over all groups the lowest order wins. With a.b, a-b and a_b at orders 0, 4
            // and 7, the result is a-b against a.b, and a_b is passed over.
            first_of_name = i;
        } else if (i == first_of_name + 1 &&
                   (found.key == nullptr || sorted[i]->order < found.key->order)) {
            found = {export_problem::same_name, sorted[i], sorted[first_of_name], {}};
        }
    }
    // The shared name is built once, for the clash that was chosen, and not for each candidate in
    // the loop.
    if (found.key != nullptr && !printable_export_name(prefix, found.key->key, found.name)) {
        return {export_problem::out_of_memory, nullptr, nullptr, {}};
    }
    return found;
}

void write_export_name(std::FILE *out, std::string_view prefix, std::string_view key) noexcept
{
    std::fwrite(prefix.data(), 1, prefix.size(), out);
    for (const char c : key) {
        std::putc(name_byte(c), out);
    }
}

void write_exports(std::FILE *out, section_run run, std::string_view prefix) noexcept
{
    for (const listed_name *at = run.begin; at != run.end; ++at) {
        write_export_name(out, prefix, at->key);
        std::putc('=', out);
        write_shell_quoted(out, at->value);
        std::putc('\n', out);
    }
}
