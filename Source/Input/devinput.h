#pragma once
// The input layer under the device I/O module: virtual buttons, typed characters and key
// events, joysticks, analog and POV channels, and input maps. Main thread only.
//
// Every digital input is a button code with a state (0 up, 1 down) in one table:
//   0..255     virtual-key codes (1, 2, 4: the left, right and middle mouse buttons)
//   256..265   further keyboard codes (256..258: the lock toggles)
//   266..393   joystick buttons, 266 + 8 x device + button
//   394..585   combination buttons: a key held with a required set of Shift, Ctrl and Alt
// Codes outside 0..585 are ignored by every call; their state reads 0.
//
// Nothing in the program binds a button, connects a channel or maps a control; the calls that
// do so exist for the modules and tests that need them.
#include <cstdint>

#include "Platform/Joystick.h"

constexpr int kVbuttonCodes = 586;
constexpr int kVbuttonJoystickFirst = 266;
constexpr int kVbuttonCombinationFirst = 394;

// Binding kinds: what makes the callback run.
enum : int {
    VBUTTON_ON_PRESS = 0,    // (user value, 1) on a press
    VBUTTON_ON_RELEASE = 1,  // (user value, 0) on a release
    VBUTTON_ON_BOTH = 2,     // (user value, state) on either
    VBUTTON_REPEAT = 3,      // (user value, 1) every frame while held
};

// The modifier word: states of codes 16 (Shift), 17 (Ctrl), 18 (Alt).
enum : int { VBUTTON_SHIFT = 1, VBUTTON_CTRL = 2, VBUTTON_ALT = 4 };

using vbutton_fn = void (*)(void* user_value, int state);
using vbutton_observer_fn = void (*)(int code, int state);  // told of every binding that fires
using vbutton_key_hook_fn = void (*)(int code);             // told of every press

// ---- Virtual buttons -------------------------------------------------------------------------
int vbutton_setup();    // 1; takes the keyboard's and the joysticks' current states
void vbutton_tidyup();  // unmaps every bound code
void vbutton_update();  // every frame: repeats the held VBUTTON_REPEAT bindings
void vbutton_event(int code, int down);  // down: non-zero is a press
int vbutton_state(int code);             // 0 or 1
void vbutton_unmap(int code);            // unbinds it (and gives back a joystick button's use)
int vbutton_modifiers();                 // VBUTTON_SHIFT | VBUTTON_CTRL | VBUTTON_ALT
uint8_t* vbutton_states();  // the table itself, kVbuttonCodes bytes: the keyboard's snapshot

void vbutton_set_key_hook(vbutton_key_hook_fn hook);      // the host's key hook; null: none
void vbutton_set_observer(vbutton_observer_fn observer);  // null: none

// A plain code 0..393; replaces its binding. 0 for a bad code or kind or a null callback.
int vbutton_bind(int code, int kind, vbutton_fn callback, void* user_value);
// A combination code 394..585 over a key 0..393: active while the key is down and
// (modifier word & mask) == value. 0 for bad arguments or before set-up.
int vbutton_bind_combination(int code, int kind, vbutton_fn callback, void* user_value, int key,
                             int mask, int value);

// ---- Typed characters and key events ---------------------------------------------------------
constexpr int kCharbufSize = 16;
constexpr int kKeybufSize = 16;

void charbuf_add(int character);  // a 17th character waiting is dropped
int charbuf_get();                // the oldest character, or -1
void charbuf_clear();

// Modifier bits of a key event: Shift 1, Ctrl 2, Alt 4, and the left, right and middle mouse
// buttons 8, 16, 32.
struct sKeybuf_entry {
    uint32_t message;
    int32_t first;
    int32_t second;
    uint32_t modifiers;
};
void keybuf_add(uint32_t message, int32_t first, int32_t second);  // dropped when 16 wait
uint32_t keybuf_modifiers();
int keybuf_count();
const sKeybuf_entry* keybuf_entry(int index);  // 0: the oldest; null past the last

// ---- Joysticks -------------------------------------------------------------------------------
// Devices are read only while one of their controls is in use; an absent device is retried
// every 300 ms of frame time (one timer shared by all absent devices).
constexpr int kJoystickDevices = 16;
constexpr int kJoystickAxes = kJoyAxes;
constexpr int kJoystickButtons = 8;
constexpr uint32_t kJoystickRepollMs = 300;

int joystick_setup(int argument);  // 1; the argument is not used
void joystick_update();            // every frame
void joystick_tidyup();

enum eJoystick_use { JOYSTICK_USE_ADD, JOYSTICK_USE_REMOVE, JOYSTICK_USE_REMOVE_ALL };
// A control that is not available is left alone; counts never fall below 0.
void joystick_use_axis(int device, int axis, eJoystick_use use);
void joystick_use_button(int device, int button, eJoystick_use use);
void joystick_use_pov(int device, eJoystick_use use);

uint32_t joystick_device_count();
bool joystick_present(int device);
int32_t joystick_device_uses(int device);
bool joystick_axis_available(int device, int axis);
bool joystick_button_available(int device, int button);
bool joystick_pov_available(int device);
const sJoy_position* joystick_position(int device);  // null for a bad device number
uint32_t joystick_repoll_ms();

// ---- Analog and POV channels -----------------------------------------------------------------
// Analog: 0..95 physical (6 x device + axis: position - 32768), 96..105 virtual.
// POV: 0..15 physical (one a device: angle units, 182 a degree, or -1 centred), 16..25 virtual.
// A channel's destination receives every new value; a virtual channel follows one physical
// channel. Giving a physical channel a destination or a follower uses its joystick control.
constexpr int kAnalogChannels = 106;
constexpr int kAnalogPhysical = 96;
constexpr int kPovChannels = 26;
constexpr int kPovPhysical = 16;

int vanalog_setup();    // 1; values 0
void vanalog_tidyup();  // gives back every use, clears destinations and followers, values 0
int vpov_setup();       // 1; values -1
void vpov_tidyup();     // as vanalog_tidyup, values -1

void analog_event(int channel, int32_t value);
void pov_event(int channel, int32_t value);  // only a change is passed on
int32_t analog_value(int channel);           // 0 for a bad channel
int32_t pov_value(int channel);              // -1 for a bad channel

// 1 done, 0 for a bad channel or before set-up. A null destination clears it.
int analog_set_destination(int channel, int32_t* destination);
int pov_set_destination(int channel, int32_t* destination);
// The virtual channel follows the physical one (leaving the one it followed).
int analog_connect_virtual(int virtual_channel, int physical_channel);
int pov_connect_virtual(int virtual_channel, int physical_channel);

// ---- Input maps ------------------------------------------------------------------------------
// A named control mapped to a button code, an analog channel or a POV channel. Mapping a
// joystick button uses it, so the joystick reports it; mapping a channel makes the map entry
// the channel's destination, whose value the map then holds.
int inputmap_setup();    // 1
void inputmap_tidyup();  // unmaps every entry still mapped

int inputmap_map_button(const char* name, int code);  // 1 mapped, 0 refused
int inputmap_map_analog(const char* name, int channel);
int inputmap_map_pov(const char* name, int channel);
void inputmap_unmap_button(const char* name);
void inputmap_unmap_analog(const char* name);
void inputmap_unmap_pov(const char* name);

int inputmap_button(const char* name);            // the code, or -1 when unmapped
int inputmap_analog(const char* name);            // the channel, or -1
int inputmap_pov(const char* name);               // the channel, or -1
int32_t inputmap_analog_value(const char* name);  // 0 when unmapped
int32_t inputmap_pov_value(const char* name);     // -1 when unmapped

// Tests only: told of every vbutton_event, charbuf_add and keybuf_add call as it arrives,
// before anything else happens. Null: none.
enum eInput_tap { INPUT_TAP_BUTTON, INPUT_TAP_CHARACTER, INPUT_TAP_KEYBUF };
using input_tap_fn = void (*)(eInput_tap kind, int32_t a, int32_t b, int32_t c);
void devinput_set_tap_for_tests(input_tap_fn tap);

// Tests only: every module of the layer tidied up and back to its state before set-up, the
// rings empty, no hook or observer.
void devinput_reset_for_tests();
