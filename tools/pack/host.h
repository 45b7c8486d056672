// What the tool asks of the system it runs on besides reading and writing its files: where a
// program named without a folder is found, whether two names are one file, the signals that
// would end it in the middle of a write, and its arguments in UTF-8.
#pragma once

#include <string>

namespace textshow::pack {

// NAME itself when it has a folder or stands in the current one, else the program of that name
// beside the tool.
std::string FindProgram(const std::string& name);

bool SameFile(const std::string& a, const std::string& b);

// A file size limit or a closed pipe fails the write with a message instead of ending the tool.
void IgnoreWriteSignals();

// Runs the tool's main with its arguments in UTF-8, whatever the system hands over.
int RunWithArguments(int (*main)(int argc, char** argv), int argc, char** argv);

}  // namespace textshow::pack
