// SPDX-License-Identifier: MIT
#include "record.h"

#include "commit_file.h"
#include "text_view.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

constexpr const char *state_names[] = {"prepare", "commit", "pending", "rollback", "confirmed",
                                       "rolled-back"};
constexpr char head[] = "brelconfig-journal 1\n";

unsigned long checksum(std::string_view text) noexcept
{
    unsigned long hash = 2166136261u;
    for (const char c : text) {
        hash = ((hash ^ static_cast<unsigned char>(c)) * 16777619u) & 0xffffffffu;
    }
    return hash;
}

// Reads a decimal number and the blank or line feed after it.
bool number(char *&at, long long &out, char after) noexcept
{
    char *end = nullptr;
    out = std::strtoll(at, &end, 10);
    if (end == at || *end != after || *at == '-' || *at == '+' || *at == ' ') {
        return false;
    }
    at = end + 1;
    return true;
}

// Reads "LENGTH TEXT\n", the line feed made the text's NUL.
bool text_field(char *&at, const char *end, const char *&out) noexcept
{
    long long length = 0;
    if (!number(at, length, ' ') || length < 0 || length >= end - at || at[length] != '\n') {
        return false;
    }
    out = at;
    at[length] = '\0';
    at += length + 1;
    return true;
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
    if (std::strspn(name, "0123456789abcdef") != id_size || name[id_size] != '.') {
        return false;
    }
    for (int s = 0; s < 6; ++s) {
        if (std::strcmp(name + id_size + 1, state_names[s]) == 0) {
            std::memcpy(id, name, id_size);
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
    char suffix[id_size + 5];
    std::snprintf(suffix, sizeof suffix, "%s-old", id);
    return path_beside(path, suffix, out);
}

void add_text(byte_buffer &out, const char *tag, std::string_view text) noexcept
{
    char length[24];
    std::snprintf(length, sizeof length, " %zu ", text.size());
    out.append(tag);
    out.append(length);
    out.append(text);
    out.append('\n');
}

void add_numbers(byte_buffer &out, const char *tag, long long a, long long b) noexcept
{
    char numbers[48];
    std::snprintf(numbers, sizeof numbers, " %lld %lld\n", a, b);
    out.append(tag);
    out.append(numbers);
}

void add_end(byte_buffer &out) noexcept
{
    char end[16];
    std::snprintf(end, sizeof end, "end %08lx\n", checksum(out.view()));
    out.append(end);
}

bool parse_record(journal_record &r) noexcept
{
    r.file_count = 0;
    r.reload = nullptr;
    r.confirm = false;
    r.complete = false;
    const std::string_view text = r.text.view();
    // The checksum first, before the fields' line feeds become NULs.
    constexpr std::size_t end_size = sizeof "end 01234567\n" - 1;
    bool summed = false;
    if (text.size() >= end_size && slice(text, text.size() - end_size, 4) == "end ") {
        char sum[16];
        std::snprintf(sum, sizeof sum, "%08lx\n", checksum(slice(text, 0, text.size() - end_size)));
        summed = slice(text, text.size() - 9) == sum;
    }
    // At most one field a line.
    std::size_t most = 1;
    for (const char c : text) {
        most += c == '\n' ? 1 : 0;
    }
    std::size_t capacity = 0;
    std::size_t section_capacity = 0;
    if (!reserve(r.files, capacity, most) || !reserve(r.sections, section_capacity, most)) {
        return false;
    }
    char *at = const_cast<char *>(r.text.c_str());
    const char *const end = at + text.size();
    if (!starts_with(text, head)) {
        return true;
    }
    at += sizeof head - 1;
    std::size_t section_count = 0;
    record_file *changing = nullptr;
    while (at < end) {
        const char *blank = static_cast<const char *>(std::memchr(at, ' ', static_cast<std::size_t>(end - at)));
        if (blank == nullptr) {
            return true;
        }
        const std::string_view tag(at, static_cast<std::size_t>(blank - at));
        at += tag.size() + 1;
        long long a = 0;
        long long b = 0;
        const char *field = nullptr;
        if (tag == "file" && changing == nullptr && text_field(at, end, field)) {
            r.files[r.file_count++] = {field, false, false, 0, 0};
        } else if (tag == "change" && number(at, a, ' ') && number(at, b, '\n') &&
                   a < static_cast<long long>(r.file_count) && b <= 1 &&
                   !r.files[static_cast<std::size_t>(a)].changed) {
            changing = &r.files[static_cast<std::size_t>(a)];
            *changing = {changing->path, true, b == 1, section_count, 0};
        } else if (tag == "section" && changing != nullptr && text_field(at, end, field)) {
            r.sections[section_count++] = field;
            ++changing->section_count;
        } else if (tag == "confirm" && number(at, a, ' ') && number(at, b, '\n')) {
            r.confirm = true;
            r.within = static_cast<unsigned long>(a);
            r.deadline = b;
        } else if (tag == "reload" && text_field(at, end, field)) {
            r.reload = field;
        } else if (tag == "end") {
            r.complete = summed && end - at == 9 && changing != nullptr;
            return true;
        } else {
            return true;
        }
    }
    return true;
}
