/* SPDX-License-Identifier: MIT */
/*
 * reload_daemon: a small daemon that reads its settings typed, through
 * devcfg.h (written by `brelconfig gen-c examples/device.schema devcfg`),
 * every VLAN of the file's [vlan*] sections among them, reloads them on
 * SIGHUP and keeps the last good ones when the new file does not load or
 * does not pass the schema, and exits on SIGTERM or SIGINT.
 *
 *     reload_daemon CONFIG-FILE
 *
 * It prints one line per load to standard output, its VLANs in the file's
 * order after the settings:
 *
 *     loaded: hostname=router lan_mtu=1500 dhcp_server=yes tx_power_dbm=17.5; vlan10 id=10 ports="1 2"
 *     reload failed, kept: hostname=router lan_mtu=1500 ...; vlan10 id=10 ports="1 2"
 *     reloaded: hostname=router lan_mtu=1400 ...
 *     stopped
 *
 * Why a load failed goes to standard error, one line (a real daemon would
 * hand it to syslog), in the words of `brelconfig check --schema`:
 *
 *     reload_daemon: /etc/router.conf: key "id" in section "vlan10":
 *         "5000" is not an integer in 1..4094 (device.schema:49)
 *     reload_daemon: /etc/router.conf:7: unterminated quoted value
 *
 * Exit status: 0 when stopped by a signal, 1 when the file does not load
 * or pass at start, 2 for wrong arguments.
 */
#define _POSIX_C_SOURCE 200809L

#include "devcfg.h"

#include <brelparser_error.h>

#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static volatile sig_atomic_t reload_asked;
static volatile sig_atomic_t stop_asked;

static void on_signal(int signal_number)
{
    if (signal_number == SIGHUP) {
        reload_asked = 1;
    } else {
        stop_asked = 1;
    }
}

/* Weak: null at run time when the parser in use lacks this call (a
   platform's parser has the three calls only), so the program runs with
   either. Link with -lbrelparser as well as -lbrelconfig. */
#pragma weak brelparser_errorcfg

/* Loads path into cfg, zeroed or loaded: 1, else 0 with why on standard
   error and cfg as it was. */
static int load(const char *path, struct devcfg *cfg)
{
    char why[512];
    const struct brelparser_error *error;

    size_t length;

    if (devcfg_load(cfg, path, why, sizeof why)) {
        return 1;
    }
    /* The library tells only that a file did not load; this tree's parser
       tells why, and where, when the library had it read the file: then why
       ends in "does not load", without the system's reason after it (a file
       that cannot be opened never reaches the parser, whose last word is
       then of an earlier file). */
    length = strlen(why);
    error = brelparser_errorcfg != NULL && length >= 15 &&
                    strcmp(why + length - 15, ": does not load") == 0
                ? brelparser_errorcfg()
                : NULL;
    if (error != NULL && error->message != NULL && error->line != 0) {
        fprintf(stderr, "reload_daemon: %s:%lu: %s\n", path, error->line, error->message);
    } else {
        fprintf(stderr, "reload_daemon: %s\n", why);
    }
    return 0;
}

/* The settings, then each VLAN: where a router would set up its
   interfaces, this one prints them. */
static void report(const char *what, const struct devcfg *cfg)
{
    size_t i;

    printf("%s: hostname=%s lan_mtu=%ld dhcp_server=%s tx_power_dbm=%g", what,
           cfg->network.hostname, (long)cfg->network.lan_mtu,
           cfg->network.dhcp_server ? "yes" : "no", (double)cfg->wireless.tx_power_dbm);
    for (i = 0; i < cfg->vlan_count; ++i) {
        const struct devcfg_vlan *vlan = &cfg->vlan[i];
        printf("; %s id=%ld ports=\"%s\"", vlan->section_, (long)vlan->id, vlan->ports);
    }
    printf("\n");
}

/* The path as an absolute one, so that a change of folder cannot break
   later loads. Symbolic links are kept, not resolved (as realpath would):
   a link that an update moves to a new file is followed at the next load.
   NULL with errno set on failure; the caller frees the result. */
static char *absolute_path(const char *path)
{
    char folder[PATH_MAX];
    char *joined;
    size_t size;

    if (path[0] == '/') {
        joined = malloc(strlen(path) + 1);
        if (joined != NULL) {
            strcpy(joined, path);
        }
        return joined;
    }
    if (getcwd(folder, sizeof folder) == NULL) {
        return NULL;
    }
    size = strlen(folder) + 1 + strlen(path) + 1;
    joined = malloc(size);
    if (joined != NULL) {
        snprintf(joined, size, "%s/%s", folder, path);
    }
    return joined;
}

int main(int argc, char **argv)
{
    struct devcfg cfg = {0};
    struct sigaction action;
    sigset_t handled;
    sigset_t waiting;
    char *path;

    if (argc != 2) {
        fprintf(stderr, "usage: reload_daemon CONFIG-FILE\n");
        return 2;
    }
    /* Each line reaches a pipe or a log as soon as it is printed. */
    setvbuf(stdout, NULL, _IOLBF, 0);

    /* The signals stay blocked except inside sigsuspend, so none can arrive
       between the test of a flag and the wait. */
    sigemptyset(&handled);
    sigaddset(&handled, SIGHUP);
    sigaddset(&handled, SIGTERM);
    sigaddset(&handled, SIGINT);
    sigprocmask(SIG_BLOCK, &handled, &waiting);
    sigdelset(&waiting, SIGHUP);
    sigdelset(&waiting, SIGTERM);
    sigdelset(&waiting, SIGINT);
    memset(&action, 0, sizeof action);
    action.sa_handler = on_signal;
    action.sa_mask = handled;
    sigaction(SIGHUP, &action, NULL);
    sigaction(SIGTERM, &action, NULL);
    sigaction(SIGINT, &action, NULL);

    path = absolute_path(argv[1]);
    if (path == NULL) {
        fprintf(stderr, "reload_daemon: %s: %s\n", argv[1], strerror(errno));
        return 1;
    }
    if (!load(path, &cfg)) {
        free(path);
        return 1;
    }
    /* As daemon(3) would; the path is absolute, so reloads still find it. */
    if (chdir("/") != 0) {
        perror("reload_daemon: /");
    }
    report("loaded", &cfg);

    while (!stop_asked) {
        sigsuspend(&waiting);
        if (reload_asked && !stop_asked) {
            reload_asked = 0;
            /* A reload: on failure cfg and its texts stay as they were. */
            report(load(path, &cfg) ? "reloaded" : "reload failed, kept", &cfg);
        }
    }
    devcfg_free(&cfg);
    free(path);
    printf("stopped\n");
    return 0;
}
