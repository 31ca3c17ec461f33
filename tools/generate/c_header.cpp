// SPDX-License-Identifier: MIT
#include "c_header.h"

#include "c_names.h"
#include "exit_status.h"
#include "name_byte.h"
#include "program.h"
#include "text_view.h"

#include <cerrno>
#include <cstring>

namespace {

using std::string_view;

// How a key's value is held: the read of brelconfig_typed.h and the C type.
enum class held { text, integer, real, boolean, word };

held held_as(config_type_kind kind) noexcept
{
    switch (kind) {
    case CONFIG_TYPE_INT:
    case CONFIG_TYPE_UINT:
    case CONFIG_TYPE_RANGE:
    case CONFIG_TYPE_PORT:
        return held::integer;
    case CONFIG_TYPE_FLOAT:
        return held::real;
    case CONFIG_TYPE_BOOL:
        return held::boolean;
    case CONFIG_TYPE_ONE_OF:
        return held::word;
    default:
        return held::text;
    }
}

constexpr const char *read_of(held h) noexcept
{
    return h == held::text      ? "text"
           : h == held::integer ? "int"
           : h == held::real    ? "float"
           : h == held::boolean ? "bool"
                                : "word";
}

// Bytes as the text of a C string literal: ASCII but '"', '\\' and '?'
// (against trigraphs) as they stand, every other byte in octal, which no
// later digit can lengthen.
void write_literal(std::FILE *out, string_view text) noexcept
{
    std::putc('"', out);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\' || c == '?') {
            std::putc('\\', out);
            std::putc(c, out);
        } else if (byte >= 0x20 && byte < 0x7f) {
            std::putc(c, out);
        } else {
            std::fprintf(out, "\\%03o", byte);
        }
    }
    std::putc('"', out);
}

void write_literal_or_null(std::FILE *out, const char *text) noexcept
{
    if (text == nullptr) {
        std::fputs("NULL", out);
    } else {
        write_literal(out, text);
    }
}

// Schema text inside a comment: printable ASCII, "/*" and "*/" broken up,
// every other byte as \xHH.
void write_comment_text(std::FILE *out, string_view text) noexcept
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte >= 0x7f) {
            std::fprintf(out, "\\x%02x", byte);
            continue;
        }
        std::putc(text[i], out);
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if ((text[i] == '/' && next == '*') || (text[i] == '*' && next == '/')) {
            std::putc(' ', out);
        }
    }
}

class header_writer {
public:
    header_writer(std::FILE *out, const schema &rules, string_view name,
                  string_view shown) noexcept
        : out_(out), rules_(rules), name_(name), shown_(shown)
    {
    }

    void write(string_view guard) noexcept
    {
        introduction();
        std::fprintf(out_, "#ifndef %.*s\n#define %.*s\n\n", int(guard.size()), guard.data(),
                     int(guard.size()), guard.data());
        std::fputs("#include <brelconfig_typed.h>\n\n"
                   "#ifdef __cplusplus\nextern \"C\" {\n#endif\n\n",
                   out_);
        enums();
        structs();
        tables();
        free_function();
        load_function();
        std::fprintf(out_, "#ifdef __cplusplus\n}\n#endif\n\n#endif /* %.*s */\n",
                     int(guard.size()), guard.data());
    }

private:
    void prefix() noexcept { std::fwrite(name_.data(), 1, name_.size(), out_); }

    // NAME, then "_" and each part, as C writes a schema name.
    void full_name(byte_buffer &out, string_view section, bool pattern,
                   string_view key = {}) const noexcept
    {
        out.append(name_);
        if (!section.empty()) {
            out.append('_');
            append_c_name(out, section, pattern);
        }
        if (!key.empty()) {
            out.append('_');
            append_c_name(out, key, false);
        }
    }

    void c_name(string_view section, bool pattern, string_view key = {}) noexcept
    {
        byte_buffer bytes;
        full_name(bytes, section, pattern, key);
        std::fwrite(bytes.view().data(), 1, bytes.view().size(), out_);
    }

    void schema_part(string_view text, bool pattern) noexcept
    {
        byte_buffer bytes;
        append_c_name(bytes, text, pattern);
        std::fwrite(bytes.view().data(), 1, bytes.view().size(), out_);
    }

    // "[network]" for a comment, or "before any section" for "".
    void section_title(string_view section) noexcept
    {
        if (section.empty()) {
            std::fputs("before any section", out_);
            return;
        }
        std::putc('[', out_);
        write_comment_text(out_, section);
        std::putc(']', out_);
    }

    bool any_pattern() const noexcept
    {
        for (std::size_t s = 0; s < rules_.section_count; ++s) {
            if (rules_.sections[s].pattern) {
                return true;
            }
        }
        return false;
    }

    void introduction() noexcept
    {
        const string_view n = name_;
        const int size = int(n.size());
        std::fprintf(out_, "/*\n * %.*s.h: typed configuration from ", size, n.data());
        write_comment_text(out_, rules_.shown);
        std::fprintf(out_, ", written by\n * brelconfig gen-c %s (brelconfig gen-c ",
                     BRELCONFIG_VERSION);
        write_comment_text(out_, rules_.shown);
        std::fprintf(out_,
                     " %.*s).\n * Do not edit: write it again when the schema changes.\n"
                     " *\n"
                     " *     struct %.*s cfg = {0};     (C++: = {})\n"
                     " *     char why[512];\n"
                     " *\n"
                     " *     if (!%.*s_load(&cfg, \"/etc/example.conf\", why, sizeof why)) {\n"
                     " *         syslog(LOG_ERR, \"%%s\", why);\n"
                     " *     }\n"
                     " *     ...\n"
                     " *     %.*s_free(&cfg);\n"
                     " *\n",
                     size, n.data(), size, n.data(), size, n.data(), size, n.data());
        std::fprintf(out_,
                     " * %.*s_load reads one version of the file, through libbrelconfig and\n"
                     " * the parser library, and judges it as `brelconfig check --schema` does:\n"
                     " * 1 when the file passes; else 0, with *cfg as it was and why holding the\n"
                     " * first of check's messages, less the file's line (the library tells no\n"
                     " * lines). On a loaded cfg it is a reload: a failure keeps the last good\n"
                     " * configuration whole. A key that the file lacks takes its default;\n"
                     " * without one, a text is NULL and another member's has_KEY is false. The\n"
                     " * texts and arrays stay valid until the next successful %.*s_load or\n"
                     " * %.*s_free. why is written as snprintf writes (why_size 0 writes\n"
                     " * nothing).\n",
                     size, n.data(), size, n.data(), size, n.data());
        if (any_pattern()) {
            std::fputs(" *\n * The sections of a pattern fill an array, in the file's order, each\n"
                       " * element with its section's name in section_:\n",
                       out_);
            for (std::size_t s = 0; s < rules_.section_count; ++s) {
                const schema_section &section = rules_.sections[s];
                if (section.pattern) {
                    std::fputs(" *     [", out_);
                    write_comment_text(out_, section.name);
                    std::fputs("]  cfg.", out_);
                    schema_part(section.name, true);
                    std::fputs("[i], i from 0 to cfg.", out_);
                    schema_part(section.name, true);
                    std::fputs("_count - 1\n", out_);
                }
            }
        }
        std::fputs(" *\n * Needs brelconfig's headers, libbrelconfig.so.0 and libbrelparser.so\n"
                   " * (-lbrelconfig -lbrelparser); C99 or C++.\n */\n",
                   out_);
    }

    // One enum per one-of key, its words in their order.
    void enums() noexcept
    {
        for (std::size_t s = 0; s < rules_.section_count; ++s) {
            const schema_section &section = rules_.sections[s];
            for (std::size_t k = section.first_key; k < section.first_key + section.key_count;
                 ++k) {
                const schema_key &key = rules_.keys[k];
                if (!is_word_key(rules_, key)) {
                    continue;
                }
                std::fputs("/* ", out_);
                section_title(section.name);
                std::putc(' ', out_);
                write_comment_text(out_, key.name->key);
                std::fputs(" = ", out_);
                write_comment_text(out_, key.name->value);
                std::fputs(" */\nenum ", out_);
                c_name(section.name, section.pattern, key.name->key);
                std::fputs(" {", out_);
                const config_type &type = rules_.types.nodes[key.type];
                std::size_t from = 0;
                const char *word = nullptr;
                std::size_t word_size = 0;
                for (int n = 0;
                     config_type_impl_word(type.words, type.words_size, &from, &word, &word_size);
                     ++n) {
                    std::fputs(n == 0 ? "\n    " : ",\n    ", out_);
                    c_name(section.name, section.pattern, key.name->key);
                    std::putc('_', out_);
                    schema_part({word, word_size}, false);
                }
                std::fputs("\n};\n\n", out_);
            }
        }
    }

    // A member: "TYPE NAME;" and, from the column after width, the
    // schema's text of it.
    void member(std::size_t s, const schema_key &key, std::size_t width) noexcept
    {
        const char *name = key.name->key;
        if (has_presence(rules_, key)) {
            std::fputs("    bool has_", out_);
            schema_part(name, false);
            std::fputs(";\n", out_);
        }
        byte_buffer line;
        declaration(line, rules_.sections[s], key);
        const std::size_t written = line.view().size();
        std::fwrite(line.view().data(), 1, written, out_);
        std::fprintf(out_, "%*s/* ", int(width > written ? width - written : 0) + 1, "");
        write_comment_text(out_, key.name->value);
        std::fputs(" */\n", out_);
    }

    // "    TYPE NAME;" for key.
    void declaration(byte_buffer &out, const schema_section &section,
                     const schema_key &key) noexcept
    {
        const held h = held_as(rules_.types.nodes[key.type].kind);
        out.append("    ");
        switch (h) {
        case held::text:
            out.append("const char *");
            break;
        case held::integer:
            out.append("int32_t ");
            break;
        case held::real:
            out.append("float ");
            break;
        case held::boolean:
            out.append("bool ");
            break;
        case held::word:
            out.append("enum ");
            full_name(out, section.name, section.pattern, key.name->key);
            out.append(' ');
            break;
        }
        append_c_name(out, key.name->key, false);
        out.append(';');
    }

    void structs() noexcept
    {
        for (std::size_t s = 0; s < rules_.section_count; ++s) {
            const schema_section &section = rules_.sections[s];
            if (section.name[0] == '\0') {
                continue;
            }
            std::fputs("/* [", out_);
            write_comment_text(out_, section.name);
            std::fputs("] */\nstruct ", out_);
            c_name(section.name, section.pattern);
            std::fputs(" {\n", out_);
            keys_of(s);
            std::fputs("};\n\n", out_);
        }
        std::fputs("struct ", out_);
        prefix();
        std::fputs(" {\n", out_);
        for (std::size_t s = 0; s < rules_.section_count; ++s) {
            if (rules_.sections[s].name[0] == '\0') {
                keys_of(s);
            }
        }
        for (std::size_t s = 0; s < rules_.section_count; ++s) {
            const schema_section &section = rules_.sections[s];
            if (section.name[0] != '\0' && !section.pattern) {
                std::fputs("    struct ", out_);
                c_name(section.name, false);
                std::putc(' ', out_);
                schema_part(section.name, false);
                std::fputs(";\n", out_);
            }
        }
        for (std::size_t s = 0; s < rules_.section_count; ++s) {
            const schema_section &section = rules_.sections[s];
            if (section.pattern) {
                std::fputs("    struct ", out_);
                c_name(section.name, true);
                std::fputs(" *", out_);
                schema_part(section.name, true);
                std::fputs("; /* the [", out_);
                write_comment_text(out_, section.name);
                std::fputs("] sections, in the file's order */\n    size_t ", out_);
                schema_part(section.name, true);
                std::fputs("_count;\n", out_);
            }
        }
        std::fputs("    config_typed_file file_; /* what the texts and arrays live in */\n};\n\n",
                   out_);
    }

    // The members of section s's struct: a pattern's section_ first, then
    // a member per key.
    void keys_of(std::size_t s) noexcept
    {
        const schema_section &section = rules_.sections[s];
        const std::size_t end = section.first_key + section.key_count;
        constexpr string_view name_member = "    const char *section_;";
        // The comments in a column, but for the longest declarations.
        constexpr std::size_t widest = 40;
        std::size_t width = section.pattern ? name_member.size() : 0;
        for (std::size_t k = section.first_key; k < end; ++k) {
            byte_buffer line;
            declaration(line, section, rules_.keys[k]);
            const std::size_t size = line.view().size();
            width = size > width && size <= widest ? size : width;
        }
        if (section.pattern) {
            std::fprintf(out_, "%.*s%*s/* its name in the file */\n", int(name_member.size()),
                         name_member.data(), int(width - name_member.size()) + 1, "");
        }
        for (std::size_t k = section.first_key; k < end; ++k) {
            member(s, rules_.keys[k], width);
        }
    }

    void tables() noexcept
    {
        std::fputs("/* The schema's types, for brelconfig_types.h: kind, bounded, low, high,\n"
                   "   words, words_size, first, next. */\nstatic const config_type ",
                   out_);
        prefix();
        std::fputs("_types_[] = {\n", out_);
        for (std::size_t i = 0; i < rules_.types.count; ++i) {
            const config_type &t = rules_.types.nodes[i];
            byte_buffer kind;
            for (const char *c = config_type_name(t.kind); *c != '\0'; ++c) {
                kind.append(*c == '-' ? '_' : *c >= 'a' && *c <= 'z' ? char(*c - 'a' + 'A') : *c);
            }
            std::fprintf(out_, "    {CONFIG_TYPE_%s, %d, %ld, %ld, ", kind.c_str(), t.bounded,
                         long(t.low), long(t.high));
            if (t.words == nullptr) {
                std::fputs("NULL", out_);
            } else {
                write_literal(out_, {t.words, t.words_size});
            }
            std::fprintf(out_, ", %zu, %zu, %zu}%s /* %zu */\n", t.words_size, t.first, t.next,
                         i + 1 < rules_.types.count ? "," : "", i);
        }
        std::fputs(
            "};\n\n/* The keys: name, type above, default, required, line in the schema. */\n"
            "static const config_typed_key ",
            out_);
        prefix();
        std::fputs("_keys_[] = {\n", out_);
        for (std::size_t k = 0; k < rules_.names.count; ++k) {
            const schema_key &key = rules_.keys[k];
            if (k == 0 || std::strcmp(key.name->section, rules_.keys[k - 1].name->section) != 0) {
                std::fputs("    /* ", out_);
                section_title(key.name->section);
                std::fputs(key.name->section[0] == '\0' ? ": */\n" : " */\n", out_);
            }
            std::fputs("    {", out_);
            write_literal(out_, key.name->key);
            std::fprintf(out_, ", %zu, ", key.type);
            write_literal_or_null(out_, default_of(rules_, key));
            std::fprintf(out_, ", %d, %lu}%s\n", key.required ? 1 : 0, key.name->line,
                         k + 1 < rules_.names.count ? "," : "");
        }
        std::fputs("};\n\n/* The sections, in the schema's order, which decides the one that\n"
                   "   governs a name: name, first key, keys, a pattern's element. */\n"
                   "static const config_typed_schema_section ",
                   out_);
        prefix();
        std::fputs("_sections_[] = {\n", out_);
        for (std::size_t s = 0; s < rules_.section_count; ++s) {
            const schema_section &section = rules_.sections[s];
            std::fputs("    {", out_);
            write_literal(out_, section.name);
            std::fprintf(out_, ", %zu, %zu, ", section.first_key, section.key_count);
            if (section.pattern) {
                std::fputs("sizeof(struct ", out_);
                c_name(section.name, true);
                std::putc(')', out_);
            } else {
                std::putc('0', out_);
            }
            std::fprintf(out_, "}%s /* %zu */\n", s + 1 < rules_.section_count ? "," : "", s);
        }
        std::fputs("};\n\nstatic const config_typed_schema ", out_);
        prefix();
        std::fputs("_schema_ = {", out_);
        prefix();
        std::fputs("_types_, ", out_);
        prefix();
        std::fputs("_keys_, ", out_);
        prefix();
        std::fprintf(out_, "_sections_, %zu, ", rules_.section_count);
        write_literal(out_, shown_);
        std::fputs("};\n\n", out_);
    }

    void free_function() noexcept
    {
        std::fputs("/* Releases what cfg holds, and leaves it zeroed. */\nstatic inline void ",
                   out_);
        prefix();
        std::fputs("_free(struct ", out_);
        prefix();
        std::fputs(" *cfg)\n{\n    if (cfg != NULL) {\n        config_typed_close(&cfg->file_);\n"
                   "        memset(cfg, 0, sizeof *cfg);\n    }\n}\n\n",
                   out_);
    }

    // Whether the keys of section s hold a one-of, read through a local.
    bool has_word(std::size_t s) const noexcept
    {
        const schema_section &section = rules_.sections[s];
        for (std::size_t k = section.first_key; k < section.first_key + section.key_count; ++k) {
            if (is_word_key(rules_, rules_.keys[k])) {
                return true;
            }
        }
        return false;
    }

    // The reads of section s's keys into the struct at target ("next.",
    // "next.network.", "next.vlan[i]."), each line after indent.
    void reads(std::size_t s, string_view target, string_view indent) noexcept
    {
        const schema_section &section = rules_.sections[s];
        const auto put = [this](string_view text) { std::fwrite(text.data(), 1, text.size(), out_); };
        for (std::size_t k = section.first_key; k < section.first_key + section.key_count; ++k) {
            const schema_key &key = rules_.keys[k];
            const held h = held_as(rules_.types.nodes[key.type].kind);
            put(indent);
            if (has_presence(rules_, key)) {
                put(target);
                std::fputs("has_", out_);
                schema_part(key.name->key, false);
                std::fputs(" = ", out_);
            }
            std::fprintf(out_, "config_typed_%s(&r, &", read_of(h));
            prefix();
            std::fprintf(out_, "_keys_[%zu], ", k);
            if (h == held::word) {
                std::fputs("&word);\n", out_);
                put(indent);
                put(target);
                schema_part(key.name->key, false);
                std::fputs(" = (enum ", out_);
                c_name(section.name, section.pattern, key.name->key);
                std::fputs(")word;\n", out_);
            } else {
                std::putc('&', out_);
                put(target);
                schema_part(key.name->key, false);
                std::fputs(");\n", out_);
            }
        }
    }

    void load_function() noexcept
    {
        std::fputs("/* Loads the file at path into cfg, zeroed or loaded (see the top). */\n"
                   "static inline int ",
                   out_);
        prefix();
        std::fputs("_load(struct ", out_);
        prefix();
        std::fputs(" *cfg, const char *path, char *why, size_t why_size)\n{\n    struct ", out_);
        prefix();
        std::fputs(" next;\n    config_typed_reader r;\n", out_);
        bool word = false;
        for (std::size_t s = 0; s < rules_.section_count; ++s) {
            word = word || has_word(s);
        }
        if (any_pattern()) {
            std::fputs("    size_t i;\n", out_);
        }
        if (word) {
            std::fputs("    int word;\n", out_);
        }
        std::fputs("\n    if (cfg == NULL) {\n        return config_typed_refuse(why, why_size, "
                   "\"no struct ",
                   out_);
        prefix();
        std::fputs(" given\");\n    }\n    if (!config_typed_open(&r, &", out_);
        prefix();
        std::fputs("_schema_, path, why, why_size)) {\n        return 0;\n    }\n"
                   "    memset(&next, 0, sizeof next);\n",
                   out_);
        for (std::size_t s = 0; s < rules_.section_count; ++s) {
            const schema_section &section = rules_.sections[s];
            if (section.pattern) {
                continue;
            }
            std::fprintf(out_, "    config_typed_section(&r, %zu); /* ", s);
            section_title(section.name);
            std::fputs(" */\n", out_);
            byte_buffer target;
            target.append("next.");
            if (section.name[0] != '\0') {
                append_c_name(target, section.name, false);
                target.append('.');
            }
            reads(s, target.view(), "    ");
        }
        for (std::size_t s = 0; s < rules_.section_count; ++s) {
            const schema_section &section = rules_.sections[s];
            if (!section.pattern) {
                continue;
            }
            byte_buffer array;
            append_c_name(array, section.name, true);
            const string_view a = array.view();
            const int size = int(a.size());
            std::fputs("    next.", out_);
            schema_part(section.name, true);
            std::fputs(" = (struct ", out_);
            c_name(section.name, true);
            std::fprintf(out_,
                         " *)config_typed_elements(&r, %zu, &next.%.*s_count);\n"
                         "    for (i = 0; i < next.%.*s_count; ++i) {\n"
                         "        config_typed_element(&r, %zu, i, &next.%.*s[i].section_);\n",
                         s, size, a.data(), size, a.data(), s, size, a.data());
            byte_buffer target;
            target.append("next.");
            target.append(a);
            target.append("[i].");
            reads(s, target.view(), "        ");
            std::fputs("    }\n", out_);
        }
        std::fputs("    config_typed_finish(&r, &next.file_, &cfg->file_);\n"
                   "    *cfg = next;\n    return 1;\n}\n\n",
                   out_);
    }

    std::FILE *out_;
    const schema &rules_;
    string_view name_;
    string_view shown_; // the schema's name in the loader's messages
};

} // namespace

const char *unusable_prefix(string_view name) noexcept
{
    if (name.empty()) {
        return "is empty";
    }
    for (const char c : name) {
        if (!is_name_byte(c)) {
            return "holds a byte other than A-Z, a-z, 0-9 and _";
        }
    }
    if (is_digit(name[0])) {
        return "starts with a digit";
    }
    if (name[0] == '_' || kept_by_c(name)) {
        return "is a name that C or C++ keeps for itself";
    }
    return nullptr;
}

int write_c_header(std::FILE *out, const schema &rules, string_view name,
                   string_view shown) noexcept
{
    c_prefix prefix{name, {}};
    for (const char c : name) {
        prefix.guard.append(c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c);
    }
    prefix.guard.append("_H");
    if (prefix.guard.failed()) {
        std::fprintf(stderr, "%s: %s\n", program, std::strerror(ENOMEM));
        return exit_status::not_loaded;
    }
    if (const int status = check_c_names(rules, prefix); status != 0) {
        return status;
    }
    header_writer(out, rules, name, shown).write(prefix.guard.view());
    return 0;
}
