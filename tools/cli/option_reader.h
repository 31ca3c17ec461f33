// SPDX-License-Identifier: MIT
// The one reader of a command's options, as getopt_long reads them: before
// the operands, in any order; "--" ends them, "-" alone is an operand, and
// an option's text follows as the next argument or after '='.
//
//     option_reader options(argc, argv);
//     while (options.next()) {
//         if (options.is("--report")) { ... }
//         else if (options.is("--prefix", "PREFIX", text)) {
//             if (options.failed()) return exit_status::usage;
//             ...
//         } else if (options.is_once("--schema", "SCHEMA", schema, status)) {
//             if (status != 0) return status;
//         } else return unknown_option(options.option());
//     }
//     options.operands() ... options.operand_count()
#ifndef BRELCONFIG_TOOL_OPTION_READER_H
#define BRELCONFIG_TOOL_OPTION_READER_H

class option_reader {
public:
    // argc and argv: the command's arguments after its name.
    option_reader(int argc, char **argv) noexcept : argc_(argc), argv_(argv) {}

    // Steps to the next option; false where the operands begin.
    bool next() noexcept;

    const char *option() const noexcept { return argv_[at_]; }

    // Names are C strings, compared with strcmp: a literal then costs its
    // caller no length.
    bool is(const char *name) const noexcept;

    // Whether the option is name, which takes a text: then text is set, or
    // the usage error ("NAME needs PLACEHOLDER") given and failed() is true.
    bool is(const char *name, const char *placeholder, const char *&text) noexcept;

    // Whether the option is name, to be given once: with a text
    // (placeholder), set into slot; a flag, set to true. status is 0, or
    // the usage status after the error: no text, or given twice.
    bool is_once(const char *name, const char *placeholder, const char *&slot,
                 int &status) noexcept;
    bool is_once(const char *name, bool &flag, int &status) noexcept;

    bool failed() const noexcept { return failed_; }
    int operand_count() const noexcept { return argc_ - at_; }
    char **operands() const noexcept { return argv_ + at_; }

private:
    int argc_;
    char **argv_;
    int at_ = 0;
    int taken_ = 0;
    bool failed_ = false;
};

// For a command without options: 0, or the usage status for the first
// option given.
int read_no_options(option_reader &options) noexcept;

// For a command whose one option is --json: 0, with json set when it was
// given, or the usage status.
int read_json_option(option_reader &options, bool &json) noexcept;

#endif
