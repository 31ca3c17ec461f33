// brelconfig: reads one value of a configuration file through the library,
// or checks that a file loads.
#include "brelconfig.h"
#include "diagnose.h"

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr const char *program = "brelconfig";

// Exit statuses, as scripts test them.
constexpr int exit_found = 0;
constexpr int exit_not_found = 1;
constexpr int exit_load_failed = 2;
constexpr int exit_usage = 64;

constexpr const char *usage_text =
    "usage: brelconfig get [--int | --float | --bool TRUE-TEXT] FILE SECTION KEY\n"
    "       brelconfig check FILE\n"
    "       brelconfig --help | --version\n";

constexpr const char *help_text =
    "Reads configuration files through libbrelconfig.\n"
    "\n"
    "  get FILE SECTION KEY  print the value of KEY in SECTION (\"\" names the\n"
    "                        section of keys before the first header)\n"
    "    --int               print it read as a 32-bit decimal integer\n"
    "    --float             print it read as a float\n"
    "    --bool TRUE-TEXT    print 1 when it equals TRUE-TEXT exactly, else 0\n"
    "  check FILE            print nothing when FILE loads, else why not\n"
    "\n"
    "Exit status: 0 found or loaded, 1 section or key not found, 2 FILE does\n"
    "not load or the output cannot be written (the reason goes to standard\n"
    "error), 64 wrong arguments.\n";

enum class value_type { text, integer, floating, boolean };

struct get_request {
    value_type type = value_type::text;
    const char *true_text = nullptr;
    const char *file = nullptr;
    const char *section = nullptr;
    const char *key = nullptr;
};

int usage() noexcept
{
    std::fputs(usage_text, stderr);
    return exit_usage;
}

struct close_deleter {
    void operator()(config_t *handle) const noexcept { config_close(handle); }
};
using handle_ptr = std::unique_ptr<config_t, close_deleter>;

handle_ptr open_or_explain(const char *file) noexcept
{
    handle_ptr handle(config_open(file));
    if (!handle) {
        explain_load_failure(stderr, program, file);
    }
    return handle;
}

// The shortest text that reads back, as the library reads it, to the same float.
void print_float(float value) noexcept
{
    char text[32];
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        const auto back = static_cast<float>(std::strtod(text, nullptr));
        // Bit for bit, so that -0 does not print as 0; a NaN never compares.
        if (std::bit_cast<uint32_t>(back) == std::bit_cast<uint32_t>(value) || value != value) {
            break;
        }
    }
    std::puts(text);
}

int print_value(const config_t *handle, const get_request &request) noexcept
{
    const char *const section = request.section;
    const char *const key = request.key;
    switch (request.type) {
    case value_type::text: {
        const char *text = nullptr;
        if (config_getstr(handle, section, key, &text) == 0) {
            return exit_not_found;
        }
        std::puts(text);
        break;
    }
    case value_type::integer: {
        int32_t number = 0;
        if (config_getint(handle, section, key, &number) == 0) {
            return exit_not_found;
        }
        std::printf("%ld\n", static_cast<long>(number));
        break;
    }
    case value_type::floating: {
        float number = 0;
        if (config_getflt(handle, section, key, &number) == 0) {
            return exit_not_found;
        }
        print_float(number);
        break;
    }
    case value_type::boolean: {
        bool flag = false;
        if (config_getbool(handle, section, key, request.true_text, &flag) == 0) {
            return exit_not_found;
        }
        std::puts(flag ? "1" : "0");
        break;
    }
    }
    return exit_found;
}

int finish(int status) noexcept
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "%s: cannot write output: %s\n", program, std::strerror(errno));
        return exit_load_failed;
    }
    return status;
}

int run_get(int argc, char **argv) noexcept
{
    get_request request;
    bool typed = false;
    int i = 0;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
        const char *option = argv[i];
        if (std::strcmp(option, "--") == 0) {
            ++i;
            break;
        }
        if (typed) {
            return usage();
        }
        typed = true;
        if (std::strcmp(option, "--int") == 0) {
            request.type = value_type::integer;
        } else if (std::strcmp(option, "--float") == 0) {
            request.type = value_type::floating;
        } else if (std::strcmp(option, "--bool") == 0 && i + 1 < argc) {
            request.type = value_type::boolean;
            request.true_text = argv[++i];
        } else {
            return usage();
        }
    }
    if (argc - i != 3) {
        return usage();
    }
    request.file = argv[i];
    request.section = argv[i + 1];
    request.key = argv[i + 2];
    const handle_ptr handle = open_or_explain(request.file);
    if (!handle) {
        return exit_load_failed;
    }
    return finish(print_value(handle.get(), request));
}

int run_check(int argc, char **argv) noexcept
{
    if (argc != 1) {
        return usage();
    }
    return open_or_explain(argv[0]) ? exit_found : exit_load_failed;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        return usage();
    }
    const char *command = argv[1];
    if (std::strcmp(command, "--help") == 0 || std::strcmp(command, "-h") == 0) {
        std::fputs(usage_text, stdout);
        std::fputs(help_text, stdout);
        return finish(exit_found);
    }
    if (std::strcmp(command, "--version") == 0) {
        std::printf("brelconfig %s\n", BRELCONFIG_VERSION);
        return finish(exit_found);
    }
    if (std::strcmp(command, "get") == 0) {
        return run_get(argc - 2, argv + 2);
    }
    if (std::strcmp(command, "check") == 0) {
        return run_check(argc - 2, argv + 2);
    }
    return usage();
}
