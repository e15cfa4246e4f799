/*
 * Holds one reference on each program in a map: adding retains, while removing, replacing or
 * clearing releases. Lookup hands out the bare pointer without a retain, so a caller that keeps a
 * program beyond its removal must retain it.
 */
#include "engine/shaders/ShaderProgramCache.h"

#include "engine/shaders/ShaderProgram.h"

namespace engine {

ShaderProgramCache* ShaderProgramCache::getInstance() {
    // never destroyed: its programs may still sit in the autorelease pool at exit
    static ShaderProgramCache* cache = new ShaderProgramCache();
    return cache;
}

ShaderProgram* ShaderProgramCache::getProgram(const std::string& key) const {
    auto found = m_programs.find(key);
    return found == m_programs.end() ? nullptr : found->second;
}

void ShaderProgramCache::addProgram(ShaderProgram* program, const std::string& key) {
    if (program == nullptr) {
        return;
    }
    // Retained before the old entry is released, so adding the same program again under its key
    // cannot drop its last reference.
    program->retain();
    auto [slot, inserted] = m_programs.emplace(key, program);
    if (!inserted) {
        slot->second->release();
        slot->second = program;
    }
}

void ShaderProgramCache::removeProgram(const std::string& key) {
    auto found = m_programs.find(key);
    if (found != m_programs.end()) {
        found->second->release();
        m_programs.erase(found);
    }
}

void ShaderProgramCache::removeAllPrograms() {
    for (auto& [key, program] : m_programs) {
        program->release();
    }
    m_programs.clear();
}

}  // namespace engine
