// World object classes: registration, sending, the three built-in classes and their state and
// world-file records, the random generator and the distance from an axis.
#include "Source/World/world_class.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <new>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Source/Base/block.h"
#include "Source/Base/engine_list.h"
#include "Source/Base/stop.h"
#include "Source/Base/symbol.h"
#include "Source/FileIO/fileio.h"
#include "Source/Graph/fixmath.h"
#include "Source/Graph/view.h"
#include "Source/World/shape.h"

namespace {

// Objects live in a fixed table and are known by small integer ids; a message is a symbol whose
// method number indexes the table of routines in the object's class. A send goes through deliver,
// which finds the object and its class, and run, which records the method number while the routine
// works on the object's data. One shared struct, world, holds the classes, objects, lists and
// random state. world_setup must come before world_start, and world_tidyup undoes both. The savers
// and loaders of a class call those of its parent first, so text is read back in the order it was
// written.
constexpr int32_t kWordChars = 32;  // words and quoted names in state and world files
constexpr double kUnitsPerMetre = 1024.0;
// Reading multiplies by this and writing divides by it: 90 degrees become 16380 units and come
// back as 90.
constexpr double kAngleUnitsPerDegree = 182.0;

// A slot counts as taken while world_class is set. data is still null when "create" is sent and is
// null again after "destroy", so a taken slot may have no data.
struct sWorld_object {
    sWorld_class* world_class;
    void* data;
};

// Index 0 is left unused for classes, methods and objects, so 0 can mean "none" in ids, method
// numbers and the free chain.
struct sWorld_module {
    sWorld_class* classes[kWorldClasses];
    int32_t next_class;
    sWorld_class* last_class;  // the class created last, for the registration check
    // One arity per selector, shared by all classes: 0 for a class method, 1 for a plain send, 2
    // for a send with an argument.
    int32_t arity[kWorldMethods];
    sSymbol* selectors[kWorldMethods];
    int32_t next_method;
    // Number of the method now running, 0 outside any; world_current_method_call uses it to run
    // the same method of another class.
    int32_t current_method;
    sWorld_object objects[kWorldObjects];
    int32_t next_free[kWorldObjects];  // the free chain: 1, 2, ..., 99, then 0
    int32_t free_head;
    // Goes up as ids are handed out and does not come down when they are freed; object_at refuses
    // ids above it.
    int32_t highest_id;
    sList_node* attached;
    sList_node* attached_walk;  // the update walk's position in the attached list
    sList_node* changed;
    sList_node* third;
    uint32_t random;
    int32_t value;  // the host's world value
};

sWorld_module world;

// The number is kept in the symbol itself, so finding a method takes no search. Anything that is
// not a number inside the method tables gives 0, which callers treat as "no such method".
int32_t method_number(const sSymbol* selector) {
    if (!selector || selector->method.tag != CELL_INTEGER) return 0;
    const intptr_t number = selector->method.value;
    return number > 0 && number < kWorldMethods ? int32_t(number) : 0;
}

sSymbol* selector(const char* name) {
    return getsym(name);
}

// Accepts any integer: 0, negative, too large or free ids all give null, so methods and senders
// can pass on an id without testing it first.
sWorld_object* object_at(int32_t id) {
    if (id < 1 || id > world.highest_id || id >= kWorldObjects) return nullptr;
    sWorld_object* object = &world.objects[id];
    return object->world_class ? object : nullptr;
}

// The cast is unchecked, so tData must be the record of the object's class or of one of its
// ancestors. Null means no such object, or one without data yet.
template <class tData>
tData* data_of(int32_t id) {
    return static_cast<tData*>(world_object_data(id));
}

// The previous number is put back afterwards because methods send to other objects: if "detach"
// sends "detaching", the number of "detach" is current again once that send returns.
intptr_t run(world_method_fn routine, int32_t number, int32_t id, intptr_t first, intptr_t second) {
    const int32_t saved = world.current_method;
    world.current_method = number;
    const intptr_t result = routine(id, first, second);
    world.current_method = saved;
    return result;
}

// A plain send has arity 1, a send with an argument 2. Without a method of its own the class's
// "default_method_1" runs, given the selector, when its arity is one more.
intptr_t deliver(int32_t id, sSymbol* sel, int32_t send_arity, intptr_t argument) {
    sWorld_object* object = object_at(id);
    const int32_t number = method_number(sel);
    // A selector declared with another arity is answered with 0 and its routine is not run, so 0
    // can mean "not delivered" as well as a real answer.
    if (!object || !number || world.arity[number] != send_arity) return 0;
    if (world_method_fn routine = object->world_class->methods[number])
        return run(routine, number, id, argument, 0);
    // Since a name has a single arity, "default_method_1" can back up one kind of send only:
    // declared with arity 2 it catches plain sends, with arity 3 sends with an argument.
    const int32_t fallback = method_number(getsym("default_method_1"));
    if (!fallback || world.arity[fallback] != send_arity + 1) return 0;
    world_method_fn routine = object->world_class->methods[fallback];
    if (!routine) return 0;
    // The selector takes the first argument's place and the sender's argument moves to the second.
    // The current method is then the fallback, not the selector that was sent.
    return run(routine, fallback, id, reinterpret_cast<intptr_t>(sel), argument);
}

// List entries are ids stored in the pointer itself and must not be dereferenced. A missing list
// is ignored, so joining before world_start has no effect.
void list_join_once(sList_node* list, int32_t id) {
    void* entry = reinterpret_cast<void*>(intptr_t(id));
    if (list && !list_contains(entry, list)) list_add_tail(entry, list);
}

void list_leave(sList_node* list, int32_t id) {
    if (!list) return;
    void* entry = reinterpret_cast<void*>(intptr_t(id));
    // The list is a ring with its own head as the end mark. Stopping at the first match is enough
    // because list_join_once keeps ids unique.
    for (sList_node* node = list->next; node != list; node = node->next) {
        if (node->data != entry) continue;
        // If the update walk stands on this node it is moved on first; otherwise it would be left
        // holding a node that is no longer in the list.
        if (list == world.attached && world.attached_walk == node) world.attached_walk = node->next;
        list_remove_node(node);
        return;
    }
}

// ---- Formatted records on engine files ------------------------------------------------------

bool print(sFile* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Text beyond 255 characters is cut and still reported as written: vsnprintf returns the length it
// wanted, which may exceed the buffer, hence the min.
bool print(sFile* file, const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (length < 0) return false;
    return sfwrite(file, line, 1, std::min<size_t>(size_t(length), sizeof line - 1));
}

// Stops at the first failure with the earlier entries already stored, so a caller that must not
// end up half changed scans into a local array first.
bool scan_ints(sFile* file, int32_t* out, int count) {
    for (int i = 0; i < count; ++i) {
        if (!sfscan_int(file, &out[i])) return false;
    }
    return true;
}

bool scan_real(sFile* file, double* out) {
    char word[kWordChars + 1];
    if (!sfscan_word(file, word, sizeof word)) return false;
    char* end = nullptr;
    *out = std::strtod(word, &end);
    // The whole word has to be one finite number: "1.5" passes, while "1.5x", "abc" and "inf" are
    // refused.
    return end != word && !*end && std::isfinite(*out);
}

// Limits the value before the cast, because converting a double outside the int32_t range is
// undefined. The fraction is dropped toward zero, so 1.9 gives 1.
int32_t clamp_to_int(double value) {
    return int32_t(std::clamp(value, double(INT32_MIN), double(INT32_MAX)));
}

const char* name_of(const sSymbol* symbol) {
    return symbol && symbol->name ? symbol->name : "nil";
}

// ---- "Base" --------------------------------------------------------------------------------

intptr_t base_create(int32_t id, intptr_t, intptr_t) {
    sWorld_object* object = object_at(id);
    if (!object) return 0;
    // The size comes from the object's own class, so a derived class that inherits this method
    // still gets its full, larger record. The answer is the id whatever the allocation gave;
    // world_create_object tests data itself.
    object->data = block_calloc(size_t(object->world_class->instance_size));
    return id;
}

// Frees the record but leaves the slot taken, so "remove" has to follow. A second call finds no
// data and answers 0.
intptr_t base_destroy(int32_t id, intptr_t, intptr_t) {
    sWorld_object* object = object_at(id);
    if (!object || !object->data) return 0;
    block_free(object->data, size_t(object->world_class->instance_size));
    object->data = nullptr;
    return id;
}

// Gives the id back at the front of the free chain, so the next object created reuses it. "detach"
// and "destroy" must come first, in that order: detaching needs the data, and the data pointer is
// overwritten here without being freed.
intptr_t base_remove(int32_t id, intptr_t, intptr_t) {
    if (!object_at(id)) return 0;
    world.objects[id] = sWorld_object{};
    world.next_free[id] = world.free_head;
    world.free_head = id;
    return id;
}

// The class name leads the record but base_load_state starts at the object's name, so whoever
// loads must read the class word first, which also tells which class to create.
intptr_t base_save_state(int32_t id, intptr_t file_word, intptr_t) {
    sFile* file = reinterpret_cast<sFile*>(file_word);
    sWorld_base* base = data_of<sWorld_base>(id);
    if (!file || !base) return 0;
    const char* class_name = world.objects[id].world_class->name;
    bool ok = base->name ? print(file, "%s %s\n", class_name, name_of(base->name))
                         : print(file, "%s nil\n", class_name);
    ok = ok && print(file, "%ld %ld %ld\n", long(base->position.x), long(base->position.y),
                     long(base->position.z));
    ok = ok && print(file, "%ld\n", long(base->flags));
    return ok ? id : 0;
}

intptr_t base_load_state(int32_t id, intptr_t file_word, intptr_t) {
    sFile* file = reinterpret_cast<sFile*>(file_word);
    sWorld_base* base = data_of<sWorld_base>(id);
    if (!file || !base) return 0;
    char word[kWordChars + 1];
    if (!sfscan_word(file, word, sizeof word)) return 0;
    base->name = getsym(word);
    // Binds the name to this id so that the object can be found through its symbol. "nil" marks an
    // unnamed object and must not be bound.
    if (base->name && base->name != getsym("nil")) base->name->value = cell_object(id);
    int32_t values[4];
    if (!scan_ints(file, values, 4)) return 0;
    base->position = sVector{values[0], values[1], values[2]};
    base->flags = values[3];
    return id;
}

// The buffer must hold at least 32 bytes; a longer name is cut to 31 characters and the
// terminator.
intptr_t base_print_name(int32_t id, intptr_t buffer_word, intptr_t) {
    char* buffer = reinterpret_cast<char*>(buffer_word);
    sWorld_base* base = data_of<sWorld_base>(id);
    if (!buffer || !base) return 0;
    std::snprintf(buffer, kWordChars, "%s", name_of(base->name));
    return id;
}

// ---- "World" -------------------------------------------------------------------------------

void take_extents(sWorld_thing* thing) {
    // Cleared first, so an object without a shape ends with zero extents instead of those of an
    // earlier shape.
    thing->radius = thing->centre_height = thing->half_extent = 0;
    const sShape_def* level = thing->shape;
    if (!level) return;
    while (level->next) level = level->next;
    // The extents come from the last level in the chain, whichever level is drawn later.
    const sShape_part& part = level->part;
    const int32_t shift = std::clamp(part.shift, 0, 30);
    // The farthest reach from the shape's origin along x or z, on either side; y is left out. A
    // box from -10 to 30 in x and -50 to 20 in z gives 50. The 64-bit casts keep the negation of
    // the lowest int32_t from overflowing.
    const int64_t half = std::max(
        {int64_t(part.box[3]), -int64_t(part.box[0]), int64_t(part.box[5]), -int64_t(part.box[2])});
    const int64_t centre = (int64_t(part.box[1]) + part.box[4]) / 2;
    // Part sizes are stored scaled down by a power of two: with shift 2, 50 becomes 200. The
    // product is formed in 64 bits and limited to the int32_t range.
    auto widen = [shift](int64_t value) {
        return int32_t(std::clamp<int64_t>(value * (int64_t(1) << shift), INT32_MIN, INT32_MAX));
    };
    thing->radius = widen(part.radius);
    thing->centre_height = widen(centre);
    thing->half_extent = widen(half);
}

// orientation is a pointer and normally aims at the object's own matrix. It has to be set before
// drawing, which is why world_create_object sends "reset" straight after "create".
intptr_t world_reset(int32_t id, intptr_t, intptr_t) {
    sWorld_thing* thing = data_of<sWorld_thing>(id);
    if (!thing) return 0;
    matrix_identity(&thing->matrix);
    thing->orientation = &thing->matrix;
    return id;
}

intptr_t world_attach(int32_t id, intptr_t, intptr_t) {
    sWorld_thing* thing = data_of<sWorld_thing>(id);
    if (!thing) return 0;
    // The flag stands for membership of the attached list and saves the search when already set.
    // Flag and list must change together, here and in world_detach.
    if (!(thing->flags & kWorldAttached)) {
        list_join_once(world.attached, id);
        thing->flags |= kWorldAttached;
    }
    return id;
}

// Each attached object, this one included if attached, is sent "detaching" with the leaving id
// while the lists still hold it, so others can drop their references before it goes.
intptr_t world_detach(int32_t id, intptr_t, intptr_t) {
    sWorld_thing* thing = data_of<sWorld_thing>(id);
    if (!thing) return 0;
    if (world.attached) {
        sSymbol* detaching = getsym("detaching");
        // A copy of the ids: a "detaching" method may itself detach.
        int32_t others[kWorldObjects];
        int32_t count = 0;
        for (sList_node* node = world.attached->next;
             node != world.attached && count < kWorldObjects; node = node->next)
            others[count++] = int32_t(reinterpret_cast<intptr_t>(node->data));
        for (int32_t i = 0; i < count; ++i) world_send_arg(others[i], detaching, id);
    }
    list_leave(world.attached, id);
    list_leave(world.changed, id);  // the changed mark goes with its flag
    thing->flags &= ~(kWorldAttached | kWorldChanged);
    return id;
}

// Default for "detaching" and "fd_write": does nothing and hands the argument back, so the sender
// gets a nonzero answer for a nonzero argument.
intptr_t answer_argument(int32_t, intptr_t argument, intptr_t) {
    return argument;
}

intptr_t draw_thing(int32_t id) {
    sWorld_thing* thing = data_of<sWorld_thing>(id);
    if (!thing) return 0;
    // The current element is passed in and the result replaces it, so a change of level is handled
    // in this one call; the result may be null.
    thing->element =
        shape_select_lod(thing->shape, &thing->position, thing->orientation, thing->element);
    if (thing->element) {
        // The element's owner is the level it shows (the animation relies on it); the object
        // that owns the element is kept in its user value.
        thing->element->user_value = id;
        // Only the low byte follows draw_flags: flags 0x1234 with draw flags 0x05 become 0x1205.
        thing->element->flags =
            (thing->element->flags & ~0xFFu) | (uint32_t(thing->draw_flags) & 0xFFu);
    }
    return 1;
}

// Same drawing as mobile_draw, but the answer is 0 where that one passes on draw_thing's 1.
intptr_t world_draw(int32_t id, intptr_t, intptr_t) {
    draw_thing(id);
    return 0;
}

// An object cannot hit itself, so its own id turns the value into 0; any other id lets the value
// through unchanged.
intptr_t world_hit(int32_t id, intptr_t other, intptr_t value) {
    return other == id ? 0 : value;
}

// Frees nothing: the object is flagged and queued once in the changed list, and stays usable until
// it is detached, destroyed and removed.
intptr_t world_kill(int32_t id, intptr_t, intptr_t) {
    sWorld_thing* thing = data_of<sWorld_thing>(id);
    if (!thing) return 0;
    thing->flags |= kWorldChanged;
    list_join_once(world.changed, id);
    return id;
}

intptr_t world_save_state(int32_t id, intptr_t file_word, intptr_t) {
    sFile* file = reinterpret_cast<sFile*>(file_word);
    sWorld_thing* thing = data_of<sWorld_thing>(id);
    if (!file || !thing || !base_save_state(id, file_word, 0)) return 0;
    // Written from the object's own matrix even if orientation points elsewhere; loading points
    // orientation back at that matrix.
    const int32_t* r = thing->matrix.r;
    bool ok = print(file, "%d %d %d %d %d %d %d %d %d\n", r[0], r[1], r[2], r[3], r[4], r[5], r[6],
                    r[7], r[8]);
    ok = ok && print(file, "%ld\n%ld\n%ld\n", long(thing->radius), long(thing->centre_height),
                     long(thing->saved));
    ok = ok && print(file, "\"%s\"\n", thing->shape ? thing->shape->name : "nil");
    return ok ? id : 0;
}

intptr_t world_load_state(int32_t id, intptr_t file_word, intptr_t) {
    sFile* file = reinterpret_cast<sFile*>(file_word);
    sWorld_thing* thing = data_of<sWorld_thing>(id);
    if (!file || !thing || !base_load_state(id, file_word, 0)) return 0;
    // The flags just loaded may carry the attached bit from when the record was saved, though this
    // object is not in the list yet. Left set, it would make world_attach below skip the join.
    thing->flags &= ~(kWorldAttached | kWorldChanged);
    // Scanned into locals so that a short record leaves the matrix and extents as they were.
    int32_t r[9], extents[3];
    if (!scan_ints(file, r, 9) || !scan_ints(file, extents, 3)) return 0;
    std::memcpy(thing->matrix.r, r, sizeof r);
    thing->orientation = &thing->matrix;
    thing->radius = extents[0];
    thing->centre_height = extents[1];
    thing->saved = extents[2];
    char name[kWordChars + 1];
    if (!sfscan_string(file, name, sizeof name)) return 0;
    thing->shape = shape_get_cached(name);
    world_attach(id, 0, 0);
    return id;
}

// The default ignores the body text and only attaches. world_file_read does not attach by itself,
// so a class that replaces "fd_read" also takes over this step.
intptr_t world_fd_read(int32_t id, intptr_t, intptr_t) {
    return world_attach(id, 0, 0);
}

// The file is closed first because stop does not return.
[[noreturn]] void bad_world_record(sFile* file, int32_t id) {
    sfclose(file);
    stop("Error during World file read (object id = %d)", id);
}

// Reads one record: position in metres, three whole angles in degrees, a shape name and a body in
// parentheses. Unlike the state loaders, which answer 0, a malformed record ends the program.
intptr_t world_file_read(int32_t id, intptr_t file_word, intptr_t) {
    sFile* file = reinterpret_cast<sFile*>(file_word);
    sWorld_thing* thing = data_of<sWorld_thing>(id);
    if (!file || !thing) return 0;
    // Sent before any field is read, so what a class sets here in position, shape or matrix is
    // overwritten by the record.
    world_send(id, getsym("pre_load"));
    double metres[3];
    int32_t degrees[3];
    char shape_name[kWordChars + 1];
    if (!scan_real(file, &metres[0]) || !scan_real(file, &metres[1]) ||
        !scan_real(file, &metres[2]) || !scan_ints(file, degrees, 3) ||
        !sfscan_word(file, shape_name, sizeof shape_name))
        bad_world_record(file, id);
    // A metre is 1024 units, so 1.5 is stored as 1536 and -2 as -2048.
    thing->position =
        sVector{clamp_to_int(metres[0] * kUnitsPerMetre), clamp_to_int(metres[1] * kUnitsPerMetre),
                clamp_to_int(metres[2] * kUnitsPerMetre)};
    thing->shape = shape_get_cached(shape_name);
    const sAspect angles{clamp_to_int(degrees[0] * kAngleUnitsPerDegree),
                         clamp_to_int(degrees[1] * kAngleUnitsPerDegree),
                         clamp_to_int(degrees[2] * kAngleUnitsPerDegree)};
    matrix_identity(&thing->matrix);
    matrix_from_angles(&thing->matrix, &angles);
    thing->orientation = &thing->matrix;
    take_extents(thing);

    // The body: from the first "(" to its matching ")", nested parentheses counted.
    int c;
    do c = sfgetc(file);
    while (c >= 0 && c != '(');
    if (c < 0) bad_world_record(file, id);
    char body[kWorldBodyChars + 1];
    int32_t length = 0;
    // Starts at 1 for the parenthesis already consumed. For "a (b) c )" it goes 1, 2, 1, 0 and the
    // body is "a (b) c ", inner parentheses kept.
    int32_t depth = 1;
    for (;;) {
        c = sfgetc(file);
        if (c < 0) bad_world_record(file, id);
        if (c == '(') ++depth;
        if (c == ')' && --depth == 0) break;
        // Tested after the closing parenthesis, so a body of exactly kWorldBodyChars characters is
        // accepted; the array's extra place holds the terminator.
        if (length == kWorldBodyChars) bad_world_record(file, id);
        body[length++] = char(c);
    }
    body[length] = '\0';
    // The text lies on this function's stack, so "fd_read" must copy whatever it wants to keep.
    sWorld_text text{length, body};
    world_send_arg(id, getsym("fd_read"), reinterpret_cast<intptr_t>(&text));
    world_send(id, getsym("post_load"));
    return id;
}

intptr_t world_file_write(int32_t id, intptr_t file_word, intptr_t) {
    sFile* file = reinterpret_cast<sFile*>(file_word);
    sWorld_thing* thing = data_of<sWorld_thing>(id);
    if (!file || !thing) return 0;
    sAspect angles{0, 0, 0};
    matrix_to_angles(thing->orientation ? thing->orientation : &thing->matrix, &angles);
    // Angles are saved as whole degrees, so small turns are lost: 100 units are written as 1 and
    // read back as 182.
    auto degrees = [](int32_t units) { return int32_t(std::lround(units / kAngleUnitsPerDegree)); };
    // Two decimals are coarser than a unit: 1000 units are written as 0.98 and read back as 1003.
    bool ok = print(file, "%0.2f %0.2f %0.2f ", thing->position.x / kUnitsPerMetre,
                    thing->position.y / kUnitsPerMetre, thing->position.z / kUnitsPerMetre);
    ok = ok && print(file, "%d %d %d ", degrees(angles.pitch), degrees(angles.heading),
                     degrees(angles.roll));
    // "nil" keeps the word count fixed, since world_file_read expects a shape name before the
    // body.
    ok = ok && (thing->shape ? print(file, "%s ", thing->shape->name) : print(file, "nil "));
    char body[kWorldBodyChars + 1] = {};
    sWorld_text text{0, body};
    // "fd_write" must fill the buffer it is given and set length, because the local array is what
    // gets printed. With the default method length stays 0 and the body is empty.
    world_send_arg(id, getsym("fd_write"), reinterpret_cast<intptr_t>(&text));
    // The length comes back from the class's method, so it is limited before it is used as an
    // index.
    const int32_t length = std::clamp(text.length, 0, kWorldBodyChars);
    body[length] = '\0';
    ok = ok && print(file, "( %s )\n", body);
    return ok ? id : 0;
}

// ---- "Mobile" ------------------------------------------------------------------------------

intptr_t mobile_reset(int32_t id, intptr_t, intptr_t) {
    if (!world_reset(id, 0, 0)) return 0;
    // data_of needs no test here: world_reset answers nonzero only when the data exists.
    data_of<sWorld_mobile>(id)->flags |= kWorldMobileReset;
    return id;
}

intptr_t answer_zero(int32_t, intptr_t, intptr_t) {
    return 0;
}

intptr_t mobile_draw(int32_t id, intptr_t, intptr_t) {
    return draw_thing(id);
}

// Adds ten integers after the World record. mobile_load_state scans them as one run of ten, so the
// order matters and the line breaks do not.
intptr_t mobile_save_state(int32_t id, intptr_t file_word, intptr_t) {
    sFile* file = reinterpret_cast<sFile*>(file_word);
    if (!world_save_state(id, file_word, 0)) return 0;
    const int32_t* v = data_of<sWorld_mobile>(id)->values;
    bool ok = print(file, "%ld %ld %ld\n", long(v[0]), long(v[1]), long(v[2]));
    ok = ok && print(file, "%d %d %d\n", v[3], v[4], v[5]);
    ok = ok && print(file, "%ld %ld %ld\n", long(v[6]), long(v[7]), long(v[8]));
    ok = ok && print(file, "%ld\n", long(v[9]));
    return ok ? id : 0;
}

// The World part has already attached the object when the ten values are read, so after a 0 from a
// short record it may still be in the attached list.
intptr_t mobile_load_state(int32_t id, intptr_t file_word, intptr_t) {
    if (!world_load_state(id, file_word, 0)) return 0;
    return scan_ints(reinterpret_cast<sFile*>(file_word), data_of<sWorld_mobile>(id)->values, 10)
               ? id
               : 0;
}

intptr_t mobile_video_record(int32_t id, intptr_t file_word, intptr_t) {
    sFile* file = reinterpret_cast<sFile*>(file_word);
    sWorld_mobile* mobile = data_of<sWorld_mobile>(id);
    if (!file || !mobile) return 0;
    const int32_t* r = mobile->matrix.r;
    bool ok = print(file, "(%d\n", id);
    ok = ok && print(file, "%ld %ld %ld\n", long(mobile->position.x), long(mobile->position.y),
                     long(mobile->position.z));
    ok = ok && print(file, "%d %d %d %d %d %d %d %d %d\n", r[0], r[1], r[2], r[3], r[4], r[5], r[6],
                     r[7], r[8]);
    ok = ok && print(file, ")\n");
    return ok ? id : 0;
}

// Reads from the position onward, so the caller must already have taken the "(" and the id that
// mobile_video_record wrote, and the ")" is left unread.
intptr_t mobile_video_replay(int32_t id, intptr_t file_word, intptr_t) {
    sFile* file = reinterpret_cast<sFile*>(file_word);
    sWorld_mobile* mobile = data_of<sWorld_mobile>(id);
    if (!file || !mobile) return 0;
    // Three for the position, then nine for the matrix.
    int32_t values[12];
    if (!scan_ints(file, values, 12)) return 0;
    mobile->position = sVector{values[0], values[1], values[2]};
    std::memcpy(mobile->matrix.r, values + 3, sizeof mobile->matrix.r);
    mobile->orientation = &mobile->matrix;
    mobile->flags &= ~kWorldMoved;
    // Moves what is already on view at once; without an element the new position shows at the next
    // draw.
    if (mobile->element) view_move_element(mobile->element, &mobile->position, mobile->orientation);
    return id;
}

intptr_t answer_one(int32_t, intptr_t, intptr_t) {
    return 1;
}

void make_base_class() {
    static const char* const kInterned[] = {
        "class_init",       "class_reset",      "reset",
        "create",           "destroy",          "remove",
        "save_state",       "load_state",       "pre_load",
        "post_load",        "video_record",     "video_replay",
        "video_silent",     "video_kill",       "default_method_1",
        "default_method_2", "default_method_3", "default_method_4",
        "default_method_5"};
    // Creates the symbols only; a selector gets its number when a class first adds a method under
    // that name.
    for (const char* name : kInterned) selector(name);
    sWorld_class* base = world_new_class(kWorldClassRecord, "Base", sizeof(sWorld_base), nullptr);
    world_add_method(base, "create", 1, base_create);
    world_add_method(base, "destroy", 1, base_destroy);
    world_add_method(base, "remove", 1, base_remove);
    world_add_method(base, "save_state", 2, base_save_state);
    world_add_method(base, "load_state", 2, base_load_state);
    world_add_method(base, "print_name", 2, base_print_name);
}

// "Base" must be complete by now, because a new class copies its parent's method table once and
// does not see later additions.
void make_world_class() {
    sWorld_class* thing =
        world_new_class(kWorldClassRecord, "World", sizeof(sWorld_thing), world_find_class("Base"));
    world_add_method(thing, "reset", 1, world_reset);
    world_add_method(thing, "attach", 1, world_attach);
    world_add_method(thing, "detach", 1, world_detach);
    world_add_method(thing, "detaching", 2, answer_argument);
    world_add_method(thing, "fd_write", 2, answer_argument);
    world_add_method(thing, "draw", 1, world_draw);
    world_add_method(thing, "hit", 3, world_hit);
    world_add_method(thing, "kill", 1, world_kill);
    world_add_method(thing, "video_kill", 1, world_kill);
    world_add_method(thing, "save_state", 2, world_save_state);
    world_add_method(thing, "load_state", 2, world_load_state);
    world_add_method(thing, "file_read", 2, world_file_read);
    world_add_method(thing, "fd_read", 2, world_fd_read);
    world_add_method(thing, "file_write", 2, world_file_write);
}

// Needs a finished "World": its table is copied, and two of its entries are also read directly
// below.
void make_mobile_class() {
    sWorld_class* thing = world_find_class("World");
    sWorld_class* mobile =
        world_new_class(kWorldClassRecord, "Mobile", sizeof(sWorld_mobile), thing);
    world_add_method(mobile, "reset", 1, mobile_reset);
    world_add_method(mobile, "check_collide", 1, answer_zero);
    world_add_method(mobile, "collide", 2, answer_zero);
    world_add_method(mobile, "draw", 1, mobile_draw);
    world_add_method(mobile, "save_state", 2, mobile_save_state);
    world_add_method(mobile, "load_state", 2, mobile_load_state);
    world_add_method(mobile, "video_record", 2, mobile_video_record);
    world_add_method(mobile, "video_replay", 2, mobile_video_replay);
    world_add_method(mobile, "video_silent", 1, answer_one);
    world_add_method(mobile, "fd_read", 2, thing->methods[method_number(getsym("fd_read"))]);
    world_add_method(mobile, "fd_write", 2, thing->methods[method_number(getsym("fd_write"))]);
}

}  // namespace

// ---- Set-up --------------------------------------------------------------------------------

namespace {

// Frees what the module holds and starts its tables again; the symbols are left alone.
void world_reset_tables() {
    // Data goes before the classes, since the size of each block is read from the object's class.
    for (int32_t id = 1; id < kWorldObjects; ++id) {
        sWorld_object& object = world.objects[id];
        if (object.world_class && object.data)
            block_free(object.data, size_t(object.world_class->instance_size));
    }
    for (int32_t i = 1; i < kWorldClasses; ++i) delete world.classes[i];
    for (sList_node* list : {world.attached, world.changed, world.third})
        if (list) list_destroy(list);
    // Also clears the random state and the host's value, not just the tables.
    world = sWorld_module{};
    world.next_class = 1;
    world.next_method = 1;
    world.highest_id = 1;
    for (int32_t id = 1; id < kWorldObjects; ++id)
        world.next_free[id] = id + 1 < kWorldObjects ? id + 1 : 0;
    world.free_head = 1;
}

}  // namespace

// Leaves empty tables; no class exists until world_start, and objects need a class.
void world_setup() {
    block_setup();
    world_reset_tables();
}

// Parents are made before their children, as each class looks up its parent by name. Objects
// should be attached only after this: while the list is missing, world_attach would set the flag
// without joining.
void world_start() {
    make_base_class();
    make_world_class();
    make_mobile_class();
    world_broadcast(getsym("class_init"));
    world.attached = list_create();
    world.changed = list_create();
    world.third = list_create();
    world.attached_walk = world.attached;
    static const char* const kInterned[] = {
        "update",  "draw",          "detaching", "detach",   "attach",   "draw_2d",
        "display", "check_collide", "hit",       "collide",  "kill",     "viewer",
        "P",       "fd_read",       "fd_write",  "pre_load", "post_load"};
    for (const char* name : kInterned) selector(name);
}

void world_tidyup() {
    // Selectors keep their method numbers in their symbols: forget them with the tables.
    for (int32_t number = 1; number < kWorldMethods; ++number)
        if (sSymbol* symbol = world.selectors[number]) symbol->method = cell_integer(0);
    // The classes are deleted just below, and a symbol still holding one would make
    // world_find_class return a dangling pointer. Both loops read the tables, so the reset has to
    // come last.
    for (int32_t i = 1; i < world.next_class && i < kWorldClasses; ++i) {
        sSymbol* symbol = getsym(world.classes[i]->name);
        if (symbol) symbol->class_cell = cell_nil();
    }
    world_reset_tables();
}

// ---- Classes and methods -------------------------------------------------------------------

sWorld_class* world_new_class(int32_t record_size, const char* name, int32_t instance_size,
                              sWorld_class* parent) {
    if (world.next_class < 1 || world.next_class >= kWorldClasses || instance_size < 0)
        return nullptr;
    // Inheritance is this copy: the child starts with all the parent's routines and replaces
    // single entries. A routine added to the parent afterwards does not reach it.
    sWorld_class* made =
        parent ? new (std::nothrow) sWorld_class(*parent) : new (std::nothrow) sWorld_class{};
    if (!made) return nullptr;
    std::snprintf(made->name, sizeof made->name, "%s", name ? name : "");
    made->record_size = record_size;
    made->instance_size = instance_size;
    made->parent = parent;
    made->highest_method = 0;
    made->second_table = nullptr;
    world.classes[world.next_class++] = made;
    world.last_class = made;
    // Registered under the stored name, which is cut if too long for the field. A second class of
    // the same name takes over the lookup while the first stays in the table.
    if (sSymbol* symbol = getsym(made->name)) symbol->class_cell = cell_class(made);
    return made;
}

sWorld_class* world_find_class(const char* name) {
    const sSymbol* symbol = name ? getsym(name) : nullptr;
    if (!symbol || symbol->class_cell.tag != CELL_CLASS) return nullptr;
    return reinterpret_cast<sWorld_class*>(symbol->class_cell.value);
}

// Puts a routine in a class's table and answers the selector's number, or 0 without a name or
// class. Numbers are global, so all classes share one number and one arity per name. Adding to a
// class other than the newest is logged but still done.
int32_t world_add_method(sWorld_class* world_class, const char* name, int32_t arity,
                         world_method_fn routine) {
    const bool named = name && name[0];
    if (world_class != world.last_class) {
        debug_log("WORLD", "Possible error: recently registered %s. but setting %s for %s",
                  world.last_class ? world.last_class->name : "NOTHING",
                  named ? name : "EMPTY STRING", world_class ? world_class->name : "NOTHING");
    }
    sSymbol* sel = named ? getsym(name) : nullptr;
    if (!sel || !world_class) return 0;
    int32_t number = method_number(sel);
    if (!number) {
        // Number 0 is reserved, so kWorldMethods - 1 different selectors fit.
        if (world.next_method >= kWorldMethods) stop("Too many methods declared");
        number = world.next_method++;
        sel->method = cell_integer(number);
        world.arity[number] = arity;
        world.selectors[number] = sel;
    } else if (world.arity[number] != arity) {
        stop("Inconsistent method declaration %s %s arity=%d, was %d", world_class->name, name,
             arity, world.arity[number]);
    }
    // Overwrites the inherited entry in this class alone, as parent and child have separate
    // tables.
    world_class->methods[number] = routine;
    world_class->highest_method = std::max(world_class->highest_method, number);
    return number;
}

// ---- Sending -------------------------------------------------------------------------------

intptr_t world_send(int32_t id, sSymbol* sel) {
    return deliver(id, sel, 1, 0);
}

intptr_t world_send_arg(int32_t id, sSymbol* sel, intptr_t argument) {
    return deliver(id, sel, 2, argument);
}

// Runs the given class's routine whatever class the object has, which lets an override call its
// parent's version. Arity is not checked, there is no fallback, and the second argument is 0.
intptr_t world_class_call(sWorld_class* world_class, int32_t id, sSymbol* sel, intptr_t argument) {
    const int32_t number = method_number(sel);
    if (!world_class || !number || !world_class->methods[number]) return 0;
    return run(world_class->methods[number], number, id, argument, 0);
}

// Calls the same method of another class from inside a running one. It can skip run because the
// number does not change; outside any method the number is 0 and so is the answer.
intptr_t world_current_method_call(sWorld_class* world_class, int32_t id, intptr_t argument) {
    const int32_t number = world.current_method;
    if (!world_class || !number || !world_class->methods[number]) return 0;
    return world_class->methods[number](id, argument, 0);
}

// For methods of arity 0, which belong to the class. They receive id 0, so they must not look for
// object data.
intptr_t world_class_send(sWorld_class* world_class, sSymbol* sel) {
    const int32_t number = method_number(sel);
    if (!world_class || !number || world.arity[number] != 0 || !world_class->methods[number])
        return 0;
    return run(world_class->methods[number], number, 0, 0, 0);
}

// Runs in order of creation. Because tables are copied, a parent's class method runs again for
// each child that has not replaced it.
void world_broadcast(sSymbol* sel) {
    for (int32_t i = 1; i < world.next_class && i < kWorldClasses; ++i)
        world_class_send(world.classes[i], sel);
}

// ---- Objects -------------------------------------------------------------------------------

int32_t world_create_object(sWorld_class* world_class) {
    const int32_t id = world.free_head;
    // An id of 0 here means the free chain is empty: kWorldObjects - 1 objects exist.
    if (!world_class || id <= 0 || id >= kWorldObjects) return 0;
    world.free_head = world.next_free[id];
    world.objects[id] = sWorld_object{world_class, nullptr};
    // Slot and highest id must both be set before "create" is sent, or object_at would refuse the
    // id and the send would not arrive.
    world.highest_id = std::max(world.highest_id, id);
    // A class may have its own "create", so both its answer and the data are tested. On failure
    // the id goes back to the front of the chain, though highest_id stays raised.
    if (!world_send(id, getsym("create")) || !world.objects[id].data) {
        world.objects[id] = sWorld_object{};
        world.next_free[id] = world.free_head;
        world.free_head = id;
        return 0;
    }
    world_send(id, getsym("reset"));
    return id;
}

void* world_object_data(int32_t id) {
    sWorld_object* object = object_at(id);
    return object ? object->data : nullptr;
}

sWorld_class* world_object_class(int32_t id) {
    sWorld_object* object = object_at(id);
    return object ? object->world_class : nullptr;
}

// An upper bound for loops over ids, not a count: ids below it may be free, and it is 1 before any
// object exists.
int32_t world_highest_id() {
    return world.highest_id;
}

// ---- Utilities -----------------------------------------------------------------------------

int32_t world_value() {
    return world.value;
}

void world_set_value(int32_t value) {
    world.value = value;
}

// A linear congruential step; unsigned arithmetic wraps modulo 2^32 by design. From state 0 the
// first value is 1013904223.
uint32_t world_random() {
    world.random = world.random * 1664525u + 1013904223u;
    return world.random;
}

// Uses bits 8 to 14, as the lowest bits of such a generator repeat quickly. Values 100 to 127 are
// drawn again, which keeps 0 to 99 equally likely where a remainder would favour 0 to 27. After a
// reset the first draw gives 115 and is rejected, the second gives 41.
int32_t world_random_percent() {
    for (;;) {
        const int32_t value = int32_t((world_random() >> 8) & 127u);
        if (value <= 99) return value;
    }
}

// Replays the same sequence, provided the calls then come in the same order, since each may use up
// several steps.
void world_random_reset() {
    world.random = 0;
}

// Measures how far the point lies from the line through origin along the forward axis, and
// replaces the point with the nearest spot on that line. The answer is -1, with the point
// unchanged, for a null argument or a point farther than range from the origin, not from the axis.
int32_t world_distance_from_axis(const sVector* origin, const sMatrix* orientation, sVector* point,
                                 int32_t range) {
    if (!origin || !orientation || !point) return -1;
    const sVector forward{0, 0, 1024};
    sVector axis{};
    matrix_tmul_vector(&forward, &axis, orientation);
    const sVector d{point->x - origin->x, point->y - origin->y, point->z - origin->z};
    if (vector_length_fast(&d) > range) return -1;
    // The axis is 1024 long, so shifting by 10 gives the distance along it. With axis (0, 0, 1024)
    // and offset (300, 0, 2048), t is 2048, the foot is (0, 0, 2048) from the origin and the
    // answer is about 300. t may be negative: points behind the origin count too. The 64-bit
    // products avoid overflow on long offsets.
    const int64_t t = (int64_t(axis.x) * d.x + int64_t(axis.y) * d.y + int64_t(axis.z) * d.z) >> 10;
    const sVector foot{origin->x + int32_t((int64_t(axis.x) * t) >> 10),
                       origin->y + int32_t((int64_t(axis.y) * t) >> 10),
                       origin->z + int32_t((int64_t(axis.z) * t) >> 10)};
    const sVector off{point->x - foot.x, point->y - foot.y, point->z - foot.z};
    *point = foot;
    return vector_length_fast(&off);
}
