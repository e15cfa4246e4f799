#include "app/Helpers.h"

#include <mutex>

#include "engine/FileUtils.h"

std::vector<std::string> split(const std::string& text, const std::string& delimiter) {
    std::vector<std::string> pieces;
    if (delimiter.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    size_t position = 0;
    for (size_t found = text.find(delimiter, position); found != std::string::npos;
         found = text.find(delimiter, position)) {
        pieces.push_back(text.substr(position, found - position));
        position = found + delimiter.size();
    }
    pieces.push_back(text.substr(position));
    return pieces;
}

std::vector<std::string> split(const std::string& text, char delimiter) {
    return split(text, std::string(1, delimiter));
}

namespace {

std::string joinPieces(const std::vector<std::string>& pieces, const std::string& glue) {
    std::string result = pieces.front();
    for (size_t i = 1; i < pieces.size(); ++i) {
        result += glue;
        result += pieces[i];
    }
    return result;
}

}  // namespace

std::string strToSqlStr(const std::string& text) {
    return joinPieces(split(text, '"'), kQuotePlaceholder);
}

std::string sqlStrToStr(const std::string& text) {
    return joinPieces(split(text, kQuotePlaceholder), "\"");
}

const std::string& writeFilePath() {
    // an empty answer is not kept: the next call asks the engine again
    static std::mutex mutex;
    static std::string cached;
    std::lock_guard<std::mutex> lock(mutex);
    if (cached.empty()) {
        cached = engine::FileUtils::getInstance()->getWritablePath();
    }
    return cached;
}

std::string fullFilePath(const std::string& name) { return writeFilePath() + name; }

std::string fileSuffix(std::string name) {
    auto pieces = split(name, '.');
    if (pieces.size() < 2) {
        return "";
    }
    return pieces.back();
}
