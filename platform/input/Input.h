#pragma once
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/input/InputSource.h"

namespace platform {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// One finger this frame; the mouse's left button acts as finger 0 on the desktop.
struct Touch {
    int fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    Vec2 position;       // pixels from the bottom-left corner
    Vec2 deltaPosition;  // movement since the previous frame
};

// The frame's input, read once per frame from its source: touches with phases, keys that went
// down, are held or went up this frame, typed text and the device's acceleration (zero on the
// desktop). Read through the static queries, which see the most recent live instance.
class Input final : public EngineSystem {
public:
    explicit Input(std::unique_ptr<InputSource> source);
    ~Input() override;
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    static Input* current();
    InputSource* source() const { return source_.get(); }
    void setSource(std::unique_ptr<InputSource> source);

    // Called first in every frame: polls the source and works out phases and key edges.
    void beginFrame() override;

    static int touchCount();
    static Touch getTouch(int index);
    static const std::vector<Touch>& touches();
    static bool getKey(Key k);
    static bool getKeyDown(Key k);
    static bool getKeyUp(Key k);
    static bool anyKeyDown();
    static Vec2 mousePosition();
    static Vec2 scrollDelta();
    static const std::string& inputString();
    static Vec3 acceleration();
    // The game controllers' left stick (each axis -1..1, y up) and how many are connected.
    static Vec2 leftStick();
    static int controllerCount();

private:
    struct Track {
        Vec2 position;
        bool endNext = false;
    };
    std::unique_ptr<InputSource> source_;
    InputState state_;
    std::array<bool, static_cast<size_t>(Key::Count)> held_{};
    std::array<bool, static_cast<size_t>(Key::Count)> down_{};
    std::array<bool, static_cast<size_t>(Key::Count)> up_{};
    std::vector<Touch> touches_;
    std::map<int, Track> tracks_;
    Input* previous_ = nullptr;
};

}  // namespace platform
