// Program-wide facts the windows share: where the program file is, its help
// file, the system's folder for temporary files.
#pragma once

#include <QString>

#include <functional>

// The running program's full path.
QString ApplicationFilePath();

// The folder that holds the run-time files (Lang/, Help/, ...): beside the
// program when that holds a Lang folder (the build folder, an unpacked copy),
// else the installed data folder relative to the program (../share/meshwright
// in the usual layout), else beside the program.
QString ResourceFolder(const QString& programPath);
QString ApplicationResourceFolder();

// The help file F1 and the help buttons open; the main window sets it for the
// current language.
QString ApplicationHelpFile();
void SetApplicationHelpFile(const QString& fileName);

// The folder for temporary files (TMPDIR, else /tmp) with its trailing "/",
// its links resolved; empty when there is none.
QString SystemTempDirectory();

// Asks the program to end through its normal shutdown (the main window closes
// and saves the settings), as after starting an installer. Tests replace the
// handler; the default quits the application's event loops.
void RequestApplicationEnd();
using TApplicationEndHandler = std::function<void()>;
TApplicationEndHandler SetApplicationEndHandler(TApplicationEndHandler handler);
