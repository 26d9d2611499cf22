#pragma once
// Reads the system's font configuration on a thread of its own while the program
// connects to the window system: the window's first text would otherwise wait for it
// (tens of configuration files parsed and every font folder's cache opened). Qt's font
// database then finds the configuration in place; a database that asks before it is
// ready reads its own, as it would have without this. Joined when destroyed.

#include <thread>

class TFontConfigWarmUp {
public:
    TFontConfigWarmUp();
    ~TFontConfigWarmUp();
    TFontConfigWarmUp(const TFontConfigWarmUp&) = delete;
    TFontConfigWarmUp& operator=(const TFontConfigWarmUp&) = delete;

private:
    std::thread thread_;
};
