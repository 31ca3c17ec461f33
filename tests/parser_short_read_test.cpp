// SPDX-License-Identifier: MIT
// The parser's objects reading a file that the kernel hands over in short
// pieces, as it does for /proc files larger than a page and for files on
// network file systems: a read that returns less than asked is not the end
// of the file, only a read that returns nothing is.
#include "brelparser.h"
#include "brelparser_error.h"
#include "scratch_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <sys/types.h>

namespace {

std::size_t piece = 0; // the most that one read returns; 0 for no limit

} // namespace

extern "C" ssize_t __real_read(int fd, void *buffer, std::size_t count);
extern "C" ssize_t __wrap_read(int fd, void *buffer, std::size_t count)
{
    return __real_read(fd, buffer, piece != 0 ? std::min(count, piece) : count);
}

namespace {

std::string keys_read(const std::string &path)
{
    std::string keys;
    if (brelparser_opencfg(path.c_str()) == 0) {
        return "refused: " + std::string(brelparser_errorcfg()->message);
    }
    while (const brelparser_entry *e = brelparser_getcfg()) {
        keys += std::string(e->section) + "." + e->key + "=" + (e->value ? e->value : "-") + " ";
    }
    brelparser_closecfg();
    return keys;
}

TEST(ParserShortReads, AFileReadInPiecesIsReadWhole)
{
    std::string text = "[net]\n";
    std::string whole;
    for (int i = 0; i < 300; ++i) { // past a page
        text += "key" + std::to_string(i) + " = value " + std::to_string(i) + "\n";
        whole += "net.key" + std::to_string(i) + "=value " + std::to_string(i) + " ";
    }
    text += "last";
    whole += "net.last=- ";
    const std::string path = write_file("short_reads.conf", text);
    // A byte at a time; a few, across the line ends; a page, as /proc gives;
    // and whatever the file system gives.
    for (const std::size_t size : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, std::size_t{0}}) {
        SCOPED_TRACE("pieces of " + std::to_string(size));
        piece = size;
        EXPECT_EQ(keys_read(path), whole);
        piece = 0;
    }
}

} // namespace
