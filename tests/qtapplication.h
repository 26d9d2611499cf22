#pragma once
// One Qt application object for a whole test program, made before its first test: fonts,
// painting on pictures and printing all ask for one.

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

template <class TApp>
class TQtApplicationEnvironment final : public ::testing::Environment {
public:
    explicit TQtApplicationEnvironment(std::string name) : name_(std::move(name)) {}
    void SetUp() override {
        if (QCoreApplication::instance())
            return;
        argv_[0] = name_.data();
        app_ = std::make_unique<TApp>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    std::string name_;
    int argc_ = 1; // the application keeps a reference to it
    char* argv_[2] = {nullptr, nullptr};
    std::unique_ptr<TApp> app_;
};

template <class TApp>
::testing::Environment* AddQtApplication(const char* name) {
    return ::testing::AddGlobalTestEnvironment(new TQtApplicationEnvironment<TApp>(name));
}
