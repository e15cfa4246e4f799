// Any thread.
#pragma once

#include <string>
#include <vector>

// One hexadecimal digit's value: "0"-"9" 0-9, "a"-"f" and "A"-"F" 10-15, anything else 0.
unsigned char charToHex(char digit);

// Pairs of digits from the start, one byte each; a trailing single digit is dropped.
std::vector<unsigned char> hexToBytes(const std::string& hex);
