/*
 * Keeps a non-owning pointer to the application constructed last; destroying that one clears it,
 * destroying another leaves it.
 */
#include "engine/core/Application.h"

namespace engine {

namespace {

Application* g_application = nullptr;

}  // namespace

Application* Application::getInstance() {
    return g_application;
}

Application::Application() {
    g_application = this;
}

Application::~Application() {
    if (g_application == this) {
        g_application = nullptr;
    }
}

}  // namespace engine
