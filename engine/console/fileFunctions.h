// Console functions on files and folders (fileFunctions.cpp): finding and
// counting registered resources by pattern, testing, naming, copying,
// creating and deleting files, and the file dialogs.
//
// Rules: names from scripts are expanded against the running script
// (Con::expandScriptFilename) where the function says so; every write,
// copy, delete or folder creation goes through Platform::isWritablePath
// first. Failures show only in the result (the empty text, -1, 0 or false).
#pragma once

#include "platform/types.h"

namespace FileFunctions
{
/// Size of the answer buffer of the file dialogs.
constexpr U32 DialogBufferSize = 512;

/// The result of a file dialog's answer (changed in place): backslashes
/// become '/'; with relativeToWorkingDirectory an answer inside the working
/// directory loses that directory and its separator. With a callback name
/// that is not empty, the callback is called with the path as its one
/// argument and its result is returned; otherwise the path.
const char* finishDialogAnswer(char* answer, const char* callback, bool relativeToWorkingDirectory);
} // namespace FileFunctions
