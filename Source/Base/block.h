#pragma once
// The engine's allocator for its many small records. Requests of up to 2048 bytes come from
// free lists of 512 size classes (4-byte steps) fed by a pool of 4096-byte blocks; larger ones
// go to the C heap. A block has no header: whoever frees it passes the size again (any size
// that rounds up to the same multiple of 4). Safe to call from any thread.
//
// Blocks whose rounded size is a multiple of 8 start on an 8-byte boundary, so records that
// hold pointers can live in them; other blocks are 4-byte aligned.
#include <cstddef>
#include <cstdint>

void block_setup();                         // first call only; later calls change nothing
void* block_alloc(size_t size);             // null for size 0 or when memory runs out
void* block_calloc(size_t size);            // block_alloc, then `size` bytes set to zero
void block_free(void* block, size_t size);  // size 0 does nothing
void* block_alloc_sized(size_t size);       // keeps the size in front: free with block_free_sized
void block_free_sized(void* pointer);       // null does nothing
void block_log(const char* format, ...);    // diagnostic log: switched off, writes nothing

// ---- Inspection and test seams ------------------------------------------------------------
// Read-only views of the allocator's state, and switches only tests use.

int block_free_count(int size_class);  // blocks on the free list of class 1..512
uint32_t block_pool_left();            // bytes left in the current pool block

// Decides whether the source of pool blocks grants a request of `bytes`; it is asked for
// 4096 bytes, then for the sizes of the search for the largest block it will grant.
using block_heap_gate = bool (*)(uint32_t bytes);
void block_set_heap_gate_for_tests(block_heap_gate gate);  // null: grant while memory lasts

// After `count` more successful block_alloc calls every later one fails (negative: never).
void block_fail_after_for_tests(long count);

// Forgets every block and pool and restores the default gate; earlier blocks become invalid.
void block_reset_for_tests();
