// Any thread.
#pragma once

#include <string>

// The program's own lines on standard output, whole, whichever thread writes them.
void say(const std::string& line);
