// SPDX-License-Identifier: MIT
// The benchmark files, generated deterministically: every run and every
// program measures the same bytes.
#ifndef BRELCONFIG_BENCH_WORKLOADS_H
#define BRELCONFIG_BENCH_WORKLOADS_H

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

struct workload {
    const char *name;
    int sections;
    int keys; // per section
};

inline const std::vector<workload> &workloads()
{
    static const std::vector<workload> all{
        {"firmware", 12, 15}, {"medium", 100, 50}, {"large", 1000, 20}, {"wide", 1, 2000}};
    return all;
}

inline std::string section_name(int s) { return "section" + std::to_string(s); }
inline std::string key_name(int k) { return "key" + std::to_string(k); }

// Values of the kinds a device file holds: numbers, words and paths.
inline std::string value_text(int s, int k)
{
    switch (k % 3) {
    case 0: return std::to_string(1000 + s * 7 + k);
    case 1: return k % 2 == 0 ? "enabled" : "disabled";
    default: return "/var/lib/device/" + section_name(s) + "/" + key_name(k);
    }
}

inline std::string workload_text(const workload &w)
{
    std::string text = "# generated benchmark file: " + std::string(w.name) + "\n";
    for (int s = 0; s < w.sections; ++s) {
        text += "\n[" + section_name(s) + "]\n";
        for (int k = 0; k < w.keys; ++k) {
            text += key_name(k) + " = " + value_text(s, k) + "\n";
        }
    }
    return text;
}

// Writes the workload's file into dir and returns its path.
inline std::string write_workload(const workload &w, const std::string &dir)
{
    const std::string path = dir + "/" + w.name + ".conf";
    const std::string text = workload_text(w);
    if (std::FILE *f = std::fopen(path.c_str(), "wb")) {
        const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
        if (std::fclose(f) == 0 && ok) {
            return path;
        }
    }
    std::perror(path.c_str());
    std::exit(1);
}

// The lists hold records in reverse order of appearance: the last section
// and key of the file are at the heads, the first at the tails.
struct lookup_names {
    std::string section;
    std::string key;
};
inline lookup_names near_head(const workload &w)
{
    return {section_name(w.sections - 1), key_name(w.keys - 1)};
}
inline lookup_names near_tail(const workload &) { return {section_name(0), key_name(0)}; }
inline lookup_names missing(const workload &w) { return {section_name(w.sections - 1), "absent"}; }

} // namespace bench

#endif
