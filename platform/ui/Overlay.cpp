/*
 * Runs Dear ImGui on SDL's renderer: the constructor sets up the context and both back ends,
 * processEvent feeds input in, and draw() builds and renders one frame. The panel bodies live in a
 * map shared by the whole process, so they can be registered before an overlay exists and stay
 * after it is gone.
 */
#include "platform/ui/Overlay.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

#include <algorithm>
#include <map>
#include <numeric>

namespace platform {
namespace {
std::map<std::string, std::function<void()>>& panels() {
    static std::map<std::string, std::function<void()>> p;
    return p;
}
}  // namespace

Overlay::Overlay(SDL_Window* window, SDL_Renderer* renderer) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no imgui.ini beside the game
    ImGui::StyleColorsDark();
    ImGui_ImplSDL2_InitForSDLRenderer(window);
    ImGui_ImplSDLRenderer_Init(renderer);
}

// Reverse order of the constructor: the back ends must shut down while the ImGui context still
// exists.
Overlay::~Overlay() {
    ImGui_ImplSDLRenderer_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
}

void Overlay::addPanel(const std::string& name, std::function<void()> draw) {
    panels()[name] = std::move(draw);
}

void Overlay::removePanel(const std::string& name) {
    panels().erase(name);
}

void Overlay::processEvent(const SDL_Event& e) {
    ImGui_ImplSDL2_ProcessEvent(&e);
}

bool Overlay::wantsPointer() const {
    return ImGui::GetIO().WantCaptureMouse;
}

bool Overlay::wantsKeyboard() const {
    return ImGui::GetIO().WantCaptureKeyboard;
}

void Overlay::draw(float frameSeconds, bool showFrameTime) {
    // A ring of 240 frame times: after slot 239 next_ returns to 0 and the oldest value is
    // overwritten. From here on filled_ is at least 1, so the mean below never divides by zero.
    frameMs_[static_cast<size_t>(next_)] = frameSeconds * 1000.0f;
    next_ = (next_ + 1) % kHistory;
    filled_ = std::min(filled_ + 1, kHistory);

    ImGui_ImplSDLRenderer_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    if (showFrameTime) {
        ImGui::SetNextWindowPos({10, 10}, ImGuiCond_FirstUseEver);
        ImGui::SetNextWindowBgAlpha(0.7f);
        ImGui::Begin("Frame time", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
        const float sum = std::accumulate(frameMs_.begin(), frameMs_.end(), 0.0f);
        const float worst = *std::max_element(frameMs_.begin(), frameMs_.end());
        // Slots not yet written hold 0 and add nothing to the sum: after two frames of 20 and 10
        // ms the mean is 30 / 2 = 15.
        const float mean = sum / static_cast<float>(filled_);
        ImGui::Text("%.2f ms  (%.0f fps)  worst %.2f ms", mean, mean > 0 ? 1000.0f / mean : 0.0f,
                    worst);
        // Once the ring is full, next_ is the oldest slot, so the graph runs from there to the
        // newest.
        ImGui::PlotLines("##frames", frameMs_.data(), kHistory, next_, nullptr, 0.0f, 40.0f,
                         {300, 60});
        ImGui::End();
    }
    for (auto& [name, body] : panels()) {
        ImGui::Begin(name.c_str());
        body();
        ImGui::End();
    }
    ImGui::Render();
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace platform
