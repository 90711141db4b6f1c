#include "demo/demo.h"

namespace QELDemo {

// The scene, GUI and per-frame logic join here as their subsystems land.
void setupDemo() {}

void updateDemo() {}

} // namespace QELDemo
