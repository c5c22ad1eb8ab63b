// Host operations: keys and buttons, typed characters, the mouse, text entry and the window.
#include "SimHost/SimHost.h"
#include "Source/Input/devinput.h"
#include "Source/MainWindow/mainwin.h"
#include "Source/MainWindow/mouse.h"

bool SimHost::IsKeyDown(int32_t code) {
    // While text entry is on, every key reads as up, so typed letters do not also act as commands.
    // GetButtonState reads the same button state without this mask.
    return !mFlow.TextEntry() && vbutton_state(code) != 0;
}

void SimHost::SetTextEntry(bool on) {
    mFlow.SetTextEntry(on);
}
bool SimHost::GetTextEntry() {
    return mFlow.TextEntry();
}

void SimHost::GetMousePosition(int16_t* x, int16_t* y) {
    int16_t mouseX = 0, mouseY = 0;
    mouse_position(&mouseX, &mouseY);
    // The position is read into locals first, so a caller wanting one coordinate may pass null for
    // the other.
    if (x) *x = mouseX;
    if (y) *y = mouseY;
}

int32_t SimHost::GetTypedChar() {
    return charbuf_get();
}
void SimHost::SetButtonState(int32_t code, int32_t state) {
    vbutton_event(code, state);
}
int32_t SimHost::GetButtonState(int32_t code) {
    return vbutton_state(code);
}
void SimHost::ClearTypedChars(int32_t) {
    charbuf_clear();
}

void* SimHost::GetEngineWindow() {
    return window_handle();
}
