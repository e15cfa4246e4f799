// Any thread.
#pragma once

#include <functional>
#include <string>

// The program's own lines on standard output, whole, whichever thread writes them.
void say(const std::string& line);

// Told of each of the program's lines (without the "wumble: " mark), on the thread that
// says it; empty: nobody is told.
void setSayListener(std::function<void(const std::string& line)> listener);
