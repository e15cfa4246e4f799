// Main thread only.
#pragma once

#include <string>

#include "engine/core/Ref.h"
#include "engine/shaders/ShaderEffect.h"

namespace engine {

// A built program: its sources, and the drawing effect of ours that stands for it.
class ShaderProgram : public Ref {
public:
    // Null when either source file cannot be found or is empty, as a failed build would be.
    // Sources named "UserHead.vert"/"UserHead.frag" (in any folder) give the round mask.
    static ShaderProgram* createWithFilenames(const std::string& vertexFile,
                                              const std::string& fragmentFile);

    const std::string& getVertexSource() const { return m_vertexSource; }
    const std::string& getFragmentSource() const { return m_fragmentSource; }
    ShaderEffect getEffect() const { return m_effect; }

private:
    ShaderProgram(std::string vertexSource, std::string fragmentSource, ShaderEffect effect)
        : m_vertexSource(std::move(vertexSource)),
          m_fragmentSource(std::move(fragmentSource)),
          m_effect(effect) {}

    std::string m_vertexSource;
    std::string m_fragmentSource;
    ShaderEffect m_effect;
};

}  // namespace engine
