/*
 * Tells malloc to retain freed memory, making both settings even if the first fails.
 */
#include "baselib/memory_reuse.h"

#include <malloc.h>

bool KeepFreedMemoryForReuse()
{
    const bool blocks = mallopt(M_MMAP_THRESHOLD, static_cast<int>(HEAP_BLOCK_LIMIT)) == 1;
    const bool top = mallopt(M_TRIM_THRESHOLD, static_cast<int>(HEAP_KEPT_FREE_TOP)) == 1;
    return blocks && top;
}
