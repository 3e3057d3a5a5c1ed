#pragma once

namespace platform {

// Every component type of the platform layer that templates may name: renderers, camera,
// physics bodies and colliders, interface controls, audio sources. Runs once per process.
void RegisterPlatformTypes();

}  // namespace platform
