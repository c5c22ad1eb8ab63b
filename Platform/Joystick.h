#pragma once
// The multimedia joystick functions, as the engine's joystick module uses them: how many
// devices the system reports, each device's capabilities, and a position read with every field.
//
// Two providers: SDL2 joysticks and a scripted one that a test fills in. The first call picks
// SDL2 unless joy_use_provider ran; when SDL's joystick system cannot start there are no
// devices. Main thread only.
#include <cstdint>

constexpr int kJoyAxes = 6;  // X, Y, Z, R, U, V

// Results of the capability and position calls.
enum : int {
    JOY_OK = 0,
    JOY_ERR_PARMS = 165,      // no such device number
    JOY_ERR_UNPLUGGED = 167,  // the device is not there (any more)
};

constexpr uint32_t JOY_CAPS_HAS_POV = 0x10;  // sJoy_caps::flags
constexpr uint32_t JOY_POV_CENTERED = 65535;

struct sJoy_caps {
    uint32_t axis_min[kJoyAxes];  // an axis the device lacks reads 0 to 0
    uint32_t axis_max[kJoyAxes];
    uint32_t buttons;  // how many buttons the device has
    uint32_t flags;    // JOY_CAPS_*
};

struct sJoy_position {
    uint32_t axis[kJoyAxes];  // within the capability range
    uint32_t buttons;         // bit n: button n is down (the first 32)
    uint32_t pov;             // hundredths of a degree clockwise from forward; 65535 centred
};

uint32_t joy_get_num_devs();                                   // how many device numbers to try
int joy_get_dev_caps(uint32_t device, sJoy_caps* caps);        // JOY_OK or an error
int joy_get_pos_ex(uint32_t device, sJoy_position* position);  // JOY_OK or an error

// ---- Providers -------------------------------------------------------------------------------
enum eJoy_provider { JOY_PROVIDER_AUTO, JOY_PROVIDER_SDL, JOY_PROVIDER_SCRIPTED };

// Switches provider; closes the devices the previous one held. The scripted provider starts
// empty each time it is chosen.
void joy_use_provider(eJoy_provider provider);
eJoy_provider joy_provider();  // AUTO until the first call chose one
void joy_tidyup();             // closes SDL devices and forgets the choice

// ---- Scripted provider (tests) ---------------------------------------------------------------
// The reported device count, and per device number (below 16) the capabilities, the position
// and whether reads succeed. A device with no caps set answers JOY_ERR_PARMS to both calls.
void joy_script_set_count(uint32_t count);
void joy_script_set_caps(uint32_t device, const sJoy_caps& caps);
void joy_script_set_position(uint32_t device, const sJoy_position& position);
void joy_script_set_unplugged(uint32_t device, bool unplugged);  // reads fail while true
int joy_script_position_reads(uint32_t device);  // successful and failed reads so far

// SDL's axis, hat and button readings in the shapes above; for the SDL provider's tests.
uint32_t joy_axis_from_sdl(int16_t value);  // -32768..32767 to 0..65535
uint32_t joy_pov_from_hat(uint8_t hat);     // SDL hat bits to hundredths, or 65535
