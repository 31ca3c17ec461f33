// Any bytes as a configuration file: the parser must never misbehave, and the
// library must agree with a model built from the parser's own stream. The
// file lives in a memfd, so each run costs no disk I/O.
#include "brelconfig.h"
#include "brelparser.h"
#include "brelparser_error.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

void check(bool ok, const char *what)
{
    if (!ok) {
        fail(what);
    }
}

struct memory_file {
    int fd;
    std::string path;
};

const memory_file &the_file()
{
    static const memory_file file = [] {
        const int fd = memfd_create("load_fuzz", 0);
        check(fd >= 0, "memfd_create");
        return memory_file{fd, "/proc/self/fd/" + std::to_string(fd)};
    }();
    return file;
}

void write_file(const uint8_t *data, size_t size)
{
    const int fd = the_file().fd;
    check(ftruncate(fd, 0) == 0 && pwrite(fd, data, size, 0) == static_cast<ssize_t>(size),
          "write memfd");
}

using entry_key = std::pair<std::string, std::string>;

struct model {
    bool opens = false;
    bool repeats = false;
    std::map<entry_key, std::string> values;
};

// What the library should hold: the parser's stream, checked as it goes.
model parse_model(const char *path)
{
    model m;
    m.opens = brelparser_opencfg(path) != 0;
    const brelparser_error *error = brelparser_errorcfg();
    if (!m.opens) {
        check(error->message != nullptr, "failed open has a message");
        check(error->line > 0, "a refused file names its line");
        check(brelparser_getcfg() == nullptr, "no entry after a failed open");
        return m;
    }
    check(error->message == nullptr, "successful open has no message");
    unsigned long last_line = 0;
    while (const brelparser_entry *e = brelparser_getcfg()) {
        check(e->section != nullptr && e->key != nullptr, "names are never null");
        check(e->line > last_line, "lines increase");
        last_line = e->line;
        const bool inserted =
            m.values.emplace(entry_key{e->section, e->key}, e->value ? e->value : "").second;
        m.repeats = m.repeats || !inserted;
    }
    brelparser_closecfg();
    return m;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    write_file(data, size);
    const char *path = the_file().path.c_str();
    const model m = parse_model(path);

    config_t *handle = config_open(path);
    check((handle != nullptr) == (m.opens && !m.repeats), "open agrees with the stream");
    if (handle == nullptr) {
        return 0;
    }
    for (const auto &[name, value] : m.values) {
        const char *text = nullptr;
        check(config_getstr(handle, name.first.c_str(), name.second.c_str(), &text) == 1,
              "every entry is found");
        check(value == text, "every value is stored as streamed");
        int32_t number = 0;
        float real = 0;
        bool flag = false;
        check(config_getint(handle, name.first.c_str(), name.second.c_str(), &number) == 1 &&
                  config_getflt(handle, name.first.c_str(), name.second.c_str(), &real) == 1 &&
                  config_getbool(handle, name.first.c_str(), name.second.c_str(), text, &flag) ==
                      1 &&
                  flag,
              "typed getters find it too");
    }
    check(config_refresh(handle) == 1, "refresh of an unchanged file succeeds");
    config_close(handle);
    return 0;
}
