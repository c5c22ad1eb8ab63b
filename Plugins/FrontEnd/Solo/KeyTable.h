#pragma once
// The keys of a flight, as the controls page shows them: one row a key or a group of keys, in
// the order and with the key names of the key table of the README's "Flying" section (written
// there with `...` around a punctuation key), and what they do in a few words. The aircraft's own
// keys, the input device's stick, rudder, trigger and throttle keys, and the flight pages' keys.
struct sKeyRow {
    const char* keys;  // as the README writes them
    const char* what;  // the page's line
};

inline constexpr sKeyRow kFlightKeys[] = {
    {"arrows", "the stick: left and right roll, Up nose down, Down nose up"},
    {"`,` `.`", "the rudder: left, right"},
    {"X", "fire the guns"},
    {"1 to 9, 0", "throttle 10 to 90 %, 0 full; = and - ten more or less"},
    {"F1, F2, F3", "cockpit, chase view, look around"},
    {"Space", "a chat line; Enter sends it, Escape leaves it"},
    {"Ctrl+X", "the chat log: small, large or closed"},
    {"E, Shift+E", "start the next engine, stop the last"},
    {"G", "gear up or down"},
    {"F, Shift+F", "flaps down or up by 10 degrees"},
    {"`[`, `]`", "left and right wheel brakes, while held"},
    {"Backspace", "in the cockpit: gunsight and status bar over the open view"},
    {"A, Z", "select the next weapon group, release it"},
    {"K, L, `;`", "select the next target (Ctrl+K or Ctrl+L drops it)"},
    {"Ctrl+keypad 8/2, 4/6, 1/3", "pitch, roll and yaw trim"},
    {"Ctrl+T, Ctrl+N, S, F9", "status bar, aircraft labels, scoreboard, remaining targets"},
    {"Shift+L", "target marker's style (left Shift), colour (right Shift)"},
    {"Ctrl+B, Ctrl+Q", "bomb bay doors, dive brakes"},
    {"Shift+J", "jump (five seconds later)"},
    {"Ctrl+R", "restart, when standing still on the ground"},
    {"M", "the flight map, and back"},
    {"Escape", "leave the flight (it asks first)"},
};
