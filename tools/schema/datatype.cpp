// SPDX-License-Identifier: MIT
#include "datatype.h"

#include "json_writer.h"
#include "printable.h"
#include "syntax.h"

#include <cstring>

namespace {

// A datatype's words are blank-separated as the grammar's names and values are.
using brelparser::is_blank;
using brelparser::trim;
using std::string_view;

// '-' counts, so a hyphenated name is read whole; a blank, '(', ',' or ')' ends it.
constexpr bool is_type_name_byte(char c) noexcept
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Nothing is checked here: callers keep from <= to <= s.size(), and a to below from would wrap
// round to a huge size.
constexpr string_view between(string_view s, std::size_t from, std::size_t to) noexcept
{
    return {s.data() + from, to - from};
}

// A schema's author may nest or(), but not without end: the parser recurses.
constexpr int deepest = 16;

// Reads an int32 as get --int --strict does, from a view.
bool read_int(string_view text, int32_t &value) noexcept
{
    // strict_int is given a terminated string, which a view into a longer line is not. The longest
    // plain int32, "-2147483648", takes 11 characters, so 16 bytes hold it and its terminator.
    char copy[16];
    if (text.size() >= sizeof copy) {
        return false; // longer than any int32
    }
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return strict_int(copy, value);
}

// A recursive-descent parser of one line. at_ is the one cursor, and it only moves forward. A
// method that fails sets error_ and returns false, which its callers pass straight up. Nodes go
// into the caller's pool and refer to each other by index, and a node's words point into text_, so
// that text must outlive the pool's use of them. A failed parse does not take back the nodes it
// has added.
class type_parser {
public:
    type_parser(string_view text, datatype_pool &pool, datatype_error &error) noexcept
        : text_(text), pool_(pool), error_(error)
    {
    }

    // The value: a type, then "required", "default VALUE" or nothing.
    bool parse_value(datatype_line &out) noexcept
    {
        skip_blanks();
        if (at_ == text_.size()) {
            return fail("no type given", {});
        }
        if (!parse_type(out.root, 0)) {
            return false;
        }
        const string_view rest = trim(between(text_, at_, text_.size()));
        std::size_t word = 0; // the rest's first word, up to a blank
        while (word < rest.size() && !is_blank(rest[word])) {
            ++word;
        }
        const string_view first = between(rest, 0, word);
        // Set before the rest is judged, so out counts only when the parse returns true.
        out.required = first == "required";
        // The whole rest is compared, not its first word, so "required" with more behind it falls
        // through to the errors below.
        if (rest.empty() || rest == "required") {
            return true;
        }
        if (out.required && rest.find("default") != string_view::npos) {
            return fail("%s: a required key takes no default", rest);
        }
        if (first != "default") {
            return fail("unexpected %s after the type", rest);
        }
        // All that follows the first word is the value, so blanks within it stay: "default two
        // words" gives "two words".
        const string_view value = trim(between(rest, word, rest.size()));
        if (value.empty()) {
            return fail("%s needs a value", first);
        }
        out.has_default = true;
        return parse_default(value, out);
    }

private:
    void skip_blanks() noexcept
    {
        while (at_ < text_.size() && is_blank(text_[at_])) {
            ++at_;
        }
    }

    // what is a format with at most one %s, which near fills. The constant false lets a caller set
    // the error and leave in one statement.
    bool fail(const char *what, string_view near) noexcept
    {
        error_ = {what, near};
        return false;
    }

    // The default's text, not empty: plain, or between double quotes.
    bool parse_default(string_view text, datatype_line &out) noexcept
    {
        out.default_text = text;
        // The size test catches a lone '"', which would otherwise serve as both its own opening
        // and closing quote. Two quotes with nothing between them give an empty default, which
        // plain text cannot, and a backslash inside is kept as it is.
        if (text[0] == '"') {
            if (text.size() < 2 || text.back() != '"') {
                return fail("no closing quote in the default %s", text);
            }
            out.default_text = between(text, 1, text.size() - 1);
        }
        return true;
    }

    // An error_ without a message marks memory running out, apart from any fault in the text.
    // Growing the pool may move its nodes, so callers keep the index and not a pointer.
    bool add(const config_type &node, std::size_t &index) noexcept
    {
        if (!reserve(pool_.nodes, pool_.capacity, pool_.count + 1)) {
            error_ = {};
            return false;
        }
        index = pool_.count++;
        pool_.nodes[index] = node;
        return true;
    }

    // The text from at_ to the next ')' (not included), after a '('.
    bool arguments(string_view name, string_view &inside) noexcept
    {
        // No blank is skipped first, so the '(' must follow the name directly.
        if (at_ == text_.size() || text_[at_] != '(') {
            return fail("%s needs its arguments in parentheses", name);
        }
        // The first ')' ends the arguments, so neither a word nor a bound can hold one. Nested
        // types need alternatives instead, which does not look ahead for it.
        const std::size_t close = text_.find(')', at_);
        if (close == string_view::npos) {
            return fail("missing ')' in %s", between(text_, at_, text_.size()));
        }
        inside = between(text_, at_ + 1, close);
        at_ = close + 1;
        return true;
    }

    // "(MIN,MAX)", two int32s with MIN not above MAX; lengths are not negative.
    bool bounds(string_view name, bool lengths, config_type &node) noexcept
    {
        string_view inside;
        if (!arguments(name, inside)) {
            return false;
        }
        // Only the first comma splits: "1,2,3" leaves "2,3" as MAX for read_int to judge.
        const std::size_t comma = inside.find(',');
        if (comma == string_view::npos) {
            return fail("%s is not (MIN,MAX)", inside);
        }
        const string_view low = trim(between(inside, 0, comma));
        const string_view high = trim(between(inside, comma + 1, inside.size()));
        const char *what = lengths ? "%s is not a length in bytes" : "%s is not a 32-bit integer";
        // The read stands first because the sign test looks at the number it has just stored.
        if (!read_int(low, node.low) || (lengths && node.low < 0)) {
            return fail(what, low);
        }
        if (!read_int(high, node.high) || (lengths && node.high < 0)) {
            return fail(what, high);
        }
        if (node.low > node.high) {
            return fail("MIN is above MAX in %s", inside);
        }
        node.bounded = lengths; // a range is bounded by its kind
        return true;
    }

    // Checks that no word is blank, then keeps the list uncut for next_word to split later. "a,,b"
    // fails at its second word, "a," at the empty one after the comma, and "()" at its only one.
    bool words(string_view name, config_type &node) noexcept
    {
        string_view inside;
        if (!arguments(name, inside)) {
            return false;
        }
        for (std::size_t from = 0;;) {
            std::size_t comma = inside.find(',', from);
            const std::size_t end = comma == string_view::npos ? inside.size() : comma;
            if (trim(between(inside, from, end)).empty()) {
                return fail("empty word in %s", inside);
            }
            if (comma == string_view::npos) {
                break;
            }
            from = comma + 1;
        }
        node.words = inside.data();
        node.words_size = inside.size();
        return true;
    }

    // "(T,T,...)": two or more types, added as alternatives of the node at
    // index, after it in the pool.
    bool alternatives(string_view name, std::size_t index, int depth) noexcept
    {
        if (at_ == text_.size() || text_[at_] != '(') {
            return fail("%s needs its arguments in parentheses", name);
        }
        ++at_;
        // 0 can mean "no alternative yet" because the node at index is added before any child, so
        // a child's index is at least 1.
        std::size_t last = 0;
        std::size_t count = 0;
        for (;;) {
            skip_blanks();
            std::size_t child = 0;
            // The child is parsed before it is linked: its own nodes may make the pool grow, so
            // the link is then written through pool_.nodes afresh.
            if (!parse_type(child, depth + 1)) {
                return false;
            }
            (last == 0 ? pool_.nodes[index].first : pool_.nodes[last].next) = child;
            last = child;
            ++count;
            skip_blanks();
            if (at_ < text_.size() && text_[at_] == ',') {
                ++at_;
                continue;
            }
            if (at_ < text_.size() && text_[at_] == ')') {
                ++at_;
                break;
            }
            return fail("missing ')' in %s", between(text_, at_, text_.size()));
        }
        if (count < 2) {
            return fail("%s needs two types or more", name);
        }
        return true;
    }

    // Reads one type at at_: its name picks the kind, the kind decides which arguments are read,
    // and the finished node goes into the pool with its place in index. For or() it calls itself
    // through alternatives, one level deeper each time.
    bool parse_type(std::size_t &index, int depth) noexcept
    {
        // The outermost type has depth 0, so a type inside 16 or()s is still read and one inside
        // 17 is refused.
        if (depth > deepest) {
            return fail("types nested too deeply at %s", between(text_, at_, text_.size()));
        }
        const std::size_t start = at_;
        while (at_ < text_.size() && is_type_name_byte(text_[at_])) {
            ++at_;
        }
        const string_view name = between(text_, start, at_);
        int kind = 0;
        while (kind < CONFIG_TYPE_KINDS && name != config_type_name(config_type_kind(kind))) {
            ++kind;
        }
        if (kind == CONFIG_TYPE_KINDS) {
            // The whole word that is not a type, up to where a type's text ends.
            std::size_t end = at_;
            while (end < text_.size() && !is_blank(text_[end]) && text_[end] != '(' &&
                   text_[end] != ',' && text_[end] != ')') {
                ++end;
            }
            // end equals start when at_ stands at '(', ',' or ')' or at the end of the text, as
            // after "(,": there is no word to show, so the message takes the rest of the text.
            return fail(end == start ? "expected a type at %s" : "unknown type %s",
                        end == start ? between(text_, start, text_.size()) : between(text_, start, end));
        }
        config_type node{config_type_kind(kind), 0, 0, 0, nullptr, 0, 0, 0};
        const bool has_arguments = at_ < text_.size() && text_[at_] == '(';
        switch (node.kind) {
        case CONFIG_TYPE_TEXT:
            // Arguments are optional here: without them the node keeps its zeros and bounded stays
            // unset, so the zero limits do not count.
            if (has_arguments && !bounds(name, true, node)) {
                return false;
            }
            break;
        case CONFIG_TYPE_RANGE:
            if (!bounds(name, false, node)) {
                return false;
            }
            break;
        case CONFIG_TYPE_ONE_OF:
            if (!words(name, node)) {
                return false;
            }
            break;
        case CONFIG_TYPE_OR:
            // Unlike the other kinds, this node is added before its arguments are read, since
            // alternatives links the first child into the node at index.
            return add(node, index) && alternatives(name, index, depth);
        default:
            if (has_arguments) {
                return fail("%s takes no arguments", name);
            }
            break;
        }
        return add(node, index);
    }

    string_view text_;
    std::size_t at_ = 0;
    datatype_pool &pool_;
    datatype_error &error_;
};

} // namespace

bool parse_datatype(string_view text, datatype_pool &pool, datatype_line &out,
                    datatype_error &error) noexcept
{
    return type_parser(text, pool, error).parse_value(out);
}

void describe_datatype(std::FILE *out, const datatype_pool &pool, std::size_t node,
                       bool json) noexcept
{
    // The lambda captures nothing, so that it can pass as a plain function pointer; the stream and
    // the form reach it through context.
    struct destination {
        std::FILE *out;
        bool json;
    } to{out, json};
    config_type_describe_to(
        pool.nodes.get(), node,
        [](void *context, const char *text, std::size_t size) {
            const auto *to = static_cast<const destination *>(context);
            // Each piece comes with a size, and printable escapes it for both forms, which also
            // gives json_escaped the valid UTF-8 it requires.
            const printable shown({text, size});
            if (to->json) {
                json_escaped(to->out, shown.c_str());
            } else {
                std::fputs(shown.c_str(), to->out);
            }
        },
        &to);
}

// from is the place in the list, kept by the caller between calls and moved on by the library.
// When no word is left the result is false and word keeps what it held.
bool next_word(const config_type &type, std::size_t &from, std::string_view &word) noexcept
{
    const char *text = nullptr;
    std::size_t size = 0;
    if (!config_type_impl_word(type.words, type.words_size, &from, &text, &size)) {
        return false;
    }
    word = {text, size};
    return true;
}
