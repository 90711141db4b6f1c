#pragma once
// The demonstration built on the engine: its loading screen, scene and
// settings window, and its per-frame logic, installed as the engine's
// update callback.
namespace QELDemo {

// Shows the loading screen, then builds the GUI and the scene and captures
// the pointer; runs once after Engine::create.
void setupDemo();
// The engine's update callback: settings, frame rate, Exit, the water keys
// and F12 for a screenshot.
void updateDemo();

} // namespace QELDemo
