// SPDX-License-Identifier: MIT
// schema [--json] SCHEMA: whether SCHEMA loads, and with --json the schema
// as data, for a page that builds its form from it.
#include "commands.h"

#include "exit_status.h"
#include "message.h"
#include "option_reader.h"
#include "output.h"
#include "schema.h"
#include "schema_json.h"
#include "usage.h"

#include <cerrno>
#include <cstring>

int run_schema(int argc, char **argv) noexcept
{
    option_reader options(argc, argv);
    bool json = false;
    if (const int status = read_json_option(options, json); status != 0) {
        return status;
    }
    const int count = options.operand_count();
    if (count != 1) {
        return operand_error("schema", "SCHEMA", count, 1, options.operands());
    }
    const char *const path = options.operands()[0];
    schema rules;
    if (const int status = load_schema(path, rules); status != 0 || !json) {
        return status;
    }
    // Its lines, for the comments above its keys.
    source_text source;
    if (const int error = read_source_text(path, source); error != 0) {
        say(rules.shown, "%s", error > 0 ? std::strerror(error) : "changed while it was read");
        return exit_status::not_loaded;
    }
    if (!write_schema_json(stdout, rules, source.file)) {
        say_errno(rules.shown, ENOMEM);
        return exit_status::not_loaded;
    }
    return finish(exit_status::ok);
}
