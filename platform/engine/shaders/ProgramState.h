// Main thread only.
#pragma once

#include "engine/core/Ref.h"
#include "engine/shaders/ShaderEffect.h"

namespace engine {

class ShaderProgram;

// One node's use of a program; the state keeps its program.
class ProgramState : public Ref {
public:
    // Null for a null program.
    static ProgramState* create(ShaderProgram* program);
    ~ProgramState() override;

    ShaderProgram* getProgram() const { return m_program; }
    ShaderEffect getEffect() const;

private:
    explicit ProgramState(ShaderProgram* program);

    ShaderProgram* m_program;
};

}  // namespace engine
