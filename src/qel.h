#pragma once
/// @file
/// Umbrella header for applications and tests: every public engine header.
/// Engine files include exactly what they use instead.

/// @namespace QELEngine
/// Everything the engine declares. Most systems are singletons made by a
/// static create() (a second call returns the first instance) and found
/// again with get(); Engine::create makes them in order. Errors the engine
/// cannot continue from go through fatalError (core/log.h), which logs the
/// message, shows it and ends the process unless a handler is installed.
#include "audio/al_sound.h"
#include "audio/al_system.h"
#include "core/config.h"
#include "core/engine.h"
#include "core/file.h"
#include "core/log.h"
#include "core/text.h"
#include "gl/draw.h"
#include "gl/fbo.h"
#include "gl/gl.h"
#include "gl/gl_system.h"
#include "gl/il_image.h"
#include "gl/il_system.h"
#include "gl/shader.h"
#include "gl/texture.h"
#include "gui/gui_system.h"
#include "gui/widget.h"
#include "math/geometry.h"
#include "math/matrix.h"
#include "math/vector.h"
#include "physics/newton.h"
#include "physics/phys_body.h"
#include "physics/phys_system.h"
#include "platform/window_system.h"
#include "platform/win32.h"
#include "render/frustum.h"
#include "render/renderer.h"
#include "scene/camera.h"
#include "scene/light.h"
#include "scene/material.h"
#include "scene/model.h"
#include "scene/object.h"
#include "scene/particle_system.h"
#include "scene/resource_manager.h"
#include "scene/scene_values.h"
