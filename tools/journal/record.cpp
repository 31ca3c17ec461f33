// SPDX-License-Identifier: MIT
#include "record.h"

#include "commit_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// In the order of record_state: a state's value picks its name here, and a name's place is cast
// back to the state. A change of order must be made in both.
constexpr const char *state_names[] = {"prepare", "commit", "pending", "rollback", "confirmed",
                                       "rolled-back"};
constexpr char head[] = "brelconfig-journal 1";

unsigned long checksum(std::string_view text) noexcept
{
    // The offset basis, 811c9dc5 in hex, is also the sum of an empty text. The mask keeps 32 bits
    // where unsigned long has 64, and the cast keeps a byte above 127 from being sign-extended.
    unsigned long hash = 2166136261u;
    for (const char c : text) {
        hash = ((hash ^ static_cast<unsigned char>(c)) * 16777619u) & 0xffffffffu;
    }
    return hash;
}

} // namespace

journal_record::~journal_record()
{
    if (fd >= 0) {
        ::close(fd);
    }
}

void record_name(const char *id, record_state state, char (&out)[32]) noexcept
{
    std::snprintf(out, sizeof out, "%s.%s", id, state_names[static_cast<int>(state)]);
}

bool read_record_name(const char *name, char (&id)[id_size + 1], record_state &state) noexcept
{
    // The span must be exactly 16, so 17 digits are refused too. It is tested first, which ensures
    // that name[16] lies within the string.
    if (std::strspn(name, "0123456789abcdef") != id_size || name[id_size] != '.') {
        return false;
    }
    for (int s = 0; s < 6; ++s) {
        if (std::strcmp(name + id_size + 1, state_names[s]) == 0) {
            std::memcpy(id, name, id_size); // the hex digits before the '.'
            id[id_size] = '\0';
            state = static_cast<record_state>(s);
            return true;
        }
    }
    return false;
}

bool new_version_path(const char *path, const char *id, char (&out)[PATH_MAX]) noexcept
{
    return path_beside(path, id, out);
}

bool old_version_path(const char *path, const char *id, char (&out)[PATH_MAX]) noexcept
{
    // 16 digits, "-old" and the NUL make 21 bytes.
    char suffix[id_size + 5];
    std::snprintf(suffix, sizeof suffix, "%s-old", id);
    return path_beside(path, suffix, out);
}

void begin_record(byte_buffer &out) noexcept
{
    out.append(std::string_view(head, sizeof head));
}

void add_field(byte_buffer &out, char letter, std::string_view text) noexcept
{
    out.append(letter);
    out.append(text);
    out.append('\0');
}

void add_end(byte_buffer &out) noexcept
{
    char end[16];
    std::snprintf(end, sizeof end, "%08lx", checksum(out.view()));
    add_field(out, 'E', end);
}

bool parse_record(journal_record &r) noexcept
{
    r.file_count = 0;
    r.reload = nullptr;
    r.confirm = false;
    r.complete = false;
    const char *const text = r.text.c_str();
    const char *const text_end = text + r.text.view().size();
    // One slot for each NUL and one for an unterminated last string. Each F or S string fills at
    // most one slot of its array, so the loop below stores without checking the capacity.
    std::size_t most = 1;
    for (const char *at = text; at < text_end; ++at) {
        most += *at == '\0' ? 1 : 0;
    }
    std::size_t capacity = 0;
    std::size_t section_capacity = 0;
    if (!reserve(r.files, capacity, most) || !reserve(r.sections, section_capacity, most)) {
        return false;
    }
    // Not a failure of memory: the caller gets true with complete still false, and must look at
    // both.
    if (std::strcmp(text, head) != 0) {
        return true;
    }
    std::size_t sections = 0;
    record_file *changing = nullptr;
    // The text ends with a NUL of its own: a string cut short ends there.
    for (const char *at = text + sizeof head; at < text_end; at += std::strlen(at) + 1) {
        const char *const field = at + 1;
        char *end = nullptr;
        const unsigned long index = std::strtoul(field, &end, 10);
        // Files are taken only before the first C or M. A later F falls through to the last branch
        // and leaves the record incomplete.
        if (*at == 'F' && changing == nullptr) {
            r.files[r.file_count++] = {field, false, false, 0, 0};
        } else if ((*at == 'C' || *at == 'M') && *end == '\0' && end != field && index < r.file_count) {
            // The S strings that follow belong to this file. After F/a, F/b, C1, Sx, Sy, the entry
            // for /b has first_section 0 and section_count 2, and /a stays unchanged.
            changing = &r.files[index];
            *changing = {changing->path, true, *at == 'M', sections, 0};
        } else if (*at == 'S' && changing != nullptr) {
            r.sections[sections++] = field;
            ++changing->section_count;
        } else if (*at == 'W' && std::sscanf(field, "%lu %lld", &r.within, &r.deadline) == 2) {
            r.confirm = true;
        } else if (*at == 'R') {
            r.reload = field;
        } else {
            // The end, which must be the last string and sum all before it.
            char sum[16];
            std::snprintf(sum, sizeof sum, "%08lx", checksum(std::string_view(text, static_cast<std::size_t>(at - text))));
            // field + 9 is the 8 digits and their NUL, so nothing may follow the sum. A record
            // that names files but has no C or M string stays incomplete even when its sum is
            // right.
            r.complete = *at == 'E' && std::strcmp(sum, field) == 0 && field + 9 == text_end &&
                         changing != nullptr;
            return true;
        }
    }
    return true;
}
