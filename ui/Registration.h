#pragma once

namespace tobrin {

// Every component type of ui/ that templates may name. Runs once per process; app/ calls it.
void RegisterUiTypes();
// The leaderboard, friends and mini-panel types (ui/SocialMenus.cpp), one part of it.
void RegisterSocialTypes();

}  // namespace tobrin
