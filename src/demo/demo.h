#pragma once
// The demonstration built on the engine: its scene set-up and its per-frame
// logic, installed as the engine's update callback.
namespace QELDemo {

// Builds the loading screen, the GUI and the scene; runs once after Engine::create.
void setupDemo();
// The engine's update callback.
void updateDemo();

} // namespace QELDemo
