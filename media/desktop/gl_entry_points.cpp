// Fetches the extension entry points by name through the window system.
#include "media/desktop/gl_entry_points.h"

#include <cstring>

#include "platform/window_system.h"

// Every member starts null through its default initialiser; only LoadGlEntryPoints assigns them.
GlEntryPoints gl;

namespace {

// Stores the address exactly as the window system answers it, cast to the field's own pointer
// type, without the second library test that GlEntryPointExists adds.
template <typename Fn>
void Fetch(Fn& target, const char* name) {
    target = reinterpret_cast<Fn>(platform::Windows().GetProcAddress(name));
}

}  // namespace

void LoadGlEntryPoints() {
    // A null extension string, as when no context is current, leaves every field as it was.
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!extensions) return;
    // The buffer-object entry points come with the multitexture test.
    if (std::strstr(extensions, "GL_ARB_multitexture")) {
        Fetch(gl.glActiveTextureARB, "glActiveTextureARB");
        Fetch(gl.glMultiTexCoord2fARB, "glMultiTexCoord2fARB");
        Fetch(gl.glClientActiveTextureARB, "glClientActiveTextureARB");
        Fetch(gl.glGenBuffersARB, "glGenBuffersARB");
        Fetch(gl.glBindBufferARB, "glBindBufferARB");
        Fetch(gl.glBufferDataARB, "glBufferDataARB");
        Fetch(gl.glDeleteBuffersARB, "glDeleteBuffersARB");
        Fetch(gl.glMapBufferARB, "glMapBufferARB");
        Fetch(gl.glUnmapBufferARB, "glUnmapBufferARB");
        Fetch(gl.glGetBufferParameterivARB, "glGetBufferParameterivARB");
    }
    if (std::strstr(extensions, "GL_ARB_fragment_program")) {
        Fetch(gl.glCreateProgramObjectARB, "glCreateProgramObjectARB");
        Fetch(gl.glDeleteObjectARB, "glDeleteObjectARB");
        Fetch(gl.glCreateShaderObjectARB, "glCreateShaderObjectARB");
        Fetch(gl.glShaderSourceARB, "glShaderSourceARB");
        Fetch(gl.glCompileShaderARB, "glCompileShaderARB");
        Fetch(gl.glGetObjectParameterivARB, "glGetObjectParameterivARB");
        Fetch(gl.glAttachObjectARB, "glAttachObjectARB");
        Fetch(gl.glGetInfoLogARB, "glGetInfoLogARB");
        Fetch(gl.glLinkProgramARB, "glLinkProgramARB");
        Fetch(gl.glUseProgramObjectARB, "glUseProgramObjectARB");
        Fetch(gl.glGetUniformLocationARB, "glGetUniformLocationARB");
        Fetch(gl.glUniform1fARB, "glUniform1fARB");
        Fetch(gl.glUniform1iARB, "glUniform1iARB");
        Fetch(gl.glGetAttribLocationARB, "glGetAttribLocationARB");
        Fetch(gl.glVertexAttrib1fARB, "glVertexAttrib1fARB");
    }
}

// Null and empty names answer false without asking the window system; otherwise both tests must
// pass, since a non-null address from the dispatch alone can be a stub.
bool GlEntryPointExists(const char* name) {
    if (!name || !*name) return false;
    return platform::Windows().GetProcAddress(name) && platform::Windows().GlLibraryDefines(name);
}
