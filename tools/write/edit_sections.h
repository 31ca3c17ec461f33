// SPDX-License-Identifier: MIT
// The editor of whole sections, for remove-section and rename-section: a
// file's bytes in, the new bytes out. Lines are found by the parser's own
// grammar (source_lines); every line that is not removed or renamed is
// copied byte for byte.
//
// A stretch of a section is its header and the lines after it, up to the
// next stretch. A block of comment lines right above a header, with a blank
// line above the block, is part of that header's stretch: in Debian's INI
// files such a block describes the section below it ("# This group is only
// read by MariaDB servers" above [mariadb]). A block with no blank line
// above it stays where it is: the comments that open a file, or commented
// out lines of the section above. What stays of a removal keeps the file's
// rhythm: one blank line between sections stays one (and stays where a
// comment left above would join the next section's block), and none is
// left at the end.
#ifndef BRELCONFIG_TOOL_EDIT_SECTIONS_H
#define BRELCONFIG_TOOL_EDIT_SECTIONS_H

#include "edit.h"

#include <cstddef>
#include <string_view>

// The text, into out (cleared first), without any stretch of the sections
// that changes name, or with rename every header of changes[0].section
// renamed to its key. Section "" has no header: only its entries' lines
// go, and the comments before the first header stay. no_such_section, for
// the first section named that has neither a header nor an entry (to
// rename: no header, and "" never counts as having one), unless
// if_exists leaves those out of a removal; section_exists, when the new
// name has either already; out_of_memory.
edit_result edit_sections(std::string_view text, const change *changes, std::size_t count,
                          bool rename, bool if_exists, byte_buffer &out) noexcept;

#endif
