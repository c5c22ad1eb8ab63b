#pragma once
// World object classes: a small message-passing runtime on the symbol table. A selector is a
// symbol whose method cell holds a method number shared by every class; an object is addressed
// by its id; a class is a table of routines indexed by method number, copied from its parent.
// The shape animation sends its hook selector by these rules. Main thread only.
#include <cstdint>

#include "Include/Geometry.h"

struct sFile;
struct sShape_def;
struct sSymbol;
struct sView_element;

inline constexpr int32_t kWorldMethods = 600;   // method numbers 1..599
inline constexpr int32_t kWorldClasses = 1024;  // class table entries, from entry 1
inline constexpr int32_t kWorldObjects = 100;   // object ids 1..99
inline constexpr int32_t kWorldClassRecord = 2460;
inline constexpr int32_t kWorldBodyChars = 1024;  // a world file record's body text

// Every routine takes the object id and up to two arguments; the arity says how many count.
using world_method_fn = intptr_t (*)(int32_t id, intptr_t first, intptr_t second);

struct sWorld_class {
    char name[16];
    int32_t record_size;    // kWorldClassRecord
    int32_t instance_size;  // bytes of an object's instance data
    sWorld_class* parent;
    int32_t highest_method;  // highest method number bound in this class
    world_method_fn methods[kWorldMethods];
    world_method_fn* second_table;  // only when the parent has one; none of ours does
};

// Instance data. "Base" flags: 1 moved, 0x10 attached, 0x20 changed, 0x40 set by the "Mobile"
// reset.
enum : int32_t {
    kWorldMoved = 0x1,
    kWorldAttached = 0x10,
    kWorldChanged = 0x20,
    kWorldMobileReset = 0x40,
};

struct sWorld_base {
    sVector position;
    sSymbol* name;
    int32_t flags;
};

struct sWorld_thing : sWorld_base {
    int32_t draw_flags;    // the low byte becomes the flag byte of the object's view element
    sMatrix* orientation;  // points at `matrix` below
    sMatrix matrix;
    int32_t radius, centre_height, half_extent;  // from the shape
    int32_t saved;
    sShape_def* shape;
    sView_element* element;
};

struct sWorld_mobile : sWorld_thing {
    int32_t values[10];  // kept by its state methods
};

// The text a world file record's body carries, handed to "fd_read" and "fd_write".
struct sWorld_text {
    int32_t length;
    char* text;
};

// ---- Set-up --------------------------------------------------------------------------------
void world_setup();   // tables cleared; the next class number is 1
void world_start();   // the selectors, "Base", "World" and "Mobile", "class_init" to all
void world_tidyup();  // frees classes, objects and lists; set-up may run again

// ---- Classes and methods -------------------------------------------------------------------
// Null when the table is full or memory runs out. Starts as a copy of its parent.
sWorld_class* world_new_class(int32_t record_size, const char* name, int32_t instance_size,
                              sWorld_class* parent);
// The selector's method number; stops the process when 600 are in use or the arity differs
// from the one entered earlier.
int32_t world_add_method(sWorld_class* world_class, const char* selector, int32_t arity,
                         world_method_fn routine);
sWorld_class* world_find_class(const char* name);

// ---- Sending -------------------------------------------------------------------------------
// 0 when the id holds no object, the selector has no method number or the arity differs.
intptr_t world_send(int32_t id, sSymbol* selector);
intptr_t world_send_arg(int32_t id, sSymbol* selector, intptr_t argument);
// Runs that class's method on the object (calls to the parent class).
intptr_t world_class_call(sWorld_class* world_class, int32_t id, sSymbol* selector,
                          intptr_t argument);
// Runs the class's method of the method number being run.
intptr_t world_current_method_call(sWorld_class* world_class, int32_t id, intptr_t argument);
intptr_t world_class_send(sWorld_class* world_class, sSymbol* selector);  // arity 0
void world_broadcast(sSymbol* selector);  // a class send to every class

// ---- Objects -------------------------------------------------------------------------------
// Nothing in the system creates world objects; these hand out ids from the free chain and
// raise the highest valid id, so extensions and tests can. 0 when the table is full.
int32_t world_create_object(sWorld_class* world_class);
void* world_object_data(int32_t id);  // null when the id holds no object
sWorld_class* world_object_class(int32_t id);
int32_t world_highest_id();

// ---- Utilities the host passes on ----------------------------------------------------------
// A value kept here for plug-ins (the host's world value).
int32_t world_value();
void world_set_value(int32_t value);

uint32_t world_random();
int32_t world_random_percent();  // 0..99
void world_random_reset();       // the start state (0)
// The distance of the point from the orientation's forward axis through the origin, or -1
// when the point lies farther than `range` from the origin; moves the point onto the axis.
int32_t world_distance_from_axis(const sVector* origin, const sMatrix* orientation, sVector* point,
                                 int32_t range);
