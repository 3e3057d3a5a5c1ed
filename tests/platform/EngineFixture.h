#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

// A fresh engine with fixed 1/60 s frames and one empty scene, for each test.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Log::setQuiet(true);
        engine = std::make_unique<platform::Engine>();
        engine->scenes().createScene("Test");
    }
    void TearDown() override { engine.reset(); }

    std::unique_ptr<platform::Engine> engine;
    std::vector<std::string> log;  // journal lines; outlives the engine's teardown callbacks
};

// Writes every lifecycle call into a shared journal as "<name>.<call>".
class Journal : public platform::Component {
public:
    PLATFORM_COMPONENT(Journal, platform::Component)

    std::vector<std::string>* out = nullptr;
    std::string label;
    int order = 0;

    Journal() = default;
    Journal(std::vector<std::string>* o, std::string l, int lateOrder = 0)
        : out(o), label(std::move(l)), order(lateOrder) {}
    void note(const std::string& what) {
        if (out)
            out->push_back(label + "." + what);
    }
    void awake() override { note("awake"); }
    void onEnable() override { note("enable"); }
    void start() override { note("start"); }
    void update() override { note("update"); }
    void lateUpdate() override { note("late"); }
    int lateUpdateOrder() const override { return order; }
    void onDisable() override { note("disable"); }
    void onDestroy() override { note("destroy"); }
};
