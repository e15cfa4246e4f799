/*
 * Gives a sprite the round-mask shader program, building the program only when the cache lacks it.
 */
#include "app/UserHead.h"

#include "engine/nodes/Sprite.h"
#include "engine/shaders/ProgramState.h"
#include "engine/shaders/ShaderProgram.h"
#include "engine/shaders/ShaderProgramCache.h"

void drawAsUserHead(engine::Sprite* sprite) {
    engine::ShaderProgramCache* cache = engine::ShaderProgramCache::getInstance();
    engine::ShaderProgram* program = cache->getProgram(kUserHeadShader);
    if (program == nullptr) {
        program = engine::ShaderProgram::createWithFilenames("UserHead.vert", "UserHead.frag");
        if (program == nullptr) {
            return;
        }
        // A failed build never gets here, so the next call tries again.
        cache->addProgram(program, kUserHeadShader);
    }
    // Each call makes a new state around the shared program.
    sprite->setProgramState(engine::ProgramState::create(program));
}
