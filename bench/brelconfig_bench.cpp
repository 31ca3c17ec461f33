// SPDX-License-Identifier: MIT
// Google Benchmark figures for one library at a time: loads, the parser
// alone, refresh and every getter, on each generated workload.
#include "brelconfig.h"
#include "brelparser.h"
#include "heap.h"
#include "workloads.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using bench::workload;

// Writes the generated workloads to a scratch folder and registers timed runs over them. main
// fills one prepared record per workload and passes it, with the key names to look up, to the
// callbacks, which Google Benchmark keeps by value until the run. The callbacks open the files by
// path, so the files must stay on disk until RunSpecifiedBenchmarks has returned. One iteration of
// a load or refresh covers the whole file, while one iteration of a getter is a single lookup on a
// handle opened beforehand.
struct prepared {
    workload w;
    std::string path;
    int entries;
    std::size_t bytes;
};

// The entry counter multiplies by the iterations, divides by the time and inverts, which leaves
// seconds per entry: 100 entries at 5 us an iteration show as 50 ns.
void per_entry(benchmark::State &state, const prepared &p)
{
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * p.entries);
    state.counters["entry"] = benchmark::Counter(
        p.entries, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void open_close(benchmark::State &state, const prepared &p)
{
    for (auto _ : state) {
        config_t *handle = config_open(p.path.c_str());
        benchmark::DoNotOptimize(handle);
        config_close(handle);
    }
    per_entry(state, p);
    // Runs after the timed loop, so this extra load does not count towards the time.
    state.counters["heap_per_entry"] = bench::heap_per_entry(
        [&] { return config_open(p.path.c_str()); }, config_close, p.entries);
}

void parse_alone(benchmark::State &state, const prepared &p)
{
    for (auto _ : state) {
        // The parser calls take no handle, so an iteration must open, drain to null and close in
        // this order before the next one opens the file again.
        brelparser_opencfg(p.path.c_str());
        while (const brelparser_entry *e = brelparser_getcfg()) {
            benchmark::DoNotOptimize(e);
        }
        brelparser_closecfg();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * p.bytes));
}

void refresh(benchmark::State &state, const prepared &p)
{
    // Opened and closed outside the loop, so that just the refresh is timed, on a file that
    // nothing rewrites meanwhile.
    config_t *handle = config_open(p.path.c_str());
    for (auto _ : state) {
        benchmark::DoNotOptimize(config_refresh(handle));
    }
    config_close(handle);
    per_entry(state, p);
}

// The get_* wrappers below share one signature, so one instantiation of this template serves all
// four and they differ just by the pointer passed in.
template <typename Get>
void getter(benchmark::State &state, const prepared &p, bench::lookup_names names, Get get)
{
    config_t *handle = config_open(p.path.c_str());
    // Taken before the loop to keep string handling out of the timing; names is a by-value
    // parameter, so the pointers hold until the function ends.
    const char *section = names.section.c_str();
    const char *key = names.key.c_str();
    for (auto _ : state) {
        benchmark::DoNotOptimize(get(handle, section, key));
    }
    config_close(handle);
}

// The wrappers drop the value read and hand back the call's result, which gives the four getters a
// common shape.
int get_str(const config_t *h, const char *s, const char *k)
{
    const char *v = nullptr;
    return config_getstr(h, s, k, &v);
}
int get_int(const config_t *h, const char *s, const char *k)
{
    int32_t v = 0;
    return config_getint(h, s, k, &v);
}
int get_bool(const config_t *h, const char *s, const char *k)
{
    bool v = false;
    return config_getbool(h, s, k, "enabled", &v);
}
int get_flt(const config_t *h, const char *s, const char *k)
{
    float v = 0;
    return config_getflt(h, s, k, &v);
}

} // namespace

int main(int argc, char **argv)
{
    char dir_template[] = "/tmp/brelconfig-bench-XXXXXX";
    const char *dir = mkdtemp(dir_template);
    if (dir == nullptr) {
        return 1;
    }
    std::vector<prepared> files;
    for (const workload &w : bench::workloads()) {
        const std::string path = bench::write_workload(w, dir);
        // The text is generated once more for its size, which parse_alone turns into bytes per
        // second.
        files.push_back({w, path, w.sections * w.keys, bench::workload_text(w).size()});
    }
    for (const prepared &p : files) {
        const std::string n = p.w.name;
        benchmark::RegisterBenchmark(("open_close/" + n).c_str(), open_close, p);
        benchmark::RegisterBenchmark(("parse/" + n).c_str(), parse_alone, p);
        benchmark::RegisterBenchmark(("refresh/" + n).c_str(), refresh, p);
        const std::pair<const char *, bench::lookup_names> places[] = {
            {"head", bench::near_head(p.w)},
            {"tail", bench::near_tail(p.w)},
            {"missing", bench::missing(p.w)}};
        for (const auto &[place, names] : places) {
            const std::string suffix = n + "/" + place;
            benchmark::RegisterBenchmark(("getstr/" + suffix).c_str(), getter<decltype(&get_str)>,
                                         p, names, &get_str);
            benchmark::RegisterBenchmark(("getint/" + suffix).c_str(), getter<decltype(&get_int)>,
                                         p, names, &get_int);
            benchmark::RegisterBenchmark(("getbool/" + suffix).c_str(),
                                         getter<decltype(&get_bool)>, p, names, &get_bool);
            benchmark::RegisterBenchmark(("getflt/" + suffix).c_str(), getter<decltype(&get_flt)>,
                                         p, names, &get_flt);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The folder must be empty for rmdir to succeed, so the files go first.
    for (const prepared &p : files) {
        std::remove(p.path.c_str());
    }
    rmdir(dir);
    return 0;
}
