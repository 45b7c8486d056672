// What the tool asks of the system it runs on besides reading and writing its files: where a
// program named without a folder is found, whether two names are one file, the signals that
// would end it in the middle of a write, its arguments in UTF-8 and its messages, running a
// program for --preview, and what a publisher who drops a document on the tool expects.
#pragma once

#include <string>
#include <string_view>

namespace textshow::pack {

// NAME itself when it stands there from the current folder (or is absolute), else the first
// program of that name beside the tool, in the tool's folders dos, windows and web, or in
// ../share/textshow and its folders of the same names, where an installation puts them; on
// Windows also NAME.exe. A name found nowhere is given as beside the tool.
std::string FindProgram(const std::string& name);

bool SameFile(const std::string& a, const std::string& b);

// A file size limit or a closed pipe fails the write with a message instead of ending the tool.
void IgnoreWriteSignals();

// Writes UTF-8 text on standard error (or standard output); on the Windows console as Unicode, so
// that every character shows whatever the console's code page.
void Say(const std::string& text, bool standardOutput = false);

// Whether standard output is a terminal (a console window).
bool OutputIsTerminal();

// The OUTPUT of a document given alone (dropped on the tool): where the system has such a habit,
// the document's name with .exe, beside it; else an empty string (OUTPUT must be given).
std::string DefaultOutput(const std::string& document);

// Where the tool's console closes with it (started from the desktop), waits for a key after its
// messages, so that they can be read.
void HoldWindow();

// The kinds of program that run here, for --preview.
bool RunsHere(std::string_view program);

// Runs the program whose file is given as bytes, in this terminal, with no arguments, and waits
// for it; nothing stays written. Returns its exit code, or -1 with error set.
int RunProgram(const std::string& bytes, std::string& error);

// Why a Linux program written as path cannot be started as it is (no execute permission, a file
// system mounted without it, or a system that keeps no such permission), with how to mend it,
// naming the file as shown; or an empty string.
std::string NotExecutable(const std::string& path, const std::string& shown);

// Runs the tool's main with its arguments in UTF-8, whatever the system hands over.
int RunWithArguments(int (*main)(int argc, char** argv), int argc, char** argv);

}  // namespace textshow::pack
