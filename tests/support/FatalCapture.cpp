/*
 * Points stop's message box and exit hooks at functions that keep the box's strings in file-level
 * variables and throw sStopCalled, until the destructor restores them.
 */
#include "tests/support/FatalCapture.h"

namespace {

std::string box_caption;
std::string box_text;

void keep_box(const char* caption, const char* text) {
    box_caption = caption;
    box_text = text;
}

[[noreturn]] void throw_stop(int exit_code, const char* text) {
    throw sStopCalled{text, exit_code};
}

}  // namespace

cFatalCapture::cFatalCapture()
    : mPreviousBox(stop_set_message_box_routine(keep_box)),
      mPreviousExit(stop_set_exit_hook(throw_stop)) {
    // The strings outlive a capture, so an earlier one's box would still show here.
    box_caption.clear();
    box_text.clear();
}

cFatalCapture::~cFatalCapture() {
    stop_set_message_box_routine(mPreviousBox);
    stop_set_exit_hook(mPreviousExit);
}

const std::string& cFatalCapture::BoxCaption() const {
    return box_caption;
}

const std::string& cFatalCapture::BoxText() const {
    return box_text;
}
