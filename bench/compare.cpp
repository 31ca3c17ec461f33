// SPDX-License-Identifier: MIT
// Load, parse and lookup costs of this library beside the floor row and the
// INI libraries Debian ships, in one process pinned to one CPU. Rows of a
// group run in turn, rotated every repetition, and each figure is the median
// over the repetitions, so a noisy moment hits every row alike.
#include "brelconfig.h"
#include "brelparser.h"
#include "floor.h"
#include "heap.h"
#include "store.h"
#include "workloads.h"

#include <INIReader.h>
#include <glib.h>
#include <ini.h>
#include <iniparser.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <sched.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using bench::workload;

// Times this library against a minimal store and other INI libraries, one workload after another,
// and prints the figures with met or MISSED beside set limits. compare builds three groups of rows
// (load, parse, lookup), checks that the libraries load the file and find its keys, lets measure
// fill in the medians, then takes heap figures and prints. The rows are closures over compare's
// locals, so the stores they read must stay open until measure is done. The verdicts pick rows by
// index, which ties them to the order in which the groups are written.
constexpr int repetitions = 15;
constexpr double batch_ns = 5e6; // each timed batch runs about 5 ms, or one op

// The monotonic clock does not jump when the system time is set. A double holds whole nanoseconds
// exactly up to 2^53, about 104 days of clock reading, far finer than the batches timed here need.
double now_ns()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

[[noreturn]] void die(const std::string &what)
{
    std::fprintf(stderr, "compare: %s\n", what.c_str());
    std::exit(1);
}

// Takes the highest-numbered CPU that the process may use. On failure it returns -1 and the run
// goes on unpinned, with -1 shown in the heading.
int pin_to_one_cpu()
{
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
        return -1;
    }
    for (int cpu = CPU_SETSIZE - 1; cpu >= 0; --cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            return sched_setaffinity(0, sizeof one, &one) == 0 ? cpu : -1;
        }
    }
    return -1;
}

// op has to be repeatable, since measure calls it thousands of times, and it must leave nothing
// behind that would slow the next call.
struct row {
    const char *name;
    std::function<void()> op;
    double ns = 0; // median per op
};

// Times every row of a group; batches are sized once from a trial run.
void measure(std::vector<row> &rows)
{
    std::vector<long> batch(rows.size());
    std::vector<std::vector<double>> samples(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].op(); // warm
        long n = 1;
        // Doubles n until the trial takes a quarter of a batch (1.25 ms) or reaches 2^24 calls,
        // because a shorter trial would be too coarse to scale from.
        for (;;) {
            const double start = now_ns();
            for (long k = 0; k < n; ++k) {
                rows[i].op();
            }
            const double elapsed = now_ns() - start;
            if (elapsed >= batch_ns / 4 || n >= (1L << 24)) {
                // Scales the trial to a full batch: 1024 calls in 2 ms give 1024 * 5 / 2 = 2560.
                // An op of 20 ms would give 0.25, cut to 0, so the outer max keeps one call; the
                // inner one guards against dividing by zero.
                batch[i] = std::max(1L, static_cast<long>(n * batch_ns / std::max(1.0, elapsed)));
                break;
            }
            n *= 2;
        }
    }
    for (int r = 0; r < repetitions; ++r) {
        for (std::size_t j = 0; j < rows.size(); ++j) {
            // Shifts the starting row by one per repetition: five rows run as 0 1 2 3 4, then 1 2
            // 3 4 0. Over 15 repetitions a row of a five-row group goes first three times.
            const std::size_t i = (j + r) % rows.size();
            const double start = now_ns();
            for (long k = 0; k < batch[i]; ++k) {
                rows[i].op();
            }
            samples[i].push_back((now_ns() - start) / batch[i]);
        }
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::sort(samples[i].begin(), samples[i].end());
        // With 15 sorted samples this is index 7, the middle one.
        rows[i].ns = samples[i][samples[i].size() / 2];
    }
}

// inih reads a nonzero return as success, so 1 lets the parse run through to the end of the file.
int ini_ignore(void *, const char *, const char *, const char *) { return 1; }

// Walks the library's own lists with nothing but strcmp, as the base that config_getstr is held
// against. The first section of that name decides: if the key is not in it, the answer is null and
// later sections are not looked at.
const char *bare_walk(const config_t *handle, const char *section, const char *key)
{
    for (const config_section *s = handle->sections; s != nullptr; s = s->next) {
        if (std::strcmp(s->name, section) == 0) {
            for (const config_entry *e = s->entries; e != nullptr; e = e->next) {
                if (std::strcmp(e->key, key) == 0) {
                    return e->value;
                }
            }
            return nullptr;
        }
    }
    return nullptr;
}

struct names {
    std::vector<std::string> sections, keys, joined; // joined: "section:key"
};

// Builds the names ahead of the timing. The three vectors run in step, one element per key, so
// section names repeat: 2 sections of 3 keys give 6 elements, and index i means the same key in
// all three.
names all_names(const workload &w)
{
    names n;
    for (int s = 0; s < w.sections; ++s) {
        for (int k = 0; k < w.keys; ++k) {
            n.sections.push_back(bench::section_name(s));
            n.keys.push_back(bench::key_name(k));
            n.joined.push_back(n.sections.back() + ":" + n.keys.back());
        }
    }
    return n;
}

// A row's ns covers the whole op, so per brings it down to one entry or key: 12000 ns over 100
// entries print as 120.0 ns/entry. The last column divides by row base, which therefore shows
// 1.00x.
void print_group(const char *title, const std::vector<row> &rows, double per, const char *unit,
                 std::size_t base)
{
    std::printf("  %s\n", title);
    for (const row &r : rows) {
        std::printf("    %-24s %12.0f ns %10.1f ns/%s %8.2fx %s\n", r.name, r.ns, r.ns / per, unit,
                    r.ns / rows[base].ns, rows[base].name);
    }
}

// Prints the outcome and nothing more; a missed limit does not change the exit status. With
// at_most false the limit is a minimum.
void verdict(const char *what, double value, double limit, bool at_most = true)
{
    const bool met = at_most ? value <= limit : value >= limit;
    std::printf("  %-58s %6.2f (%s %.2f) %s\n", what, value, at_most ? "<=" : ">=", limit,
                met ? "met" : "MISSED");
}

void compare(const workload &w, const std::string &path)
{
    const char *file = path.c_str();
    const int entries = w.sections * w.keys;
    std::printf("\n%s: %d sections x %d keys\n", w.name, w.sections, w.keys);

    // Keep this order: row 0 is the base of the ratios, row 1 this library, and rows 2 to 4 the
    // peers from which the fastest is picked below.
    std::vector<row> load{
        {"floor", [&] { bench::floor_free(bench::floor_load(file)); }},
        {"brelconfig", [&] { config_close(config_open(file)); }},
        {"inih INIReader", [&] { INIReader reader(path); }},
        {"iniparser", [&] { iniparser_freedict(iniparser_load(file)); }},
        {"GKeyFile",
         [&] {
             GKeyFile *kf = g_key_file_new();
             g_key_file_load_from_file(kf, file, G_KEY_FILE_NONE, nullptr);
             g_key_file_free(kf);
         }},
    };
    std::vector<row> parse{
        {"read + memchr scan", [&] { bench::scan_lines(file); }},
        {"brelparser",
         [&] {
             // A zero return means that the file did not open, and then there is nothing to drain
             // or close.
             if (brelparser_opencfg(file) != 0) {
                 while (brelparser_getcfg() != nullptr) {
                 }
                 brelparser_closecfg();
             }
         }},
        {"inih parse only", [&] { ini_parse(file, ini_ignore, nullptr); }},
    };

    config_t *handle = config_open(file);
    INIReader reader(path);
    dictionary *dict = iniparser_load(file);
    GKeyFile *kf = g_key_file_new();
    // The timed load rows ignore errors, so a file that some library rejects would make it look
    // fast. Each library reports failure in its own way, hence the four different tests.
    if (handle == nullptr || reader.ParseError() != 0 || dict == nullptr ||
        !g_key_file_load_from_file(kf, file, G_KEY_FILE_NONE, nullptr)) {
        die(std::string("a library could not load ") + file);
    }
    const names n = all_names(w);
    // Counts hits for the check before the timing. While timing it just keeps growing, which gives
    // the lookups' results a use.
    std::size_t found = 0;
    std::vector<row> lookup{
        {"bare walk",
         [&] {
             for (std::size_t i = 0; i < n.keys.size(); ++i) {
                 found += bare_walk(handle, n.sections[i].c_str(), n.keys[i].c_str()) != nullptr;
             }
         }},
        {"config_getstr",
         [&] {
             for (std::size_t i = 0; i < n.keys.size(); ++i) {
                 const char *value = nullptr;
                 // Adds the return value itself, so the check below passes only if a successful
                 // call returns 1.
                 found += config_getstr(handle, n.sections[i].c_str(), n.keys[i].c_str(), &value);
             }
         }},
        {"inih INIReader::Get",
         [&] {
             for (std::size_t i = 0; i < n.keys.size(); ++i) {
                 // Get returns a std::string by value, so building that string is part of this
                 // row's cost. An empty value would count as a miss here.
                 found += !reader.Get(n.sections[i], n.keys[i], "").empty();
             }
         }},
        {"iniparser_getstring",
         [&] {
             for (std::size_t i = 0; i < n.keys.size(); ++i) {
                 // iniparser looks a key up by one "section:key" string, joined beforehand so that
                 // the joining is not timed.
                 found += iniparser_getstring(dict, n.joined[i].c_str(), nullptr) != nullptr;
             }
         }},
        {"g_key_file_get_value",
         [&] {
             for (std::size_t i = 0; i < n.keys.size(); ++i) {
                 gchar *value =
                     g_key_file_get_value(kf, n.sections[i].c_str(), n.keys[i].c_str(), nullptr);
                 found += value != nullptr;
                 // GLib returns a newly allocated copy, so allocating and freeing it belong to the
                 // cost of this lookup.
                 g_free(value);
             }
         }},
    };
    // Runs each lookup row once and requires a hit for all keys, so that no row gains speed by
    // failing early.
    for (row &r : lookup) {
        found = 0;
        r.op();
        if (found != n.keys.size()) {
            die(std::string(r.name) + " missed keys in " + file);
        }
    }

    measure(load);
    measure(parse);
    measure(lookup);
    // The lookup rows hold references to kf and dict, so these may go only now that
    // measure(lookup) is over. heap_per_entry takes the difference of two readings, so handle and
    // reader, still open, do not enter its figures.
    g_key_file_free(kf);
    iniparser_freedict(dict);

    const double heap_floor = bench::heap_per_entry([&] { return bench::floor_load(file); },
                                             bench::floor_free, entries);
    const double heap_ours =
        bench::heap_per_entry([&] { return config_open(file); }, config_close, entries);
    // Made with new so that the object outlives the load step; its own size therefore counts as
    // well as what it holds.
    const double heap_inih = bench::heap_per_entry([&] { return new INIReader(path); },
                                            [](INIReader *r) { delete r; }, entries);
    const double heap_iniparser =
        bench::heap_per_entry([&] { return iniparser_load(file); }, iniparser_freedict, entries);
    const double heap_gkeyfile = bench::heap_per_entry(
        [&] {
            GKeyFile *k = g_key_file_new();
            g_key_file_load_from_file(k, file, G_KEY_FILE_NONE, nullptr);
            return k;
        },
        g_key_file_free, entries);

    print_group("load (open + close of a store)", load, entries, "entry", 0);
    print_group("parse alone", parse, entries, "entry", 0);
    print_group("lookup of every key once", lookup, entries, "key", 0);
    std::printf("  heap bytes per entry: floor %.1f, brelconfig %.1f, INIReader %.1f, "
                "iniparser %.1f, GKeyFile %.1f\n",
                heap_floor, heap_ours, heap_inih, heap_iniparser, heap_gkeyfile);

    const double peers_best = std::min({load[2].ns, load[3].ns, load[4].ns});
    verdict("load: brelconfig / floor", load[1].ns / load[0].ns, 1.10);
    // The limits applied depend on the workload's name, so renaming a workload changes which
    // verdicts are printed.
    const std::string name = w.name;
    if (name != "wide") {
        verdict("load: brelconfig / fastest peer with a store", load[1].ns / peers_best, 1.0);
    }
    verdict("parse: brelparser / read + memchr scan", parse[1].ns / parse[0].ns, 1.5);
    // Turned round compared with the others: inih's time is on top and the ratio must be at least
    // 5.
    verdict("parse: inih parse only / brelparser", parse[2].ns / parse[1].ns, 5.0, false);
    verdict("lookup: config_getstr / bare walk", lookup[1].ns / lookup[0].ns, 1.10);
    if (name == "firmware") {
        verdict("lookup: config_getstr / fastest of iniparser, GKeyFile",
                lookup[1].ns / std::min(lookup[3].ns, lookup[4].ns), 1.0);
    }
    verdict("heap: brelconfig / floor", heap_ours / heap_floor, 1.05);
    config_close(handle);
}

} // namespace

int main(int argc, char **argv)
{
    // GLib's slice allocator would hide GKeyFile's heap from mallinfo2.
    setenv("G_SLICE", "always-malloc", 1);
    const int cpu = pin_to_one_cpu();
    char dir_template[] = "/tmp/brelconfig-compare-XXXXXX";
    const char *dir = mkdtemp(dir_template);
    if (dir == nullptr) {
        die("cannot make a scratch folder");
    }
    std::printf("brelconfig compare: pinned to CPU %d, %d repetitions, medians\n", cpu,
                repetitions);
    for (const workload &w : bench::workloads()) {
        // Arguments select workloads by exact name; with none given, all of them run.
        if (argc > 1 && std::find(argv + 1, argv + argc, std::string(w.name)) == argv + argc) {
            continue;
        }
        const std::string path = bench::write_workload(w, dir);
        compare(w, path);
        std::remove(path.c_str());
    }
    rmdir(dir);
    return 0;
}
