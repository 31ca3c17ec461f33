// SPDX-License-Identifier: MIT
// gen-c [--schema-name TEXT] SCHEMA NAME: the schema as NAME.h, a typed
// struct and its loader for a C daemon, on standard output. Build-machine
// code: the device's tool is built without it (BRELCONFIG_GENERATOR).
#include "commands.h"

#include "c_header.h"
#include "exit_status.h"
#include "option_reader.h"
#include "output.h"
#include "printable.h"
#include "schema.h"
#include "usage.h"

#include <cstdio>
#include <cstring>

int run_gen_c(int argc, char **argv) noexcept
{
    option_reader options(argc, argv);
    // The loader's messages name the schema as the device knows it, not by
    // a path on the build machine: its file name, unless told otherwise.
    const char *schema_name = nullptr;
    while (options.next()) {
        int status = 0;
        if (!options.is_once("--schema-name", "TEXT", schema_name, status)) {
            return unknown_option(options.option());
        }
        if (status != 0) {
            return status;
        }
    }
    const int count = options.operand_count();
    char **const operands = options.operands();
    if (count != 2) {
        return operand_error("gen-c", "SCHEMA NAME", count, 2, operands);
    }
    const char *const name = operands[1];
    if (const char *why = unusable_prefix(name)) {
        return usage_error("NAME '%s' %s", printable(name).c_str(), why);
    }
    schema rules;
    if (const int status = load_schema(operands[0], rules); status != 0) {
        return status;
    }
    if (schema_name == nullptr) {
        const char *slash = std::strrchr(operands[0], '/');
        schema_name = slash != nullptr ? slash + 1 : operands[0];
    }
    const printable shown(schema_name);
    if (const int status = write_c_header(stdout, rules, name, shown.c_str()); status != 0) {
        return status;
    }
    return finish(exit_status::ok);
}
