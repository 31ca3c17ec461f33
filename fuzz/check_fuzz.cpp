// SPDX-License-Identifier: MIT
// Any bytes through check's judges and the schema's loading, in process.
// As a file: the warnings, each one line that ends in its rule and holds no
// raw control byte, and no more of them than the file has lines and
// entries; as JSON (check --json), the same warnings, read back strictly,
// each naming its line's section and key byte for byte. Its first line as
// a schema's type, the rest as a value: a type either parses or says why,
// and one that parses judges and describes any value, and so does its
// default. As a schema: it loads, with every default of its key's type and
// no required key with one, or it is refused, saying why in lines of the
// program's own; schema --json's document of one that loads, read back,
// holds its sections and keys in order, with their defaults.
#include "datatype.h"
#include "exit_status.h"
#include "findings.h"
#include "findings_json.h"
#include "json_reader.h"
#include "lint.h"
#include "schema.h"
#include "schema_json.h"
#include "source_lines.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>
#include <sys/mman.h>
#include <unistd.h>

#include "memory_file.h"

using fuzz::check;

namespace {

std::string captured(std::FILE *out, char *&text, std::size_t &size)
{
    check(std::fclose(out) == 0, "the findings are written");
    std::string result(text, size);
    std::free(text);
    return result;
}

void judge_lines(std::string_view input)
{
    source_file file;
    check(read_source_lines(input, file), "the lines are read");
    char *text = nullptr;
    std::size_t size = 0;
    std::FILE *out = open_memstream(&text, &size);
    check(out != nullptr, "open_memstream");
    check_options options;
    options.warn = true;
    check_report report(out, options, "FILE");
    check(lint(file, 0, report), "the lint finishes");
    const std::string found = captured(out, text, size);
    std::size_t lines = 0;
    for (std::size_t from = 0; from < found.size();) {
        const std::size_t end = found.find('\n', from);
        check(end != std::string::npos, "every finding ends its line");
        const std::string_view line(found.data() + from, end - from);
        check(line.starts_with("FILE:") && line.find(": warning: ") != std::string_view::npos,
              "a finding names the file, its line and that it is a warning");
        check(line.ends_with("]"), "a finding ends with its rule");
        for (const char c : line) {
            const auto byte = static_cast<unsigned char>(c);
            check(byte >= 0x20 && byte != 0x7f, "a finding holds no raw control byte");
        }
        ++lines;
        from = end + 1;
    }
    // At most one finding per line, and one per entry for letter case.
    check(lines <= 2 * file.count, "no more findings than lines and entries");
    check(report.failed() == false, "warnings without --strict do not fail");

    // The same warnings as JSON.
    out = open_memstream(&text, &size);
    check(out != nullptr, "open_memstream");
    {
        findings_json json(out);
        check(!json.failed(), "the findings' words have a stream");
        json.about("FILE");
        json.open();
        check_report as_json(stderr, options, "FILE", &json);
        check(lint(file, 0, as_json), "the lint finishes");
        json.close();
    }
    const std::string document = captured(out, text, size);
    const fuzz::json_value read = fuzz::json_reader(document).document();
    const std::vector<fuzz::json_value> &findings = read["findings"].elements;
    check(findings.size() == lines, "a JSON finding for each line of a finding");
    for (const fuzz::json_value &f : findings) {
        const long number = f["line"].number;
        check(f["line"].is == fuzz::json_value::kind::number && number >= 1 &&
                  static_cast<std::size_t>(number) <= file.count,
              "a warning's line is one of the file's");
        const source_line &l = file.lines[number - 1];
        check(f["file"].text == "FILE" && f["severity"].text == "warning" &&
                  f["section"].text == l.section,
              "a warning names its file and its line's section");
        // key-case too: it names the later of the two keys, at its line.
        check(f["key"].text == l.parsed.name, "a warning names its line's key");
        check(f["rule"].is == fuzz::json_value::kind::text && !f["message"].text.empty(),
              "a warning has its rule and its words");
    }
}

void judge_type(std::string_view input)
{
    const std::size_t end = input.find('\n');
    if (end == std::string_view::npos) {
        return;
    }
    const std::string type(input.substr(0, end));
    const std::string value(input.substr(end + 1));
    if (value.find('\0') != std::string::npos) {
        return; // no value that a load hands out holds one
    }
    datatype_pool pool;
    datatype_line line;
    datatype_error error;
    if (!parse_datatype(type, pool, line, error)) {
        check(error.what != nullptr, "a wrong type says why");
        const std::string_view near = error.near;
        check(near.empty() || (near.data() >= type.data() &&
                               near.data() + near.size() <= type.data() + type.size()),
              "what a wrong type's message quotes is part of it");
        return;
    }
    const std::size_t root = line.root;
    check(root < pool.count, "a parsed type has its root");
    check(!(line.required && line.has_default), "a required key has no default");
    check(line.has_default || line.default_text.empty(), "only a default has a default's text");
    const bool accepted = datatype_accepts(pool, root, value.c_str());
    check(datatype_accepts(pool, root, value.c_str()) == accepted, "a value is judged alike twice");
    char *text = nullptr;
    std::size_t size = 0;
    std::FILE *out = open_memstream(&text, &size);
    check(out != nullptr, "open_memstream");
    describe_datatype(out, pool, root);
    const std::string phrase = captured(out, text, size);
    check(!phrase.empty(), "a type says what it accepts");
}

// schema --json's document, read back: the sections and keys of rules in
// their order, each key's default, a type's kind for each.
void judge_schema_json(const schema &rules, std::string_view input)
{
    source_file source;
    check(read_source_lines(input, source), "the schema's lines are read");
    char *text = nullptr;
    std::size_t size = 0;
    std::FILE *out = open_memstream(&text, &size);
    check(out != nullptr, "open_memstream");
    check(write_schema_json(out, rules, source), "the schema's JSON is written");
    const std::string document = captured(out, text, size);
    const fuzz::json_value read = fuzz::json_reader(document).document();
    const std::vector<fuzz::json_value> &sections = read["sections"].elements;
    check(sections.size() == rules.section_count, "every section of the schema");
    for (std::size_t i = 0; i < rules.section_count; ++i) {
        const schema_section &s = rules.sections[i];
        const std::vector<fuzz::json_value> &keys = sections[i]["keys"].elements;
        check(sections[i]["section"].text == s.name && sections[i]["pattern"].flag == s.pattern &&
                  keys.size() == s.key_count,
              "a section by its name, pattern and keys");
        for (std::size_t k = 0; k < s.key_count; ++k) {
            const schema_key &key = rules.keys[s.first_key + k];
            const char *fallback = default_of(rules, key);
            check(keys[k]["key"].text == key.name->key && keys[k]["required"].flag == key.required,
                  "a key by its name and whether it is required");
            check(fallback != nullptr ? keys[k]["default"].text == fallback
                                      : keys[k]["default"].is == fuzz::json_value::kind::null,
                  "a key's default, or null");
            check(keys[k]["type"]["kind"].text ==
                      config_type_name(rules.types.nodes[key.type].kind),
                  "a key's type by its kind");
        }
    }
}

// The input as a schema, with what load_schema says on standard error
// caught in a memfd.
void judge_schema(const uint8_t *data, std::size_t size)
{
    static const int said = memfd_create("check_fuzz_stderr", 0);
    check(said >= 0, "memfd_create");
    const char *path = fuzz::write_input(data, size);
    check(ftruncate(said, 0) == 0 && lseek(said, 0, SEEK_SET) == 0, "empty the memfd");
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    check(saved >= 0 && dup2(said, STDERR_FILENO) == STDERR_FILENO, "redirect standard error");
    schema rules;
    const int status = load_schema(path, rules);
    std::fflush(stderr);
    check(dup2(saved, STDERR_FILENO) == STDERR_FILENO && close(saved) == 0, "restore standard error");
    std::string message(static_cast<std::size_t>(lseek(said, 0, SEEK_CUR)), '\0');
    check(pread(said, message.data(), message.size(), 0) == static_cast<ssize_t>(message.size()),
          "read what was said");
    if (status != 0) {
        check(status == exit_status::usage, "a schema that does not load is a wrong schema");
        // One line, or two where a header without its '[' made the repeat
        // that stops the load.
        check(message.ends_with("\n"), "a wrong schema is said in whole lines");
        for (std::size_t from = 0; from < message.size(); from = message.find('\n', from) + 1) {
            check(message.compare(from, 12, "brelconfig: ") == 0, "each line names the program");
        }
        return;
    }
    check(message.empty(), "a schema that loads says nothing");
    judge_schema_json(rules, std::string_view(reinterpret_cast<const char *>(data), size));
    for (std::size_t i = 0; i < rules.section_count; ++i) {
        const schema_section &s = rules.sections[i];
        check(section_for(rules, s.name) != nullptr, "a schema's section governs its own name");
        for (std::size_t k = s.first_key; k < s.first_key + s.key_count; ++k) {
            const schema_key &key = rules.keys[k];
            check(key_for(rules, s, key.name->key) == &key, "a key is found in its section");
            const char *fallback = default_of(rules, key);
            if (fallback != nullptr) {
                check(!key.required, "a required key has no default");
                check(datatype_accepts(rules.types, key.type, fallback),
                      "a default is of its key's type");
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    judge_lines(input);
    judge_type(input);
    judge_schema(data, size);
    return 0;
}
