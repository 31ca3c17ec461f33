// SPDX-License-Identifier: MIT
#include "c_names.h"

#include "exit_status.h"
#include "name_byte.h"
#include "printable.h"
#include "program.h"
#include "text_view.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using std::string_view;

// The words that a member of a header compiled as C99 to C23 or as C++
// cannot be named: keywords (C23's and C++20's too), and the lowercase
// macros of the C headers it includes (errno) and of GCC and clang in
// their GNU modes on this system's targets (unix, linux, mips).
constexpr char kept_words[] =
    "auto\0break\0case\0char\0const\0continue\0default\0do\0double\0else\0enum\0extern\0"
    "float\0for\0goto\0if\0inline\0int\0long\0register\0restrict\0return\0short\0signed\0"
    "sizeof\0static\0struct\0switch\0typedef\0union\0unsigned\0void\0volatile\0while\0"
    "alignas\0alignof\0bool\0constexpr\0false\0nullptr\0static_assert\0thread_local\0true\0"
    "typeof\0typeof_unqual\0"
    "and\0and_eq\0asm\0bitand\0bitor\0catch\0char8_t\0char16_t\0char32_t\0class\0compl\0"
    "concept\0const_cast\0consteval\0constinit\0co_await\0co_return\0co_yield\0decltype\0"
    "delete\0dynamic_cast\0explicit\0export\0friend\0mutable\0namespace\0new\0noexcept\0not\0"
    "not_eq\0operator\0or\0or_eq\0private\0protected\0public\0reinterpret_cast\0requires\0"
    "static_cast\0template\0this\0throw\0try\0typeid\0typename\0using\0virtual\0wchar_t\0"
    "xor\0xor_eq\0"
    "errno\0unix\0linux\0mips\0";

// Each word in words ends in its own NUL, and size also counts the NUL that the literal adds. The
// "- 1" leaves that last one out, so the walk ends after the final word and an empty name matches
// nothing. The comparison is of whole words: "int" matches, "in" and "int8" do not.
bool in_words(const char *words, std::size_t size, string_view name) noexcept
{
    for (const char *w = words; w < words + size - 1; w += std::strlen(w) + 1) {
        if (name == w) {
            return true;
        }
    }
    return false;
}

// What a name stands for, for a message.
enum class origin : unsigned char { header, section, key, presence, word };

// One name that the header would declare, with enough of its source to word a message. While names
// are being made only at and size are good, since the buffer may still move; text is set for all
// of them at the end of make().
struct c_name {
    std::size_t scope; // 0: file scope; 1: struct NAME; 2 + i: section i's struct
    std::size_t at;    // in the names' bytes
    std::size_t size;
    origin from;
    std::size_t section; // of the schema, for section, key, presence, word
    std::size_t key;     // of the schema, for key, presence, word
    string_view word;    // for word
    std::size_t order;   // made in schema order
    string_view text;    // once every name is made
};

// Collects every name into one buffer, then judges them. Call make() first and judge() only if it
// returned true. Each name is built by begin(), any appends, then end(), one at a time. The rules
// and prefix are held by reference and must outlive the object.
class c_names {
public:
    c_names(const schema &rules, const c_prefix &prefix) noexcept : rules_(rules), prefix_(prefix)
    {
    }

    // Every name of the header, in schema order; false when memory ran out.
    bool make() noexcept
    {
        // The header's own names enter each scope before the schema's, so in a collision they are
        // the earlier one. The empty suffix stands for NAME itself.
        for (const char *own :
             {"", "_load", "_free", "_types_", "_keys_", "_sections_", "_schema_"}) {
            begin(0);
            text_.append(own);
            end(origin::header);
        }
        begin(0, false);
        text_.append(prefix_.guard.view());
        end(origin::header);
        begin(1, false);
        text_.append("file_");
        end(origin::header);
        for (std::size_t s = 0; s < rules_.section_count; ++s) {
            const schema_section &section = rules_.sections[s];
            // The keys of section "" are members of struct NAME, so they share scope 1 with the
            // section members and can collide with them. Any other section has a scope of its own:
            // section 3 gets scope 5, and its keys may repeat those of section 4.
            const std::size_t scope = section.name[0] == '\0' ? 1 : 2 + s;
            // A named section makes two names: NAME_SECTION at file scope for its struct, and the
            // bare SECTION as a member of struct NAME.
            if (section.name[0] != '\0') {
                begin(0);
                part(section.name, section.pattern);
                end(origin::section, s);
                begin(1, false);
                part(section.name, section.pattern);
                end(origin::section, s);
            }
            // For [vlan_*] this adds vlan_count to struct NAME, so an exact section called
            // vlan_count, or such a key in section "", is a collision.
            if (section.pattern) {
                // The array's count beside it, and the element's name.
                begin(1, false);
                part(section.name, true);
                text_.append("_count");
                end(origin::section, s);
                begin(scope, false);
                text_.append("section_");
                end(origin::header);
            }
            for (std::size_t k = section.first_key; k < section.first_key + section.key_count;
                 ++k) {
                key_names(s, k, scope);
            }
        }
        // Failures are only noted while names are made and are looked at once, here. After a false
        // return the names have no text and must not be judged.
        if (text_.failed() || names_failed_) {
            return false;
        }
        // The bytes move no more: each name can hold its view now.
        for (std::size_t i = 0; i < count_; ++i) {
            names_[i].text = slice(text_.view(), names_[i].at, names_[i].size);
        }
        return true;
    }

    // The first unusable member or, after them all, the first collision:
    // said, and the usage status; else 0.
    int judge() noexcept
    {
        for (std::size_t i = 0; i < count_; ++i) {
            const c_name &n = names_[i];
            // File scope names start with NAME, which has its own check, or are the guard, so only
            // members can be unusable by themselves. The header's own members carry no section or
            // key that a message could give.
            if (n.scope == 0 || n.from == origin::header) {
                continue;
            }
            if (const char *why = unusable_member(view(n), prefix_.guard.view())) {
                start(n);
                std::fputs(" makes ", stderr);
                // The reason is itself the format. The one for an empty name has no %s, and printf
                // ignores the spare argument.
                std::fprintf(stderr, why, printable(view(n)).c_str());
                std::putc('\n', stderr);
                return exit_status::usage;
            }
        }
        malloc_ptr<const c_name *[]> sorted;
        std::size_t capacity = 0;
        if (!reserve(sorted, capacity, count_)) {
            return out_of_memory();
        }
        for (std::size_t i = 0; i < count_; ++i) {
            sorted[i] = &names_[i];
        }
        std::qsort(sorted.get(), count_, sizeof sorted[0], by_scope_name_order);
        const c_name *later = nullptr;
        const c_name *earlier = nullptr;
        for (std::size_t i = 1; i < count_; ++i) {
            const c_name *a = sorted[i - 1];
            const c_name *b = sorted[i];
            // Equal names lie side by side, oldest first, so each run offers its first two as the
            // pair to report. Among runs, the one whose second name was made earliest wins: with
            // orders 2 and 20 in one run and 5 and 11 in another, 11 is reported against 5.
            const bool first_twin = i < 2 || !same(*sorted[i - 2], *a);
            if (same(*a, *b) && first_twin && (later == nullptr || b->order < later->order)) {
                earlier = a;
                later = b;
            }
        }
        if (later == nullptr) {
            return 0;
        }
        start(*later);
        std::fprintf(stderr, " makes the C name %s, ", printable(view(*later)).c_str());
        // A header name has no section or key, so it must be answered here and never reach what()
        // or line_of(), which would take its zeros for the schema's first entries.
        if (earlier->from == origin::header) {
            std::fputs("which the header uses itself\n", stderr);
            return exit_status::usage;
        }
        std::fputs("as ", stderr);
        what(*earlier);
        std::fputs(" does", stderr);
        if (const unsigned long line = line_of(*earlier); line != 0) {
            std::fprintf(stderr, " (line %lu)", line);
        }
        std::putc('\n', stderr);
        return exit_status::usage;
    }

private:
    // Starts a name in scope, after "NAME_" when prefixed.
    void begin(std::size_t scope, bool prefixed = true) noexcept
    {
        // The start is kept as an offset, and end() takes everything appended since as the name. A
        // second begin() before end() would lose the first name.
        scope_ = scope;
        start_ = text_.view().size();
        if (prefixed) {
            text_.append(prefix_.name);
        }
    }

    // "_" and the schema name as C writes it.
    void part(std::string_view schema_name, bool pattern) noexcept
    {
        // A name that begins here gets no leading '_': the same section is "vlan" as a member and
        // "NAME_vlan" after the prefix.
        if (text_.view().size() != start_) {
            text_.append('_');
        }
        append_c_name(text_, schema_name, pattern);
    }

    // When the array cannot grow, the name is dropped and the failure noted, so callers go on
    // without a check and make() reports it. The count doubles as the name's order, which decides
    // who came first in a collision.
    void end(origin from, std::size_t section = 0, std::size_t key = 0,
             string_view word = {}) noexcept
    {
        if (!reserve(names_, capacity_, count_ + 1)) {
            names_failed_ = true;
            return;
        }
        const std::size_t size = text_.view().size() - start_;
        names_[count_] = {scope_, start_, size, from, section, key, word, count_, {}};
        ++count_;
    }

    // The flag shares the members' scope, so a key "has_x" collides with the flag of an optional
    // key "x". The words of a one-of go to file scope, because C puts enumerators there and not
    // inside their enum.
    void key_names(std::size_t s, std::size_t k, std::size_t scope) noexcept
    {
        const schema_section &section = rules_.sections[s];
        const schema_key &key = rules_.keys[k];
        const char *name = key.name->key;
        if (has_presence(rules_, key)) {
            begin(scope, false);
            text_.append("has_");
            append_c_name(text_, name, false);
            end(origin::presence, s, k);
        }
        begin(scope, false);
        append_c_name(text_, name, false);
        end(origin::key, s, k);
        if (!is_word_key(rules_, key)) {
            return;
        }
        const config_type &type = rules_.types.nodes[key.type];
        // The enum's tag, then its words.
        begin(0);
        if (section.name[0] != '\0') {
            part(section.name, section.pattern);
        }
        part(name, false);
        end(origin::key, s, k);
        // This is the tag's index only if the end() above stored it; after a failure it would
        // point at an older name, which is why the loop below looks at names_failed_ before using
        // it.
        const std::size_t tag = count_ - 1;
        std::size_t from = 0;
        const char *word = nullptr;
        std::size_t word_size = 0;
        while (config_type_impl_word(type.words, type.words_size, &from, &word, &word_size)) {
            begin(0, false);
            if (!names_failed_) {
                const std::size_t tag_at = names_[tag].at;
                const std::size_t tag_size = names_[tag].size;
                // The tag's bytes, which the buffer may move: copied by offset.
                for (std::size_t i = 0; i < tag_size; ++i) {
                    text_.append(text_.view()[tag_at + i]);
                }
            }
            // The tag is already in place, so part() adds the '_' between: tag NAME_mode with word
            // "x_y" gives NAME_mode_x_y. A key "mode_x" with word "y" gives the same, which
            // judge() then finds.
            part({word, word_size}, false);
            end(origin::word, s, k, {word, word_size});
        }
    }

    static string_view view(const c_name &n) noexcept { return n.text; }

    static bool same(const c_name &a, const c_name &b) noexcept
    {
        return a.scope == b.scope && a.text == b.text;
    }

    // The order breaks ties because qsort is not stable, and judge() relies on the older of two
    // equal names coming first.
    static int by_scope_name_order(const void *x, const void *y) noexcept
    {
        const c_name &a = **static_cast<const c_name *const *>(x);
        const c_name &b = **static_cast<const c_name *const *>(y);
        if (a.scope != b.scope) {
            return a.scope < b.scope ? -1 : 1;
        }
        if (const int c = a.text.compare(b.text); c != 0) {
            return c;
        }
        // Gives -1, 0 or 1 from two comparisons; subtracting the unsigned orders could wrap or be
        // cut short as an int.
        return (a.order > b.order) - (a.order < b.order);
    }

    // Zero means that there is no line to show, which is so for a section. Words and presence
    // flags give the line of their key.
    unsigned long line_of(const c_name &n) const noexcept
    {
        return n.from == origin::section ? 0 : rules_.keys[n.key].name->line;
    }

    // What made the name, as a message names it.
    void what(const c_name &n) const noexcept
    {
        // Goes from the inside out: a word names its key and section too, a key its section, and a
        // section only itself. Not for header names.
        const schema_section &section = rules_.sections[n.section];
        if (n.from == origin::word) {
            std::fputs("word ", stderr);
            write_quoted(stderr, n.word);
            std::fputs(" of ", stderr);
        }
        if (n.from != origin::section) {
            std::fputs("key ", stderr);
            write_quoted(stderr, rules_.keys[n.key].name->key);
            std::fputs(" in ", stderr);
        }
        std::fputs("section ", stderr);
        write_quoted(stderr, section.name);
    }

    // "PROGRAM: SCHEMA:LINE: WHAT".
    void start(const c_name &n) const noexcept
    {
        if (const unsigned long line = line_of(n); line != 0) {
            std::fprintf(stderr, "%s: %s:%lu: ", program, rules_.shown, line);
        } else {
            std::fprintf(stderr, "%s: %s: ", program, rules_.shown);
        }
        what(n);
    }

    // Has a status other than usage, since running out of memory says nothing about the schema.
    int out_of_memory() const noexcept
    {
        std::fprintf(stderr, "%s: %s: %s\n", program, rules_.shown, std::strerror(ENOMEM));
        return exit_status::not_loaded;
    }

    const schema &rules_;
    const c_prefix &prefix_;
    // All names back to back with nothing between them; each entry of names_ marks its own
    // stretch.
    byte_buffer text_;
    malloc_ptr<c_name[]> names_;
    std::size_t count_ = 0;
    std::size_t capacity_ = 0;
    bool names_failed_ = false;
    std::size_t scope_ = 0;
    std::size_t start_ = 0;
};

} // namespace

// Only the kinds listed here can have a flag; a kind added to config_type_kind counts as text
// until it is listed too. An optional port without a default gets has_KEY, while one that is
// required or has a default does not.
bool has_presence(const schema &rules, const schema_key &key) noexcept
{
    const config_type_kind kind = rules.types.nodes[key.type].kind;
    const bool text = kind != CONFIG_TYPE_INT && kind != CONFIG_TYPE_UINT &&
                      kind != CONFIG_TYPE_RANGE && kind != CONFIG_TYPE_PORT &&
                      kind != CONFIG_TYPE_FLOAT && kind != CONFIG_TYPE_BOOL &&
                      kind != CONFIG_TYPE_ONE_OF;
    return !text && !key.required && key.default_at == no_default;
}

bool is_word_key(const schema &rules, const schema_key &key) noexcept
{
    return rules.types.nodes[key.type].kind == CONFIG_TYPE_ONE_OF;
}

// The size test guards the look at name[1]. A '_' before a lowercase letter passes, since C
// reserves such names at file scope and not for members.
bool kept_by_c(string_view name) noexcept
{
    return (name.size() > 1 && name[0] == '_' &&
            (name[1] == '_' || (name[1] >= 'A' && name[1] <= 'Z'))) ||
           in_words(kept_words, sizeof kept_words, name);
}

// The empty case must come first, as the next test reads name[0]. What is returned is a printf
// format with at most one %s, for the name.
const char *unusable_member(string_view name, string_view guard) noexcept
{
    if (name.empty()) {
        return "no C name: it is empty";
    }
    if (is_digit(name[0])) {
        return "no C name: %s starts with a digit";
    }
    if (kept_by_c(name)) {
        return "the C name %s, which C or C++ keeps for itself";
    }
    // The guard is a macro, so the preprocessor would replace a member spelled like it wherever it
    // stands.
    if (name == guard || name == "int32_t" || name == "size_t" || name == "config_typed_file") {
        return "the C name %s, which the header uses itself";
    }
    return nullptr;
}

// An exact name keeps its length, byte for byte, so "a-b" and "a.b" both become a_b; telling such
// names apart is left to the collision check.
void append_c_name(byte_buffer &out, string_view schema_name, bool pattern) noexcept
{
    if (!pattern) {
        for (const char c : schema_name) {
            out.append(name_byte(c));
        }
        return;
    }
    // What is no separator is a letter or digit that needs no mapping, so the loop below can
    // append it as it is.
    const auto separator = [](char c) { return c == '*' || name_byte(c) == '_'; };
    const std::size_t size = schema_name.size();
    bool begun = false;
    for (std::size_t i = 0; i < size;) {
        if (!separator(schema_name[i])) {
            out.append(schema_name[i]);
            begun = true;
            ++i;
            continue;
        }
        // A run of separators: as it is without a '*'; with one, none at
        // either end and one '_' inside.
        std::size_t end = i;
        // In "wan_*_v6" the run "_*_" has a star and text on both sides, so it becomes one '_':
        // wan_v6. In "*-wan" nothing has begun, and in "vlan_*" the run reaches the end, so both
        // write nothing. The run in "a--b*" before the b has no star and stays "__".
        bool star = false;
        while (end < size && separator(schema_name[end])) {
            star = star || schema_name[end] == '*';
            ++end;
        }
        if (!star) {
            for (; i < end; ++i) {
                out.append('_');
            }
        } else if (begun && end < size) {
            out.append('_');
        }
        i = end;
    }
}

// Runs from the whole schema to single names, and the first problem found ends it. The pattern
// check comes before the names are made, since an empty part would otherwise leave names such as
// "NAME_" and "_count".
int check_c_names(const schema &rules, const c_prefix &prefix) noexcept
{
    if (rules.section_count == 0) {
        std::fprintf(stderr, "%s: %s: names no key, which makes no C header\n", program,
                     rules.shown);
        return exit_status::usage;
    }
    // A pattern of nothing but '*' and separators leaves no name for its
    // struct.
    for (std::size_t s = 0; s < rules.section_count; ++s) {
        const schema_section &section = rules.sections[s];
        byte_buffer name;
        if (section.pattern) {
            append_c_name(name, section.name, true);
        }
        // A failed buffer is empty as well, so failed() keeps a lack of memory from being reported
        // as a bad pattern.
        if (section.pattern && name.view().empty() && !name.failed()) {
            std::fprintf(stderr, "%s: %s: section ", program, rules.shown);
            write_quoted(stderr, section.name);
            std::fputs(" makes no C name: it has nothing but '*' and separators\n", stderr);
            return exit_status::usage;
        }
    }
    c_names names(rules, prefix);
    if (!names.make()) {
        std::fprintf(stderr, "%s: %s: %s\n", program, rules.shown, std::strerror(ENOMEM));
        return exit_status::not_loaded;
    }
    return names.judge();
}
