// Main thread only.
#pragma once

#include <map>
#include <string>

namespace engine {

class ShaderProgram;

// Built programs by key; the cache keeps them until removed.
class ShaderProgramCache {
public:
    static ShaderProgramCache* getInstance();

    ShaderProgramCache(const ShaderProgramCache&) = delete;
    ShaderProgramCache& operator=(const ShaderProgramCache&) = delete;

    // Null when nothing is cached under the key.
    ShaderProgram* getProgram(const std::string& key) const;
    // Replaces a program cached under the same key; a null program does nothing.
    void addProgram(ShaderProgram* program, const std::string& key);
    void removeProgram(const std::string& key);
    void removeAllPrograms();

private:
    ShaderProgramCache() = default;

    std::map<std::string, ShaderProgram*> m_programs;
};

}  // namespace engine
