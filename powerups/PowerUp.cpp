/*
 * Copies power-up entries field by field and reads them from JSON. Both leave alone what they are
 * not given: the copy keeps the target's start sound and volume, and the reader keeps the defaults
 * for missing keys.
 */
#include "powerups/PowerUp.h"

#include <nlohmann/json.hpp>

namespace tobrin {

void PowerUp::Set(const PowerUp& temp) {
    name = temp.name;
    cooldown = temp.cooldown;
    activatePet = temp.activatePet;
    transformation = temp.transformation;
    animationMask = temp.animationMask;
    haveHudIcon = temp.haveHudIcon;
    drop = temp.drop;
    endSound = temp.endSound;
    endSoundVolume = temp.endSoundVolume;
    playMusic = temp.playMusic;
    playerBlink = temp.playerBlink;
    transformPet = temp.transformPet;
}

// Anything but an object yields a default entry with an empty name. A key holding a value of the
// wrong type makes value() throw.
PowerUp PowerUp::FromJson(const nlohmann::json& d) {
    PowerUp p;
    if (!d.is_object())
        return p;
    p.name = d.value("name", p.name);
    // Read as plain JSON because the type may be written as the text "Skull" or the number 1.
    const auto drop = d.value("drop", nlohmann::json());
    if (drop == "Skull" || drop == 1)
        p.drop = DropType::Skull;
    p.cooldown = d.value("cooldown", p.cooldown);
    p.activatePet = d.value("activatePet", p.activatePet);
    p.transformation = d.value("transformation", p.transformation);
    p.animationMask = d.value("animationMask", p.animationMask);
    p.haveHudIcon = d.value("haveHudIcon", p.haveHudIcon);
    p.startSound = d.value("startSound", p.startSound);
    p.startSoundVolume = d.value("startSoundVolume", p.startSoundVolume);
    p.endSound = d.value("endSound", p.endSound);
    p.endSoundVolume = d.value("endSoundVolume", p.endSoundVolume);
    p.playMusic = d.value("playMusic", p.playMusic);
    p.playerBlink = d.value("playerBlink", p.playerBlink);
    p.transformPet = d.value("transformPet", p.transformPet);
    return p;
}

}  // namespace tobrin
