/*
 * Fetches the desktop GL entry points at run time and supplies the opening lines of shaders for
 * each dialect.
 */
#include "platform/desktop/gl.h"

namespace platform::gl {

#if defined(CREAK_GLES) || defined(__EMSCRIPTEN__)

// Nothing is looked up in these builds, so the loader goes unused.
bool load(ProcLoader, std::string&) { return true; }

#else

#define CREAK_GL_DEFINE(type, name, symbol) type name = nullptr;
CREAK_GL_FUNCTIONS(CREAK_GL_DEFINE)
#undef CREAK_GL_DEFINE

bool load(ProcLoader loader, std::string& error) {
// The symbol's text serves both as the name looked up and in the error; the first one missing ends
// the load.
#define CREAK_GL_LOAD(type, name, symbol)         \
  name = reinterpret_cast<type>(loader(#symbol)); \
  if (!name) {                                    \
    error = "the GL context has no " #symbol;     \
    return false;                                 \
  }
  CREAK_GL_FUNCTIONS(CREAK_GL_LOAD)
#undef CREAK_GL_LOAD
  return true;
}

#endif

const char* shader_prelude(Dialect dialect) {
  switch (dialect) {
    case Dialect::Es300:
      return "#version 300 es\nprecision highp float;\nprecision highp int;\n";
    case Dialect::Desktop330:
      break;
  }
  return "#version 330 core\n";
}

}  // namespace platform::gl
