// How the program's heap treats freed memory.
//
// The routing database is freed and filled again as a whole (an OMC reload, a profile load, a new main window), and
// so are the windows' drawing buffers. By default the C library hands a freed block of more than 128 KiB, and the
// free top of the heap past 128 KiB, back to the system; the next fill then takes every page anew, one page fault
// each (some microseconds each on a virtual machine). The program keeps freed memory for its next use instead:
// blocks below 32 MiB come from the heap, and the heap keeps up to 256 MiB of free top.
#pragma once

#include <cstddef>

constexpr std::size_t HEAP_BLOCK_LIMIT = 32u << 20;     // larger blocks are mapped on their own and unmapped on free
constexpr std::size_t HEAP_KEPT_FREE_TOP = 256u << 20;  // free heap top kept for the next use

// Called once at the program's start, before any window or database exists. True when the library took the settings.
bool KeepFreedMemoryForReuse();
