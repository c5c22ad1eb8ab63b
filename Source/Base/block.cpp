// Block allocator: size-class free lists, a bump pool of 4096-byte blocks, splitting and
// merging of free blocks.
//
// Free blocks are linked through their first 4 bytes, and the smallest class is 4 bytes, so a
// link is a 32-bit offset, not a pointer. Pool blocks come from chunks of 1 MiB taken from the
// C heap as needed (they are the pool's "C heap"); an offset is the chunk's number and the
// place within it. The first 16 bytes of every chunk hold its number and are never a block:
// offset 0 ends a list, and blocks of two chunks never look adjacent.
//
// The load thread allocates through host operations while the main thread runs frames, so
// every call holds one mutex.
#include "Source/Base/block.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

constexpr uint32_t kGranule = 4;
constexpr uint32_t kLargestSmall = 2048;     // larger requests go to the C heap
constexpr int kLastClass = 512;              // class k holds blocks of 4k bytes
constexpr int kClassCount = kLastClass + 1;  // class 0 holds nothing
constexpr uint32_t kPoolBlockBytes = 4096;
constexpr int kSpareSlots = 8;
constexpr int kChunkShift = 20;
constexpr uint32_t kChunkBytes = 1u << kChunkShift;
constexpr uint32_t kMaxChunks = 4096;  // all a 32-bit offset can reach: 4 GiB
constexpr uint32_t kChunkFirst = 16;   // the chunk's number, then the first block
constexpr uint32_t kGrantStep = 8;     // grants keep the chunk 8-byte aligned

struct sSpare_region {
    uint32_t start;
    uint32_t length;
};

struct sBlock_state {
    std::mutex lock;
    bool is_setup = false;
    uint32_t heads[kClassCount] = {};
    uint32_t pool_next = 0;
    uint32_t pool_left = 0;
    sSpare_region spare[kSpareSlots] = {};
    int spare_count = 0;
    unsigned char* chunks[kMaxChunks] = {};
    uint32_t chunks_made = 0;  // taken from the C heap; kept for good
    uint32_t chunks_used = 0;  // the last of these is being granted from
    uint32_t grant_next = 0;   // offset of the next byte to grant
    uint32_t grant_left = 0;   // bytes left to grant in the current chunk
    block_heap_gate gate = nullptr;
    long fail_after = -1;
};

sBlock_state blk;

uint32_t round_up(uint32_t value, uint32_t step) {
    return (value + step - 1) / step * step;
}

unsigned char* at(uint32_t offset) {
    return blk.chunks[offset >> kChunkShift] + (offset & (kChunkBytes - 1));
}

uint32_t offset_of(const void* block) {
    auto address = reinterpret_cast<uintptr_t>(block);
    uintptr_t base = address & ~uintptr_t(kChunkBytes - 1);
    uint32_t number;
    std::memcpy(&number, reinterpret_cast<const void*>(base), sizeof number);
    return (number << kChunkShift) | uint32_t(address - base);
}

bool next_chunk() {
    uint32_t number = blk.chunks_used;
    if (number == kMaxChunks) return false;
    if (number == blk.chunks_made) {
        // Aligned to its size, so a block finds its chunk's number from its own address.
        auto* chunk = static_cast<unsigned char*>(std::aligned_alloc(kChunkBytes, kChunkBytes));
        if (!chunk) return false;
        std::memcpy(chunk, &number, sizeof number);
        blk.chunks[number] = chunk;
        ++blk.chunks_made;
    }
    blk.chunks_used = number + 1;
    blk.grant_next = (number << kChunkShift) + kChunkFirst;
    blk.grant_left = kChunkBytes - kChunkFirst;
    return true;
}

// Links are read and written by copy: the block's own type is the caller's business.
uint32_t link_of(uint32_t offset) {
    uint32_t next;
    std::memcpy(&next, at(offset), sizeof next);
    return next;
}

void set_link(uint32_t offset, uint32_t next) {
    std::memcpy(at(offset), &next, sizeof next);
}

void push(int size_class, uint32_t offset) {
    set_link(offset, blk.heads[size_class]);
    blk.heads[size_class] = offset;
}

uint32_t pop(int size_class) {
    uint32_t offset = blk.heads[size_class];
    if (offset) blk.heads[size_class] = link_of(offset);
    return offset;
}

// Frees a region of 4..2048 bytes onto its class. A region whose length is a multiple of 8
// but which starts off the 8-byte boundary gives its first 4 bytes to class 1, so that every
// block on an even class stays 8-byte aligned.
void push_region(uint32_t offset, uint32_t bytes) {
    if (bytes % 8 == 0 && offset % 8 != 0) {
        push(1, offset);
        offset += kGranule;
        bytes -= kGranule;
    }
    if (bytes) push(int(bytes / kGranule), offset);
}

// ---- The pool's source ----------------------------------------------------------------------

uint32_t heap_take(uint32_t bytes) {
    if (bytes == 0) return 0;
    if (blk.gate && !blk.gate(bytes)) return 0;
    uint32_t need = round_up(bytes, kGrantStep);
    // The rest of a chunk too short for the request is left unused.
    if ((blk.chunks_used == 0 || need > blk.grant_left) && !next_chunk()) return 0;
    if (need > blk.grant_left) return 0;
    uint32_t offset = blk.grant_next;
    blk.grant_next += need;
    blk.grant_left -= need;
    return offset;
}

// Only the latest grant can be given back, which is all the search below does.
void heap_give_back(uint32_t offset, uint32_t bytes) {
    uint32_t need = round_up(bytes, kGrantStep);
    if (offset + need == blk.grant_next) {
        blk.grant_next = offset;
        blk.grant_left += need;
    }
}

// The largest block the source will grant, found by bisection; 0 when it grants nothing.
uint32_t heap_take_largest(uint32_t* granted) {
    uint32_t step = 2048;
    uint32_t size = 2048;
    for (;;) {
        uint32_t offset = size >= kGranule ? heap_take(size) : 0;
        if (offset) {
            if (step < 8) {
                *granted = size;
                return offset;
            }
            heap_give_back(offset, size);
            step /= 2;
            size += step;
        } else {
            if (size < 8) return 0;
            if (step > 8) step /= 2;
            size -= step;
        }
    }
}

// ---- The pool --------------------------------------------------------------------------------

void retire_pool_tail() {
    uint32_t tail = blk.pool_left / kGranule * kGranule;
    if (tail > kLargestSmall) {
        if (blk.spare_count < kSpareSlots) blk.spare[blk.spare_count++] = {blk.pool_next, tail};
    } else if (tail > 0) {
        push_region(blk.pool_next, tail);
    }
    blk.pool_next = 0;
    blk.pool_left = 0;
}

// Bytes of padding needed in front of the pool's next byte for a block of `size`.
uint32_t pool_padding(uint32_t size) {
    return (size % 8 == 0 && blk.pool_next % 8 != 0) ? kGranule : 0;
}

uint32_t carve(uint32_t size) {
    uint32_t pad = pool_padding(size);
    if (pad) push(1, blk.pool_next);
    uint32_t offset = blk.pool_next + pad;
    blk.pool_next = offset + size;
    blk.pool_left -= size + pad;
    return offset;
}

uint32_t carve_from_pool(uint32_t size) {
    if (blk.pool_next && blk.pool_left >= size + pool_padding(size)) return carve(size);

    uint32_t start = 0;
    uint32_t length = 0;
    for (int i = 0; i < blk.spare_count; ++i) {
        if (blk.spare[i].length >= size) {
            start = blk.spare[i].start;
            length = blk.spare[i].length;
            for (int j = i + 1; j < blk.spare_count; ++j) blk.spare[j - 1] = blk.spare[j];
            --blk.spare_count;
            break;
        }
    }
    if (!start) {
        start = heap_take(kPoolBlockBytes);
        length = start ? kPoolBlockBytes : 0;
        if (!start) start = heap_take_largest(&length);
    }

    retire_pool_tail();
    if (!start) return 0;
    blk.pool_next = start;
    blk.pool_left = length;
    if (length < size + pool_padding(size)) return 0;
    return carve(size);
}

// ---- Splitting and merging -------------------------------------------------------------------

// Takes the largest free block above the request's class, not the closest fit.
uint32_t split_largest(int size_class) {
    for (int j = kLastClass; j > size_class; --j) {
        uint32_t block = pop(j);
        if (!block) continue;
        uint32_t result = block;
        uint32_t rest = (j - size_class) * kGranule;
        if (size_class % 2 == 0 && block % 8 != 0) {
            push(1, block);
            result += kGranule;
            rest -= kGranule;
        }
        if (rest) push_region(result + size_class * kGranule, rest);
        return result;
    }
    return 0;
}

// Unlinks the first block on list `c`, other than `b`, that touches b (which is 4i bytes long).
// A join that would leave a multiple of 8 bytes off the 8-byte boundary is not made: the
// even classes must stay aligned.
uint32_t unlink_neighbour(int c, uint32_t b, int i) {
    bool any_start = ((i + c) * kGranule) % 8 != 0;
    uint32_t prev = 0;
    for (uint32_t n = blk.heads[c]; n; prev = n, n = link_of(n)) {
        if (n == b) continue;
        uint32_t lower = n < b ? n : b;
        if (!any_start && lower % 8 != 0) continue;
        if (n + c * kGranule == b || n == b + i * kGranule) {
            if (prev)
                set_link(prev, link_of(n));
            else
                blk.heads[c] = link_of(n);
            return n;
        }
    }
    return 0;
}

// One pass joining adjacent free blocks. Joined blocks land on higher classes that the same
// pass visits later, so joins cascade; nothing reaches 2048 bytes.
void merge_pass() {
    for (int i = 1; i < kLastClass; ++i) {
        uint32_t kept_head = 0;
        uint32_t kept_tail = 0;
        while (uint32_t b = pop(i)) {
            bool joined = false;
            for (int c = i; i + c < kLastClass; ++c) {
                uint32_t n = unlink_neighbour(c, b, i);
                if (!n) continue;
                push(i + c, n < b ? n : b);
                joined = true;
                break;
            }
            if (joined) continue;
            set_link(b, 0);
            if (kept_tail)
                set_link(kept_tail, b);
            else
                kept_head = b;
            kept_tail = b;
        }
        blk.heads[i] = kept_head;
    }
}

uint32_t alloc_small(uint32_t size) {
    int k = int(size / kGranule);
    if (uint32_t b = pop(k)) return b;
    if (uint32_t b = carve_from_pool(size)) return b;
    if (uint32_t b = split_largest(k)) return b;
    merge_pass();
    if (uint32_t b = pop(k)) return b;
    return split_largest(k);
}

}  // namespace

void block_setup() {
    std::lock_guard<std::mutex> hold(blk.lock);
    if (blk.is_setup) return;
    std::memset(blk.heads, 0, sizeof blk.heads);
    blk.is_setup = true;
}

void* block_alloc(size_t size) {
    if (size == 0 || size > SIZE_MAX - kGranule) return nullptr;
    size_t rounded = (size + kGranule - 1) / kGranule * kGranule;

    std::lock_guard<std::mutex> hold(blk.lock);
    if (blk.fail_after == 0) return nullptr;
    void* block = nullptr;
    if (rounded > kLargestSmall) {
        block = std::malloc(rounded);
    } else if (uint32_t offset = alloc_small(uint32_t(rounded))) {
        block = at(offset);
    }
    if (block && blk.fail_after > 0) --blk.fail_after;
    return block;
}

void* block_calloc(size_t size) {
    void* block = block_alloc(size);
    if (block) std::memset(block, 0, size);
    return block;
}

void block_free(void* block, size_t size) {
    if (size == 0 || !block || size > SIZE_MAX - kGranule) return;
    size_t rounded = (size + kGranule - 1) / kGranule * kGranule;
    if (rounded > kLargestSmall) {
        std::free(block);
        return;
    }
    std::lock_guard<std::mutex> hold(blk.lock);
    push(int(rounded / kGranule), offset_of(block));
}

// The size sits in the 4 bytes right in front of the pointer. Sizes that are a multiple of 8
// get 8 bytes in front, so the pointer keeps the block's 8-byte alignment.
void* block_alloc_sized(size_t size) {
    if (size == 0 || size > UINT32_MAX - 16) return nullptr;
    uint32_t rounded = round_up(uint32_t(size), kGranule);
    uint32_t front = rounded % 8 == 0 ? 8 : 4;
    auto* block = static_cast<unsigned char*>(block_alloc(rounded + front));
    if (!block) return nullptr;
    std::memcpy(block + front - 4, &rounded, sizeof rounded);
    return block + front;
}

void block_free_sized(void* pointer) {
    if (!pointer) return;
    uint32_t rounded;
    std::memcpy(&rounded, static_cast<unsigned char*>(pointer) - 4, sizeof rounded);
    uint32_t front = rounded % 8 == 0 ? 8 : 4;
    block_free(static_cast<unsigned char*>(pointer) - front, rounded + front);
}

void block_log(const char*, ...) {}

int block_free_count(int size_class) {
    if (size_class < 1 || size_class > kLastClass) return 0;
    std::lock_guard<std::mutex> hold(blk.lock);
    int count = 0;
    for (uint32_t b = blk.heads[size_class]; b; b = link_of(b)) ++count;
    return count;
}

uint32_t block_pool_left() {
    std::lock_guard<std::mutex> hold(blk.lock);
    return blk.pool_left;
}

void block_set_heap_gate_for_tests(block_heap_gate gate) {
    std::lock_guard<std::mutex> hold(blk.lock);
    blk.gate = gate;
}

void block_fail_after_for_tests(long count) {
    std::lock_guard<std::mutex> hold(blk.lock);
    blk.fail_after = count;
}

void block_reset_for_tests() {
    std::lock_guard<std::mutex> hold(blk.lock);
    std::memset(blk.heads, 0, sizeof blk.heads);
    blk.pool_next = 0;
    blk.pool_left = 0;
    blk.spare_count = 0;
    blk.chunks_used = 0;
    blk.grant_next = 0;
    blk.grant_left = 0;
    blk.gate = nullptr;
    blk.fail_after = -1;
}
