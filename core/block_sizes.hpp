// Internal helper: the sizes of the blocks the allocators give, kept once the caller asks for
// them (ZARNKeepBlockSizes) so that a copy into a block can be checked against its end.
#ifndef ZARN_BLOCK_SIZES_HPP
#define ZARN_BLOCK_SIZES_HPP

#include <stddef.h>

namespace zarn::detail {

// Records the block p of bytes bytes (nothing when sizes are not kept or p is NULL).
void noteBlock(const void *p, size_t bytes);
// Forgets the block that starts at p, before it is released; gives the size it had (0 when
// unknown).
size_t forgetBlock(const void *p);

}  // namespace zarn::detail

#endif
