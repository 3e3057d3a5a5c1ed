#pragma once
#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace tobrin {

// One entry of the power-up catalogue: its name (also the name of its sprite, music, sound,
// voice pack, pet and form), how it is obtained, how long it lasts and what it switches on.
struct PowerUp {
    enum class DropType : int32_t { Item = 0, Skull = 1 };

    std::string name;
    DropType drop = DropType::Item;
    float cooldown = 0;  // duration in seconds
    bool activatePet = false;
    bool transformation = false;
    int32_t animationMask = 0;  // animation layer switched on while active (0: none)
    bool haveHudIcon = false;
    std::string startSound;
    float startSoundVolume = 0.5f;
    std::string endSound;
    float endSoundVolume = 0.5f;
    bool playMusic = false;
    bool playerBlink = false;
    bool transformPet = false;

    // Copies everything but the start sound and its volume.
    void Set(const PowerUp& temp);
    // Starts, pets, forms and animation layers go through the activation cinematic.
    bool HasCinematic() const { return activatePet || transformation || animationMask != 0; }

    // An entry as authored in the scene; unknown drop types read as `Item`.
    static PowerUp FromJson(const nlohmann::json& data);
};

}  // namespace tobrin
