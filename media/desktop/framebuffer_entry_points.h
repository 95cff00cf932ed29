// The EXT frame-buffer object entry points of the render targets, fetched by
// name once a context exists. Each stays null when the driver does not offer
// the extension; render targets then take the copy path.
#pragma once

#include <GL/gl.h>

struct FramebufferEntryPoints {
    void (*glBindRenderbufferEXT)(GLenum, GLuint) = nullptr;
    void (*glDeleteRenderbuffersEXT)(GLsizei, const GLuint*) = nullptr;
    void (*glGenRenderbuffersEXT)(GLsizei, GLuint*) = nullptr;
    void (*glRenderbufferStorageEXT)(GLenum, GLenum, GLsizei, GLsizei) = nullptr;
    void (*glBindFramebufferEXT)(GLenum, GLuint) = nullptr;
    void (*glDeleteFramebuffersEXT)(GLsizei, const GLuint*) = nullptr;
    void (*glGenFramebuffersEXT)(GLsizei, GLuint*) = nullptr;
    GLenum (*glCheckFramebufferStatusEXT)(GLenum) = nullptr;
    void (*glFramebufferTexture2DEXT)(GLenum, GLenum, GLenum, GLuint, GLint) = nullptr;
    void (*glFramebufferRenderbufferEXT)(GLenum, GLenum, GLenum, GLuint) = nullptr;
};

// The process-wide entry points (tests clear them to force the copy path).
extern FramebufferEntryPoints fbo;
