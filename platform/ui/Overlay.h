#pragma once
#include <array>
#include <functional>
#include <string>

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace platform {

// The development overlay: Dear ImGui panels drawn over the game through its SDL renderer back
// end. Panels register by name from anywhere (tools, cheats) and draw only while an overlay is
// open; the frame-time panel is built in.
class Overlay {
public:
    Overlay(SDL_Window* window, SDL_Renderer* renderer);
    ~Overlay();
    Overlay(const Overlay&) = delete;
    Overlay& operator=(const Overlay&) = delete;

    // A panel's body, drawn each frame between ImGui::Begin and ImGui::End.
    static void addPanel(const std::string& name, std::function<void()> draw);
    static void removePanel(const std::string& name);

    void processEvent(const SDL_Event& e);
    // True while a panel is under the mouse or has a text field focused.
    bool wantsPointer() const;
    bool wantsKeyboard() const;
    // Draws the frame's panels; `frameSeconds` feeds the frame-time panel.
    void draw(float frameSeconds, bool showFrameTime);

private:
    static constexpr int kHistory = 240;
    std::array<float, kHistory> frameMs_{};
    int next_ = 0;
    int filled_ = 0;
};

}  // namespace platform
