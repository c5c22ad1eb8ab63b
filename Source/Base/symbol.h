#pragma once
// Interned names: one symbol per distinct name, found again without regard to case. A symbol
// carries typed value cells; class names bind to classes, method names to method numbers,
// replay command names to command numbers. Main thread only.
#include <cstdint>

// The value word is pointer-sized: it holds symbols and class records as well as numbers.
struct sCell {
    int32_t tag;
    intptr_t value;
};

enum : int32_t {
    CELL_INTEGER = 1,
    CELL_SYMBOL = 4,
    CELL_NIL = 8,
    CELL_OBJECT = 128,  // value: a world object id
    CELL_CLASS = 4096,  // value: a world class record
};

struct sSymbol {
    sCell value;       // nil at first
    sCell class_cell;  // nil at first
    sCell third;       // nil at first; unused
    sCell method;      // integer 0 at first: no method
    char* name;        // the spelling of the first request
};

// Names compare over at most 32 characters: a longer name never matches, so each request for
// it makes a new symbol.
sSymbol* getsym(const char* name);  // null only before set-up or for a null name
void freesym(sSymbol* symbol);      // frees it without unlisting it: for the tidy-up only

sCell cell_symbol(const char* name);
sCell cell_integer(int32_t number);
sCell cell_object(int32_t object_id);
sCell cell_class(void* class_record);
intptr_t cell_value(sCell cell);
sCell cell_nil();  // {CELL_NIL, the nil symbol}

// First step: the table and "nil". Second step, once the other engine modules are up: "t"
// and ")", whose value cells hold their own symbols.
void symbol_setup();
void symbol_setup_constants();
void symbol_tidyup();  // frees every symbol; set-up may run again

void symbol_log(const char* format, ...);  // diagnostic log: switched off, writes nothing
