// The BASIC program's host commands: a file name through an Open or Save
// dialog, starting another program (optionally waiting for its exit code)
// and the program's own command line.
#pragma once

#include <string>
#include <vector>

#include "runtime/strval.h"

// The chosen file name with '/' separators, or "NO_FILE" when the dialog was
// cancelled. filter: description|pattern|description|pattern...
StrVal RequestFileName(double openFlag, const StrVal& filter);

// Starts the program named by the command text's first token with the rest as
// its arguments, directly (never through a shell). Returns 1 when it started.
// With wait != 0 it returns once the program ended, its exit code in
// *exitCode (128 + the signal number when a signal ended it). The show flag
// has no meaning here. A program not waited for is reaped in the background.
double RunExternalProgram(const StrVal& command, double wait, double show, double* exitCode);

StrVal GetCommandLineText();

// A program whose commands differ (the handheld runs commands through its
// shell and asks for a file name by line input) installs its own; the two
// commands above then answer through them. Null restores the ones above.
using ProgramRunner = double (*)(const StrVal& command, double wait, double show, double* exitCode);
using FileNameRequest = StrVal (*)(double openFlag, const StrVal& filter);
void SetHostCommandOverrides(ProgramRunner runner, FileNameRequest request);

// One entry of a dialog's file-type list.
struct FileDialogFilter {
    std::string description;
    std::string pattern;  // patterns separated by ';'
};

// Shows the system's file dialog. The default runs "zenity" when the system
// has it and otherwise answers as a cancelled dialog; tests install their own.
class FileDialogBackend {
public:
    virtual ~FileDialogBackend() = default;
    // The chosen path, or "" when cancelled.
    virtual std::string Run(bool openDialog, const std::vector<FileDialogFilter>& filters,
                            const std::string& folder) = 0;
};
// Null restores the default.
void SetFileDialogBackend(FileDialogBackend* backend);

// The window steps around the dialog, installed by the desktop life cycle:
// hide leaves full screen and hides the window; restore sets the screen mode
// up again and hands the renderer's window to the engine, input and sound.
using FileDialogWindowStep = void (*)();
void SetFileDialogWindowSteps(FileDialogWindowStep hide, FileDialogWindowStep restore);
