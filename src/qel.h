#pragma once
// Umbrella header for applications and tests: every public engine header.
// Engine files include exactly what they use instead.
#include "core/config.h"
#include "core/engine.h"
#include "core/log.h"
#include "core/text.h"
#include "gl/gl.h"
#include "gl/gl_system.h"
#include "math/geometry.h"
#include "math/matrix.h"
#include "math/vector.h"
#include "platform/window_system.h"
#include "platform/win32.h"
