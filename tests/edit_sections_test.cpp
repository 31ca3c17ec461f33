// SPDX-License-Identifier: MIT
// The section editor in process, where the command line no longer reaches
// it: rename-section refuses an empty NEW before the editor runs, but the
// editor's own rule, that a section to rename to exists when it has a
// header or keys, holds for the section "" too, whose keys have no header.
#include "edit_sections.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(EditSections, ARenameOntoTheKeysBeforeAnyHeaderIsRefused)
{
    const std::string text = "k = 1\n[lan]\nx = 2\n";
    const change to_none{"lan", "", {}, false};
    byte_buffer out;
    const edit_result refused = edit_sections(text, &to_none, 1, true, false, out);
    EXPECT_EQ(refused.status, edit_status::section_exists);
    EXPECT_EQ(refused.refused, &to_none);
    const change to_wan{"lan", "wan", {}, false};
    EXPECT_EQ(edit_sections(text, &to_wan, 1, true, false, out).status, edit_status::done);
    EXPECT_EQ(out.view(), "k = 1\n[wan]\nx = 2\n");
}

} // namespace
