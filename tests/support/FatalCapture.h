#pragma once
// Turns the engine's `stop` into a C++ exception while one cFatalCapture lives, so a test can
// check the message instead of losing its process. The box text is kept instead of printed.
// The previous routines come back when the object goes.
#include <optional>
#include <string>

#include "Source/Base/stop.h"

// Thrown from the last step of `stop`.
struct sStopCalled {
    std::string message;  // the formatted text, cut to what the box shows
    int exitCode;
};

class cFatalCapture {
  public:
    cFatalCapture();
    ~cFatalCapture();
    cFatalCapture(const cFatalCapture&) = delete;
    cFatalCapture& operator=(const cFatalCapture&) = delete;

    const std::string& BoxCaption() const;  // of the last box shown, empty when none
    const std::string& BoxText() const;

  private:
    stop_box_routine mPreviousBox;
    stop_exit_routine mPreviousExit;
};

// Runs `body` under a capture: stop's message, or nothing when `body` returned normally.
template <class Body>
std::optional<std::string> StopMessageOf(Body&& body) {
    cFatalCapture capture;
    try {
        body();
    } catch (const sStopCalled& stopped) {
        return stopped.message;
    }
    return std::nullopt;
}
