/* SPDX-License-Identifier: MIT */
/*
 * The generated loader beside the same reads written by hand: devcfg_load
 * (examples/devcfg.h, from examples/device.schema) on examples/device.conf
 * with 64 [vlanN] sections after it, and a hand-written loader of the same
 * struct with brelconfig_strict.h, judging each key as the schema says.
 *
 *     typed_bench [SECTIONS]
 *
 * Rows, each a reload into a loaded struct (the old one freed):
 *   generated    devcfg_load
 *   by hand      what a careful daemon writes for the same result: the file
 *                held open and read through /proc/self/fd/N by the library
 *                (the values) and by the parser (the names of the [vlan*]
 *                sections, which the library cannot list), then one strict
 *                read per key of each section, its range, length or words
 *                checked, ipv4 and hostname by brelconfig_types.h
 *   names given  the same reads, the VLANs' names known in advance (as a
 *                daemon that takes them from its command line): no hold
 *                and no parse beyond the library's; not the same result,
 *                since such a daemon misses a section that it is not told
 *
 * The rows take turns, rotated every round; each figure is the median over
 * the rounds. Built twice, at the build's level (-O2) and at -Os, the
 * generated loader and the hand-written one alike; the library is the
 * build's in both. Ratios are printed, never asserted: the machines are
 * shared and noisy.
 */
#define _GNU_SOURCE

#include "devcfg.h"

#include <brelconfig.h>
#include <brelconfig_strict.h>
#include <brelconfig_types.h>
#include <brelparser.h>

#include <fcntl.h>
#include <sched.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#ifndef TYPED_BENCH_LEVEL
/* Measures how long three ways of reloading one configuration take and prints their medians side
   by side. main builds a scratch file from the example plus numbered VLAN sections, run repeats
   one loader a given number of times, and the samples are sorted at the end. The hand-written side
   is built from small hand_* readers that return 1 or 0; hand_read chains them, and its callers
   fill a fresh struct and replace the old one only when all of it succeeded. The texts in such a
   struct are borrowed from the library's handle, so the handle lives and dies with the struct. */
#define TYPED_BENCH_LEVEL "the build's level"
#endif

/* An odd number, so the median is a real sample, the one at index 7. */
enum { rounds = 15 };

/* ------------------------------------------------------------------------
 * The hand-written loader.
 */

struct hand_vlan {
    /* section points into the block of VLAN names and ports into the handle's texts; neither is
       freed through this struct. */
    const char *section;
    int32_t id;
    const char *ports;
};

/* The const char pointers are borrowed from handle or point to string literals used as defaults,
   so none may be used after config_close(handle). The int fields channel, channel_width_mhz and
   level hold a position in the word tables below, not the number or word itself. A has_ flag tells
   an absent key from one whose value equals the fallback. */
struct hand {
    const char *model;
    const char *serial;
    struct {
        const char *hostname;
        const char *lan_address;
        const char *lan_netmask;
        int32_t lan_mtu;
        bool dhcp_server;
        const char *dhcp_first;
        const char *dhcp_last;
        int32_t dhcp_lease_seconds;
        const char *dns_servers;
        bool ipv6;
    } network;
    struct {
        bool enabled;
        const char *country;
        const char *ssid;
        const char *passphrase;
        int channel;
        int channel_width_mhz;
        float tx_power_dbm;
        bool hidden;
        const char *guest_network;
    } wireless;
    struct {
        const char *timezone;
        const char *ntp_servers;
        int32_t ntp_poll_seconds;
        bool has_utc_offset_hours;
        int32_t utc_offset_hours;
        bool has_drift_ppm;
        float drift_ppm;
    } time;
    struct {
        int level;
        const char *remote_host;
        int32_t remote_port;
        bool has_max_size_kib;
        int32_t max_size_kib;
        int32_t rotate;
        bool timestamps;
    } logging;
    struct hand_vlan *vlan;
    size_t vlan_count;
    config_t *handle; /* the texts' */
    char *names;      /* the VLANs' names */
};

static const config_type ipv4_type[] = {{CONFIG_TYPE_IPV4, 0, 0, 0, NULL, 0, 0, 0}};
static const config_type hostname_type[] = {{CONFIG_TYPE_HOSTNAME, 0, 0, 0, NULL, 0, 0, 0}};
/* The OR node comes ahead of the IP and HOSTNAME nodes, so that remote_host may be either an
   address or a name. */
static const config_type host_type[] = {{CONFIG_TYPE_OR, 0, 0, 0, NULL, 0, 1, 0},
                                        {CONFIG_TYPE_IP, 0, 0, 0, NULL, 0, 0, 2},
                                        {CONFIG_TYPE_HOSTNAME, 0, 0, 0, NULL, 0, 0, 0}};

/* A text of min..max bytes (max 0: any), or the default; required: there. */
static int hand_text(const config_t *h, const char *section, const char *key, const char *fallback,
                     size_t min, size_t max, bool required, const config_type *type,
                     const char **out)
{
    const char *text = NULL;
    size_t size;
    /* A zero return means that the key is absent. The fallback is stored unchecked, so it may lie
       outside min..max, like the NULL given for model. */
    if (config_getstr(h, section, key, &text) == 0) {
        *out = fallback;
        return !required;
    }
    size = strlen(text);
    /* Lengths are in bytes, not characters: a two-byte UTF-8 letter in ssid uses up two of its 32.
       With min and max both 2, country must have exactly two bytes. */
    if (size < min || (max != 0 && size > max) ||
        (type != NULL && !config_type_accepts(type, 0, text))) {
        return 0;
    }
    *out = text;
    return 1;
}

/* A bad value is an error and does not fall back to the default. For lan_mtu (default 1500, range
   576 to 9000) an absent key gives 1500, while 9001 or a malformed number makes the load fail. has
   may be NULL when the caller does not care whether the key was there. */
static int hand_int(const config_t *h, const char *section, const char *key, int32_t fallback,
                    int32_t low, int32_t high, bool required, int32_t *out, bool *has)
{
    int32_t value = 0;
    const config_read_status status = config_strict_getint(h, section, key, &value);
    if (status == CONFIG_READ_ABSENT) {
        *out = fallback;
        if (has != NULL) {
            *has = false;
        }
        return !required;
    }
    /* The status is tested first, so value is compared with the range only when it was really
       read. */
    if (status != CONFIG_READ_OK || value < low || value > high) {
        return 0;
    }
    *out = value;
    if (has != NULL) {
        *has = true;
    }
    return 1;
}

static int hand_bool(const config_t *h, const char *section, const char *key, bool fallback,
                     bool required, bool *out)
{
    const char *text = NULL;
    int truth;
    if (config_getstr(h, section, key, &text) == 0) {
        *out = fallback;
        return !required;
    }
    /* The result has three outcomes: 1 for true, 0 for false and a negative number for a text that
       is neither. The last stores false but returns failure, so the caller throws the struct away. */
    truth = config_type_truth(text);
    *out = truth == 1;
    return truth >= 0;
}

/* The strict getter writes straight into out and no range is checked. On a malformed number has is
   set to true all the same, which does no harm because the return of 0 makes the caller drop the
   whole struct. */
static int hand_float(const config_t *h, const char *section, const char *key, float fallback,
                      float *out, bool *has)
{
    const config_read_status status = config_strict_getflt(h, section, key, out);
    if (status == CONFIG_READ_ABSENT) {
        *out = fallback;
        if (has != NULL) {
            *has = false;
        }
        return 1;
    }
    if (has != NULL) {
        *has = true;
    }
    return status == CONFIG_READ_OK;
}

/* One of words (NULL-ended): its place. */
static int hand_word(const config_t *h, const char *section, const char *key, int fallback,
                     const char *const *words, int *out)
{
    const char *text = NULL;
    int i;
    if (config_getstr(h, section, key, &text) == 0) {
        *out = fallback;
        return 1;
    }
    /* The comparison is exact, including case. A word outside the table is an error, not the
       default. */
    for (i = 0; words[i] != NULL; ++i) {
        if (strcmp(words[i], text) == 0) {
            *out = i;
            return 1;
        }
    }
    return 0;
}

/* The order is part of the meaning, since the position is what gets stored. The defaults in
   hand_read are positions too: channel 0 is "auto", width 2 is "80" and level 2 is "notice". The
   NULL ends the search in hand_word, so it must stay last. */
static const char *const channels[] = {"auto", "1", "6", "11", "36", "40", "44", "48", NULL};
static const char *const widths[] = {"20", "40", "80", "160", NULL};
static const char *const levels[] = {"debug", "info", "notice", "warning", "error", NULL};

/* The [vlan*] sections' names, in the file's order, from the parser: 1,
   else 0. */
static int hand_list(const char *path, struct hand *out)
{
    /* The names are packed into one block with a NUL after each: vlan1 and vlan2 take 6 + 6 = 12
       bytes. hand_read steps through them in the same way, using vlan_count to know where to stop. */
    const struct brelparser_entry *entry;
    size_t size = 0;
    size_t capacity = 0;
    size_t count = 0;
    /* An offset and not a pointer, because realloc may move the block; the largest size_t stands
       for no name yet. */
    size_t last = (size_t)-1;
    size_t i;
    if (brelparser_opencfg(path) == 0) {
        return 0;
    }
    while ((entry = brelparser_getcfg()) != NULL) {
        const size_t length = strlen(entry->section) + 1;
        int seen = 0;
        size_t at = 0;
        /* The parser gives one entry per key, so a section turns up once for each of its keys.
           Comparing with the name added last skips the repeats cheaply: for vlan1 with id and
           ports, the second entry stops here. */
        if (strncmp(entry->section, "vlan", 4) != 0 ||
            (last != (size_t)-1 && strcmp(out->names + last, entry->section) == 0)) {
            continue;
        }
        /* A name that differs from the last one may still be an earlier section opened again, so
           the whole block is searched. at moves by a name's length plus its NUL. */
        for (i = 0; i < count && !seen; ++i) {
            seen = strcmp(out->names + at, entry->section) == 0;
            at += strlen(out->names + at) + 1;
        }
        if (seen) {
            continue;
        }
        if (size + length > capacity) {
            char *grown;
            /* Grows from 512 bytes by doubling, which keeps the number of reallocations low; a
               single name too long for that gets exactly the room it needs. */
            capacity = capacity == 0 ? 512 : capacity * 2;
            if (capacity < size + length) {
                capacity = size + length;
            }
            grown = (char *)realloc(out->names, capacity);
            /* A failed realloc leaves the old block valid and out->names still points to it, so
               the caller's hand_free releases it. The parser has to be closed on this way out too. */
            if (grown == NULL) {
                brelparser_closecfg();
                return 0;
            }
            /* Stored at once, since the old pointer is no longer valid after a successful realloc. */
            out->names = grown;
        }
        memcpy(out->names + size, entry->section, length);
        last = size;
        size += length;
        ++count;
    }
    brelparser_closecfg();
    out->vlan_count = count;
    return 1;
}

/* Reads every key of every section into out (zeroed), from handle; the
   VLANs' names are in out->names, out->vlan_count of them. */
static int hand_read(const config_t *h, struct hand *out)
{
    const char *name;
    size_t i;
    /* The chain stops at the first key that fails, leaving later fields zero, so a failed struct
       must not be used except to free it. Absent optional keys count as success and get their
       fallback. guest_network has an extra condition: it passes only when it is absent or empty. */
    int ok = hand_text(h, "", "model", NULL, 1, 32, true, NULL, &out->model) &&
             hand_text(h, "", "serial", NULL, 0, 0, false, NULL, &out->serial) &&
             hand_text(h, "network", "hostname", NULL, 0, 0, true, hostname_type,
                       &out->network.hostname) &&
             hand_text(h, "network", "lan_address", NULL, 0, 0, true, ipv4_type,
                       &out->network.lan_address) &&
             hand_text(h, "network", "lan_netmask", NULL, 0, 0, true, ipv4_type,
                       &out->network.lan_netmask) &&
             hand_int(h, "network", "lan_mtu", 1500, 576, 9000, false, &out->network.lan_mtu,
                      NULL) &&
             hand_bool(h, "network", "dhcp_server", true, false, &out->network.dhcp_server) &&
             hand_text(h, "network", "dhcp_first", NULL, 0, 0, false, ipv4_type,
                       &out->network.dhcp_first) &&
             hand_text(h, "network", "dhcp_last", NULL, 0, 0, false, ipv4_type,
                       &out->network.dhcp_last) &&
             hand_int(h, "network", "dhcp_lease_seconds", 43200, 120, 31536000, false,
                      &out->network.dhcp_lease_seconds, NULL) &&
             hand_text(h, "network", "dns_servers", NULL, 0, 0, false, NULL,
                       &out->network.dns_servers) &&
             hand_bool(h, "network", "ipv6", false, false, &out->network.ipv6) &&
             hand_bool(h, "wireless", "enabled", false, true, &out->wireless.enabled) &&
             hand_text(h, "wireless", "country", NULL, 2, 2, false, NULL, &out->wireless.country) &&
             hand_text(h, "wireless", "ssid", "Living Room", 1, 32, false, NULL,
                       &out->wireless.ssid) &&
             hand_text(h, "wireless", "passphrase", NULL, 8, 63, false, NULL,
                       &out->wireless.passphrase) &&
             hand_word(h, "wireless", "channel", 0, channels, &out->wireless.channel) &&
             hand_word(h, "wireless", "channel_width_mhz", 2, widths,
                       &out->wireless.channel_width_mhz) &&
             hand_float(h, "wireless", "tx_power_dbm", 20.0f, &out->wireless.tx_power_dbm, NULL) &&
             hand_bool(h, "wireless", "hidden", false, false, &out->wireless.hidden) &&
             hand_text(h, "wireless", "guest_network", NULL, 0, 0, false, NULL,
                       &out->wireless.guest_network) &&
             (out->wireless.guest_network == NULL || out->wireless.guest_network[0] == '\0') &&
             hand_text(h, "time", "timezone", "UTC", 1, 64, false, NULL, &out->time.timezone) &&
             hand_text(h, "time", "ntp_servers", NULL, 0, 0, false, NULL, &out->time.ntp_servers) &&
             hand_int(h, "time", "ntp_poll_seconds", 1024, 16, 131072, false,
                      &out->time.ntp_poll_seconds, NULL) &&
             hand_int(h, "time", "utc_offset_hours", 0, -12, 14, false,
                      &out->time.utc_offset_hours, &out->time.has_utc_offset_hours) &&
             hand_float(h, "time", "drift_ppm", 0.0f, &out->time.drift_ppm,
                        &out->time.has_drift_ppm) &&
             hand_word(h, "logging", "level", 2, levels, &out->logging.level) &&
             hand_text(h, "logging", "remote_host", NULL, 0, 0, false, host_type,
                       &out->logging.remote_host) &&
             hand_int(h, "logging", "remote_port", 514, 1, 65535, false, &out->logging.remote_port,
                      NULL) &&
             hand_int(h, "logging", "max_size_kib", 0, 0, INT32_MAX, false,
                      &out->logging.max_size_kib, &out->logging.has_max_size_kib) &&
             hand_int(h, "logging", "rotate", 4, 0, 99, false, &out->logging.rotate, NULL) &&
             hand_bool(h, "logging", "timestamps", true, false, &out->logging.timestamps);
    if (!ok) {
        return 0;
    }
    /* calloc may return NULL for a count of zero, which would look like running out of memory, so
       a file without VLANs skips it. */
    if (out->vlan_count != 0) {
        /* Kept in out right away, so that the caller can free it if a VLAN below turns out to be
           invalid. */
        out->vlan = (struct hand_vlan *)calloc(out->vlan_count, sizeof *out->vlan);
        if (out->vlan == NULL) {
            return 0;
        }
    }
    name = out->names;
    for (i = 0; i < out->vlan_count; ++i) {
        struct hand_vlan *v = &out->vlan[i];
        /* Not a copy: the block of names must live as long as the VLAN array. */
        v->section = name;
        /* Both keys are required, so the fallbacks 0 and NULL never reach a successful load, and
           an id must lie in 1 to 4094. */
        if (!hand_int(h, name, "id", 0, 1, 4094, true, &v->id, NULL) ||
            !hand_text(h, name, "ports", NULL, 1, 64, true, NULL, &v->ports)) {
            return 0;
        }
        /* Moves past the name and its NUL to the next name in the block. */
        name += strlen(name) + 1;
    }
    return 1;
}

/* Works on a struct filled only in part, as long as it was zeroed first. The final memset leaves
   no stale pointers, so the struct can be freed again or loaded anew. On a zeroed struct
   config_close is called with a null handle. */
static void hand_free(struct hand *cfg)
{
    config_close(cfg->handle);
    free(cfg->vlan);
    free(cfg->names);
    memset(cfg, 0, sizeof *cfg);
}

/* Loads path into cfg, the last good kept on failure: the file held, read
   by the library and the parser alike. */
static int hand_load(struct hand *cfg, const char *path)
{
    struct hand next;
    char held[32];
    /* O_PATH gets a descriptor that names the file without opening it for reading. The library and
       the parser then both open it through that descriptor, so they see the same file even if
       another one is renamed over path in between. */
    const int fd = open(path, O_PATH | O_CLOEXEC);
    int ok;
    if (fd < 0) {
        return 0;
    }
    /* Fits in 32 bytes: the prefix has 14, a descriptor at most 10 digits, plus the NUL. */
    snprintf(held, sizeof held, "/proc/self/fd/%d", fd);
    /* The failure path frees next whatever step failed, so its pointers must be null from the
       start. */
    memset(&next, 0, sizeof next);
    next.handle = config_open(held);
    /* The order matters: hand_read needs the names and the count that hand_list leaves in next. */
    ok = next.handle != NULL && hand_list(held, &next) && hand_read(next.handle, &next);
    close(fd);
    if (!ok) {
        hand_free(&next);
        return 0;
    }
    /* The old configuration is freed only now that the new one is complete, so both are in memory
       for a moment. cfg must be zeroed or loaded before, as its pointers are freed here. */
    hand_free(cfg);
    *cfg = next;
    return 1;
}

/* The same reads, the VLANs named by the caller (names, count of them):
   no hold, no listing. */
static int given_load(struct hand *cfg, const char *path, char *names, size_t count)
{
    struct hand next;
    int ok;
    memset(&next, 0, sizeof next);
    next.names = names; /* the caller's: not freed here */
    next.vlan_count = count;
    next.handle = config_open(path);
    ok = next.handle != NULL && hand_read(next.handle, &next);
    /* Cleared before either way out, so the struct never claims the caller's block. The section
       pointers in vlan still point into that block, so the caller has to keep it for as long as
       cfg is in use. */
    next.names = NULL;
    if (!ok) {
        /* Both may be null here, depending on how far hand_read got or whether the open failed. */
        free(next.vlan);
        config_close(next.handle);
        return 0;
    }
    config_close(cfg->handle);
    free(cfg->vlan);
    *cfg = next;
    return 1;
}

/* ------------------------------------------------------------------------
 * The measurement.
 */

static double now_ns(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e9 + (double)t.tv_nsec;
}

static void die(const char *what)
{
    fprintf(stderr, "typed_bench: %s\n", what);
    exit(1);
}

/* Comparing avoids the trap of returning x - y as an int, where a difference of 0.3 would be cut
   to 0 and taken as equal. The result is -1, 0 or 1, as qsort needs. */
static int by_value(const void *a, const void *b)
{
    const double x = *(const double *)a;
    const double y = *(const double *)b;
    return (x > y) - (x < y);
}

/* The values index row_names and the first dimension of times, so the three must keep the same
   order; row_count has to stay last. */
enum row { generated, by_hand, names_given, row_count };

static const char *const row_names[row_count] = {"generated (devcfg_load)", "by hand",
                                                 "names given"};

struct state {
    const char *path;
    struct devcfg cfg;
    struct hand hand;
    struct hand given;
    char *given_names; /* vlan1..vlanN, a NUL after each */
    size_t vlans;
};

static void run(struct state *s, enum row r, long count)
{
    char why[256];
    long i;
    for (i = 0; i < count; ++i) {
        /* Starts as failure, so the row_count case, which loads nothing, ends in the error exit
           below. */
        int ok = 0;
        switch (r) {
        case generated:
            ok = devcfg_load(&s->cfg, s->path, why, sizeof why);
            break;
        case by_hand:
            ok = hand_load(&s->hand, s->path);
            break;
        case names_given:
            ok = given_load(&s->given, s->path, s->given_names, s->vlans);
            break;
        case row_count:
            break;
        }
        /* Ends the program at the first failed load, so a printed time stands for successful loads
           only. why is printed just for the generated loader, as the others do not fill it. */
        if (!ok) {
            fprintf(stderr, "typed_bench: %s: %s failed: %s\n", s->path, row_names[r],
                    r == generated ? why : "");
            exit(1);
        }
    }
}

/* Tries the highest-numbered allowed CPU. If pinning fails the run continues without it, and the
   line naming the CPU is not printed. */
static void pin_to_one_cpu(void)
{
    cpu_set_t allowed;
    int cpu;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
        return;
    }
    for (cpu = CPU_SETSIZE - 1; cpu >= 0; --cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            if (sched_setaffinity(0, sizeof one, &one) == 0) {
                printf("pinned to CPU %d\n", cpu);
            }
            return;
        }
    }
}

int main(int argc, char **argv)
{
    /* Static storage starts out zeroed, which the first reload of each row needs: it frees the old
       struct before anything was loaded into it. */
    static struct state s;
    char path[] = "/tmp/typed_bench.XXXXXX";
    const long sections = argc > 1 ? strtol(argv[1], NULL, 10) : 64;
    double times[row_count][rounds];
    long batch = 1;
    FILE *example;
    FILE *file;
    char buffer[4096];
    size_t got;
    size_t at = 0;
    int fd;
    int round;
    int r;
    long v;

    /* The upper bound equals the largest id that hand_read accepts, since section N is written
       with id = N. */
    if (sections < 0 || sections > 4094) {
        die("usage: typed_bench [SECTIONS] (0 to 4094)");
    }
    fd = mkstemp(path);
    example = fopen(BRELCONFIG_EXAMPLE, "rb");
    file = fd >= 0 ? fdopen(fd, "wb") : NULL;
    if (example == NULL || file == NULL) {
        die("cannot open the example or a scratch file");
    }
    while ((got = fread(buffer, 1, sizeof buffer, example)) != 0) {
        fwrite(buffer, 1, got, file);
    }
    fclose(example);
    /* The longest name, vlan4094, needs 9 bytes with its NUL, so 12 per section is enough. The
       extra byte keeps the size above zero when there are no sections, where malloc could return
       NULL and be taken for a failure. */
    s.given_names = (char *)malloc((size_t)sections * 12 + 1);
    if (s.given_names == NULL) {
        die("out of memory");
    }
    for (v = 1; v <= sections; ++v) {
        /* The leading newline ends the example's last line in case it has none of its own. The two
           ports differ for any v: 3 gives lan4 and lan1. */
        fprintf(file, "\n[vlan%ld]\nid = %ld\nports = lan%ld lan%ld\n", v, v, v % 4 + 1,
                (v + 1) % 4 + 1);
        /* sprintf does not count the NUL it writes, so one is added to keep it and place the next
           name after it. */
        at += (size_t)sprintf(s.given_names + at, "vlan%ld", v) + 1;
    }
    /* Buffered text may reach the disk only at this point, so the result of fclose is what shows a
       late write error. The file also has to be complete before the first load. */
    if (fclose(file) != 0) {
        die("cannot write the scratch file");
    }
    s.path = path;
    s.vlans = (size_t)sections;
    pin_to_one_cpu();

    /* Each row once first (an emulator translates its code then), and
       each batch about 5 ms of the generated loader. */
    for (r = 0; r < row_count; ++r) {
        run(&s, (enum row)r, 1);
    }
    /* Doubles the batch until it takes more than 5 ms: at 100 us a load, 32 loads take 3.2 ms and
       64 take 6.4 ms, so 64 is kept. The other rows use the same batch, so theirs may last longer
       or shorter. */
    for (;;) {
        const double start = now_ns();
        run(&s, generated, batch);
        if (now_ns() - start > 5e6 || batch > (1L << 24)) {
            break;
        }
        batch *= 2;
    }
    for (round = 0; round < rounds; ++round) {
        for (r = 0; r < row_count; ++r) {
            /* Round 0 starts with the generated loader, round 1 with the one by hand, round 2 with
               the names given; over 15 rounds each goes first five times. */
            const enum row row = (enum row)((r + round) % row_count);
            const double start = now_ns();
            run(&s, row, batch);
            times[row][round] = (now_ns() - start) / (double)batch;
        }
    }
    /* Compares the counts after the timing, so a loader that skipped sections cannot pass for a
       fast one. */
    if (s.cfg.vlan_count != (size_t)sections || s.hand.vlan_count != (size_t)sections ||
        s.given.vlan_count != (size_t)sections) {
        die("a row did not load every VLAN");
    }
    printf("devcfg_load and the same reads by hand, %s: examples/device.conf and %ld "
           "[vlanN] sections,\n%d rounds of %ld loads, medians in microseconds per load\n",
           TYPED_BENCH_LEVEL, sections, rounds, batch);
    for (r = 0; r < row_count; ++r) {
        /* All rows are sorted before any is printed, because the first line already divides by the
           median of by_hand. Afterwards index 0 is the fastest round, 7 the median and 14 the
           slowest. */
        qsort(times[r], rounds, sizeof times[r][0], by_value);
    }
    for (r = 0; r < row_count; ++r) {
        /* The last figure is relative to by_hand: 1.25 means a quarter slower, and the by_hand
           line itself shows 1.00. */
        printf("  %-24s %8.2f us  (%.2f to %.2f)  %.2f x by hand\n", row_names[r],
               times[r][rounds / 2] / 1e3, times[r][0] / 1e3, times[r][rounds - 1] / 1e3,
               times[r][rounds / 2] / times[by_hand][rounds / 2]);
    }
    devcfg_free(&s.cfg);
    hand_free(&s.hand);
    /* Freed piece by piece, with the shared block of names last, since the VLANs' section pointers
       lead into it. */
    config_close(s.given.handle);
    free(s.given.vlan);
    free(s.given_names);
    unlink(path);
    return 0;
}
