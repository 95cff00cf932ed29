// Shader programs: loading a slot from a vertex and a fragment source file,
// selecting and freeing slots, and feeding uniforms and an attribute to the
// program in use.
#include <cstdio>
#include <string>
#include <vector>

#include "engine3d/rainbows3d.h"
#include "engine3d/shader_slot.h"
#include "runtime/engine_state.h"
#include "runtime/error_log.h"

// Every entry is null until set, so each call below either checks the entry it needs or relies on
// a check made by its caller.
ShaderApi shaderApi;
bool shaderSupportMessagePending = true;

namespace {

// ARB shader-object enumerations.
constexpr unsigned kObjectCompileStatus = 0x8B81;
constexpr unsigned kObjectLinkStatus = 0x8B82;
constexpr unsigned kObjectInfoLogLength = 0x8B84;
constexpr unsigned kVertexShader = 0x8B31;
constexpr unsigned kFragmentShader = 0x8B30;

// Names of this length or more do not fit the name buffer of the file layer.
constexpr size_t kMaxFileName = 1024;

void Report(ShaderMessageFn message, const char* text) {
    if (message) message(text);
}

// The whole file as text; false when it cannot be opened or read whole.
bool ReadSource(const char* file, std::string& text) {
    // A name of kMaxFileName characters or more fails before any open.
    if (std::char_traits<char>::length(file) >= kMaxFileName) return false;
    FILE* stream = std::fopen(file, "rb");
    if (!stream) return false;
    // The size comes from seeking to the end, and the read must return exactly that many bytes; an
    // empty file gives empty text and true.
    bool ok = std::fseek(stream, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(stream) : -1;
    ok = ok && size >= 0 && std::fseek(stream, 0, SEEK_SET) == 0;
    if (ok) {
        text.assign(static_cast<size_t>(size), '\0');
        ok = std::fread(&text[0], 1, text.size(), stream) == text.size();
    }
    // Reached on every path after a successful open, so the stream is always closed.
    std::fclose(stream);
    return ok;
}

// Compiles one source into a new shader object stored in handle; false when
// it does not compile (the handle is kept for the next load or free to delete).
bool CompileShader(const std::string& source, unsigned kind, uint32_t& handle, ShaderMessageFn message,
                   const char* failure) {
    // glCreateShaderObjectARB and glCompileShaderARB are called without a null check; LoadShader
    // returns early when either is missing.
    handle = shaderApi.glCreateShaderObjectARB(kind);
    const char* text = source.c_str();
    // Without glShaderSourceARB the object is compiled with no source given.
    if (shaderApi.glShaderSourceARB) shaderApi.glShaderSourceARB(handle, 1, &text, nullptr);
    shaderApi.glCompileShaderARB(handle);
    if (CheckShaderStatus(handle, true, message)) return true;
    Report(message, failure);
    return false;
}

}  // namespace

bool CheckShaderStatus(uint32_t object, bool compile, ShaderMessageFn message) {
    // status stays 0 when the query entry is missing, so the object counts as failed.
    int status = 0;
    if (shaderApi.glGetObjectParameterivARB)
        shaderApi.glGetObjectParameterivARB(object, compile ? kObjectCompileStatus : kObjectLinkStatus, &status);
    if (status != 0) return true;
    // The log is fetched only when a message function and both query entries exist; a log length
    // of 0 gives an empty text.
    if (message && shaderApi.glGetObjectParameterivARB && shaderApi.glGetInfoLogARB) {
        int length = 0;
        shaderApi.glGetObjectParameterivARB(object, kObjectInfoLogLength, &length);
        // One byte more, zeroed, so the log is terminated whatever GL writes.
        std::vector<char> log(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
        int written = 0;
        shaderApi.glGetInfoLogARB(object, length > 0 ? length : 0, &written, log.data());
        message(log.data());
    }
    return false;
}

void PrintShaderMessage(const char* text) {
    if (engine.debug == 0) return;
    // A null text is printed as an empty line.
    std::string line(text ? text : "");
    line += "\n";
    DebugPrint(StrVal(line.c_str()));
}

void Rainbows3D::UseShader(uint32_t slot) {
    if (!shaderApi.glUseProgramObjectARB) return;
    // An empty slot passes program 0, as for none, yet currentShader still names the slot, so the
    // uniform calls then look names up in program 0.
    if (slot < static_cast<uint32_t>(kShaderSlotCount)) {
        currentShader = static_cast<int32_t>(slot);
        shaderApi.glUseProgramObjectARB(shaderSlots[slot].program);
    } else {
        shaderApi.glUseProgramObjectARB(0);
        currentShader = -1;
    }
}

void Rainbows3D::FreeShaderSlot(uint32_t slot) {
    // Without the delete entry nothing is freed and the handles are kept.
    if (slot >= static_cast<uint32_t>(kShaderSlotCount) || !shaderApi.glDeleteObjectARB) return;
    ShaderSlot& s = shaderSlots[slot];
    for (uint32_t* handle : {&s.program, &s.vertexShader, &s.fragmentShader}) {
        if (*handle != 0) shaderApi.glDeleteObjectARB(*handle);
        *handle = 0;
    }
}

bool Rainbows3D::LoadShader(uint32_t slot, const char* vertexFile, const char* fragmentFile,
                            ShaderMessageFn message) {
    if (slot >= static_cast<uint32_t>(kShaderSlotCount)) return false;
    if (!shaderApi.glCreateShaderObjectARB || !shaderApi.glCompileShaderARB || !shaderApi.glLinkProgramARB) {
        // The notice is sent at most once per run and only to a non-null message function; a null
        // one leaves it pending for a later call.
        if (message && shaderSupportMessagePending) {
            shaderSupportMessagePending = false;
            message("No OpenGL 2.0 Shader Support");
        }
        return false;
    }
    // The old slot is emptied first; a load that fails later leaves the handles it made so far in
    // the slot for the next load or free to delete.
    FreeShaderSlot(slot);
    ShaderSlot& s = shaderSlots[slot];
    const bool vertexNamed = vertexFile && *vertexFile;
    const bool fragmentNamed = fragmentFile && *fragmentFile;
    std::string source;
    // A named file that cannot be read is skipped without a message, so the other file alone may
    // still be compiled and linked.
    if (vertexNamed && ReadSource(vertexFile, source)) {
        if (!CompileShader(source, kVertexShader, s.vertexShader, message, "vertex shader failed")) return false;
    }
    if (fragmentNamed && ReadSource(fragmentFile, source)) {
        if (!CompileShader(source, kFragmentShader, s.fragmentShader, message, "fragment shader failed"))
            return false;
    }
    // With neither file named this returns true and leaves the slot empty.
    if (s.vertexShader == 0 && s.fragmentShader == 0) {
        // Files were named but none could be read: the slot stays empty, and
        // that is no success.
        return !vertexNamed && !fragmentNamed;
    }
    // When this entry is missing, the compiled shader objects stay in the slot without a program.
    if (!shaderApi.glCreateProgramObjectARB) return false;
    s.program = shaderApi.glCreateProgramObjectARB();
    if (shaderApi.glAttachObjectARB) {
        if (s.vertexShader != 0) shaderApi.glAttachObjectARB(s.program, s.vertexShader);
        if (s.fragmentShader != 0) shaderApi.glAttachObjectARB(s.program, s.fragmentShader);
    }
    // Without glAttachObjectARB the program is linked with nothing attached.
    shaderApi.glLinkProgramARB(s.program);
    // Success does not select the program; UseShader does that.
    if (CheckShaderStatus(s.program, false, message)) return true;
    Report(message, "link shader failed");
    return false;
}

void Rainbows3D::SetShaderUniformFloat(const char* name, float value, ShaderMessageFn message) {
    // Uniforms go to the program of the slot last chosen with UseShader; with none chosen the call
    // does nothing, and the location is looked up on every call.
    if (!shaderApi.glGetUniformLocationARB || currentShader < 0 || currentShader >= kShaderSlotCount) return;
    const int location = shaderApi.glGetUniformLocationARB(shaderSlots[currentShader].program, name);
    // -1 means the program has no active uniform of that name; two messages follow, the label and
    // then the name.
    if (location != -1) {
        // A missing setter entry skips the value without a message.
        if (shaderApi.glUniform1fARB) shaderApi.glUniform1fARB(location, value);
        return;
    }
    Report(message, "undefined uniform:");
    Report(message, name);
}

void Rainbows3D::SetShaderUniformInt(const char* name, int32_t value, ShaderMessageFn message) {
    if (!shaderApi.glGetUniformLocationARB || currentShader < 0 || currentShader >= kShaderSlotCount) return;
    const int location = shaderApi.glGetUniformLocationARB(shaderSlots[currentShader].program, name);
    if (location != -1) {
        if (shaderApi.glUniform1iARB) shaderApi.glUniform1iARB(location, value);
        return;
    }
    Report(message, "undefined uniform:");
    Report(message, name);
}

void Rainbows3D::SetShaderAttribute(const char* name, float value, ShaderMessageFn message) {
    // This form checks glUseProgramObjectARB rather than the uniform lookup entry, and then needs
    // glGetAttribLocationARB.
    if (!shaderApi.glUseProgramObjectARB || currentShader < 0 || currentShader >= kShaderSlotCount) return;
    if (!shaderApi.glGetAttribLocationARB) return;
    const int location = shaderApi.glGetAttribLocationARB(shaderSlots[currentShader].program, name);
    if (location != -1) {
        // Only locations other than -1 reach the cast to unsigned.
        if (shaderApi.glVertexAttrib1fARB) shaderApi.glVertexAttrib1fARB(static_cast<unsigned>(location), value);
        return;
    }
    Report(message, "undefined attrib:");
    Report(message, name);
}
