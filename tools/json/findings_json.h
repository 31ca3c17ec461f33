// SPDX-License-Identifier: MIT
// Findings as JSON: what check --json finds in files, and what a change
// with --json is refused for, the same objects in one document,
//
//   {"findings":[{"file":"examples/mistakes.conf","line":9,"section":"network",
//                 "key":"lan_mtu","rule":"type","severity":"error",
//                 "message":"key \"lan_mtu\" in section \"network\": \"15OO\" is not ..."}]}
//
// each finding as its line on standard error would say it, less its place
// (the file and line, which are members of their own), its rule's tag and
// the schema's name and line: a page shows the message beside the field, and
// nothing in it names a path on the machine that checked the file. A
// member that does not apply (no line known, no section or key named, no
// rule: a file that does not load) is null. Messages about the file said
// while the findings are taken (message.h) are findings too, of no rule.
// A batch's finding names its line of standard input too, after "line":
// "batch_line":3.
#ifndef BRELCONFIG_TOOL_FINDINGS_JSON_H
#define BRELCONFIG_TOOL_FINDINGS_JSON_H

#include "message.h"

#include <cstddef>
#include <cstdio>
#include <string_view>

struct finding {
    unsigned long line;               // 0: not known
    const std::string_view *section;  // null: none named
    const std::string_view *key;
    const char *rule;                 // null: none
    bool warning;                     // else an error
};

class findings_json final : public message_sink {
public:
    // The document goes to out.
    explicit findings_json(std::FILE *out) noexcept;
    findings_json(const findings_json &) = delete;
    findings_json &operator=(const findings_json &) = delete;
    ~findings_json();

    // Whether memory ran out before the first finding: nothing can be
    // taken.
    bool failed() const noexcept { return words_ == nullptr; }

    // The file that the findings to come are about, as given, and the line
    // of a batch's input that they are of (0: none, no member).
    void about(const char *file, unsigned long batch_line = 0) noexcept
    {
        file_ = file;
        batch_line_ = batch_line;
    }

    // "{"findings":[", at once or before the first finding.
    void open() noexcept;

    // A finding: the stream for its message, up to end_finding.
    std::FILE *begin_finding(const finding &f) noexcept;
    void end_finding() noexcept;

    // The stream that every message is written to.
    std::FILE *words() const noexcept { return words_; }

    // Whether the document is open, and then "]}" and its line end.
    bool close() noexcept;

    // Messages about the file as findings without a rule.
    std::FILE *begin(const char *shown, unsigned long line) noexcept override;
    void end() noexcept override;

private:
    std::FILE *out_;
    const char *file_ = nullptr;
    unsigned long batch_line_ = 0;
    char *text_ = nullptr;
    std::size_t size_ = 0;
    std::FILE *words_;
    std::size_t count_ = 0;
    bool open_ = false;
};

#endif
