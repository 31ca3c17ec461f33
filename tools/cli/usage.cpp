// SPDX-License-Identifier: MIT
#include "usage.h"

#include "build_usage.h"
#include "joined.h"

#include "exit_status.h"
#include "printable.h"
#include "program.h"

#include <cstdarg>
#include <cstring>

namespace {

// Each command's usage: a line "       brelconfig COMMAND ..." (the first
// line's "usage: " stands in for the blanks), and the lines that continue
// it. A new command is one more such line.
constexpr char usage_every_build[] =
    "usage: brelconfig get [--int | --float | --bool TRUE-TEXT] [--strict] [--default TEXT]\n"
    "                      FILE SECTION KEY\n"
    "       brelconfig get --schema SCHEMA [--default TEXT] FILE SECTION KEY\n"
    "       brelconfig show [--json] FILE [SECTION]\n"
    "       brelconfig export [--prefix PREFIX | --json] [--schema SCHEMA] FILE SECTION\n";

// check's, in the builds that have it (BRELCONFIG_CHECK_COMMAND).
constexpr char usage_check[] =
    "       brelconfig check [--warn] [--strict] [--no-warn=RULE]...\n"
    "                        [--schema SCHEMA] [--json] FILE...\n";

// Column 7 of each line matters to print_command_usage: a line that names a command has
// "brelconfig " there, after seven blanks, and a line that continues one has a blank. A new line
// must keep to this and end in a line feed, or the usage shown for a single command goes wrong.
constexpr char usage_after_check[] =
    "       brelconfig sections [--json] FILE [PATTERN]\n"
    "       brelconfig keys [--json] FILE SECTION\n"
    "       brelconfig schema [--json] SCHEMA\n"
    "       brelconfig set [CHANGE-OPTION]... FILE SECTION KEY VALUE [SECTION KEY VALUE]...\n"
    "       brelconfig unset [CHANGE-OPTION]... [--if-exists] FILE SECTION KEY [SECTION KEY]...\n"
    "       brelconfig merge [CHANGE-OPTION]... [--keep | --replace] FILE CHANGES\n"
    "       brelconfig remove-section [CHANGE-OPTION]... [--if-exists] FILE SECTION...\n"
    "       brelconfig rename-section [CHANGE-OPTION]... FILE OLD NEW\n"
    "       brelconfig batch [--schema-for FILE=SCHEMA]... [CHANGE-OPTION]...\n"
    "       brelconfig recover [--journal DIR]\n"
    "       brelconfig pending [--json] [--journal DIR]\n"
    "       brelconfig confirm [--journal DIR] ID\n"
    "       brelconfig rollback [--journal DIR] [ID]\n";

// Since this line too has "brelconfig" in column 7, it ends the run of lines of whichever command
// stands before it.
constexpr char usage_end[] = "       brelconfig --help | --version\n";

// With the commands that this build adds (tools/variants/).
constexpr auto usage_text = [] {
    // An if constexpr rather than a plain if: the return that is discarded takes no part in
    // deducing the lambda's return type, so the two joined texts may differ in type. The lambda is
    // called on the spot, and as usage_text is constexpr, the joining is done at compile time.
    if constexpr (BRELCONFIG_CHECK_COMMAND) {
        return joined_text(usage_every_build, usage_check, usage_after_check, build_usage, usage_end);
    } else {
        return joined_text(usage_every_build, usage_after_check, build_usage, usage_end);
    }
}();

// The command given, once main has found it: its usage errors show its
// usage alone.
const char *given = nullptr;

// Starts with a line feed, as device_help does, and holds no usage lines: print_help does not
// write usage_text, so a caller that wants both calls print_usage first and gets an empty line
// between them.
constexpr char help_every_build[] =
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
    "    --default TEXT      print TEXT, read the same way, when FILE, SECTION or\n"
    "                        KEY does not exist (a FILE that does not load still\n"
    "                        exits 2)\n"
    "    --schema SCHEMA     read as KEY's TYPE in SCHEMA, its default standing in\n"
    "                        after --default; a value not of its TYPE exits 3\n"
    "  show FILE [SECTION]   print the sections and keys, or one section, in the\n"
    "                        file syntax\n"
    "  export FILE SECTION   print NAME='value' for each key of SECTION, for eval\n"
    "    --prefix PREFIX     NAME is PREFIX and the key, each byte that a shell\n"
    "                        name cannot hold written as _\n"
    "    --schema SCHEMA     the keys SCHEMA names, each of its TYPE or its default\n";

// The sentence goes on in the text for --warn ("and one for each ..."), so help_line_rules or
// help_schema_rules has to follow directly.
constexpr char help_check[] = "  check FILE...         print one line for each FILE that does not load\n";

// check's warnings: with the line rules, or (the device's tool) the
// schema's alone.
constexpr char help_line_rules[] =
    "    --warn              and one for each line that loads but likely means\n"
    "                        something else: FILE:LINE: warning: ... [RULE]\n"
    "    --strict            as --warn, and any warning fails the FILE (exit 3)\n"
    "    --no-warn=RULE      leave RULE out: key-with-blank, continuation,\n"
    "                        broken-header, inline-comment, key-case, include,\n"
    "                        stray-quote, unknown-section, unknown-key\n";

// Takes the place of help_line_rules where BRELCONFIG_LINE_RULES is off. unknown-section and
// unknown-key are listed in both texts, so a change to the wording of those two rules or of
// --strict belongs in both.
constexpr char help_schema_rules[] =
    "    --warn              and one for each section and key that SCHEMA does\n"
    "                        not name: FILE:LINE: warning: ... [RULE] (the line\n"
    "                        rules are build-machine code, not in this build)\n"
    "    --strict            as --warn, and any warning fails the FILE (exit 3)\n"
    "    --no-warn=RULE      leave RULE out: unknown-section, unknown-key\n";

// Follows either text of warnings, still indented as options of check. What it says of unnamed
// sections and keys being warnings relies on --warn and --strict having been explained just above.
constexpr char help_check_schema[] =
    "    --schema SCHEMA     check each FILE against SCHEMA, a file of [section]\n"
    "                        key = TYPE [required | default VALUE] lines: one for\n"
    "                        each value not of its TYPE and each required key\n"
    "                        missing (exit 3); sections and keys that SCHEMA\n"
    "                        does not name are warnings\n"
    "                        TYPE: text, text(MIN,MAX), int, uint, range(MIN,MAX),\n"
    "                        float, bool, one-of(A,B,...), ipv4, ipv6, ip, cidr,\n"
    "                        mac, port, port-range, hostname, path, or(TYPE,...)\n";

// Comes after the text on check where there is one, else right after help_every_build; it
// therefore starts a command of its own and leans on no sentence before it.
constexpr char help_reading[] =
    "  sections FILE [PATTERN]\n"
    "                        print each section that holds keys, one a line; with\n"
    "                        PATTERN, those it matches (* for any bytes)\n"
    "  keys FILE SECTION     print the keys of SECTION, one a line\n";

// Only the first line of the entry on --json, the one that differs between builds: this one names
// check. The rest of the sentence opens help_changing, which must come next.
constexpr char help_json_check[] =
    "  --json                with show, export, check, sections, keys and pending:\n";
// The same line for a build without check, so that the help does not offer --json for a command
// that is not there.
constexpr char help_json[] =
    "  --json                with show, export, sections, keys and pending:\n";

// Begins in the middle of the --json entry, whose first line is help_json_check or help_json; put
// anything between them and the sentence breaks. BRELCONFIG_JOURNAL_DIR is pasted in by joining
// adjacent literals, so the build must define it as a string literal; the help then shows the
// folder set for this very build.
constexpr char help_changing[] =
    "                        one JSON document on standard output (brelconfig(1),\n"
    "                        JSON)\n"
    "  schema SCHEMA         exit 0 when SCHEMA loads; with --json, print it as\n"
    "                        data: sections, keys, types, defaults, comments\n"
    "  set FILE SECTION KEY VALUE...\n"
    "                        set each KEY of SECTION to VALUE, adding what is new\n"
    "  unset FILE SECTION KEY...\n"
    "                        remove each KEY of SECTION; all must exist\n"
    "  merge FILE CHANGES    set every entry of CHANGES, a file in the file syntax\n"
    "                        (- for standard input)\n"
    "    --keep              only those that FILE lacks\n"
    "    --replace           and remove the other keys of each section of CHANGES\n"
    "  remove-section FILE SECTION...\n"
    "                        remove each SECTION: headers, lines and the comment\n"
    "                        block right above a header; all must exist\n"
    "    --if-exists         unset, remove-section: those there; none is no error\n"
    "  rename-section FILE OLD NEW\n"
    "                        rename every header of OLD; NEW must not exist\n"
    "  batch                 make the changes of standard input's lines, each a\n"
    "                        set, unset, merge, remove-section or rename-section\n"
    "                        as written after brelconfig, quoted as sh quotes, as\n"
    "                        one commit of every FILE they name: all, or none\n"
    "    --schema-for FILE=SCHEMA\n"
    "                        judge the lines on FILE against SCHEMA\n"
    "  recover               end what a killed change left, and roll back each\n"
    "                        change that no waiter waits for (at boot)\n"
    "  confirm ID            keep the change ID that --confirm-within made\n"
    "  rollback [ID]         roll back that change, or every one unconfirmed, now\n"
    "  pending               print ID SECONDS FILE for each unconfirmed change\n"
    "  CHANGE-OPTION:\n"
    "    --report            print \"changed\" or \"unchanged\" (batch: and FILE)\n"
    "    --changed-sections  then each section whose entries changed, one a line\n"
    "                        (batch: FILE SECTION)\n"
    "    --schema SCHEMA     refuse a change that SCHEMA does not allow (exit 3);\n"
    "    --strict            with it, judge the rest of FILE too\n"
    "    --json              print what changed, or each refusal, as JSON\n"
    "    --confirm-within SECONDS\n"
    "                        print the change's ID first, and roll it back unless\n"
    "                        confirm ID comes within SECONDS\n"
    "    --reload COMMAND    run COMMAND by /bin/sh -c after the change and after\n"
    "                        its rollback, FILE SECTION lines on its input\n"
    "    --journal DIR       the journal folder, else $BRELCONFIG_JOURNAL, else\n"
    "                        " BRELCONFIG_JOURNAL_DIR "\n";

// Ends inside the list under "Examples:", with the examples that suit every build. The other
// example texts must follow it directly, and the commands that a build adds have to be joined in
// before it.
constexpr char help_end[] =
    "\n"
    "A change is one commit, all of it or none, that the parser in use must\n"
    "read as meant; it keeps the bytes of lines that it does not touch, and is\n"
    "written beside FILE and renamed over it, unless another writer changed\n"
    "FILE meanwhile. One that changes nothing writes nothing. set and merge\n"
    "make a missing FILE; get --default, get and export --schema, sections and\n"
    "keys read it as empty.\n"
    "\n"
    "Examples:\n"
    "  brelconfig get --int --default 1500 /etc/device.conf network lan_mtu\n"
    "  brelconfig show /etc/device.conf wireless\n"
    "  eval \"$(brelconfig export --prefix wifi_ /etc/device.conf wireless)\"\n";

// Kept apart from the other examples because it runs check: the branch for a build without that
// command leaves it out.
constexpr char help_check_examples[] =
    "  generate-config | brelconfig check -\n"
    "  brelconfig check --strict --schema device.schema /etc/device.conf\n";

// Closes the list of examples. None of these lines uses check, so both kinds of build can print
// them.
constexpr char help_examples_after_check[] =
    "  brelconfig sections /etc/device.conf 'vlan*' | while read -r s; do ...\n"
    "  brelconfig keys /etc/device.conf wireless\n"
    "  brelconfig set --schema device.schema /etc/device.conf network lan_mtu 1400\n"
    "  brelconfig merge --keep /etc/device.conf /usr/share/device/defaults.conf\n"
    "  brelconfig remove-section --changed-sections /etc/device.conf vlan30\n"
    "  brelconfig rename-section /etc/device.conf 'vlan 30' vlan30\n"
    "  [ \"$(brelconfig merge --report /etc/device.conf new.conf)\" = changed ] &&\n"
    "      /etc/init.d/network restart\n";

// Its leading line feed sets the exit table apart from the text above, be it the examples or the
// single line of device_help; the closing colon announces exit_table, which is joined in next.
constexpr char statuses[] = "\nExit status, and the HTTP status that a web backend answers for it:\n";

constexpr char help_last[] = "Reasons, warnings and violations go to standard error, one line each.\n";

// With check where this build has it, the commands that it adds
// (tools/variants/), and the exit table.
constexpr auto help_text = [] {
    // BRELCONFIG_LINE_RULES is looked at only once check is known to be in the build, as without
    // that command there are no warnings to describe. The order of the parts is not free: several
    // end in the middle of a sentence or a list that the next one carries on.
    if constexpr (!BRELCONFIG_CHECK_COMMAND) {
        return joined_text(help_every_build, help_reading, help_json, help_changing, build_help,
                           help_end, help_examples_after_check, statuses, exit_table, help_last);
    } else if constexpr (BRELCONFIG_LINE_RULES) {
        return joined_text(help_every_build, help_check, help_line_rules, help_check_schema,
                           help_reading, help_json_check, help_changing, build_help, help_end,
                           help_check_examples, help_examples_after_check, statuses, exit_table,
                           help_last);
    } else {
        // The same parts in the same order as the branch above, but for help_schema_rules in place
        // of help_line_rules; a part added to one is needed in the other too.
        return joined_text(help_every_build, help_check, help_schema_rules, help_check_schema,
                           help_reading, help_json_check, help_changing, build_help, help_end,
                           help_check_examples, help_examples_after_check, statuses, exit_table,
                           help_last);
    }
}();

// The device's tool, whose flash counts every byte, prints the interface
// that scripts rely on, the usage and the exit statuses; what each command
// and option does is brelconfig(1)'s, read on the build machine.
constexpr bool full_help = BRELCONFIG_FULL_HELP;
// Shares statuses, exit_table and help_last with the full help, so that both forms give the same
// exit statuses.
constexpr auto device_help = joined_text("\nWhat each command and option does: brelconfig(1).\n",
                                         statuses, exit_table, help_last);

// The usage lines of command: those that name it after "brelconfig ", and
// the lines that continue them (which hold blanks where those hold the
// name "brelconfig").
void print_command_usage(std::FILE *out, const char *command) noexcept
{
    // sizeof counts the closing NUL, hence the - 1: lead is 7, the column where "brelconfig"
    // starts, and name is 7 + 11 = 18, the column of the command's own name.
    constexpr std::size_t lead = sizeof "usage: " - 1;
    constexpr std::size_t name = lead + sizeof "brelconfig " - 1;
    const std::size_t size = std::strlen(command);
    const char *shown = "usage: ";
    // Holds over from line to line: a line that names a command sets it anew, and one that
    // continues leaves it alone, so it shares the fate of the line above. For a command that no
    // line names it stays false and nothing is printed.
    bool in = false;
    for (const char *line = usage_text.data(); *line != '\0';) {
        // Relies on every line, the last included, ending in a line feed; without one strchr would
        // return null.
        const char *const end = std::strchr(line, '\n') + 1;
        // The byte after the name is compared as well, so that a name which merely begins another
        // does not match: "remove" would not pick the line of "remove-section".
        if (line[lead] != ' ') {
            // Each line that names a command is longer than any name.
            in = std::memcmp(line + name, command, size) == 0 &&
                 (line[name + size] == ' ' || line[name + size] == '\n');
        }
        if (in) {
            // The first line printed gets "usage: " wherever it stood in the whole text, later
            // ones seven blanks. For "show", the stored "       brelconfig show ..." comes out as
            // "usage: brelconfig show ...". Both leads are 7 wide, so continued lines stay
            // aligned. A command may have several lines, as get does.
            std::fputs(shown, out);
            // Written by length, since a line within usage_text ends in a line feed and not in a
            // NUL.
            std::fwrite(line + lead, 1, static_cast<std::size_t>(end - line) - lead, out);
            shown = "       ";
        }
        line = end;
    }
}

} // namespace

// The usage of every command in this build, whichever command was given; usage_error falls back on
// it while no command is known.
void print_usage(std::FILE *out) noexcept
{
    std::fputs(usage_text.data(), out);
}

void print_help(std::FILE *out) noexcept
{
    // The choice is made at compile time, so the text that this build does not print is not used
    // here and need not take room in the program.
    if constexpr (full_help) {
        std::fputs(help_text.data(), out);
    } else {
        std::fputs(device_help.data(), out);
    }
}

namespace {

// Where the mistake is, shown between the program's name and the message: "PROGRAM: PLACE:
// message". Null leaves that part out.
const char *usage_place = nullptr;

} // namespace

// Keeps the pointer, not a copy, so place must stay valid for as long as usage errors may follow;
// null takes the place away again.
void set_usage_place(const char *place) noexcept
{
    usage_place = place;
}

// Keeps the pointer as well. From here on usage_error prints the lines of command alone; if no
// usage line names it, the message stands without any.
void use_usage_of(const char *command) noexcept
{
    given = command;
}

// Writes one message line and then the usage to standard error, and returns the usage status, so
// that a caller can report and leave in one return statement. format is a printf format: text from
// the command line goes in as an argument, never as format itself, and the callers here pass it
// through printable first.
int usage_error(const char *format, ...) noexcept
{
    std::fprintf(stderr, "%s: ", program);
    if (usage_place != nullptr) {
        std::fprintf(stderr, "%s: ", usage_place);
    }
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::putc('\n', stderr);
    if (given != nullptr) {
        print_command_usage(stderr, given);
    } else {
        print_usage(stderr);
    }
    return exit_status::usage;
}

int given_twice(const char *option) noexcept
{
    // The temporary printable lives until the end of the full expression, so its c_str() stays
    // valid throughout the call.
    return usage_error("'%s' given twice", printable(option).c_str());
}

int unknown_option(const char *option) noexcept
{
    return usage_error("unknown option '%s'", printable(option).c_str());
}

// For a caller that has already found the number of operands wrong; it only decides which of the
// two messages fits. It must not be called with count equal to most, as operands[most] is then no
// operand.
int operand_error(const char *command, const char *needed, int count, int most,
                  char **operands) noexcept
{
    if (count < most) {
        return usage_error("%s needs %s", command, needed);
    }
    // Names the first operand too many: with most 3 and four operands, that is operands[3].
    return usage_error("unexpected operand '%s'", printable(operands[most]).c_str());
}
