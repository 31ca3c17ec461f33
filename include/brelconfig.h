/* SPDX-License-Identifier: MIT */
/*
 * brelconfig: read access to configuration files.
 *
 * A handle holds an in-memory copy of every (section, key, value) entry of
 * one configuration file. Lookups name a section and a key; names compare
 * byte for byte, so letter case matters and nothing is trimmed. Keys that
 * come before any section header belong to the section named "".
 *
 * Every getter that finds the key returns 1 and writes its output; when the
 * section or the key does not exist it returns 0 and leaves the output
 * exactly as it was. A NULL argument to a getter also gives 0. The library
 * prints nothing, keeps no global state and does not tell one cause of
 * failure from another.
 *
 * Reloading a file that others write, as a daemon does on SIGHUP:
 * config_refresh releases the store before it loads, so after a bad file the
 * handle holds nothing or only part of the new values, and every text taken
 * from it before is gone. To keep the last good configuration, open a second
 * handle on the same path and change over only when that load succeeds:
 *
 *     config_t *next = config_open(path);  // the path of the first open
 *     if (next != NULL) {
 *         read_values(next, &values);       // texts now point into next
 *         config_close(current);            // the old texts are gone
 *         current = next;
 *     }                                     // else current and its texts stay
 *
 * A text belongs to the handle it came from and lives until that handle's
 * next config_refresh or its config_close, whichever comes first: read the
 * new values before closing the old handle, and after a failed open keep
 * using the old ones. This holds two stores while the new one loads;
 * config_refresh remains for where memory for two is lacking and losing the
 * values to a bad file is acceptable.
 *
 * Threads: a load (config_open or config_refresh, on any handle) must not
 * run at the same time as another load in the same process, because the
 * parser streams one parse at a time. (The parser built with this library
 * keeps each thread's parse apart, so with it loads of distinct handles may
 * run on distinct threads; a platform's parser need not.) Lookups on one
 * handle may run side by side, as long as no refresh or close of that handle
 * runs meanwhile.
 */
#ifndef BRELCONFIG_H
#define BRELCONFIG_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Opaque handle; owns its store and every text handed out from it. */
typedef struct config_t config_t;

/*
 * Loads the configuration file at path. Returns a new handle, or NULL when
 * the file cannot be read, is not valid, repeats a key within one section,
 * or memory runs out; nothing is half-loaded. path is copied: the caller may
 * free or change it afterwards. NULL path gives NULL.
 *
 * Each load (this one and every config_refresh) opens the copy as it is, so
 * a relative path is resolved against the working folder at the time of
 * that load. A program that changes folder after opening (daemon(3) moves
 * to "/") gives an absolute path.
 */
config_t *config_open(const char *path);

/*
 * Releases the store and loads the file again from the path given to
 * config_open. Returns 1 on success, 0 on failure (and for a NULL handle).
 * Texts from config_getstr become invalid either way. After a failure the
 * handle stays open and holds whatever was read before the failure (nothing
 * when the file could not be read); it must still be closed. To keep the
 * last good values instead, open a new handle (see the top of this file).
 */
int config_refresh(config_t *handle);

/* Releases the handle and everything it owns. NULL does nothing. */
void config_close(config_t *handle);

/*
 * Sets *value to the stored text itself. The caller must neither free nor
 * change it; it stays valid until the next config_refresh or config_close of
 * the handle. An entry written without a value reads as "".
 */
int config_getstr(const config_t *handle, const char *section, const char *key,
                  const char **value);

/*
 * Sets *value to the text read as a decimal integer, strtol-style: leading
 * blanks skipped, optional sign, digits up to the first other character.
 * "42" gives 42, " -17" gives -17, "12abc" gives 12, "abc" gives 0,
 * "010" gives 10, "0x1A" gives 0. Beyond the int32 range gives
 * INT32_MAX or INT32_MIN. An unreadable value is not an error: result 1.
 */
int config_getint(const config_t *handle, const char *section, const char *key,
                  int32_t *value);

/*
 * Sets *value to true when the stored text equals true_text byte for byte,
 * else false. No built-in words: with true_text "yes", "Yes", "yes " and "1"
 * all give false.
 */
int config_getbool(const config_t *handle, const char *section, const char *key,
                   const char *true_text, bool *value);

/*
 * Sets *value to the text read by strtod as a double and then rounded to
 * the nearest float (ties to even): "0.1" gives 0.1f, "1e39" gives +inf,
 * "-1e-50" gives -0.0f, "0x10" gives 16, "inf" and "nan" are understood,
 * "abc" gives 0. The decimal point is that of the LC_NUMERIC locale.
 */
int config_getflt(const config_t *handle, const char *section, const char *key,
                  float *value);

#ifdef __cplusplus
}
#endif

#endif /* BRELCONFIG_H */
