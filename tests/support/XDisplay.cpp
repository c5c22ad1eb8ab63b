/*
 * Runs a private Xvfb server for a test, finds the tested program's window on it, feeds that
 * window synthetic input and reads its pixels back. Start must succeed first, since the other
 * calls do nothing or fail without a connection. FindWindow then picks the window that MoveTo,
 * Resize and Grab work on, while button and key events go to the server as a whole. Window
 * position and size are kept between calls and read again before use, because the program may
 * change them.
 */
#include "tests/support/XDisplay.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Platform/Kernel.h"
#include "Tools/DataKit/ImageWriters.h"

namespace {

using tClock = std::chrono::steady_clock;

void Pause(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The lowest bit set in a colour mask, and the mask's width.
void MaskShape(unsigned long mask, int* shift, int* bits) {
    *shift = 0;
    *bits = 0;
    // With a zero mask the loop below would shift forever, looking for a set bit.
    if (!mask) return;
    while (!(mask & 1)) {
        mask >>= 1;
        ++*shift;
    }
    while (mask & 1) {
        mask >>= 1;
        ++*bits;
    }
}

// Brings one colour channel to 0..255 whatever its width in the pixel. With a mask of 0xF800 the
// shift is 11 and the width 5, so top is 31: a value of 31 gives 255 and 16 gives 131. An 8-bit
// channel comes out unchanged.
uint8_t Channel(unsigned long pixel, unsigned long mask) {
    int shift = 0, bits = 0;
    MaskShape(mask, &shift, &bits);
    if (bits == 0) return 0;
    const unsigned long value = (pixel & mask) >> shift;
    const unsigned long top = (1ul << bits) - 1;
    return uint8_t(value * 255 / top);
}

// A failed request (a window gone while we read it) is an answer, not the end of the test.
int IgnoreXError(Display*, XErrorEvent*) {
    // Xlib ignores this value; callers see the failure in the result of the request itself. Xlib's
    // default handler would end the process instead.
    return 0;
}

}  // namespace

cXDisplay::~cXDisplay() {
    Stop();
}

// May run after Kill or a failed Start: each step checks that there is still something to close,
// end or remove.
void cXDisplay::Stop() {
    // Closed while the server still runs, because Xlib by default ends the whole process when it
    // finds the connection lost.
    if (mDisplay) XCloseDisplay(mDisplay);
    mDisplay = nullptr;
    if (mServerPid > 0) {
        int code = 0;
        kill(mServerPid, SIGTERM);
        // SIGTERM lets the server shut down by itself; SIGKILL follows only when the wait runs
        // out.
        if (!kernel_process_wait(mServerPid, 10000, &code)) {
            kill(mServerPid, SIGKILL);
            kernel_process_wait(mServerPid, 10000, &code);
        }
    }
    mServerPid = -1;
    if (!mFdFile.empty()) std::filesystem::remove(mFdFile);
}

// Unlike Stop, gives the server no chance to shut down. The window id is dropped too, as it means
// nothing without that server; the descriptor file stays until Stop.
void cXDisplay::Kill() {
    if (mDisplay) XCloseDisplay(mDisplay);
    mDisplay = nullptr;
    mWindow = 0;
    if (mServerPid > 0) {
        int code = 0;
        kill(mServerPid, SIGKILL);
        kernel_process_wait(mServerPid, 10000, &code);
    }
    mServerPid = -1;
}

bool cXDisplay::Start(int32_t width, int32_t height, std::string* error) {
    // The server picks a free display and writes its number to descriptor 3.
    mFdFile = (std::filesystem::temp_directory_path() /
               ("vantorel-xvfb-" + std::to_string(getpid()) + ".display"))
                  .string();
    // A file left under the same process id would otherwise be read below as this server's display
    // number.
    std::filesystem::remove(mFdFile);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // With exec the shell becomes the server, so mServerPid is the server's own pid and signals
    // reach it directly. -noreset keeps the server from resetting when its last client
    // disconnects.
    const std::string command = "exec Xvfb -displayfd 3 -screen 0 " + screen +
                                " -nolisten tcp -noreset 3>'" + mFdFile + "'";
    sKernelStartOptions options;
    options.newProcessGroup = true;
    // The server ends with the test process however that ends, and the program on it with it.
    options.parentDeathSignal = SIGTERM;
    mServerPid = kernel_process_start({"/bin/sh", "-c", command}, options, error);
    if (mServerPid <= 0) return false;
    const auto until = tClock::now() + std::chrono::seconds(30);
    while (tClock::now() < until) {
        std::ifstream in(mFdFile);
        std::string number;
        // getline reaching the end of the file without a newline leaves good() false, so a
        // half-written number is not taken: "1" is refused while "12" is still being written.
        if (std::getline(in, number) && !number.empty() && in.good()) {
            mName = ":" + number;
            break;
        }
        int code = 0;
        if (kernel_process_wait(mServerPid, 0, &code)) {
            // The process has ended, so the pid is forgotten and Stop will not signal it.
            mServerPid = -1;
            if (error) *error = "Xvfb ended at start with code " + std::to_string(code);
            return false;
        }
        Pause(50);
    }
    if (mName.empty()) {
        if (error) *error = "Xvfb gave no display number in time";
        return false;
    }
    // The handler holds for the whole process, not just for this connection.
    XSetErrorHandler(IgnoreXError);
    mDisplay = XOpenDisplay(mName.c_str());
    int event = 0, reply = 0, major = 0, minor = 0;
    if (!mDisplay || !XTestQueryExtension(mDisplay, &event, &reply, &major, &minor)) {
        if (error) *error = "cannot open " + mName + " with the XTEST extension";
        return false;
    }
    return true;
}

namespace {

// Walks the screen's top windows that are shown until `take` takes one, looking again every
// 100 ms until the time is up; true when one was taken.
template <typename tTake>
bool FindShownWindow(Display* display, uint32_t timeoutMs, tTake take) {
    const auto until = tClock::now() + std::chrono::milliseconds(timeoutMs);
    const Window root = DefaultRootWindow(display);
    // With a timeout of 0 the loop ends before the first look.
    while (tClock::now() < until) {
        Window rootBack = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        bool taken = false;
        if (XQueryTree(display, root, &rootBack, &parent, &children, &count)) {
            // XQueryTree lists children from the bottom of the stack to the top, so the lowest
            // window that fits wins.
            for (unsigned int i = 0; i < count && !taken; ++i) {
                XWindowAttributes a;
                // A window may vanish between the listing and this request; the call then fails
                // and the window is passed over.
                if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable)
                    taken = take(children[i], a);
            }
            if (children) XFree(children);
        }
        if (taken) return true;
        Pause(100);
    }
    return false;
}

}  // namespace

bool cXDisplay::FindWindow(int32_t minW, int32_t minH, uint32_t timeoutMs) {
    if (!mDisplay) return false;
    const bool found =
        FindShownWindow(mDisplay, timeoutMs, [&](Window w, const XWindowAttributes& a) {
            if (a.width < minW || a.height < minH) return false;
            mWindow = w;
            mWinX = a.x;
            mWinY = a.y;
            mWinW = a.width;
            mWinH = a.height;
            return true;
        });
    if (!found) return false;
    XRaiseWindow(mDisplay, mWindow);
    // If the window later stops being viewable, the focus falls back to the pointer's root and is
    // not lost.
    XSetInputFocus(mDisplay, mWindow, RevertToPointerRoot, CurrentTime);
    // XSync waits until the server has handled the requests, so input sent next finds the focus
    // already set.
    XSync(mDisplay, False);
    return true;
}

// Leaves the window chosen by FindWindow alone and writes place only on a match.
bool cXDisplay::FindTitled(const std::string& title, uint32_t timeoutMs, sPlace* place) {
    if (!mDisplay) return false;
    return FindShownWindow(mDisplay, timeoutMs, [&](Window w, const XWindowAttributes& a) {
        // The title may be set as UTF-8 text, which XFetchName does not hand back.
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* name = nullptr;
        bool found = false;
        // The length counts 32-bit units, so at most 1024 bytes of the title are read.
        if (XGetWindowProperty(mDisplay, w, XA_WM_NAME, 0, 256, False, AnyPropertyType, &type,
                               &format, &items, &after, &name) == Success &&
            name) {
            // Format 8 means the items are bytes, so items is the length of the text.
            found = format == 8 && title == std::string(reinterpret_cast<char*>(name), items);
            XFree(name);
        }
        if (found) *place = {a.x, a.y, a.width, a.height};
        return found;
    });
}

int32_t cXDisplay::ScreenW() const {
    return mDisplay ? DisplayWidth(mDisplay, DefaultScreen(mDisplay)) : 0;
}

int32_t cXDisplay::ScreenH() const {
    return mDisplay ? DisplayHeight(mDisplay, DefaultScreen(mDisplay)) : 0;
}

void cXDisplay::MoveTo(int32_t x, int32_t y) {
    if (!mDisplay) return;
    // Where the window is now on the screen: the program may have placed it since.
    int rootX = 0, rootY = 0;
    Window child = 0;
    if (mWindow && XTranslateCoordinates(mDisplay, mWindow, DefaultRootWindow(mDisplay), 0, 0,
                                         &rootX, &rootY, &child)) {
        mWinX = rootX;
        mWinY = rootY;
    }
    // The pointer is moved in screen coordinates: with the window at 100,50, a call with 10,20
    // goes to 110,70.
    XTestFakeMotionEvent(mDisplay, DefaultScreen(mDisplay), mWinX + x, mWinY + y, CurrentTime);
    XSync(mDisplay, False);
}

void cXDisplay::Button(int32_t button, bool down) {
    if (!mDisplay) return;
    XTestFakeButtonEvent(mDisplay, unsigned(button), down ? True : False, CurrentTime);
    XSync(mDisplay, False);
}

void cXDisplay::Key(const char* keysym, bool down) {
    if (!mDisplay) return;
    // Only the key's code is sent, without modifiers: a symbol that needs Shift needs Shift
    // pressed by a call of its own.
    const KeyCode code = XKeysymToKeycode(mDisplay, XStringToKeysym(keysym));
    // An unknown name or a symbol on no key gives code 0, and nothing is sent.
    if (code == 0) return;
    XTestFakeKeyEvent(mDisplay, code, down ? True : False, CurrentTime);
    XSync(mDisplay, False);
}

void cXDisplay::Resize(int32_t width, int32_t height) {
    // X refuses a window with a zero side.
    if (!mDisplay || !mWindow || width < 1 || height < 1) return;
    XResizeWindow(mDisplay, mWindow, unsigned(width), unsigned(height));
    XSync(mDisplay, False);
}

sShotImage cXDisplay::Grab() {
    sShotImage shot;
    if (!mDisplay || !mWindow) return shot;
    // Its size now: the program may have resized it since it was found (full screen).
    XWindowAttributes a;
    if (XGetWindowAttributes(mDisplay, mWindow, &a)) {
        mWinW = a.width;
        mWinH = a.height;
    }
    XImage* image =
        XGetImage(mDisplay, mWindow, 0, 0, unsigned(mWinW), unsigned(mWinH), AllPlanes, ZPixmap);
    // XGetImage fails when, for example, the window is not viewable or reaches past the screen;
    // the shot then stays empty.
    if (!image) return shot;
    shot.width = mWinW;
    shot.height = mWinH;
    shot.rgb.resize(size_t(mWinW) * size_t(mWinH) * 3);
    for (int32_t y = 0; y < mWinH; ++y) {
        for (int32_t x = 0; x < mWinW; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            // Rows run from the top without padding, three bytes a pixel: at width 640, pixel x 2,
            // y 1 starts at byte 1926.
            uint8_t* p = &shot.rgb[(size_t(y) * size_t(mWinW) + size_t(x)) * 3];
            p[0] = Channel(pixel, image->red_mask);
            p[1] = Channel(pixel, image->green_mask);
            p[2] = Channel(pixel, image->blue_mask);
        }
    }
    XDestroyImage(image);
    return shot;
}

bool WriteShotPcx(const sShotImage& image, const std::string& file) {
    // Refuses the empty shot that a failed Grab returns.
    if (image.width < 1 || image.height < 1) return false;
    sPcxImage pcx;
    pcx.width = image.width;
    pcx.height = image.height;
    pcx.planes = 3;
    pcx.pixels = image.rgb;
    const std::string bytes = PcxBytes(pcx);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // A file that could not be opened leaves the stream failed, so this covers opening as well as
    // writing.
    return bool(out);
}
