/*
 * Parses the datatypes of a schema, tests values against them and puts them into words for
 * messages. type_parser reads the text from left to right and stores each type as a node in a
 * datatype_pool; an or() node links its alternatives through first_child and next. Nodes refer to
 * each other by index, and datatype_accepts and describe_datatype start at the root index from
 * parse_datatype and follow the same links. Word lists stay views of the parsed text, so that text
 * must live as long as the pool is used.
 */
#include "datatype.h"

#include "convert.h"
#include "printable.h"
#include "syntax.h"

#include <cstring>

namespace {

// A datatype's words are blank-separated as the grammar's names and values are.
using brelparser::is_blank;
using brelparser::trim;
using std::string_view;

constexpr bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }
constexpr bool is_hex(char c) noexcept
{
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// ASCII only, whatever the locale, and defined for negative chars too, unlike std::isalnum.
constexpr bool is_alnum(char c) noexcept
{
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Unlike substr, it checks nothing and cannot throw: callers keep from <= to <= s.size(). The
// result is a view of the same characters, empty when from equals to.
constexpr string_view between(string_view s, std::size_t from, std::size_t to) noexcept
{
    return {s.data() + from, to - from};
}

struct named_kind {
    string_view name;
    datatype_kind kind;
};

// The names as a schema spells them. parse_type scans letters, digits and '-', so a name with any
// other character would never be found here. A new kind also needs its case in datatype_accepts
// and describe_datatype, and in parse_type if it takes arguments.
constexpr named_kind kinds[] = {
    {"text", datatype_kind::text},         {"int", datatype_kind::integer},
    {"uint", datatype_kind::uinteger},     {"range", datatype_kind::range},
    {"float", datatype_kind::floating},    {"bool", datatype_kind::boolean},
    {"one-of", datatype_kind::one_of},     {"ipv4", datatype_kind::ipv4},
    {"ipv6", datatype_kind::ipv6},         {"ip", datatype_kind::ip},
    {"cidr", datatype_kind::cidr},         {"mac", datatype_kind::mac},
    {"port", datatype_kind::port},         {"port-range", datatype_kind::port_range},
    {"hostname", datatype_kind::hostname}, {"path", datatype_kind::path},
    {"or", datatype_kind::any_of},
};

// A schema's author may nest or(), but not without end: the parser recurses.
constexpr int deepest = 16;

// Reads an int32 as get --int --strict does, from a view.
bool read_int(string_view text, int64_t &value) noexcept
{
    // strict_int gets a NUL-terminated copy, since a view into the schema's text has no end mark
    // of its own. The longest plain int32, "-2147483648", has 11 characters, so 15 and the NUL are
    // enough.
    char copy[16];
    if (text.size() >= sizeof copy) {
        return false; // longer than any int32
    }
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    int32_t number = 0;
    if (!strict_int(copy, number)) {
        return false;
    }
    value = number;
    return true;
}

// A recursive-descent parser for one type text. at_ only moves forward: each method starts there
// and, when it succeeds, leaves it just after what it read. A false return ends the whole parse,
// with the reason in error_.
class type_parser {
public:
    type_parser(string_view text, datatype_pool &pool, datatype_error &error) noexcept
        : text_(text), pool_(pool), error_(error)
    {
    }

    // The value: a type, then "required" or nothing.
    bool parse_value(std::size_t &root, bool &required) noexcept
    {
        skip_blanks();
        if (at_ == text_.size()) {
            return fail("no type given", {});
        }
        if (!parse_type(root, 0)) {
            return false;
        }
        // Only the exact word may follow the type: "int required" sets required, while "int
        // required x" fails with "required x" as the unexpected rest.
        const string_view rest = trim(between(text_, at_, text_.size()));
        required = rest == "required";
        if (!rest.empty() && !required) {
            return fail("unexpected %s after the type", rest);
        }
        return true;
    }

private:
    void skip_blanks() noexcept
    {
        while (at_ < text_.size() && is_blank(text_[at_])) {
            ++at_;
        }
    }

    // Returns false so that callers can fail and return in one statement. near is the piece of
    // text meant for the message's %s.
    bool fail(const char *what, string_view near) noexcept
    {
        error_ = {what, near};
        return false;
    }

    // Copies node to the end of the pool and gives its index. Growing the pool may move its nodes,
    // so no pointer or reference to one may be kept across this call.
    bool add(const datatype_node &node, std::size_t &index) noexcept
    {
        if (!reserve(pool_.nodes, pool_.capacity, pool_.count + 1)) {
            // An error without a message sets running out of memory apart from a mistake in the
            // text.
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
        if (at_ == text_.size() || text_[at_] != '(') {
            return fail("%s needs its arguments in parentheses", name);
        }
        // The first ')' ends the arguments, with no nesting or quoting, so a one-of word cannot
        // contain one. or() does not come through here, because its types may have parentheses of
        // their own.
        const std::size_t close = text_.find(')', at_);
        if (close == string_view::npos) {
            return fail("missing ')' in %s", between(text_, at_, text_.size()));
        }
        inside = between(text_, at_ + 1, close);
        at_ = close + 1;
        return true;
    }

    // "(MIN,MAX)", two int32s with MIN not above MAX; lengths are not negative.
    bool bounds(string_view name, bool lengths, datatype_node &node) noexcept
    {
        string_view inside;
        if (!arguments(name, inside)) {
            return false;
        }
        const std::size_t comma = inside.find(',');
        if (comma == string_view::npos) {
            return fail("%s is not (MIN,MAX)", inside);
        }
        const string_view low = trim(between(inside, 0, comma));
        const string_view high = trim(between(inside, comma + 1, inside.size()));
        const char *what = lengths ? "%s is not a length in bytes" : "%s is not a 32-bit integer";
        if (!read_int(low, node.low) || (lengths && node.low < 0)) {
            return fail(what, low);
        }
        if (!read_int(high, node.high) || (lengths && node.high < 0)) {
            return fail(what, high);
        }
        // Equal bounds are allowed: range(5,5) accepts just 5. bounded is set only after both
        // numbers and their order have passed.
        if (node.low > node.high) {
            return fail("MIN is above MAX in %s", inside);
        }
        node.bounded = true;
        return true;
    }

    // Checks the list but keeps it as one view, "a, b" for "(a, b)"; is_one_of and write_words
    // split it again in the same way. No word may be empty, so "(a,,b)" and "()" fail, and an
    // empty value can never match.
    bool words(string_view name, datatype_node &node) noexcept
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
        node.words = inside;
        return true;
    }

    // "(T,T,...)": two or more types, added as children of the node at index.
    bool alternatives(string_view name, std::size_t index, int depth) noexcept
    {
        if (at_ == text_.size() || text_[at_] != '(') {
            return fail("%s needs its arguments in parentheses", name);
        }
        ++at_;
        std::size_t last = no_node;
        std::size_t count = 0;
        for (;;) {
            skip_blanks();
            std::size_t child = no_node;
            if (!parse_type(child, depth + 1)) {
                return false;
            }
            // Nodes are looked up by index each time, because parsing the child added nodes and
            // may have moved the array. In an empty pool or(int,bool) becomes node 0 with children
            // 1 and 2: nodes[0].first_child is 1 and nodes[1].next is 2.
            if (last == no_node) {
                pool_.nodes[index].first_child = child;
            } else {
                pool_.nodes[last].next = child;
            }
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

    // Reads one type at at_, with its arguments, and adds it to the pool. The root has depth 0 and
    // each or() adds 1, so sixteen or()s may stand inside one another and a seventeenth fails at
    // its first alternative. The limit also bounds the recursion of datatype_accepts and
    // describe_datatype, which follow the same tree.
    bool parse_type(std::size_t &index, int depth) noexcept
    {
        if (depth > deepest) {
            return fail("types nested too deeply at %s", between(text_, at_, text_.size()));
        }
        const std::size_t start = at_;
        while (at_ < text_.size() && (is_alnum(text_[at_]) || text_[at_] == '-')) {
            ++at_;
        }
        const string_view name = between(text_, start, at_);
        const named_kind *found = nullptr;
        for (const named_kind &k : kinds) {
            if (k.name == name) {
                found = &k;
            }
        }
        if (found == nullptr) {
            // The whole word that is not a type, up to where a type's text ends.
            std::size_t end = at_;
            while (end < text_.size() && !is_blank(text_[end]) && text_[end] != '(' &&
                   text_[end] != ',' && text_[end] != ')') {
                ++end;
            }
            // No word at all, as before the ')' of "or(int,)", gets a message of its own that
            // shows the rest of the text; otherwise the unknown word alone is shown.
            return fail(end == start ? "expected a type at %s" : "unknown type %s",
                        end == start ? between(text_, start, text_.size()) : between(text_, start, end));
        }
        datatype_node node{found->kind, false, 0, 0, {}, no_node, no_node};
        // The parenthesis must follow the name directly: in "text (1,5)" the type is a plain text,
        // and "(1,5)" is left over for parse_value to refuse.
        const bool has_arguments = at_ < text_.size() && text_[at_] == '(';
        switch (node.kind) {
        case datatype_kind::text:
            if (has_arguments && !bounds(name, true, node)) {
                return false;
            }
            break;
        case datatype_kind::range:
            if (!bounds(name, false, node)) {
                return false;
            }
            break;
        case datatype_kind::one_of:
            if (!words(name, node)) {
                return false;
            }
            break;
        case datatype_kind::any_of:
            // The or() node goes in before its alternatives, which need its index to be linked to
            // it.
            return add(node, index) && alternatives(name, index, depth);
        default:
            if (has_arguments) {
                return fail("%s takes no arguments", name);
            }
            break;
        }
        return add(node, index);
    }

    // error_.near and the words of a one-of node point into this text.
    string_view text_;
    std::size_t at_ = 0;
    datatype_pool &pool_;
    datatype_error &error_;
};

// Exact and case-sensitive: "yes" is a boolean, "Yes" is not.
bool is_boolean(string_view value) noexcept
{
    for (const string_view word : {"0", "1", "no", "yes", "off", "on", "false", "true"}) {
        if (value == word) {
            return true;
        }
    }
    return false;
}

// The words are trimmed, the value is not: with "a, b" the value "b" matches and " b" does not.
bool is_one_of(string_view words, string_view value) noexcept
{
    for (std::size_t from = 0;;) {
        const std::size_t comma = words.find(',', from);
        const std::size_t end = comma == string_view::npos ? words.size() : comma;
        if (trim(between(words, from, end)) == value) {
            return true;
        }
        if (comma == string_view::npos) {
            return false;
        }
        from = comma + 1;
    }
}

// Decimal digits without a leading zero (but "0"), of at most most digits,
// as a number; false when text is not such.
bool plain_decimal(string_view text, std::size_t most, unsigned long &value) noexcept
{
    // The limit on digits also keeps the sum below from overflowing: three digits end at 999. "0"
    // passes and "01" does not, so each number has one spelling.
    if (text.empty() || text.size() > most || (text[0] == '0' && text.size() > 1)) {
        return false;
    }
    value = 0;
    for (const char c : text) {
        if (!is_digit(c)) {
            return false;
        }
        value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    return true;
}

bool is_ipv4(string_view value) noexcept
{
    std::size_t from = 0;
    for (int part = 0; part < 4; ++part) {
        // The last part runs to the end of the value rather than to a dot, so in "1.2.3.4.5" it is
        // "4.5", which fails as a number.
        const std::size_t dot = part < 3 ? value.find('.', from) : value.size();
        if (dot == string_view::npos) {
            return false;
        }
        unsigned long number = 0;
        if (!plain_decimal(between(value, from, dot), 3, number) || number > 255) {
            return false;
        }
        from = dot + 1;
    }
    return true;
}

// Counts 16-bit groups from left to right, with gap noting the one "::" allowed; i is where a
// group starts, j where its digits end. "1::2" counts two groups with a gap and passes; "1:2"
// counts two without one and fails.
bool is_ipv6(string_view value) noexcept
{
    const std::size_t n = value.size();
    std::size_t groups = 0;
    bool gap = false;
    std::size_t i = 0;
    if (n >= 2 && value[0] == ':' && value[1] == ':') {
        gap = true;
        i = 2;
        if (i == n) {
            return true;
        }
    } else if (n == 0 || value[0] == ':') {
        return false;
    }
    for (;;) {
        std::size_t j = i;
        // Takes up to five hex digits, one more than a group may have, so that "12345" is seen as
        // too long below.
        while (j < n && is_hex(value[j]) && j - i < 5) {
            ++j;
        }
        if (j < n && value[j] == '.') {
            // An IPv4 address ends the text and stands for two groups.
            if (!is_ipv4(between(value, i, n))) {
                return false;
            }
            groups += 2;
            break;
        }
        if (j == i || j - i > 4) {
            return false;
        }
        ++groups;
        if (j == n) {
            break;
        }
        if (value[j] != ':') {
            return false;
        }
        if (j + 1 < n && value[j + 1] == ':') {
            if (gap) {
                return false;
            }
            gap = true;
            // A text may end in "::", as "1::" does, but not in a single ':', which the other
            // branch refuses.
            i = j + 2;
            if (i == n) {
                break;
            }
        } else {
            i = j + 1;
            if (i == n) {
                return false;
            }
        }
        if (groups > 8) {
            return false;
        }
    }
    // A "::" stands for at least one group, so at most seven may be written beside it; without
    // one, all eight must be there.
    return gap ? groups <= 7 : groups == 8;
}

bool is_cidr(string_view value) noexcept
{
    const std::size_t slash = value.rfind('/');
    if (slash == string_view::npos) {
        return false;
    }
    const string_view address = between(value, 0, slash);
    unsigned long prefix = 0;
    if (!plain_decimal(between(value, slash + 1, value.size()), 3, prefix)) {
        return false;
    }
    return (is_ipv4(address) && prefix <= 32) || (is_ipv6(address) && prefix <= 128);
}

bool is_mac(string_view value) noexcept
{
    // The size is tested first, so that value[2] exists. Positions 2, 5, 8, 11 and 14 must all
    // hold that same separator, so ':' and '-' cannot be mixed.
    if (value.size() != 17 || (value[2] != ':' && value[2] != '-')) {
        return false;
    }
    for (std::size_t i = 0; i < 17; ++i) {
        if (i % 3 == 2 ? value[i] != value[2] : !is_hex(value[i])) {
            return false;
        }
    }
    return true;
}

// Digits, 1..65535; leading zeros read as in an int ("080" is 80).
bool port_value(string_view value, unsigned long &number) noexcept
{
    if (value.empty()) {
        return false;
    }
    number = 0;
    for (const char c : value) {
        if (!is_digit(c)) {
            return false;
        }
        number = number * 10 + static_cast<unsigned long>(c - '0');
        // Tested after each digit, so number never exceeds 655359 and cannot overflow, however
        // many digits there are.
        if (number > 65535) {
            return false;
        }
    }
    return number >= 1;
}

bool is_port(string_view value) noexcept
{
    unsigned long number = 0;
    return port_value(value, number);
}

bool is_port_range(string_view value) noexcept
{
    // A single port will do where there is no dash. "80-80" passes, since first may equal last;
    // "-80" fails on its empty first part.
    const std::size_t dash = value.find('-');
    if (dash == string_view::npos) {
        return is_port(value);
    }
    unsigned long first = 0;
    unsigned long last = 0;
    return port_value(between(value, 0, dash), first) &&
           port_value(between(value, dash + 1, value.size()), last) && first <= last;
}

bool is_hostname(string_view value) noexcept
{
    if (value.empty() || value.size() > 253) {
        return false;
    }
    std::size_t from = 0;
    for (;;) {
        std::size_t dot = value.find('.', from);
        const std::size_t end = dot == string_view::npos ? value.size() : dot;
        const string_view label = between(value, from, end);
        // An empty label refuses "a..b" as well as a dot at either end. It is tested first because
        // front and back need a character.
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') {
            return false;
        }
        for (const char c : label) {
            if (!is_alnum(c) && c != '-') {
                return false;
            }
        }
        if (dot == string_view::npos) {
            return true;
        }
        from = dot + 1;
    }
}

void write_words(std::FILE *out, string_view words) noexcept
{
    bool first = true;
    for (std::size_t from = 0;;) {
        const std::size_t comma = words.find(',', from);
        const std::size_t end = comma == string_view::npos ? words.size() : comma;
        const string_view word = trim(between(words, from, end));
        std::fprintf(out, "%s%s", first ? "" : ", ", printable(word).c_str());
        first = false;
        if (comma == string_view::npos) {
            return;
        }
        from = comma + 1;
    }
}

} // namespace

// root is an index into pool and has a meaning only when the result is true. On false, error has
// the reason, or no message when memory ran out. New nodes go after those already in the pool, so
// the indexes from earlier calls still hold.
bool parse_datatype(string_view text, datatype_pool &pool, std::size_t &root, bool &required,
                    datatype_error &error) noexcept
{
    return type_parser(text, pool, error).parse_value(root, required);
}

// value must be NUL-terminated, and node an index that parse_datatype gave for this pool. The
// value is judged as it stands, without trimming.
bool datatype_accepts(const datatype_pool &pool, std::size_t node, const char *value) noexcept
{
    const datatype_node &type = pool.nodes[node];
    const string_view text = value;
    int32_t number = 0;
    float real = 0;
    switch (type.kind) {
    case datatype_kind::text:
        // Counts bytes, not characters, with both bounds included: text(1,3) takes "abc" but not
        // an empty value.
        return !type.bounded || (static_cast<int64_t>(text.size()) >= type.low &&
                                 static_cast<int64_t>(text.size()) <= type.high);
    case datatype_kind::integer:
        return strict_int(value, number);
    case datatype_kind::uinteger:
        // The sign is tested first, so "-0" is refused whatever strict_int makes of it. In an
        // empty value value[0] is the NUL, which is no '-'.
        return value[0] != '-' && strict_int(value, number);
    case datatype_kind::range:
        return strict_int(value, number) && number >= type.low && number <= type.high;
    case datatype_kind::floating:
        return strict_float(value, real);
    case datatype_kind::boolean:
        return is_boolean(text);
    case datatype_kind::one_of:
        return is_one_of(type.words, text);
    case datatype_kind::ipv4:
        return is_ipv4(text);
    case datatype_kind::ipv6:
        return is_ipv6(text);
    case datatype_kind::ip:
        return is_ipv4(text) || is_ipv6(text);
    case datatype_kind::cidr:
        return is_cidr(text);
    case datatype_kind::mac:
        return is_mac(text);
    case datatype_kind::port:
        return is_port(text);
    case datatype_kind::port_range:
        return is_port_range(text);
    case datatype_kind::hostname:
        return is_hostname(text);
    case datatype_kind::path:
        return !text.empty() && text[0] == '/';
    case datatype_kind::any_of:
        // The first alternative that accepts the value ends the search, so their order does not
        // change the answer.
        for (std::size_t child = type.first_child; child != no_node; child = pool.nodes[child].next) {
            if (datatype_accepts(pool, child, value)) {
                return true;
            }
        }
        return false;
    }
    // Each kind returns inside the switch; this is for a value outside the enumeration.
    return false;
}

// Writes a phrase without a line end, so the caller can go on with its sentence.
void describe_datatype(std::FILE *out, const datatype_pool &pool, std::size_t node) noexcept
{
    const datatype_node &type = pool.nodes[node];
    // int64_t is not long long on every platform, and %lld needs exactly that type.
    const auto low = static_cast<long long>(type.low);
    const auto high = static_cast<long long>(type.high);
    switch (type.kind) {
    case datatype_kind::text:
        if (type.bounded) {
            std::fprintf(out, "a text of %lld..%lld bytes", low, high);
        } else {
            std::fputs("a text", out);
        }
        return;
    case datatype_kind::integer:
        std::fputs("a 32-bit integer", out);
        return;
    case datatype_kind::uinteger:
        std::fputs("an integer in 0..2147483647", out);
        return;
    case datatype_kind::range:
        std::fprintf(out, "an integer in %lld..%lld", low, high);
        return;
    case datatype_kind::floating:
        std::fputs("a float", out);
        return;
    case datatype_kind::boolean:
        std::fputs("a boolean (0, 1, no, yes, off, on, false, true)", out);
        return;
    case datatype_kind::one_of:
        std::fputs("one of ", out);
        write_words(out, type.words);
        return;
    case datatype_kind::ipv4:
        std::fputs("an IPv4 address", out);
        return;
    case datatype_kind::ipv6:
        std::fputs("an IPv6 address", out);
        return;
    case datatype_kind::ip:
        std::fputs("an IP address", out);
        return;
    case datatype_kind::cidr:
        std::fputs("an address/prefix-length", out);
        return;
    case datatype_kind::mac:
        std::fputs("a MAC address", out);
        return;
    case datatype_kind::port:
        std::fputs("a port (1..65535)", out);
        return;
    case datatype_kind::port_range:
        std::fputs("a port or a range of ports (1..65535)", out);
        return;
    case datatype_kind::hostname:
        std::fputs("a hostname", out);
        return;
    case datatype_kind::path:
        std::fputs("an absolute path", out);
        return;
    case datatype_kind::any_of:
        // or(port,hostname) reads "a port (1..65535) or a hostname". An or() inside another is
        // joined by the same " or ", so the nesting does not show.
        for (std::size_t child = type.first_child; child != no_node; child = pool.nodes[child].next) {
            if (child != type.first_child) {
                std::fputs(" or ", out);
            }
            describe_datatype(out, pool, child);
        }
        return;
    }
}
