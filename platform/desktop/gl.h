// The thin GL layer the renderer is written against: the subset of OpenGL 3.3 core that
// OpenGL ES 3.0 (and so WebGL 2) shares, reached as gl::Name(...). On the desktop the entry
// points are loaded at run time from the context (glfwGetProcAddress); a GLES build calls the
// library's functions directly.
#pragma once

#include <string>

#if defined(CREAK_GLES) || defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#else
#include <GL/glcorearb.h>
#endif

// Every entry point the renderer uses: X(pointer type, name, GL symbol).
#define CREAK_GL_FUNCTIONS(X)                                                             \
  X(PFNGLACTIVETEXTUREPROC, ActiveTexture, glActiveTexture)                               \
  X(PFNGLATTACHSHADERPROC, AttachShader, glAttachShader)                                  \
  X(PFNGLBINDBUFFERPROC, BindBuffer, glBindBuffer)                                        \
  X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer, glBindFramebuffer)                         \
  X(PFNGLBINDTEXTUREPROC, BindTexture, glBindTexture)                                     \
  X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray, glBindVertexArray)                         \
  X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate, glBlendFuncSeparate)                   \
  X(PFNGLBUFFERDATAPROC, BufferData, glBufferData)                                        \
  X(PFNGLBUFFERSUBDATAPROC, BufferSubData, glBufferSubData)                               \
  X(PFNGLCLEARPROC, Clear, glClear)                                                       \
  X(PFNGLCLEARCOLORPROC, ClearColor, glClearColor)                                        \
  X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus, glCheckFramebufferStatus)    \
  X(PFNGLCOLORMASKPROC, ColorMask, glColorMask)                                           \
  X(PFNGLCOMPILESHADERPROC, CompileShader, glCompileShader)                               \
  X(PFNGLCREATEPROGRAMPROC, CreateProgram, glCreateProgram)                               \
  X(PFNGLCREATESHADERPROC, CreateShader, glCreateShader)                                  \
  X(PFNGLCULLFACEPROC, CullFace, glCullFace)                                              \
  X(PFNGLDELETEBUFFERSPROC, DeleteBuffers, glDeleteBuffers)                               \
  X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers, glDeleteFramebuffers)                \
  X(PFNGLDELETEPROGRAMPROC, DeleteProgram, glDeleteProgram)                               \
  X(PFNGLDELETESHADERPROC, DeleteShader, glDeleteShader)                                  \
  X(PFNGLDELETETEXTURESPROC, DeleteTextures, glDeleteTextures)                            \
  X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays, glDeleteVertexArrays)                \
  X(PFNGLDEPTHFUNCPROC, DepthFunc, glDepthFunc)                                           \
  X(PFNGLDEPTHMASKPROC, DepthMask, glDepthMask)                                           \
  X(PFNGLDISABLEPROC, Disable, glDisable)                                                 \
  X(PFNGLDRAWARRAYSPROC, DrawArrays, glDrawArrays)                                        \
  X(PFNGLDRAWBUFFERSPROC, DrawBuffers, glDrawBuffers)                                     \
  X(PFNGLDRAWELEMENTSPROC, DrawElements, glDrawElements)                                  \
  X(PFNGLDRAWELEMENTSINSTANCEDPROC, DrawElementsInstanced, glDrawElementsInstanced)       \
  X(PFNGLENABLEPROC, Enable, glEnable)                                                    \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray, glEnableVertexAttribArray) \
  X(PFNGLFINISHPROC, Finish, glFinish)                                                    \
  X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D, glFramebufferTexture2D)          \
  X(PFNGLFRONTFACEPROC, FrontFace, glFrontFace)                                           \
  X(PFNGLGENBUFFERSPROC, GenBuffers, glGenBuffers)                                        \
  X(PFNGLGENERATEMIPMAPPROC, GenerateMipmap, glGenerateMipmap)                            \
  X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers, glGenFramebuffers)                         \
  X(PFNGLGENTEXTURESPROC, GenTextures, glGenTextures)                                     \
  X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays, glGenVertexArrays)                         \
  X(PFNGLGETERRORPROC, GetError, glGetError)                                              \
  X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog, glGetProgramInfoLog)                   \
  X(PFNGLGETPROGRAMIVPROC, GetProgramiv, glGetProgramiv)                                  \
  X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog, glGetShaderInfoLog)                      \
  X(PFNGLGETSHADERIVPROC, GetShaderiv, glGetShaderiv)                                     \
  X(PFNGLGETSTRINGPROC, GetString, glGetString)                                           \
  X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation, glGetUniformLocation)                \
  X(PFNGLLINKPROGRAMPROC, LinkProgram, glLinkProgram)                                     \
  X(PFNGLPIXELSTOREIPROC, PixelStorei, glPixelStorei)                                     \
  X(PFNGLPOLYGONOFFSETPROC, PolygonOffset, glPolygonOffset)                               \
  X(PFNGLREADBUFFERPROC, ReadBuffer, glReadBuffer)                                        \
  X(PFNGLREADPIXELSPROC, ReadPixels, glReadPixels)                                        \
  X(PFNGLSCISSORPROC, Scissor, glScissor)                                                 \
  X(PFNGLSHADERSOURCEPROC, ShaderSource, glShaderSource)                                  \
  X(PFNGLTEXIMAGE2DPROC, TexImage2D, glTexImage2D)                                        \
  X(PFNGLTEXPARAMETERIPROC, TexParameteri, glTexParameteri)                               \
  X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D, glTexSubImage2D)                               \
  X(PFNGLUNIFORM1FPROC, Uniform1f, glUniform1f)                                           \
  X(PFNGLUNIFORM1IPROC, Uniform1i, glUniform1i)                                           \
  X(PFNGLUNIFORM2FPROC, Uniform2f, glUniform2f)                                           \
  X(PFNGLUNIFORM3FPROC, Uniform3f, glUniform3f)                                           \
  X(PFNGLUNIFORM4FPROC, Uniform4f, glUniform4f)                                           \
  X(PFNGLUNIFORM4FVPROC, Uniform4fv, glUniform4fv)                                        \
  X(PFNGLUNIFORMMATRIX3FVPROC, UniformMatrix3fv, glUniformMatrix3fv)                      \
  X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv, glUniformMatrix4fv)                      \
  X(PFNGLUSEPROGRAMPROC, UseProgram, glUseProgram)                                        \
  X(PFNGLVERTEXATTRIBDIVISORPROC, VertexAttribDivisor, glVertexAttribDivisor)             \
  X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer, glVertexAttribPointer)             \
  X(PFNGLVIEWPORTPROC, Viewport, glViewport)

namespace platform::gl {

#if defined(CREAK_GLES) || defined(__EMSCRIPTEN__)
// Here the library's prototypes are all that is needed, so each list entry becomes a constant
// pointer to the function: X(PFNGLCLEARPROC, Clear, glClear) turns into inline constexpr auto*
// Clear = &glClear. The pointer type is deduced and the type argument goes unused. Being inline,
// the constants can sit in a header included by many sources. An entry that the ES 3.0 header does
// not declare stops this build from compiling, so a function added to the list has to exist in
// both APIs.
#define CREAK_GL_DECLARE(type, name, symbol) inline constexpr auto* name = &symbol;
#else
// On the desktop an entry becomes a mutable pointer variable, and the symbol argument goes unused
// in the declaration. These lines only declare; one source file must define each pointer. Nothing
// may be called through them until load() has returned true with a context current, because they
// are ordinary variables shared by the whole process and hold no usable address before that.
// Addresses obtained from a loader may belong to the context that was current then, so a different
// context may need loading again.
#define CREAK_GL_DECLARE(type, name, symbol) extern type name;
#endif
// Expands the list once, giving one declaration per entry in platform::gl. The names drop the gl
// prefix, so gl::Clear and the global glClear stand side by side without clashing. To reach a
// further GL function, add a line to the list and not a declaration here; the list macro stays
// defined after this header, while the helper that formed the declarations is removed so that it
// cannot leak into the files that include it.
CREAK_GL_FUNCTIONS(CREAK_GL_DECLARE)
#undef CREAK_GL_DECLARE

using Proc = void (*)();
using ProcLoader = Proc (*)(const char* name);

// Loads every entry point through `loader` (a no-op in GLES builds). Returns false and names
// the first missing function in `error`.
bool load(ProcLoader loader, std::string& error);

// Which GLSL the context speaks: the renderer's shaders are written once and given the
// matching #version line.
enum class Dialect { Desktop330, Es300 };
// The header a shader needs in `dialect` (a #version line, and precisions for ES).
const char* shader_prelude(Dialect dialect);

}  // namespace platform::gl
