/*
 * Expands one macro list twice, into null function pointers and into a table of their names and
 * addresses, so the two stay in step.
 */
#include "gl/gl.h"

namespace QELEngine {
namespace ext {

#define QEL_DEFINE_ENTRY_POINT(type, name) type name = nullptr;
QEL_GL_ENTRY_POINTS(QEL_DEFINE_ENTRY_POINT)
#undef QEL_DEFINE_ENTRY_POINT

#define QEL_LIST_ENTRY_POINT(type, name) {#name, reinterpret_cast<void**>(&name)},
const EntryPoint kEntryPoints[] = {QEL_GL_ENTRY_POINTS(QEL_LIST_ENTRY_POINT)};
#undef QEL_LIST_ENTRY_POINT
const int kEntryPointCount = sizeof kEntryPoints / sizeof kEntryPoints[0];

} // namespace ext
} // namespace QELEngine
