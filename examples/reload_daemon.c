/*
 * reload_daemon: a small daemon that reads a few settings, reloads them on
 * SIGHUP and keeps the last good ones when the new file does not load, and
 * exits on SIGTERM or SIGINT.
 *
 *     reload_daemon CONFIG-FILE
 *
 * It prints one line per load to standard output:
 *
 *     loaded: hostname=router lan_mtu=1500 dhcp_server=yes tx_power_dbm=17.5
 *     reload failed, kept: hostname=router lan_mtu=1500 ...
 *     reloaded: hostname=router lan_mtu=1400 ...
 *     stopped
 *
 * Why a load failed goes to standard error, one line (a real daemon would
 * hand it to syslog):
 *
 *     reload_daemon: /etc/router.conf:7: unterminated quoted value
 *
 * Exit status: 0 when stopped by a signal, 1 when the file does not load at
 * start, 2 for wrong arguments.
 */
#define _POSIX_C_SOURCE 200809L

#include <brelconfig.h>
#include <brelparser_error.h>

#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* The values in use, and the handle that owns hostname. */
struct settings {
    config_t *handle;
    const char *hostname;
    int32_t lan_mtu;
    bool dhcp_server;
    float tx_power_dbm;
};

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

/* Why the config_open just made on this thread failed, on standard error;
   load_errno: errno as that open left it. */
static void explain(const char *path, int load_errno)
{
    const struct brelparser_error *error =
        brelparser_errorcfg != NULL ? brelparser_errorcfg() : NULL;

    if (error != NULL && error->message != NULL && error->line != 0) {
        fprintf(stderr, "reload_daemon: %s:%lu: %s\n", path, error->line, error->message);
    } else if (error != NULL && error->message != NULL) {
        fprintf(stderr, "reload_daemon: %s: %s\n", path,
                error->sys_errno != 0 ? strerror(error->sys_errno) : error->message);
    } else if (error != NULL) {
        /* The parser read it all: the library refused it. */
        fprintf(stderr, "reload_daemon: %s: does not load: a key repeats in a section,"
                        " or memory ran out\n", path);
    } else if (load_errno != 0) {
        fprintf(stderr, "reload_daemon: %s: does not load: %s\n", path, strerror(load_errno));
    } else {
        fprintf(stderr, "reload_daemon: %s: does not load\n", path);
    }
}

/* Opens a new handle and reads every value from it, defaults first; 0 when
   the file does not load, with why on standard error. Leaves *out alone
   then. */
static int load(const char *path, struct settings *out)
{
    struct settings next = {NULL, "unnamed", 1500, false, 20.0f};

    errno = 0;
    next.handle = config_open(path);
    if (next.handle == NULL) {
        explain(path, errno);
        return 0;
    }
    config_getstr(next.handle, "network", "hostname", &next.hostname);
    config_getint(next.handle, "network", "lan_mtu", &next.lan_mtu);
    config_getbool(next.handle, "network", "dhcp_server", "yes", &next.dhcp_server);
    config_getflt(next.handle, "wireless", "tx_power_dbm", &next.tx_power_dbm);
    *out = next;
    return 1;
}

static void report(const char *what, const struct settings *s)
{
    printf("%s: hostname=%s lan_mtu=%ld dhcp_server=%s tx_power_dbm=%g\n", what, s->hostname,
           (long)s->lan_mtu, s->dhcp_server ? "yes" : "no", (double)s->tx_power_dbm);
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
    struct settings current;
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
    if (!load(path, &current)) {
        free(path);
        return 1;
    }
    /* As daemon(3) would; the path is absolute, so reloads still find it. */
    if (chdir("/") != 0) {
        perror("reload_daemon: /");
    }
    report("loaded", &current);

    while (!stop_asked) {
        sigsuspend(&waiting);
        if (reload_asked && !stop_asked) {
            struct settings next;

            reload_asked = 0;
            if (load(path, &next)) {
                /* current's texts go with its handle; next has its own. */
                config_close(current.handle);
                current = next;
                report("reloaded", &current);
            } else {
                report("reload failed, kept", &current);
            }
        }
    }
    config_close(current.handle);
    free(path);
    printf("stopped\n");
    return 0;
}
