#pragma once
// The one application object that Qt's painting, fonts and widgets need, made on first
// use and kept until the process ends (test suites share the process).

#include <QCoreApplication>

template <typename App> void EnsureApplication() {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new App(argc, argv);
}
