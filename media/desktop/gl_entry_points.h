// OpenGL entry points fetched by name once a context exists. Each stays null
// when the driver does not offer its extension.
#pragma once

#include <GL/gl.h>

#include <cstddef>

struct GlEntryPoints {
    // Multitexture and vertex buffer objects (with GL_ARB_multitexture).
    void (*glActiveTextureARB)(GLenum) = nullptr;
    void (*glMultiTexCoord2fARB)(GLenum, GLfloat, GLfloat) = nullptr;
    void (*glClientActiveTextureARB)(GLenum) = nullptr;
    void (*glGenBuffersARB)(GLsizei, GLuint*) = nullptr;
    void (*glBindBufferARB)(GLenum, GLuint) = nullptr;
    void (*glBufferDataARB)(GLenum, ptrdiff_t, const void*, GLenum) = nullptr;
    void (*glDeleteBuffersARB)(GLsizei, const GLuint*) = nullptr;
    void* (*glMapBufferARB)(GLenum, GLenum) = nullptr;
    GLboolean (*glUnmapBufferARB)(GLenum) = nullptr;
    void (*glGetBufferParameterivARB)(GLenum, GLenum, GLint*) = nullptr;
    // Shader objects (with GL_ARB_fragment_program).
    unsigned (*glCreateProgramObjectARB)() = nullptr;
    void (*glDeleteObjectARB)(unsigned) = nullptr;
    unsigned (*glCreateShaderObjectARB)(GLenum) = nullptr;
    void (*glShaderSourceARB)(unsigned, GLsizei, const char**, const GLint*) = nullptr;
    void (*glCompileShaderARB)(unsigned) = nullptr;
    void (*glGetObjectParameterivARB)(unsigned, GLenum, GLint*) = nullptr;
    void (*glAttachObjectARB)(unsigned, unsigned) = nullptr;
    void (*glGetInfoLogARB)(unsigned, GLsizei, GLsizei*, char*) = nullptr;
    void (*glLinkProgramARB)(unsigned) = nullptr;
    void (*glUseProgramObjectARB)(unsigned) = nullptr;
    GLint (*glGetUniformLocationARB)(unsigned, const char*) = nullptr;
    void (*glUniform1fARB)(GLint, GLfloat) = nullptr;
    void (*glUniform1iARB)(GLint, GLint) = nullptr;
    GLint (*glGetAttribLocationARB)(unsigned, const char*) = nullptr;
    void (*glVertexAttrib1fARB)(GLuint, GLfloat) = nullptr;
};

// The process-wide entry points (one GL context family per process).
extern GlEntryPoints gl;

// Loads the lists above from the current context's extension string.
void LoadGlEntryPoints();

// Whether the driver really offers the named entry point. The GL dispatch
// hands out a stub for any name, so the name must also be a function of the
// GL library itself (not of the C library or another the process loaded).
bool GlEntryPointExists(const char* name);
