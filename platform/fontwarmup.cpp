#include "platform/fontwarmup.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

TFontConfigWarmUp::TFontConfigWarmUp() {
    try {
        thread_ = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        // No thread to be had: the font database reads the configuration when it asks.
    }
}

TFontConfigWarmUp::~TFontConfigWarmUp() {
    if (thread_.joinable())
        thread_.join();
}
