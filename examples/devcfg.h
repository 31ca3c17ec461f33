/*
 * devcfg.h: typed configuration from examples/device.schema, written by
 * brelconfig gen-c 0.1.0 (brelconfig gen-c examples/device.schema devcfg).
 * Do not edit: write it again when the schema changes.
 *
 *     struct devcfg cfg = {0};     (C++: = {})
 *     char why[512];
 *
 *     if (!devcfg_load(&cfg, "/etc/example.conf", why, sizeof why)) {
 *         syslog(LOG_ERR, "%s", why);
 *     }
 *     ...
 *     devcfg_free(&cfg);
 *
 * devcfg_load reads one version of the file, through libbrelconfig and
 * the parser library, and judges it as `brelconfig check --schema` does:
 * 1 when the file passes; else 0, with *cfg as it was and why holding the
 * first of check's messages, less the file's line (the library tells no
 * lines). On a loaded cfg it is a reload: a failure keeps the last good
 * configuration whole. A key that the file lacks takes its default;
 * without one, a text is NULL and another member's has_KEY is false. The
 * texts and arrays stay valid until the next successful devcfg_load or
 * devcfg_free. why is written as snprintf writes (why_size 0 writes
 * nothing).
 *
 * The sections of a pattern fill an array, in the file's order, each
 * element with its section's name in section_:
 *     [vlan*]  cfg.vlan[i], i from 0 to cfg.vlan_count - 1
 *
 * Needs brelconfig's headers, libbrelconfig.so.0 and libbrelparser.so
 * (-lbrelconfig -lbrelparser); C99 or C++.
 */
#ifndef DEVCFG_H
#define DEVCFG_H

#include <brelconfig_typed.h>

#ifdef __cplusplus
extern "C" {
#endif

/* [wireless] channel = one-of(auto,1,6,11,36,40,44,48) default auto */
enum devcfg_wireless_channel {
    devcfg_wireless_channel_auto,
    devcfg_wireless_channel_1,
    devcfg_wireless_channel_6,
    devcfg_wireless_channel_11,
    devcfg_wireless_channel_36,
    devcfg_wireless_channel_40,
    devcfg_wireless_channel_44,
    devcfg_wireless_channel_48
};

/* [wireless] channel_width_mhz = one-of(20,40,80,160) default 80 */
enum devcfg_wireless_channel_width_mhz {
    devcfg_wireless_channel_width_mhz_20,
    devcfg_wireless_channel_width_mhz_40,
    devcfg_wireless_channel_width_mhz_80,
    devcfg_wireless_channel_width_mhz_160
};

/* [logging] level = one-of(debug,info,notice,warning,error) default notice */
enum devcfg_logging_level {
    devcfg_logging_level_debug,
    devcfg_logging_level_info,
    devcfg_logging_level_notice,
    devcfg_logging_level_warning,
    devcfg_logging_level_error
};

/* [network] */
struct devcfg_network {
    const char *hostname;       /* hostname required */
    const char *lan_address;    /* ipv4 required */
    const char *lan_netmask;    /* ipv4 required */
    int32_t lan_mtu;            /* range(576,9000) default 1500 */
    bool dhcp_server;           /* bool default yes */
    const char *dhcp_first;     /* ipv4 */
    const char *dhcp_last;      /* ipv4 */
    int32_t dhcp_lease_seconds; /* range(120,31536000) default 43200 */
    const char *dns_servers;    /* text */
    bool ipv6;                  /* bool default no */
};

/* [wireless] */
struct devcfg_wireless {
    bool enabled;              /* bool required */
    const char *country;       /* text(2,2) */
    const char *ssid;          /* text(1,32) default "Living Room" */
    const char *passphrase;    /* text(8,63) */
    enum devcfg_wireless_channel channel; /* one-of(auto,1,6,11,36,40,44,48) default auto */
    enum devcfg_wireless_channel_width_mhz channel_width_mhz; /* one-of(20,40,80,160) default 80 */
    float tx_power_dbm;        /* float default 20 */
    bool hidden;               /* bool default no */
    const char *guest_network; /* text(0,0) */
};

/* [time] */
struct devcfg_time {
    const char *timezone;     /* text(1,64) default UTC */
    const char *ntp_servers;  /* text */
    int32_t ntp_poll_seconds; /* range(16,131072) default 1024 */
    bool has_utc_offset_hours;
    int32_t utc_offset_hours; /* range(-12,14) */
    bool has_drift_ppm;
    float drift_ppm;          /* float */
};

/* [logging] */
struct devcfg_logging {
    enum devcfg_logging_level level; /* one-of(debug,info,notice,warning,error) default notice */
    const char *remote_host;         /* or(ip,hostname) */
    int32_t remote_port;             /* port default 514 */
    bool has_max_size_kib;
    int32_t max_size_kib;            /* uint */
    int32_t rotate;                  /* range(0,99) default 4 */
    bool timestamps;                 /* bool default yes */
};

/* [vlan*] */
struct devcfg_vlan {
    const char *section_; /* its name in the file */
    int32_t id;           /* range(1,4094) required */
    const char *ports;    /* text(1,64) required */
};

struct devcfg {
    const char *model;  /* text(1,32) required */
    const char *serial; /* text */
    struct devcfg_network network;
    struct devcfg_wireless wireless;
    struct devcfg_time time;
    struct devcfg_logging logging;
    struct devcfg_vlan *vlan; /* the [vlan*] sections, in the file's order */
    size_t vlan_count;
    config_typed_file file_; /* what the texts and arrays live in */
};

/* The schema's types, for brelconfig_types.h: kind, bounded, low, high,
   words, words_size, first, next. */
static const config_type devcfg_types_[] = {
    {CONFIG_TYPE_TEXT, 1, 1, 32, NULL, 0, 0, 0}, /* 0 */
    {CONFIG_TYPE_TEXT, 0, 0, 0, NULL, 0, 0, 0}, /* 1 */
    {CONFIG_TYPE_HOSTNAME, 0, 0, 0, NULL, 0, 0, 0}, /* 2 */
    {CONFIG_TYPE_IPV4, 0, 0, 0, NULL, 0, 0, 0}, /* 3 */
    {CONFIG_TYPE_IPV4, 0, 0, 0, NULL, 0, 0, 0}, /* 4 */
    {CONFIG_TYPE_RANGE, 0, 576, 9000, NULL, 0, 0, 0}, /* 5 */
    {CONFIG_TYPE_BOOL, 0, 0, 0, NULL, 0, 0, 0}, /* 6 */
    {CONFIG_TYPE_IPV4, 0, 0, 0, NULL, 0, 0, 0}, /* 7 */
    {CONFIG_TYPE_IPV4, 0, 0, 0, NULL, 0, 0, 0}, /* 8 */
    {CONFIG_TYPE_RANGE, 0, 120, 31536000, NULL, 0, 0, 0}, /* 9 */
    {CONFIG_TYPE_TEXT, 0, 0, 0, NULL, 0, 0, 0}, /* 10 */
    {CONFIG_TYPE_BOOL, 0, 0, 0, NULL, 0, 0, 0}, /* 11 */
    {CONFIG_TYPE_BOOL, 0, 0, 0, NULL, 0, 0, 0}, /* 12 */
    {CONFIG_TYPE_TEXT, 1, 2, 2, NULL, 0, 0, 0}, /* 13 */
    {CONFIG_TYPE_TEXT, 1, 1, 32, NULL, 0, 0, 0}, /* 14 */
    {CONFIG_TYPE_TEXT, 1, 8, 63, NULL, 0, 0, 0}, /* 15 */
    {CONFIG_TYPE_ONE_OF, 0, 0, 0, "auto,1,6,11,36,40,44,48", 23, 0, 0}, /* 16 */
    {CONFIG_TYPE_ONE_OF, 0, 0, 0, "20,40,80,160", 12, 0, 0}, /* 17 */
    {CONFIG_TYPE_FLOAT, 0, 0, 0, NULL, 0, 0, 0}, /* 18 */
    {CONFIG_TYPE_BOOL, 0, 0, 0, NULL, 0, 0, 0}, /* 19 */
    {CONFIG_TYPE_TEXT, 1, 0, 0, NULL, 0, 0, 0}, /* 20 */
    {CONFIG_TYPE_TEXT, 1, 1, 64, NULL, 0, 0, 0}, /* 21 */
    {CONFIG_TYPE_TEXT, 0, 0, 0, NULL, 0, 0, 0}, /* 22 */
    {CONFIG_TYPE_RANGE, 0, 16, 131072, NULL, 0, 0, 0}, /* 23 */
    {CONFIG_TYPE_RANGE, 0, -12, 14, NULL, 0, 0, 0}, /* 24 */
    {CONFIG_TYPE_FLOAT, 0, 0, 0, NULL, 0, 0, 0}, /* 25 */
    {CONFIG_TYPE_ONE_OF, 0, 0, 0, "debug,info,notice,warning,error", 31, 0, 0}, /* 26 */
    {CONFIG_TYPE_OR, 0, 0, 0, NULL, 0, 28, 0}, /* 27 */
    {CONFIG_TYPE_IP, 0, 0, 0, NULL, 0, 0, 29}, /* 28 */
    {CONFIG_TYPE_HOSTNAME, 0, 0, 0, NULL, 0, 0, 0}, /* 29 */
    {CONFIG_TYPE_PORT, 0, 0, 0, NULL, 0, 0, 0}, /* 30 */
    {CONFIG_TYPE_UINT, 0, 0, 0, NULL, 0, 0, 0}, /* 31 */
    {CONFIG_TYPE_RANGE, 0, 0, 99, NULL, 0, 0, 0}, /* 32 */
    {CONFIG_TYPE_BOOL, 0, 0, 0, NULL, 0, 0, 0}, /* 33 */
    {CONFIG_TYPE_RANGE, 0, 1, 4094, NULL, 0, 0, 0}, /* 34 */
    {CONFIG_TYPE_TEXT, 1, 1, 64, NULL, 0, 0, 0} /* 35 */
};

/* The keys: name, type above, default, required, line in the schema. */
static const config_typed_key devcfg_keys_[] = {
    /* before any section: */
    {"model", 0, NULL, 1, 5},
    {"serial", 1, NULL, 0, 6},
    /* [network] */
    {"hostname", 2, NULL, 1, 9},
    {"lan_address", 3, NULL, 1, 10},
    {"lan_netmask", 4, NULL, 1, 11},
    {"lan_mtu", 5, "1500", 0, 12},
    {"dhcp_server", 6, "yes", 0, 13},
    {"dhcp_first", 7, NULL, 0, 14},
    {"dhcp_last", 8, NULL, 0, 15},
    {"dhcp_lease_seconds", 9, "43200", 0, 16},
    {"dns_servers", 10, NULL, 0, 17},
    {"ipv6", 11, "no", 0, 18},
    /* [wireless] */
    {"enabled", 12, NULL, 1, 21},
    {"country", 13, NULL, 0, 22},
    {"ssid", 14, "Living Room", 0, 23},
    {"passphrase", 15, NULL, 0, 24},
    {"channel", 16, "auto", 0, 25},
    {"channel_width_mhz", 17, "80", 0, 26},
    {"tx_power_dbm", 18, "20", 0, 27},
    {"hidden", 19, "no", 0, 28},
    {"guest_network", 20, NULL, 0, 30},
    /* [time] */
    {"timezone", 21, "UTC", 0, 33},
    {"ntp_servers", 22, NULL, 0, 34},
    {"ntp_poll_seconds", 23, "1024", 0, 35},
    {"utc_offset_hours", 24, NULL, 0, 36},
    {"drift_ppm", 25, NULL, 0, 37},
    /* [logging] */
    {"level", 26, "notice", 0, 40},
    {"remote_host", 27, NULL, 0, 41},
    {"remote_port", 30, "514", 0, 42},
    {"max_size_kib", 31, NULL, 0, 43},
    {"rotate", 32, "4", 0, 44},
    {"timestamps", 33, "yes", 0, 45},
    /* [vlan*] */
    {"id", 34, NULL, 1, 49},
    {"ports", 35, NULL, 1, 50}
};

/* The sections, in the schema's order, which decides the one that
   governs a name: name, first key, keys, a pattern's element. */
static const config_typed_schema_section devcfg_sections_[] = {
    {"", 0, 2, 0}, /* 0 */
    {"network", 2, 10, 0}, /* 1 */
    {"wireless", 12, 9, 0}, /* 2 */
    {"time", 21, 5, 0}, /* 3 */
    {"logging", 26, 6, 0}, /* 4 */
    {"vlan*", 32, 2, sizeof(struct devcfg_vlan)} /* 5 */
};

static const config_typed_schema devcfg_schema_ = {devcfg_types_, devcfg_keys_, devcfg_sections_, 6, "device.schema"};

/* Releases what cfg holds, and leaves it zeroed. */
static inline void devcfg_free(struct devcfg *cfg)
{
    if (cfg != NULL) {
        config_typed_close(&cfg->file_);
        memset(cfg, 0, sizeof *cfg);
    }
}

/* Loads the file at path into cfg, zeroed or loaded (see the top). */
static inline int devcfg_load(struct devcfg *cfg, const char *path, char *why, size_t why_size)
{
    struct devcfg next;
    config_typed_reader r;
    size_t i;
    int word;

    if (cfg == NULL) {
        return config_typed_refuse(why, why_size, "no struct devcfg given");
    }
    if (!config_typed_open(&r, &devcfg_schema_, path, why, why_size)) {
        return 0;
    }
    memset(&next, 0, sizeof next);
    config_typed_section(&r, 0); /* before any section */
    config_typed_text(&r, &devcfg_keys_[0], &next.model);
    config_typed_text(&r, &devcfg_keys_[1], &next.serial);
    config_typed_section(&r, 1); /* [network] */
    config_typed_text(&r, &devcfg_keys_[2], &next.network.hostname);
    config_typed_text(&r, &devcfg_keys_[3], &next.network.lan_address);
    config_typed_text(&r, &devcfg_keys_[4], &next.network.lan_netmask);
    config_typed_int(&r, &devcfg_keys_[5], &next.network.lan_mtu);
    config_typed_bool(&r, &devcfg_keys_[6], &next.network.dhcp_server);
    config_typed_text(&r, &devcfg_keys_[7], &next.network.dhcp_first);
    config_typed_text(&r, &devcfg_keys_[8], &next.network.dhcp_last);
    config_typed_int(&r, &devcfg_keys_[9], &next.network.dhcp_lease_seconds);
    config_typed_text(&r, &devcfg_keys_[10], &next.network.dns_servers);
    config_typed_bool(&r, &devcfg_keys_[11], &next.network.ipv6);
    config_typed_section(&r, 2); /* [wireless] */
    config_typed_bool(&r, &devcfg_keys_[12], &next.wireless.enabled);
    config_typed_text(&r, &devcfg_keys_[13], &next.wireless.country);
    config_typed_text(&r, &devcfg_keys_[14], &next.wireless.ssid);
    config_typed_text(&r, &devcfg_keys_[15], &next.wireless.passphrase);
    config_typed_word(&r, &devcfg_keys_[16], &word);
    next.wireless.channel = (enum devcfg_wireless_channel)word;
    config_typed_word(&r, &devcfg_keys_[17], &word);
    next.wireless.channel_width_mhz = (enum devcfg_wireless_channel_width_mhz)word;
    config_typed_float(&r, &devcfg_keys_[18], &next.wireless.tx_power_dbm);
    config_typed_bool(&r, &devcfg_keys_[19], &next.wireless.hidden);
    config_typed_text(&r, &devcfg_keys_[20], &next.wireless.guest_network);
    config_typed_section(&r, 3); /* [time] */
    config_typed_text(&r, &devcfg_keys_[21], &next.time.timezone);
    config_typed_text(&r, &devcfg_keys_[22], &next.time.ntp_servers);
    config_typed_int(&r, &devcfg_keys_[23], &next.time.ntp_poll_seconds);
    next.time.has_utc_offset_hours = config_typed_int(&r, &devcfg_keys_[24], &next.time.utc_offset_hours);
    next.time.has_drift_ppm = config_typed_float(&r, &devcfg_keys_[25], &next.time.drift_ppm);
    config_typed_section(&r, 4); /* [logging] */
    config_typed_word(&r, &devcfg_keys_[26], &word);
    next.logging.level = (enum devcfg_logging_level)word;
    config_typed_text(&r, &devcfg_keys_[27], &next.logging.remote_host);
    config_typed_int(&r, &devcfg_keys_[28], &next.logging.remote_port);
    next.logging.has_max_size_kib = config_typed_int(&r, &devcfg_keys_[29], &next.logging.max_size_kib);
    config_typed_int(&r, &devcfg_keys_[30], &next.logging.rotate);
    config_typed_bool(&r, &devcfg_keys_[31], &next.logging.timestamps);
    next.vlan = (struct devcfg_vlan *)config_typed_elements(&r, 5, &next.vlan_count);
    for (i = 0; i < next.vlan_count; ++i) {
        config_typed_element(&r, 5, i, &next.vlan[i].section_);
        config_typed_int(&r, &devcfg_keys_[32], &next.vlan[i].id);
        config_typed_text(&r, &devcfg_keys_[33], &next.vlan[i].ports);
    }
    config_typed_finish(&r, &next.file_, &cfg->file_);
    *cfg = next;
    return 1;
}

#ifdef __cplusplus
}
#endif

#endif /* DEVCFG_H */
