// SPDX-License-Identifier: MIT
// The parser's own allocations failed in turn: an open that cannot allocate
// must report ENOMEM, hand out no entry and keep nothing.
#include "alloc_failure.h"
#include "brelparser.h"
#include "brelparser_error.h"
#include "open_descriptors.h"
#include "scratch_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct file_case {
    const char *name;
    std::string path;
    long allocations; // how many a successful open makes
    bool exact;       // false: at least so many (a /proc file's size varies)
};

std::string short_keys(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "k" + std::to_string(i) + "\n";
    }
    return text;
}

TEST(ParserAllocationFailure, OpenFailsCleanlyAtEveryAllocation)
{
    const file_case cases[] = {
        // One buffer sized from the file, one record array.
        {"regular file", write_file("parser_alloc.conf", "[network]\nhostname = router\n"), 2,
         true},
        // More records than the first array holds: it doubles twice, so a
        // large file costs a few copies of its records, not one per record.
        {"short lines", write_file("parser_alloc_short.conf", short_keys(200)), 4, true},
        // Reports size 0, so the buffer grows while it is read.
        {"/proc file", "/proc/self/status", 3, false},
    };
    const std::vector<int> descriptors = open_descriptors();
    for (const file_case &c : cases) {
        long fail_at = 0;
        for (;; ++fail_at) {
            SCOPED_TRACE(std::string(c.name) + ", allocation " + std::to_string(fail_at));
            alloc_failure::arm(fail_at);
            const int opened = brelparser_opencfg(c.path.c_str());
            const bool failed = alloc_failure::failed();
            if (!failed) {
                EXPECT_NE(opened, 0);
                EXPECT_NE(brelparser_getcfg(), nullptr);
                EXPECT_EQ(brelparser_closecfg(), 1);
            } else {
                EXPECT_EQ(opened, 0);
                EXPECT_STREQ(brelparser_errorcfg()->message, "cannot read");
                EXPECT_EQ(brelparser_errorcfg()->sys_errno, ENOMEM);
                EXPECT_EQ(brelparser_getcfg(), nullptr);
                EXPECT_EQ(brelparser_closecfg(), 0);
            }
            alloc_failure::disarm();
            EXPECT_EQ(alloc_failure::held(), 0);
            EXPECT_EQ(open_descriptors(), descriptors);
            if (!failed) {
                break;
            }
        }
        if (c.exact) {
            EXPECT_EQ(fail_at, c.allocations) << c.name;
        } else {
            EXPECT_GE(fail_at, c.allocations) << c.name;
        }
    }
}

} // namespace
