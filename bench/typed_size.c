/* SPDX-License-Identifier: MIT */
/* The code that a daemon links for the generated loader of
   examples/device.schema: devcfg_load and devcfg_free with what they call
   of brelconfig_typed.h, brelconfig_types.h and brelconfig_strict.h, and
   the header's tables, compiled into one object (the typed_size target
   prints its size). */
#include "devcfg.h"

int devcfg_load_linked(struct devcfg *cfg, const char *path, char *why, size_t why_size);
void devcfg_free_linked(struct devcfg *cfg);

int devcfg_load_linked(struct devcfg *cfg, const char *path, char *why, size_t why_size)
{
    return devcfg_load(cfg, path, why, why_size);
}

void devcfg_free_linked(struct devcfg *cfg)
{
    devcfg_free(cfg);
}
