// SPDX-License-Identifier: MIT
// A file's lines as the editor and the linter see them: line ends, a
// byte-order mark, a last line without a line end, and each line's kind and
// section as a load reads them.
#include "source_lines.h"

#include "scratch_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using brelparser::line_kind;

struct line_seen {
    std::string text;
    std::string line_end;
    line_kind kind;
    std::string section;
};

bool operator==(const line_seen &a, const line_seen &b)
{
    return a.text == b.text && a.line_end == b.line_end && a.kind == b.kind &&
           a.section == b.section;
}

void PrintTo(const line_seen &l, std::ostream *os)
{
    *os << "{\"" << l.text << "\", " << l.line_end.size() << "-byte end, kind "
        << static_cast<int>(l.kind) << ", [" << l.section << "]}";
}

TEST(SourceLines, SplitsAsALoadReadsTheLines)
{
    constexpr auto blank = line_kind::blank;
    constexpr auto section = line_kind::section;
    constexpr auto entry = line_kind::entry;
    constexpr auto error = line_kind::error;
    const struct {
        std::string text;
        std::string bom;
        std::string file_line_end;
        std::vector<line_seen> lines;
    } cases[] = {
        {"", "", "\n", {}},
        {"a = 1\n", "", "\n", {{"a = 1", "\n", entry, ""}}},
        {"a = 1", "", "\n", {{"a = 1", "", entry, ""}}},
        {"\n\n", "", "\n", {{"", "\n", blank, ""}, {"", "\n", blank, ""}}},
        {"# top\r\n[ net ] ; c\r\nx = 1\r\n\r\n[b]\ny\n[net]\nz = \"q\" # c",
         "",
         "\r\n",
         {{"# top", "\r\n", blank, ""},
          {"[ net ] ; c", "\r\n", section, "net"},
          {"x = 1", "\r\n", entry, "net"},
          {"", "\r\n", blank, "net"},
          {"[b]", "\n", section, "b"},
          {"y", "\n", entry, "b"},
          {"[net]", "\n", section, "net"},
          {"z = \"q\" # c", "", entry, "net"}}},
        // The mark is no part of line 1; a lone CR at the very end is a line
        // end, as a load strips it; elsewhere it is an error.
        {"\xEF\xBB\xBFk = v\nbad\rline\nlast\r", "\xEF\xBB\xBF", "\n",
         {{"k = v", "\n", entry, ""}, {"bad\rline", "\n", error, ""}, {"last", "\r", entry, ""}}},
        {"[unclosed\nk = \"open\n", "", "\n",
         {{"[unclosed", "\n", error, ""}, {"k = \"open", "\n", error, ""}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        source_file file;
        ASSERT_TRUE(read_source_lines(c.text, file));
        EXPECT_EQ(std::string(file.byte_order_mark), c.bom);
        EXPECT_EQ(std::string(file.line_end), c.file_line_end);
        std::vector<line_seen> got;
        std::string joined(file.byte_order_mark);
        for (std::size_t i = 0; i < file.count; ++i) {
            const source_line &l = file.lines[i];
            got.push_back({std::string(l.text), std::string(l.line_end), l.parsed.kind,
                           std::string(l.section)});
            EXPECT_EQ(l.number, i + 1);
            joined += std::string(l.text) + std::string(l.line_end);
        }
        EXPECT_EQ(got, c.lines);
        // Nothing is lost between the lines.
        EXPECT_EQ(joined, c.text);
    }
}

// The views are into the text, as parse_line gives them: an editor replaces
// a value in place by its position.
TEST(SourceLines, ParsedViewsPointIntoTheText)
{
    const std::string text = "[s]\n  key\t=  two words  # note\n";
    source_file file;
    ASSERT_TRUE(read_source_lines(text, file));
    ASSERT_EQ(file.count, 2u);
    const source_line &l = file.lines[1];
    EXPECT_EQ(l.parsed.name, "key");
    EXPECT_EQ(l.parsed.value, "two words");
    EXPECT_EQ(l.parsed.value.data() - text.data(), 13);
    EXPECT_EQ(l.section.data() - text.data(), 1);
}

// A file read whole for its lines, which point into the bytes it keeps; or
// why not, a path that names no regular file apart from the system's errors.
TEST(SourceLines, AFileIsReadWithItsBytesOrSaysWhyNot)
{
    const std::string path =
        write_file("source_text.conf." + std::to_string(::getpid()), "[s]\nk = v");
    source_text read;
    ASSERT_EQ(read_source_text(path.c_str(), read), 0);
    ASSERT_EQ(read.file.count, 2u);
    EXPECT_EQ(read.file.lines[1].parsed.value, "v");
    EXPECT_EQ(read.file.lines[1].text.data(), read.bytes.get() + 4);
    const struct {
        const char *path;
        int error;
    } failures[] = {{"/nonexistent/x.conf", ENOENT}, {"/", EISDIR}, {"/dev/null", -1}};
    for (const auto &f : failures) {
        source_text none;
        EXPECT_EQ(read_source_text(f.path, none), f.error) << f.path;
        EXPECT_EQ(none.file.count, 0u) << f.path;
    }
}

} // namespace
