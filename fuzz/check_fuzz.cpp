// Any bytes through check's two judges, in process. As a file: the
// warnings, each one line that ends in its rule and holds no raw control
// byte, and no more of them than the file has lines and entries. Its first
// line as a schema's type, the rest as a value: a type either parses or
// says why, and one that parses judges and describes any value.
#include "datatype.h"
#include "findings.h"
#include "lint.h"
#include "source_lines.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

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
    std::size_t root = no_node;
    bool required = false;
    datatype_error error;
    if (!parse_datatype(type, pool, root, required, error)) {
        check(error.what != nullptr, "a wrong type says why");
        const std::string_view near = error.near;
        check(near.empty() || (near.data() >= type.data() &&
                               near.data() + near.size() <= type.data() + type.size()),
              "what a wrong type's message quotes is part of it");
        return;
    }
    check(root < pool.count, "a parsed type has its root");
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    judge_lines(input);
    judge_type(input);
    return 0;
}
