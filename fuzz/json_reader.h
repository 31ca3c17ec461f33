// SPDX-License-Identifier: MIT
// A strict reader of the JSON that the tool writes, for the harnesses to
// read its documents back: objects, arrays, strings, true, false, null and
// integers, nothing between tokens, strings of valid UTF-8 without a raw
// control character, and a text that is not UTF-8 as {"hex":"..."} (two
// lower-case digits a byte). It reads into a tree; it judges, and so it
// fails on anything else, not as a general parser would.
#ifndef BRELCONFIG_FUZZ_JSON_READER_H
#define BRELCONFIG_FUZZ_JSON_READER_H

#include "memory_file.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// Recursive descent over one in-memory text: document() asks value() for the outermost value, and
// value() calls itself for nested elements and members and string() for names and texts. The
// methods share the cursor at_, which moves only forward and rests just past the last token read.
// There is no error return: a failed check prints its message and aborts the process, so a caller
// that gets a tree back knows each check on the way held.
struct json_member;

struct json_value {
    // Says which of the fields below carries the value. The others keep their defaults, so a
    // caller must look here first: null and false both leave flag false.
    enum class kind { null, boolean, number, text, array, object } is = kind::null;
    bool flag = false;
    long number = 0;
    std::string text; // a string's bytes, or those that {"hex":...} spells
    std::vector<json_value> elements;
    // Kept in document order. json_member is still incomplete here, which std::vector allows as
    // long as the type is completed before the vector's members are used.
    std::vector<json_member> members;

    // The member of an object named name.
    const json_value &operator[](const std::string &name) const;
};

struct json_member {
    std::string first;
    json_value second;
};

// Defined after json_member because the loop needs the complete type. The reference points into
// this tree and lives no longer than it. A missing name aborts instead of yielding null, so this
// can't be used to probe for optional members.
inline const json_value &json_value::operator[](const std::string &name) const
{
    check(is == kind::object, "a JSON object");
    for (const json_member &m : members) {
        if (m.first == name) {
            return m.second;
        }
    }
    fail("a member the document lacks");
}

class json_reader {
public:
    // Keeps a view, not a copy: the bytes must outlive the reader, though the tree it returns owns
    // its strings.
    explicit json_reader(std::string_view text) : text_(text) {}

    // The document: one value and a line end.
    json_value document()
    {
        json_value v = value();
        // The line end must be the very last byte, so a second value, a blank line or a missing
        // newline fails. The size is compared first, so text_[at_] is read only when it exists.
        check(at_ + 1 == text_.size() && text_[at_] == '\n', "one JSON document and a line end");
        return v;
    }

private:
    char next()
    {
        check(at_ < text_.size(), "JSON ends early");
        return text_[at_++];
    }

    void expect(std::string_view word)
    {
        // substr clips at the end of the text, so a token cut short compares unequal and fails.
        check(text_.substr(at_, word.size()) == word, "a JSON token");
        at_ += word.size();
    }

    static int hex_digit(char c)
    {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        check(c >= 'a' && c <= 'f', "a lower-case hex digit");
        return c - 'a' + 10;
    }

    std::string string()
    {
        check(next() == '"', "a JSON string");
        std::string out;
        for (;;) {
            // Unsigned, because where char is signed the bytes from 0x80 up would be negative and
            // fail the test for control bytes.
            const auto c = static_cast<unsigned char>(next());
            check(c >= 0x20, "no raw control byte in a string");
            if (c == '"') {
                break;
            }
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            const char e = next();
            if (e == '"' || e == '\\' || e == '/') {
                out += e;
            } else if (e == 'n' || e == 't' || e == 'r' || e == 'b' || e == 'f') {
                out += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e == 'b' ? '\b' : '\f';
            } else {
                check(e == 'u', "a known escape");
                unsigned code = 0;
                for (int i = 0; i < 4; ++i) {
                    code = code * 16 + static_cast<unsigned>(hex_digit(next()));
                }
                // The writer escapes control characters only, all below U+00A0.
                check(code < 0xa0, "an escape of a control character");
                if (code < 0x80) {
                    out += static_cast<char>(code);
                } else {
                    // Two-byte UTF-8, enough for codes below 0x800: 0x85 becomes 0xc2 0x85.
                    out += static_cast<char>(0xc0 | code >> 6);
                    out += static_cast<char>(0x80 | (code & 0x3f));
                }
            }
        }
        // Checked on the decoded bytes, so raw bytes and escapes are judged together.
        check(valid_utf8(out), "a JSON string of valid UTF-8");
        return out;
    }

    static bool valid_utf8(std::string_view s)
    {
        for (std::size_t i = 0; i < s.size();) {
            const auto c = static_cast<unsigned char>(s[i]);
            // Sequence length from the lead byte, 0 for one that can't start a character: a
            // continuation byte, 0xc0 and 0xc1 (only overlong forms) or anything above 0xf4.
            std::size_t n = c < 0x80 ? 1 : c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3
                                         : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
            if (n == 0 || i + n > s.size()) {
                return false;
            }
            // The mask drops the length bits of the lead: for n = 3 it is 0x0f, so e2 82 ac gives
            // 2, then 0x82, then 0x20ac.
            unsigned code = n == 1 ? c : c & (0x7f >> n);
            for (std::size_t k = 1; k < n; ++k) {
                const auto d = static_cast<unsigned char>(s[i + k]);
                if ((d & 0xc0) != 0x80) {
                    return false;
                }
                code = code << 6 | (d & 0x3f);
            }
            // Smallest code that needs n bytes, indexed by n. It refuses overlong forms: e0 80 80
            // decodes to 0, below 0x800.
            static constexpr unsigned least[] = {0, 0, 0x80, 0x800, 0x10000};
            if (code < least[n] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
                return false;
            }
            i += n;
        }
        return true;
    }

    json_value value()
    {
        json_value v;
        check(at_ < text_.size(), "a JSON value");
        const char c = text_[at_];
        if (c == '"') {
            v.is = json_value::kind::text;
            v.text = string();
        } else if (c == '{') {
            ++at_;
            v.is = json_value::kind::object;
            while (text_[at_] != '}') {
                // A comma is demanded before every member but the first, and a name must follow
                // it, so a trailing comma fails in string().
                if (!v.members.empty()) {
                    check(next() == ',', "a comma between members");
                }
                std::string name = string();
                check(next() == ':', "a colon after a name");
                // Names are compared after unescaping, so two spellings of one name count as a
                // repeat.
                for (const auto &m : v.members) {
                    check(m.first != name, "a name once in an object");
                }
                v.members.push_back({std::move(name), value()});
            }
            ++at_;
            // An object whose sole member is "hex" is always taken as this wrapper and comes back
            // as kind::text, so callers see one kind of text. With a second member it stays an
            // ordinary object.
            if (v.members.size() == 1 && v.members[0].first == "hex") {
                // A text that is not UTF-8, as its bytes.
                const std::string &hex = v.members[0].second.text;
                check(v.members[0].second.is == json_value::kind::text && hex.size() % 2 == 0,
                      "hex of whole bytes");
                json_value bytes;
                bytes.is = json_value::kind::text;
                for (std::size_t i = 0; i < hex.size(); i += 2) {
                    bytes.text += static_cast<char>(hex_digit(hex[i]) * 16 + hex_digit(hex[i + 1]));
                }
                // Keeps one spelling per text: 6869 is "hi", which is valid UTF-8 and so must be
                // written as a plain string. Empty hex fails for the same reason.
                check(!valid_utf8(bytes.text), "hex only for a text that is not UTF-8");
                return bytes;
            }
        } else if (c == '[') {
            ++at_;
            v.is = json_value::kind::array;
            while (text_[at_] != ']') {
                if (!v.elements.empty()) {
                    check(next() == ',', "a comma between elements");
                }
                v.elements.push_back(value());
            }
            ++at_;
        } else if (c == 't' || c == 'f') {
            v.is = json_value::kind::boolean;
            v.flag = c == 't';
            expect(v.flag ? "true" : "false");
        } else if (c == 'n') {
            expect("null");
        } else {
            // Every other first byte lands here, so a space or a stray bracket fails the digit
            // check. A fraction or exponent isn't consumed: 1.5 stops at the point, and whoever
            // reads the next token fails on it.
            v.is = json_value::kind::number;
            std::size_t end = at_ + (c == '-' ? 1 : 0);
            check(end < text_.size() && text_[end] >= '0' && text_[end] <= '9', "a number");
            while (end < text_.size() && text_[end] >= '0' && text_[end] <= '9') {
                ++end;
            }
            v.number = std::stol(std::string(text_.substr(at_, end - at_)));
            at_ = end;
        }
        return v;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

} // namespace fuzz

#endif
