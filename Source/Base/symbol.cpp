// Symbol table: 503 buckets of entries {next, own copy of the name, symbol}, hashed on the
// lower-cased name.
#include "Source/Base/symbol.h"

#include <cstring>

#include "Source/Base/block.h"
#include "Source/Base/stop.h"

namespace {

constexpr int kBuckets = 503;
constexpr int kLongestName = 32;

struct sSymbol_entry {
    sSymbol_entry* next;
    char* name;
    sSymbol* symbol;
};

// is_setup guards every lookup, and constants_setup keeps the constants from being bound twice;
// symbol_tidyup clears both, so set-up can run again.
struct sSymbol_state {
    bool is_setup = false;
    bool constants_setup = false;
    sSymbol_entry* buckets[kBuckets] = {};
    sSymbol* nil = nullptr;
};

sSymbol_state sym;

// Names are ASCII; locale rules must not change which bucket a name lands in.
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Bytes above 127 count as negative codes; the remainder is folded back into 0..502.
int bucket_of(const char* name) {
    long sum = 0;
    for (; *name; ++name) sum += static_cast<signed char>(lower(*name));
    return int((sum % kBuckets + kBuckets) % kBuckets);
}

// Equal ignoring case, looking at no more than 32 characters: a longer name never matches.
bool names_equal(const char* a, const char* b) {
    // Index 32 is included so that a 32-character name reaches its terminator and can match. Where
    // one name ends first the characters differ, so nothing past its end is read.
    for (int i = 0; i <= kLongestName; ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
        if (a[i] == '\0') return true;
    }
    return false;
}

char* copy_name(const char* name) {
    size_t bytes = std::strlen(name) + 1;
    auto* copy = static_cast<char*>(block_alloc(bytes));
    if (!copy) stop("Failed to block_alloc string size %s\n", name);
    std::memcpy(copy, name, bytes);
    return copy;
}

// Blocks carry no size, so it is worked out again from the text; a name must keep its length
// between copy_name and here.
void free_name(char* name) {
    block_free(name, std::strlen(name) + 1);
}

// nil is a parameter because the nil symbol is filled before sym.nil is set, and its cells must
// point to itself.
void fill_symbol(sSymbol* symbol, const char* name, sSymbol* nil) {
    const sCell nil_cell = {CELL_NIL, reinterpret_cast<intptr_t>(nil)};
    symbol->value = nil_cell;
    symbol->class_cell = nil_cell;
    symbol->third = nil_cell;
    symbol->method = cell_integer(0);
    symbol->name = copy_name(name);
}

// The entry gets its own copy of the name, apart from the symbol's, so tidy-up frees the two
// separately. New entries go to the front of the bucket.
void enter(int bucket, const char* name, sSymbol* symbol) {
    auto* entry = static_cast<sSymbol_entry*>(block_alloc(sizeof(sSymbol_entry)));
    if (!entry) stop("Failed to block_alloc hash entry\n");
    entry->symbol = symbol;
    entry->name = copy_name(name);
    entry->next = sym.buckets[bucket];
    sym.buckets[bucket] = entry;
}

// The symbol's value becomes a cell that refers to the same symbol, replacing the nil that
// fill_symbol gave it.
sSymbol* bind_to_itself(const char* name) {
    sSymbol* symbol = getsym(name);
    if (symbol) symbol->value = {CELL_SYMBOL, reinterpret_cast<intptr_t>(symbol)};
    return symbol;
}

}  // namespace

// Looks the name up and enters it when absent, so asking for an unknown name creates a symbol
// whose value is nil. The spelling used first is the one kept. Running out of memory ends in stop.
sSymbol* getsym(const char* name) {
    if (!sym.is_setup) {
        debug_log("WARNING", "getsym called before symbol set-up");
        return nullptr;
    }
    if (!name) return nullptr;
    int bucket = bucket_of(name);
    for (sSymbol_entry* entry = sym.buckets[bucket]; entry; entry = entry->next) {
        if (names_equal(entry->name, name)) return entry->symbol;
    }

    auto* symbol = static_cast<sSymbol*>(block_alloc(sizeof(sSymbol)));
    if (!symbol) stop("Failed to block_alloc symbol %s\n", name);
    fill_symbol(symbol, name, sym.nil);
    enter(bucket, name, symbol);
    symbol_log("getsym  %s\n", name);
    return symbol;
}

// Frees the symbol and its name but leaves the table entry alone, so whoever calls this must also
// drop the entry, as symbol_tidyup does.
void freesym(sSymbol* symbol) {
    if (!symbol) return;
    symbol_log("freesym %s\n", symbol->name ? symbol->name : "---");
    if (symbol->name) free_name(symbol->name);
    block_free(symbol, sizeof(sSymbol));
}

// Enters the name if it is new; before set-up getsym returns null and the cell holds 0.
sCell cell_symbol(const char* name) {
    return {CELL_SYMBOL, reinterpret_cast<intptr_t>(getsym(name))};
}

sCell cell_integer(int32_t number) {
    return {CELL_INTEGER, number};
}

sCell cell_object(int32_t object_id) {
    return {CELL_OBJECT, object_id};
}

// The cell keeps only the address, so the record must outlive it.
sCell cell_class(void* class_record) {
    return {CELL_CLASS, reinterpret_cast<intptr_t>(class_record)};
}

intptr_t cell_value(sCell cell) {
    return cell.value;
}

sCell cell_nil() {
    return {CELL_NIL, reinterpret_cast<intptr_t>(sym.nil)};
}

void symbol_setup() {
    if (sym.is_setup) {
        debug_log("WARNING", "Symbol table set up when already set up");
        return;
    }
    for (auto& bucket : sym.buckets) bucket = nullptr;
    // Built by hand because getsym refuses to work until is_setup is true and takes the nil for
    // new symbols from sym.nil.
    auto* nil = static_cast<sSymbol*>(block_alloc(sizeof(sSymbol)));
    if (!nil) stop("Failed to alloc nil symbol");
    fill_symbol(nil, "nil", nil);
    sym.nil = nil;
    enter(bucket_of("nil"), "nil", nil);
    sym.is_setup = true;
}

void symbol_setup_constants() {
    // The table must exist first, or getsym would return null and nothing would be bound.
    if (!sym.is_setup || sym.constants_setup) {
        debug_log("WARNING", "Symbol constants set up illegally");
        return;
    }
    bind_to_itself("t");
    bind_to_itself(")");
    sym.constants_setup = true;
}

// Every symbol pointer handed out by getsym, and every cell holding one, is invalid afterwards.
void symbol_tidyup() {
    if (!sym.is_setup) {
        debug_log("WARNING", "Symbol table tidied up when not set up");
        return;
    }
    for (auto& bucket : sym.buckets) {
        sSymbol_entry* entry = bucket;
        while (entry) {
            // Read first, because freeing the entry overwrites its first bytes, where next is
            // stored.
            sSymbol_entry* next = entry->next;
            freesym(entry->symbol);
            free_name(entry->name);
            block_free(entry, sizeof(sSymbol_entry));
            entry = next;
        }
        bucket = nullptr;
    }
    // The nil symbol was freed with its bucket, so the pointer must not outlive the loop.
    sym.nil = nullptr;
    sym.is_setup = false;
    sym.constants_setup = false;
}

// The body is empty, so callers' messages are never formatted, though their arguments are still
// evaluated.
void symbol_log(const char*, ...) {}
