/*
 * Builds a program from two source files that must both be found and non-empty. The sources are
 * not examined beyond that: the effect follows from the file names alone.
 */
#include "engine/shaders/ShaderProgram.h"

#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

std::string baseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    // "a/b.vert" gives "b.vert"; a path with no slash comes back whole.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string readSource(const std::string& file) {
    FileUtils* files = FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(file);
    if (path.empty()) {
        log(LogPriority::Error, "engine", "ShaderProgram: no shader source " + file);
        return {};
    }
    // A missing file and an empty one both end as an empty string, told apart only in the log.
    std::string source = files->getStringFromFile(path);
    if (source.empty()) {
        log(LogPriority::Error, "engine", "ShaderProgram: empty shader source " + file);
    }
    return source;
}

}  // namespace

ShaderProgram* ShaderProgram::createWithFilenames(const std::string& vertexFile,
                                                  const std::string& fragmentFile) {
    std::string vertex = readSource(vertexFile);
    std::string fragment = readSource(fragmentFile);
    // Checked after both reads, so two bad files are both logged.
    if (vertex.empty() || fragment.empty()) {
        return nullptr;
    }
    // Both names must match exactly, in any directory; otherwise pictures are drawn unmasked.
    const bool roundMask =
        baseName(vertexFile) == "UserHead.vert" && baseName(fragmentFile) == "UserHead.frag";
    auto* program = new ShaderProgram(std::move(vertex), std::move(fragment),
                                      roundMask ? ShaderEffect::RoundMask : ShaderEffect::None);
    return finishCreate(program, true);
}

}  // namespace engine
