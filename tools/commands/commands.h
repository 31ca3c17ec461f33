// SPDX-License-Identifier: MIT
// The tool's commands, one file each, as main's table names them. Each
// takes the arguments after its name and returns the exit status
// (common/exit_status.h).
#ifndef BRELCONFIG_TOOL_COMMANDS_H
#define BRELCONFIG_TOOL_COMMANDS_H

int run_get(int argc, char **argv) noexcept;
int run_show(int argc, char **argv) noexcept;
int run_export(int argc, char **argv) noexcept;
int run_check(int argc, char **argv) noexcept;
int run_set(int argc, char **argv) noexcept;
int run_unset(int argc, char **argv) noexcept;
int run_merge(int argc, char **argv) noexcept;
int run_sections(int argc, char **argv) noexcept;
int run_keys(int argc, char **argv) noexcept;
int run_remove_section(int argc, char **argv) noexcept;
int run_rename_section(int argc, char **argv) noexcept;
int run_schema(int argc, char **argv) noexcept;
int run_batch(int argc, char **argv) noexcept;
int run_recover(int argc, char **argv) noexcept;
int run_confirm(int argc, char **argv) noexcept;
int run_rollback(int argc, char **argv) noexcept;
int run_pending(int argc, char **argv) noexcept;
// Only where the generator is built (gen_c.cpp).
int run_gen_c(int argc, char **argv) noexcept;

#endif
