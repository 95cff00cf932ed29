// Shader slots and the table of shader-object entry points through which the
// 3D engine compiles, links and feeds shader programs. The desktop program
// fills the table from its OpenGL entry points; an entry left null means the
// driver lacks it, and the feature that needs it is skipped.
#pragma once

#include <cstdint>

constexpr int32_t kShaderSlotCount = 255;

// GL object handles of one slot, 0 for none.
struct ShaderSlot {
    uint32_t program = 0;
    uint32_t vertexShader = 0;
    uint32_t fragmentShader = 0;
};

// Receives one message text; a null function means silence.
using ShaderMessageFn = void (*)(const char* text);

// The shader-object entry points, in plain C types matching the GL ones.
struct ShaderApi {
    unsigned (*glCreateProgramObjectARB)() = nullptr;
    void (*glDeleteObjectARB)(unsigned) = nullptr;
    unsigned (*glCreateShaderObjectARB)(unsigned) = nullptr;
    void (*glShaderSourceARB)(unsigned, int, const char**, const int*) = nullptr;
    void (*glCompileShaderARB)(unsigned) = nullptr;
    void (*glGetObjectParameterivARB)(unsigned, unsigned, int*) = nullptr;
    void (*glAttachObjectARB)(unsigned, unsigned) = nullptr;
    void (*glGetInfoLogARB)(unsigned, int, int*, char*) = nullptr;
    void (*glLinkProgramARB)(unsigned) = nullptr;
    void (*glUseProgramObjectARB)(unsigned) = nullptr;
    int (*glGetUniformLocationARB)(unsigned, const char*) = nullptr;
    void (*glUniform1fARB)(int, float) = nullptr;
    void (*glUniform1iARB)(int, int) = nullptr;
    int (*glGetAttribLocationARB)(unsigned, const char*) = nullptr;
    void (*glVertexAttrib1fARB)(unsigned, float) = nullptr;
};

extern ShaderApi shaderApi;

// Whether the missing-support message is still to be reported: set when the
// program starts, cleared the one time it is reported.
extern bool shaderSupportMessagePending;

// Compile (or, with compile false, link) status of a GL object; on failure
// the object's info log goes to the message function.
bool CheckShaderStatus(uint32_t object, bool compile, ShaderMessageFn message);

// The shader commands' message function: the text and a line feed to the
// debug output while the engine's debug flag is set, else nothing.
void PrintShaderMessage(const char* text);
