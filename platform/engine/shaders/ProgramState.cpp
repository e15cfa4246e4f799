/*
 * Ties a program to one use of it, holding a reference for as long as the state lives.
 */
#include "engine/shaders/ProgramState.h"

#include "engine/shaders/ShaderProgram.h"

namespace engine {

ProgramState* ProgramState::create(ShaderProgram* program) {
    if (program == nullptr) {
        return nullptr;
    }
    return finishCreate(new ProgramState(program), true);
}

ProgramState::ProgramState(ShaderProgram* program) : m_program(program) {
    // Balanced by the release in the destructor; create has already turned null away.
    m_program->retain();
}

ProgramState::~ProgramState() {
    m_program->release();
}

ShaderEffect ProgramState::getEffect() const {
    return m_program->getEffect();
}

}  // namespace engine
