#pragma once
/// @file
/// OpenGL 1.1 from the system library, plus the extension entry points that
/// GLSystem::create resolves by name at run time.
///
/// The pointers live in namespace QELEngine::ext so that they never collide
/// with the prototypes the system headers declare for the same names:
/// engine code calls ext::glBindBufferARB(...), never the library symbol.
#if defined(_WIN32) && !defined(APIENTRY)
// What the Windows GL headers would take from <windows.h>, whose macros
// (TRUE, MB_OK, WM_SIZE, ...) would collide with the platform layer's names.
#define APIENTRY __stdcall
#define WINGDIAPI __declspec(dllimport)
#endif
#include <GL/gl.h>
#include <GL/glext.h>

/// The extension entry points the engine uses, as X(pointer type, name)
/// pairs grouped by extension; each becomes a pointer of that name in
/// QELEngine::ext, null until GLSystem::create resolves it (and still null
/// where the driver lacks an optional one, such as glBlitFramebufferEXT).
#define QEL_GL_ENTRY_POINTS(X)                                             \
    /* ARB_multitexture */                                                 \
    X(PFNGLACTIVETEXTUREARBPROC, glActiveTextureARB)                       \
    X(PFNGLCLIENTACTIVETEXTUREARBPROC, glClientActiveTextureARB)           \
    X(PFNGLMULTITEXCOORD1FARBPROC, glMultiTexCoord1f)                         \
    X(PFNGLMULTITEXCOORD1FVARBPROC, glMultiTexCoord1fv)                       \
    X(PFNGLMULTITEXCOORD2FARBPROC, glMultiTexCoord2f)                         \
    X(PFNGLMULTITEXCOORD2FVARBPROC, glMultiTexCoord2fv)                       \
    X(PFNGLMULTITEXCOORD3FARBPROC, glMultiTexCoord3f)                         \
    X(PFNGLMULTITEXCOORD3FVARBPROC, glMultiTexCoord3fv)                       \
    X(PFNGLMULTITEXCOORD4FARBPROC, glMultiTexCoord4f)                         \
    X(PFNGLMULTITEXCOORD4FVARBPROC, glMultiTexCoord4fv)                       \
    /* ARB_vertex_buffer_object */                                         \
    X(PFNGLBINDBUFFERARBPROC, glBindBufferARB)                             \
    X(PFNGLDELETEBUFFERSARBPROC, glDeleteBuffersARB)                       \
    X(PFNGLGENBUFFERSARBPROC, glGenBuffersARB)                             \
    X(PFNGLISBUFFERARBPROC, glIsBufferARB)                                 \
    X(PFNGLBUFFERDATAARBPROC, glBufferDataARB)                             \
    X(PFNGLBUFFERSUBDATAARBPROC, glBufferSubDataARB)                       \
    X(PFNGLGETBUFFERSUBDATAARBPROC, glGetBufferSubDataARB)                 \
    X(PFNGLMAPBUFFERARBPROC, glMapBufferARB)                               \
    X(PFNGLUNMAPBUFFERARBPROC, glUnmapBufferARB)                           \
    X(PFNGLGETBUFFERPARAMETERIVARBPROC, glGetBufferParameterivARB)         \
    X(PFNGLGETBUFFERPOINTERVARBPROC, glGetBufferPointervARB)               \
    /* ARB_occlusion_query */                                              \
    X(PFNGLGENQUERIESARBPROC, glGenQueriesARB)                             \
    X(PFNGLDELETEQUERIESARBPROC, glDeleteQueriesARB)                       \
    X(PFNGLISQUERYARBPROC, glIsQueryARB)                                   \
    X(PFNGLBEGINQUERYARBPROC, glBeginQueryARB)                             \
    X(PFNGLENDQUERYARBPROC, glEndQueryARB)                                 \
    X(PFNGLGETQUERYIVARBPROC, glGetQueryivARB)                             \
    X(PFNGLGETQUERYOBJECTIVARBPROC, glGetQueryObjectivARB)                 \
    X(PFNGLGETQUERYOBJECTUIVARBPROC, glGetQueryObjectuivARB)               \
    /* EXT_texture3D */                                                    \
    X(PFNGLTEXIMAGE3DEXTPROC, glTexImage3DEXT)                             \
    /* ARB_texture_compression */                                          \
    X(PFNGLCOMPRESSEDTEXIMAGE3DARBPROC, glCompressedTexImage3DARB)         \
    X(PFNGLCOMPRESSEDTEXIMAGE2DARBPROC, glCompressedTexImage2DARB)         \
    X(PFNGLCOMPRESSEDTEXIMAGE1DARBPROC, glCompressedTexImage1DARB)         \
    X(PFNGLCOMPRESSEDTEXSUBIMAGE3DARBPROC, glCompressedTexSubImage3DARB)   \
    X(PFNGLCOMPRESSEDTEXSUBIMAGE2DARBPROC, glCompressedTexSubImage2DARB)   \
    X(PFNGLCOMPRESSEDTEXSUBIMAGE1DARBPROC, glCompressedTexSubImage1DARB)   \
    X(PFNGLGETCOMPRESSEDTEXIMAGEARBPROC, glGetCompressedTexImageARB)       \
    /* ARB_shader_objects */                                               \
    X(PFNGLGETHANDLEARBPROC, glGetHandleARB)                               \
    X(PFNGLDETACHOBJECTARBPROC, glDetachObjectARB)                         \
    X(PFNGLCREATESHADEROBJECTARBPROC, glCreateShaderObjectARB)             \
    X(PFNGLSHADERSOURCEARBPROC, glShaderSourceARB)                         \
    X(PFNGLCOMPILESHADERARBPROC, glCompileShaderARB)                       \
    X(PFNGLCREATEPROGRAMOBJECTARBPROC, glCreateProgramObjectARB)           \
    X(PFNGLATTACHOBJECTARBPROC, glAttachObjectARB)                         \
    X(PFNGLDELETEOBJECTARBPROC, glDeleteObjectARB)                         \
    X(PFNGLLINKPROGRAMARBPROC, glLinkProgramARB)                           \
    X(PFNGLUSEPROGRAMOBJECTARBPROC, glUseProgramObjectARB)                 \
    X(PFNGLVALIDATEPROGRAMARBPROC, glValidateProgramARB)                   \
    X(PFNGLUNIFORM1FARBPROC, glUniform1fARB)                               \
    X(PFNGLUNIFORM2FARBPROC, glUniform2fARB)                               \
    X(PFNGLUNIFORM3FARBPROC, glUniform3fARB)                               \
    X(PFNGLUNIFORM4FARBPROC, glUniform4fARB)                               \
    X(PFNGLUNIFORM1IARBPROC, glUniform1iARB)                               \
    X(PFNGLUNIFORM2IARBPROC, glUniform2iARB)                               \
    X(PFNGLUNIFORM3IARBPROC, glUniform3iARB)                               \
    X(PFNGLUNIFORM4IARBPROC, glUniform4iARB)                               \
    X(PFNGLUNIFORM1FVARBPROC, glUniform1fvARB)                             \
    X(PFNGLUNIFORM2FVARBPROC, glUniform2fvARB)                             \
    X(PFNGLUNIFORM3FVARBPROC, glUniform3fvARB)                             \
    X(PFNGLUNIFORM4FVARBPROC, glUniform4fvARB)                             \
    X(PFNGLUNIFORM1IVARBPROC, glUniform1ivARB)                             \
    X(PFNGLUNIFORM2IVARBPROC, glUniform2ivARB)                             \
    X(PFNGLUNIFORM3IVARBPROC, glUniform3ivARB)                             \
    X(PFNGLUNIFORM4IVARBPROC, glUniform4ivARB)                             \
    X(PFNGLUNIFORMMATRIX2FVARBPROC, glUniformMatrix2fvARB)                 \
    X(PFNGLUNIFORMMATRIX3FVARBPROC, glUniformMatrix3fvARB)                 \
    X(PFNGLUNIFORMMATRIX4FVARBPROC, glUniformMatrix4fvARB)                 \
    X(PFNGLGETOBJECTPARAMETERFVARBPROC, glGetObjectParameterfvARB)         \
    X(PFNGLGETOBJECTPARAMETERIVARBPROC, glGetObjectParameterivARB)         \
    X(PFNGLGETINFOLOGARBPROC, glGetInfoLogARB)                             \
    X(PFNGLGETATTACHEDOBJECTSARBPROC, glGetAttachedObjectsARB)             \
    X(PFNGLGETUNIFORMLOCATIONARBPROC, glGetUniformLocationARB)             \
    X(PFNGLGETACTIVEUNIFORMARBPROC, glGetActiveUniformARB)                 \
    X(PFNGLGETUNIFORMFVARBPROC, glGetUniformfvARB)                         \
    X(PFNGLGETUNIFORMIVARBPROC, glGetUniformivARB)                         \
    X(PFNGLGETSHADERSOURCEARBPROC, glGetShaderSourceARB)                   \
    /* EXT_framebuffer_object */                                           \
    X(PFNGLGENFRAMEBUFFERSEXTPROC, glGenFramebuffersEXT)                   \
    X(PFNGLDELETEFRAMEBUFFERSEXTPROC, glDeleteFramebuffersEXT)             \
    X(PFNGLBINDFRAMEBUFFEREXTPROC, glBindFramebufferEXT)                   \
    X(PFNGLGENRENDERBUFFERSEXTPROC, glGenRenderbuffersEXT)                 \
    X(PFNGLDELETERENDERBUFFERSEXTPROC, glDeleteRenderbuffersEXT)           \
    X(PFNGLBINDRENDERBUFFEREXTPROC, glBindRenderbufferEXT)                 \
    X(PFNGLRENDERBUFFERSTORAGEEXTPROC, glRenderbufferStorageEXT)           \
    X(PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC, glCheckFramebufferStatusEXT)     \
    X(PFNGLFRAMEBUFFERTEXTURE1DEXTPROC, glFramebufferTexture1DEXT)         \
    X(PFNGLFRAMEBUFFERTEXTURE2DEXTPROC, glFramebufferTexture2DEXT)         \
    X(PFNGLFRAMEBUFFERTEXTURE3DEXTPROC, glFramebufferTexture3DEXT)         \
    X(PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC, glFramebufferRenderbufferEXT)   \
    /* EXT_framebuffer_blit: optional, the renderer checks for it */       \
    X(PFNGLBLITFRAMEBUFFEREXTPROC, glBlitFramebufferEXT)

namespace QELEngine {
namespace ext {

/// @cond
#define QEL_DECLARE_ENTRY_POINT(type, name) extern type name;
QEL_GL_ENTRY_POINTS(QEL_DECLARE_ENTRY_POINT)
#undef QEL_DECLARE_ENTRY_POINT
/// @endcond

/// One row of the table GLSystem::create resolves.
struct EntryPoint {
    const char* name; ///< the driver's name for it, e.g. "glBindBufferARB"
    void** slot;      ///< the pointer in this namespace that receives it
};
/// Every entry point of the table, by name, in the order above.
extern const EntryPoint kEntryPoints[];
/// Rows in kEntryPoints.
extern const int kEntryPointCount;

} // namespace ext
} // namespace QELEngine
