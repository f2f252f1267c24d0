// Debian's python3 run with a script: an independent reader of the files the program writes.
#pragma once

#include <string>

// Runs /usr/bin/python3 -c script argument (an argument vector, no shell); its standard output, empty when it
// could not be started.
std::string RunPython(const char* script, const std::string& argument);
