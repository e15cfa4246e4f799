// split, strToSqlStr and sqlStrToStr: any thread. The rest: main thread, except
// writeFilePath and fullFilePath, which are safe anywhere once first called.
#pragma once

#include <string>
#include <vector>

// The text that stands for one double quote inside text stored by the response cache.
inline constexpr const char* kQuotePlaceholder = ">^DoubleQuotationMarkSplaceholder$<";

std::vector<std::string> split(const std::string& text, const std::string& delimiter);
std::vector<std::string> split(const std::string& text, char delimiter);

std::string strToSqlStr(const std::string& text);
std::string sqlStrToStr(const std::string& text);

// The app's writable directory, ending with "/"; fixed once found non-empty.
const std::string& writeFilePath();
std::string fullFilePath(const std::string& name);

std::string fileSuffix(std::string name);
