// brelconfig: configuration files for shell scripts, through the library.
// This file holds the commands and their arguments.
#include "brelconfig.h"
#include "change_commands.h"
#include "check.h"
#include "convert.h"
#include "diagnose.h"
#include "export.h"
#include "listing.h"
#include "load_operand.h"
#include "printable.h"
#include "show.h"
#include "text_view.h"

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <unistd.h>

namespace {

constexpr const char *program = "brelconfig";

// Exit statuses, as scripts test them: sysexits.h for usage and output.
constexpr int exit_ok = 0;
constexpr int exit_not_found = 1;
// Shared by several failures, so a script tells them apart by the line on standard error.
constexpr int exit_load_failed = 2; // also: changed while read, keys make no shell names
constexpr int exit_not_a_number = 3;
constexpr int exit_usage = 64;
constexpr int exit_output_failed = 74;

// Written to standard error after a usage error, and to standard output ahead of help_text for
// --help.
constexpr const char *usage_text =
    "usage: brelconfig get [--int | --float | --bool TRUE-TEXT] [--strict] [--default TEXT]\n"
    "                      FILE SECTION KEY\n"
    "       brelconfig show FILE [SECTION]\n"
    "       brelconfig export [--prefix PREFIX] FILE SECTION\n"
    "       brelconfig check [--warn] [--strict] [--no-warn=RULE]...\n"
    "                        [--schema SCHEMA] FILE...\n"
    "       brelconfig set [--report] FILE SECTION KEY VALUE [SECTION KEY VALUE]...\n"
    "       brelconfig unset [--report] FILE SECTION KEY [SECTION KEY]...\n"
    "       brelconfig merge [--report] FILE CHANGES\n"
    "       brelconfig --help | --version\n";

// Starts with an empty line because it is printed straight after usage_text.
constexpr const char *help_text =
    "\n"
    "Reads configuration files through libbrelconfig. A FILE of - is standard\n"
    "input. SECTION \"\" holds the keys before the first header.\n"
    "\n"
    "  get FILE SECTION KEY  print the value of KEY in SECTION\n"
    "    --int               read as a 32-bit decimal integer, as the library does\n"
    "    --float             read as a float\n"
    "    --bool TRUE-TEXT    1 when the value is TRUE-TEXT byte for byte, else 0\n"
    "    --strict            with --int or --float: the whole value must be such a\n"
    "                        number, else exit 3\n"
    "    --default TEXT      print TEXT, read the same way, when SECTION or KEY does\n"
    "                        not exist (a FILE that does not load still exits 2)\n"
    "  show FILE [SECTION]   print the sections and keys, or one section, in the\n"
    "                        file syntax\n"
    "  export FILE SECTION   print NAME='value' for each key of SECTION, for eval\n"
    "    --prefix PREFIX     NAME is PREFIX and the key, each byte that a shell\n"
    "                        name cannot hold written as _\n"
    "  check FILE...         print one line for each FILE that does not load\n"
    "    --warn              and one for each line that loads but likely means\n"
    "                        something else: FILE:LINE: warning: ... [RULE]\n"
    "    --strict            as --warn, and any warning fails the FILE (exit 3)\n"
    "    --no-warn=RULE      leave RULE out: key-with-blank, continuation,\n"
    "                        broken-header, inline-comment, key-case, include,\n"
    "                        unknown-section, unknown-key\n"
    "    --schema SCHEMA     check each FILE against SCHEMA, a file of\n"
    "                        [section] key = TYPE [required] lines: one line for\n"
    "                        each value not of its TYPE and each required key\n"
    "                        missing (exit 3); sections and keys that SCHEMA\n"
    "                        does not name are warnings\n"
    "                        TYPE: text, text(MIN,MAX), int, uint, range(MIN,MAX),\n"
    "                        float, bool, one-of(A,B,...), ipv4, ipv6, ip, cidr,\n"
    "                        mac, port, port-range, hostname, path, or(TYPE,...)\n"
    "  set FILE SECTION KEY VALUE...\n"
    "                        set each KEY of SECTION to VALUE, adding what is new\n"
    "  unset FILE SECTION KEY...\n"
    "                        remove each KEY of SECTION; all must exist\n"
    "  merge FILE CHANGES    set every entry of CHANGES, a file in the file syntax\n"
    "                        (- for standard input)\n"
    "    --report            print \"changed\" or \"unchanged\"\n"
    "\n"
    "set, unset and merge make one change each: all of it or none. A FILE that\n"
    "does not load is not changed; set and merge make a missing FILE. Lines\n"
    "that a change does not touch keep their bytes. The new text must load,\n"
    "with the parser in use, as the old entries with the change, else nothing\n"
    "is written; it is written to a new file beside FILE, synced and renamed\n"
    "over FILE (a symbolic link is followed), so a reader sees the old or the\n"
    "new file whole. A change that changes nothing writes nothing.\n"
    "\n"
    "Examples:\n"
    "  brelconfig get --int --default 1500 /etc/device.conf network lan_mtu\n"
    "  brelconfig show /etc/device.conf wireless\n"
    "  eval \"$(brelconfig export --prefix wifi_ /etc/device.conf wireless)\"\n"
    "  generate-config | brelconfig check -\n"
    "  brelconfig check --strict --schema device.schema /etc/device.conf\n"
    "  brelconfig set /etc/device.conf network lan_mtu 1400\n"
    "  [ \"$(brelconfig merge --report /etc/device.conf new.conf)\" = changed ] &&\n"
    "      /etc/init.d/network restart\n"
    "\n"
    "Exit status: 0 done, 1 SECTION or KEY does not exist, 2 a FILE does not\n"
    "load (or changed while it was read, or its keys make no shell names, or a\n"
    "change cannot be written in the file syntax), 3 a --strict value is not\n"
    "such a number, or a FILE loads but does not pass check, 64 wrong\n"
    "arguments or a wrong SCHEMA, 74 the output or the changed FILE cannot be\n"
    "written. Reasons, warnings and violations go to standard error, one line\n"
    "each.\n";

// Returns the status, so a caller can report and leave in one return statement. main also hands
// this function to the commands kept elsewhere, which gives their mistakes the same form. The
// attribute lets the compiler check the arguments against the format; text from the command line
// goes in as an argument, not as the format.
[[gnu::format(printf, 1, 2)]] int usage_error(const char *format, ...) noexcept
{
    std::fprintf(stderr, "%s: ", program);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::putc('\n', stderr);
    std::fputs(usage_text, stderr);
    return exit_usage;
}

// Options before the operands, as getopt_long reads them: in any order,
// "--" ends them, "-" alone is an operand, and a text follows as the next
// argument or after '='.
class option_reader {
public:
    option_reader(int argc, char **argv) noexcept : argc_(argc), argv_(argv) {}

    // Steps to the next option; false where the operands begin.
    bool next() noexcept
    {
        // The step over an option is put off until the next call, so option() and is() can still
        // look at it. taken_ starts at 0, which makes the first call look at argument 0. For
        // "--default 5 FILE" the match sets taken_ to 2, and the next call lands on FILE.
        at_ += taken_;
        taken_ = 1;
        // An empty argument counts as an operand too, since its first byte is not '-'; that is how
        // SECTION "" gets through.
        if (at_ >= argc_ || argv_[at_][0] != '-' || argv_[at_][1] == '\0') {
            return false;
        }
        if (std::strcmp(argv_[at_], "--") == 0) {
            // Steps past "--" itself, so that operands() begins after it. Once next() has returned
            // false it must not be called again: taken_ is already 1, and another call would skip
            // an operand.
            ++at_;
            return false;
        }
        return true;
    }

    // Meaningful after next() has returned true; at the end of the arguments this is the null that
    // closes argv.
    const char *option() const noexcept { return argv_[at_]; }

    bool is(std::string_view name) const noexcept { return option() == name; }

    // Whether the option is name, which takes a text: then text is set, or
    // the usage error given and failed() is true.
    bool is(std::string_view name, const char *placeholder, const char *&text) noexcept
    {
        const std::string_view given = option();
        // The test for '=' right after the name keeps a longer option that merely begins with it
        // from matching: "--boolean" is not "--bool". "--default=" matches and gives an empty
        // text.
        if (starts_with(given, name) && given.size() > name.size() && given[name.size()] == '=') {
            text = option() + name.size() + 1;
            return true;
        }
        if (given != name) {
            return false;
        }
        if (at_ + 1 >= argc_) {
            // Returns true although text is not set, because the option was recognised and the
            // error is already printed. Callers have to ask failed() before they use text; a false
            // here would bring a second message about an unknown option.
            failed_ = true;
            usage_error("%s needs %s", printable(option()).c_str(), placeholder);
            return true;
        }
        // The next argument is taken whatever it looks like, so "--default -5" gives "-5" and
        // "--default --" gives "--".
        text = argv_[at_ + 1];
        taken_ = 2;
        return true;
    }

    bool failed() const noexcept { return failed_; }
    // This and operands() describe the operands once next() has returned false; before that they
    // still count the options not yet read.
    int operand_count() const noexcept { return argc_ - at_; }
    char **operands() const noexcept { return argv_ + at_; }

private:
    int argc_;
    char **argv_;
    int at_ = 0;
    int taken_ = 0;
    bool failed_ = false;
};

// A repeated option is refused rather than letting the last one win.
int given_twice(const char *option) noexcept
{
    return usage_error("'%s' given twice", printable(option).c_str());
}

// Too few operands, or more than most.
int operand_error(const char *command, const char *needed, int count, int most,
                  char **operands) noexcept
{
    // The caller has already found count to be wrong. For show, which takes one or two, 0 gives
    // "show needs FILE" and 3 names operands[2] as unexpected. A count equal to most must not get
    // here, since operands[most] would then be the null at the end of argv.
    if (count < most) {
        return usage_error("%s needs %s", command, needed);
    }
    return usage_error("unexpected operand '%s'", printable(operands[most]).c_str());
}

// The names of a loaded file, read again from the parser, which must agree
// with the store; false, with why on standard error, when they cannot be.
bool list_names(const loaded_file &file, listing &names) noexcept
{
    switch (read_listing(file.path, file.handle.get(), false, names)) {
    case listing_status::complete:
        return true;
    case listing_status::out_of_memory:
        std::fprintf(stderr, "%s: %s: %s\n", program, file.shown, std::strerror(ENOMEM));
        return false;
    // The file loaded a moment ago, so a second reading that cannot open it, differs from the
    // store or repeats a key is put down to a change in between.
    case listing_status::not_opened:
    case listing_status::disagrees:
    case listing_status::repeats:
        break;
    }
    std::fprintf(stderr, "%s: %s: changed while it was read\n", program, file.shown);
    return false;
}

// Standard output is buffered, so a full disk or a closed descriptor may show up no earlier than
// this flush; ferror also catches a write that failed before it. Either one replaces the command's
// status, so a script does not take cut-off output for a whole result.
int finish(int status) noexcept
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "%s: cannot write output: %s\n", program, std::strerror(errno));
        return exit_output_failed;
    }
    return status;
}

// text stands both for a plain read and for no type option seen yet.
enum class value_type { text, integer, floating, boolean };

// Whether text passes --strict for type, which is integer or floating.
bool strictly_reads(value_type type, const char *text) noexcept
{
    // The numbers are thrown away; what counts is whether the parse succeeds. Any type but integer
    // is tried as a float, hence the condition above.
    int32_t number = 0;
    float real = 0;
    return type == value_type::integer ? strict_int(text, number) : strict_float(text, real);
}

// Completes messages that end in "is not", and like strictly_reads expects integer or floating.
const char *number_kind(value_type type) noexcept
{
    return type == value_type::integer ? "a 32-bit integer" : "a float";
}

// The texts point into argv and are not owned. true_text is set when type is boolean. A null
// default_text means that no default was given, which differs from an empty one: --default ""
// prints an empty line.
struct get_request {
    value_type type = value_type::text;
    const char *true_text = nullptr;
    bool strict = false;
    const char *default_text = nullptr;
};

// The option that asks for type, without any "=TEXT".
const char *type_option(value_type type) noexcept
{
    // Anything but integer and floating comes out as "--bool", so text must not be passed.
    return type == value_type::integer    ? "--int"
           : type == value_type::floating ? "--float"
                                          : "--bool";
}

// Reads get's options into request; 0, or the usage status.
int read_get_options(option_reader &options, get_request &request) noexcept
{
    // --strict and --default are stored and go straight on to the next option. The three type
    // options share the checks at the end of the loop, which is why type and text start afresh on
    // each turn.
    while (options.next()) {
        value_type type = value_type::text;
        const char *text = nullptr;
        // Compared whole, so "--int=5" does not match and ends as an unknown option.
        if (options.is("--int")) {
            type = value_type::integer;
        } else if (options.is("--float")) {
            type = value_type::floating;
        } else if (options.is("--bool", "TRUE-TEXT", text)) {
            type = value_type::boolean;
        } else if (options.is("--strict")) {
            if (request.strict) {
                return given_twice("--strict");
            }
            request.strict = true;
            continue;
        } else if (options.is("--default", "TEXT", text)) {
            // Asked first because text is still null when the option came last without its text.
            if (options.failed()) {
                return exit_usage;
            }
            if (request.default_text != nullptr) {
                return given_twice("--default");
            }
            request.default_text = text;
            continue;
        } else {
            return usage_error("unknown option '%s'", printable(options.option()).c_str());
        }
        // Of the options that get here, --bool is the one that can lack its text.
        if (options.failed()) {
            return exit_usage;
        }
        // One type at most: "--int --int" is reported as given twice, "--int --float" as excluding
        // each other. "--bool yes --bool no" counts as given twice as well, though the texts
        // differ.
        if (request.type != value_type::text) {
            if (request.type == type) {
                return given_twice(type_option(type));
            }
            return usage_error("%s and %s exclude each other", type_option(request.type),
                               type_option(type));
        }
        request.type = type;
        // Stays null for --int and --float, which take no text.
        request.true_text = text;
    }
    // Can be judged only after the loop, since the options come in any order and "--strict --int"
    // is as good as "--int --strict".
    if (request.strict && request.type != value_type::integer &&
        request.type != value_type::floating) {
        return usage_error("--strict needs --int or --float");
    }
    // Checked whether or not the key exists, so that a script's mistake
    // shows every time.
    if (request.strict && request.default_text != nullptr &&
        !strictly_reads(request.type, request.default_text)) {
        return usage_error("--default '%s' is not %s", printable(request.default_text).c_str(),
                           number_kind(request.type));
    }
    return 0;
}

// A default, read as the library reads a found value.
void print_default(const get_request &request) noexcept
{
    // Not null here: run_get calls this after it has checked that a default was given.
    const char *text = request.default_text;
    switch (request.type) {
    case value_type::text:
        std::puts(text);
        break;
    case value_type::integer:
        // Widened to long so that %ld fits whatever type int32_t is on the platform.
        std::printf("%ld\n", static_cast<long>(lenient_int(text)));
        break;
    case value_type::floating:
        print_float(stdout, lenient_float(text));
        break;
    case value_type::boolean:
        std::puts(std::strcmp(text, request.true_text) == 0 ? "1" : "0");
        break;
    }
}

// A found value (text, as config_getstr gave it), through the library's
// getter for its type.
void print_found(const config_t *handle, const char *section, const char *key, const char *text,
                 const get_request &request) noexcept
{
    // The typed getters look the key up again by its names. Their results are not checked because
    // config_getstr has just found the same key in the same handle.
    switch (request.type) {
    case value_type::text:
        std::puts(text);
        break;
    case value_type::integer: {
        int32_t number = 0;
        config_getint(handle, section, key, &number);
        std::printf("%ld\n", static_cast<long>(number));
        break;
    }
    case value_type::floating: {
        float number = 0;
        config_getflt(handle, section, key, &number);
        print_float(stdout, number);
        break;
    }
    case value_type::boolean: {
        bool flag = false;
        config_getbool(handle, section, key, request.true_text, &flag);
        std::puts(flag ? "1" : "0");
        break;
    }
    }
}

// argv starts after the command name. Options and operands are judged before the file is opened,
// so a usage mistake gives 64 even when the file would not load.
int run_get(int argc, char **argv) noexcept
{
    option_reader options(argc, argv);
    get_request request;
    if (const int status = read_get_options(options, request); status != 0) {
        return status;
    }
    const int count = options.operand_count();
    char **const operands = options.operands();
    if (count != 3) {
        return operand_error("get", "FILE SECTION KEY", count, 3, operands);
    }
    const char *const section = operands[1];
    const char *const key = operands[2];
    // Declared ahead of value and kept to the end of the function, because value is text that the
    // handle gave out.
    loaded_file file;
    // A default does not help here: it stands in for a missing key, not for a file that fails to
    // load.
    if (!load_operand(program, operands[0], file)) {
        return exit_load_failed;
    }
    const char *value = nullptr;
    if (config_getstr(file.handle.get(), section, key, &value) == 0) {
        // Without a default a missing key leaves with status 1 and no message.
        if (request.default_text == nullptr) {
            return exit_not_found;
        }
        // No strict check is needed at this point, as read_get_options has already applied it to
        // the default.
        print_default(request);
        return finish(exit_ok);
    }
    // strict implies integer or floating by now, as strictly_reads requires. The check comes
    // before any output, so a refused value leaves standard output empty.
    if (request.strict && !strictly_reads(request.type, value)) {
        std::fprintf(stderr, "%s: %s: value \"%s\" of key \"%s\" in section \"%s\" is not %s\n",
                     program, file.shown, printable(value).c_str(), printable(key).c_str(),
                     printable(section).c_str(), number_kind(request.type));
        return exit_not_a_number;
    }
    print_found(file.handle.get(), section, key, value, request);
    return finish(exit_ok);
}

// Reads options of a command that has none but "--".
int read_no_options(option_reader &options) noexcept
{
    // next() handles "--" itself, so true means that a real option was given.
    if (options.next()) {
        return usage_error("unknown option '%s'", printable(options.option()).c_str());
    }
    return 0;
}

int run_show(int argc, char **argv) noexcept
{
    option_reader options(argc, argv);
    if (const int status = read_no_options(options); status != 0) {
        return status;
    }
    const int count = options.operand_count();
    char **const operands = options.operands();
    if (count < 1 || count > 2) {
        return operand_error("show", "FILE", count, 2, operands);
    }
    // Null asks for the whole file, while an empty text is a section of its own: the keys before
    // the first header.
    const char *const section = count == 2 ? operands[1] : nullptr;
    loaded_file file;
    listing names;
    // The order matters: list_names compares against the handle that load_operand fills. Both
    // print their own reason, so nothing is added here.
    if (!load_operand(program, operands[0], file) || !list_names(file, names)) {
        return exit_load_failed;
    }
    const section_run shown = section != nullptr ? find_section_run(names, section) : whole(names);
    // An empty run is an error only for a section that was asked for. A whole file without keys
    // prints nothing and gives 0.
    if (section != nullptr && shown.begin == shown.end) {
        return exit_not_found;
    }
    // The whole run is checked before the first byte goes out, so a key that the syntax cannot
    // hold does not leave half a listing behind.
    if (const listed_name *bad = first_unwritable(shown)) {
        std::fprintf(stderr, "%s: %s: key \"%s\" in section \"%s\" cannot be written in the file syntax\n",
                     program, file.shown, printable(bad->key).c_str(), printable(bad->section).c_str());
        return exit_load_failed;
    }
    show(stdout, shown);
    return finish(exit_ok);
}

int run_export(int argc, char **argv) noexcept
{
    option_reader options(argc, argv);
    const char *prefix = nullptr;
    while (options.next()) {
        const char *text = nullptr;
        if (!options.is("--prefix", "PREFIX", text)) {
            return usage_error("unknown option '%s'", printable(options.option()).c_str());
        }
        // text is null after a failure, so this has to come before valid_prefix reads it.
        if (options.failed()) {
            return exit_usage;
        }
        // prefix stays null until one is accepted, so it also tells whether the option was seen
        // before.
        if (prefix != nullptr) {
            return given_twice("--prefix");
        }
        if (!valid_prefix(text)) {
            return usage_error("--prefix '%s' is not a shell name", printable(text).c_str());
        }
        prefix = text;
    }
    const int count = options.operand_count();
    char **const operands = options.operands();
    if (count != 2) {
        return operand_error("export", "FILE SECTION", count, 2, operands);
    }
    // A string_view must not be built from a null pointer, so no prefix becomes an empty one.
    const std::string_view name_prefix = prefix != nullptr ? prefix : "";
    loaded_file file;
    listing names;
    if (!load_operand(program, operands[0], file) || !list_names(file, names)) {
        return exit_load_failed;
    }
    const char *const section = operands[1];
    const section_run run = find_section_run(names, section);
    // As with show, a section without keys cannot be told from one that does not exist; both give
    // 1.
    if (run.begin == run.end) {
        return exit_not_found;
    }
    // Every name is checked before anything is written, because the output is meant for eval: a
    // shell would run the lines printed before a failure.
    const export_check check = check_export_names(run, name_prefix);
    switch (check.problem) {
    case export_problem::none:
        break;
    case export_problem::not_a_name:
        std::fprintf(stderr, "%s: %s: key \"%s\" in section \"%s\" makes no shell name: use --prefix\n",
                     program, file.shown, printable(check.key->key).c_str(), printable(section).c_str());
        return exit_load_failed;
    // A key named _ exports as _ without a prefix; with --prefix wifi_ it becomes wifi__, which
    // the shell leaves alone.
    case export_problem::shell_owned:
        std::fprintf(stderr, "%s: %s: key \"%s\" in section \"%s\" exports as _, which the shell overwrites: use --prefix\n",
                     program, file.shown, printable(check.key->key).c_str(), printable(section).c_str());
        return exit_load_failed;
    // With --prefix p_ the keys lan-mtu and lan_mtu would both become p_lan_mtu, and the later
    // assignment would hide the earlier one. check.other and check.name are read for this problem
    // alone.
    case export_problem::same_name:
        std::fprintf(stderr, "%s: %s: keys \"%s\" and \"%s\" in section \"%s\" both export as %s\n",
                     program, file.shown, printable(check.other->key).c_str(),
                     printable(check.key->key).c_str(), printable(section).c_str(),
                     check.name.c_str());
        return exit_load_failed;
    case export_problem::out_of_memory:
        std::fprintf(stderr, "%s: %s: %s\n", program, file.shown, std::strerror(ENOMEM));
        return exit_load_failed;
    }
    write_exports(stdout, run, name_prefix);
    return finish(exit_ok);
}

} // namespace

// Picks the command by its first argument and returns that command's exit status.
int main(int argc, char **argv)
{
    if (argc < 2) {
        return usage_error("missing command");
    }
    const std::string_view command = argv[1];
    // Arguments after --help or --version are ignored. Both go through finish, so a failed write
    // gives 74 here as well.
    if (command == "--help" || command == "-h") {
        std::fputs(usage_text, stdout);
        std::fputs(help_text, stdout);
        return finish(exit_ok);
    }
    if (command == "--version") {
        std::printf("brelconfig %s\n", BRELCONFIG_VERSION);
        return finish(exit_ok);
    }
    if (command == "get") {
        // Drops the program and command names, so index 0 is the command's first own argument. The
        // null that ends argv stays in reach.
        return run_get(argc - 2, argv + 2);
    }
    if (command == "show") {
        return run_show(argc - 2, argv + 2);
    }
    if (command == "export") {
        return run_export(argc - 2, argv + 2);
    }
    if (command == "check") {
        // The commands defined elsewhere get usage_error as a callback, so they report mistakes in
        // the same form and return the same status.
        return run_check(argc - 2, argv + 2, usage_error);
    }
    if (command == "set") {
        return run_set(argc - 2, argv + 2, usage_error);
    }
    if (command == "unset") {
        return run_unset(argc - 2, argv + 2, usage_error);
    }
    if (command == "merge") {
        return run_merge(argc - 2, argv + 2, usage_error);
    }
    // Options belong after the command, so a leading "--int" is called an unknown option rather
    // than an unknown command.
    if (starts_with(command, '-')) {
        return usage_error("unknown option '%s'", printable(argv[1]).c_str());
    }
    return usage_error("unknown command '%s'", printable(argv[1]).c_str());
}
