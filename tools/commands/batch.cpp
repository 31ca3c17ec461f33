// SPDX-License-Identifier: MIT
// batch [--schema-for FILE=SCHEMA]... [CHANGE-OPTION]...: changes read from
// standard input, one a line, each written as its command is after
// "brelconfig" and quoted as a shell quotes (cli/shell_words.h); blank
// lines and lines that begin with # are skipped. Every line is read and
// judged before anything is written, and all of them make one commit of
// every file that they name (journal/commit_changes.h): the lines on one
// file in their order.
#include "commands.h"

#include "change_options.h"
#include "commit_changes.h"
#include "exit_status.h"
#include "findings_json.h"
#include "heap.h"
#include "message.h"
#include "output.h"
#include "printable.h"
#include "program.h"
#include "shell_words.h"
#include "usage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// Makes one commit out of changes given as command lines on standard input. The batch's own
// options are read first, then the whole input, then the schemas. Each line is split into words,
// matched to a reader in a table and turned into a request held in its own element of an array.
// The requests are copied into one array and handed to commit_changes in a single call, so a bad
// line returns its status before any file is touched. Those requests point into the lines and the
// schemas, which must live until that call returns.
struct changing_command {
    const char *name;
    change_reader read;
};

// A line's first word must equal one of these names exactly. The message in read_line for an
// unknown command lists the same five by hand, so a new row needs a change there too.
constexpr changing_command changing[] = {
    {"set", read_set},
    {"unset", read_unset},
    {"merge", read_merge},
    {"remove-section", read_remove_section},
    {"rename-section", read_rename_section},
};

// A schema that --schema-for gives the lines on a file.
struct schema_for {
    // An empty path matches no line: the search in run_batch is skipped when the line's own file
    // resolves to "".
    char path[PATH_MAX] = ""; // the file's real path; "" when it has none
    schema rules;
};

// The request keeps pointers into shown and changes_shown, and rules may point into change itself,
// so a line is filled in place in its array and not moved afterwards.
struct batch_line {
    read_change change;
    // Holds "-:" and the line's number: at most 20 digits for a 64-bit count, 23 bytes with the
    // ending null.
    char place[32] = "";
    char shown[printable_most + 80] = "";
    char changes_shown[printable_most + 80] = "";
};

// The real path of the file that operand names, into out ("" when none).
void real_path(const char *operand, char (&out)[PATH_MAX]) noexcept
{
    // The object serves for resolving alone and ends with this function, so its path is copied out
    // before then.
    file_commit commit;
    std::snprintf(out, sizeof out, "%s", commit.resolve(operand) ? commit.path() : "");
}

// The batch's own options, those of a change among them.
struct batch_options {
    change_options given;
    malloc_ptr<const char *[]> schemas_for; // each --schema-for's text
    std::size_t schema_count = 0;
};

// Keeps pointers to the --schema-for texts and leaves the loading to run_batch, so that a usage
// error comes before any file or standard input is read.
int read_batch_options(int argc, char **argv, batch_options &out) noexcept
{
    option_reader options(argc, argv);
    std::size_t capacity = 0;
    while (options.next()) {
        int status = 0;
        const char *text = nullptr;
        if (options.is("--schema-for", "FILE=SCHEMA", text)) {
            if (options.failed()) {
                return exit_status::usage;
            }
            // The first '=' divides the text: "a.conf=x=y" gives the file a.conf and the schema
            // x=y. Both sides must be non-empty, and run_batch relies on the '=' being there when
            // it splits the text again.
            const char *equals = std::strchr(text, '=');
            if (equals == nullptr || equals == text || equals[1] == '\0') {
                return usage_error("--schema-for \"%s\" is not FILE=SCHEMA", printable(text).c_str());
            }
            if (!reserve(out.schemas_for, capacity, out.schema_count + 1)) {
                return exit_status::not_written;
            }
            // The two false arguments leave out --keep, --replace and --if-exists, which belong to
            // single lines and are unknown options here.
            out.schemas_for[out.schema_count++] = text;
        } else if (!is_change_option(options, out.given, false, false, status)) {
            return unknown_option(options.option());
        } else if (status != 0) {
            return status;
        }
    }
    if (options.operand_count() != 0) {
        return usage_error("unexpected operand '%s'", printable(options.operands()[0]).c_str());
    }
    // Stands in for check_change_options, which would refuse --strict when the schemas come from
    // --schema-for alone.
    if (out.given.strict && out.given.schema == nullptr && out.schema_count == 0) {
        return usage_error("--strict needs --schema or --schema-for");
    }
    return 0;
}

// Reads one line's change into line: 0, or the exit status after the
// message, which names the line.
int read_line(char *begin, char *end, batch_line &line) noexcept
{
    malloc_ptr<char *[]> words;
    std::size_t capacity = 0;
    const char *why = nullptr;
    // Words need a blank between them, so n characters hold at most (n + 1) / 2 words. "a b c" has
    // 5 characters and 3 words, and gets 5 / 2 + 2 = 4 places.
    if (!reserve(words, capacity, static_cast<std::size_t>(end - begin) / 2 + 2)) {
        return exit_status::not_written;
    }
    const long count = split_words(begin, end, words.get(), why);
    if (count < 0) {
        return usage_error("%s", why);
    }
    const changing_command *command = nullptr;
    for (const changing_command &c : changing) {
        command = std::strcmp(c.name, words[0]) == 0 ? &c : command;
    }
    if (command == nullptr) {
        return usage_error("'%s' is not a change: a line is set, unset, merge, remove-section or "
                           "rename-section",
                           printable(words[0]).c_str());
    }
    read_change &c = line.change;
    // The line's usage errors show its command's usage.
    use_usage_of(command->name);
    // The reader gets the arguments after the command's name, hence one word fewer. The usage is
    // set back to batch's before the result is looked at, so a failed read does not leave the
    // line's command behind.
    const int read = command->read(static_cast<int>(count) - 1, words.get() + 1, c);
    use_usage_of("batch");
    if (read != 0) {
        return read;
    }
    const change_options &g = c.given;
    // These options concern the commit as a whole, and the lines share one. When a line gives
    // several, the first in this order is named. --schema, --strict, --keep, --replace and
    // --if-exists pass, since they concern the line's own change.
    const char *const batch_only = g.report                 ? "--report"
                                   : g.changed_sections     ? "--changed-sections"
                                   : g.confirm_within       ? "--confirm-within"
                                   : g.reload != nullptr    ? "--reload"
                                   : g.journal != nullptr   ? "--journal"
                                   : g.json                 ? "--json"
                                                            : nullptr;
    if (batch_only != nullptr) {
        return usage_error("'%s' is an option of batch, not of a line", batch_only);
    }
    if (c.changes_file.shown == stdin_name) {
        return usage_error("merge cannot read CHANGES from standard input: the lines are there");
    }
    std::snprintf(line.shown, sizeof line.shown, "%s: %s", line.place, printable(c.request.operand).c_str());
    std::snprintf(line.changes_shown, sizeof line.changes_shown, "%s: %s", line.place, c.changes_file.shown);
    c.request.shown = line.shown;
    // A merge's entries come from its CHANGES file, so their origin is shown under that name;
    // other changes come from the line itself and are shown with FILE.
    c.request.origin.shown = c.changes_file.shown != nullptr ? line.changes_shown : line.shown;
    return load_rules(c);
}

} // namespace

int run_batch(int argc, char **argv) noexcept
{
    batch_options given;
    commit_options options;
    int status = read_batch_options(argc, argv, given);
    // A failed read skips this step and its status is kept; either way the options are judged
    // before standard input is read.
    status = status != 0 ? status : commit_options_of(given.given, options);
    if (status != 0) {
        return status;
    }
    options.batch = true;
    // The lines, read whole before any is judged.
    byte_buffer input;
    if (const int error = input.append_from(STDIN_FILENO); error != 0) {
        say_errno(stdin_name, error);
        return error == EBADF ? exit_status::no_input : exit_status::not_written;
    }
    // An upper bound on the lines: one for each newline and one for a last line without it. "a\nb"
    // gives 2; "a\nb\n" gives 3, of which 2 are used. Blank lines and comments count here too, so
    // lines[count++] stays within the array.
    std::size_t most = 1;
    for (const char c : input.view()) {
        most += c == '\n' ? 1 : 0;
    }
    object_array<batch_line> lines;
    object_array<schema_for> schemas;
    if (!lines.make(most) || !schemas.make(given.schema_count)) {
        say_errno(stdin_name, ENOMEM);
        return exit_status::not_written;
    }
    for (std::size_t i = 0; i < given.schema_count; ++i) {
        char file[PATH_MAX];
        const char *equals = std::strchr(given.schemas_for[i], '=');
        std::snprintf(file, sizeof file, "%.*s", static_cast<int>(equals - given.schemas_for[i]),
                      given.schemas_for[i]);
        real_path(file, schemas[i].path);
        if (const int status = load_schema(equals + 1, schemas[i].rules); status != 0) {
            return status;
        }
    }
    schema batch_rules;
    if (given.given.schema != nullptr) {
        if (const int status = load_schema(given.given.schema, batch_rules); status != 0) {
            return status;
        }
    }
    std::size_t count = 0;
    char *at = const_cast<char *>(input.c_str());
    char *const input_end = at + input.view().size();
    // The number goes up for skipped lines as well, so it is the line's place in the input: a
    // change after one comment and one blank line is "-:3".
    for (std::size_t number = 1; at < input_end; ++number) {
        char *end = static_cast<char *>(std::memchr(at, '\n', static_cast<std::size_t>(input_end - at)));
        end = end != nullptr ? end : input_end;
        char *first = at;
        while (first < end && (*first == ' ' || *first == '\t')) {
            ++first;
        }
        char *const begin = at;
        // Moves on before the line is judged, so that continue cannot repeat it. After a last line
        // without a newline this lies past input_end, which ends the loop.
        at = end + 1;
        if (first == end || *first == '#') {
            continue;
        }
        batch_line &line = lines[count++];
        std::snprintf(line.place, sizeof line.place, "-:%zu", number);
        set_usage_place(line.place);
        const int read = read_line(begin, end, line);
        set_usage_place(nullptr);
        if (read != 0) {
            return read;
        }
        change_request &r = line.change.request;
        r.origin.batch_line = number;
        // A line's own --schema, set by load_rules, comes first and keeps that line's own
        // --strict. Then comes --schema-for, and last the batch's --schema.
        if (r.rules == nullptr) {
            char path[PATH_MAX];
            real_path(r.operand, path);
            // Real paths are compared, so different spellings of one file match. The test for ""
            // keeps two files without a real path from matching each other. The search does not
            // stop at a match: of two schemas for one file, the later wins.
            for (std::size_t s = 0; s < given.schema_count && path[0] != '\0'; ++s) {
                r.rules = std::strcmp(schemas[s].path, path) == 0 ? &schemas[s].rules : r.rules;
            }
            r.rules = r.rules != nullptr || given.given.schema == nullptr ? r.rules : &batch_rules;
            // The batch's --strict has no effect on a file that no schema covers.
            r.whole = r.rules != nullptr && given.given.strict;
        }
    }
    malloc_ptr<change_request[]> requests;
    std::size_t capacity = 0;
    if (!reserve(requests, capacity, count + 1)) {
        say_errno(stdin_name, ENOMEM);
        return exit_status::not_written;
    }
    findings_json json(stdout);
    if (given.given.json && json.failed()) {
        say_errno(stdin_name, ENOMEM);
        return exit_status::not_written;
    }
    options.json = given.given.json ? &json : nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        // The copy shares the line's changes, names and rules by pointer, so lines, schemas and
        // batch_rules must outlast commit_changes.
        requests[i] = lines[i].change.request;
        requests[i].json = options.json;
    }
    if (count == 0) {
        // No change: no file.
        std::fputs(options.json != nullptr ? "{\"files\":[]}\n" : "", stdout);
        return finish(0);
    }
    status = commit_changes(requests.get(), count, options);
    // The refusals' document.
    return json.close() ? finish(status) : status;
}
