// Main thread only.
#pragma once

#include <functional>

#include "engine/actions/Action.h"

namespace engine {

// Calls a function once, when it is stepped (or reached in a sequence).
class CallFunc : public ActionInstant {
public:
    static CallFunc* create(std::function<void()> function);
    void update(float progress) override;

private:
    explicit CallFunc(std::function<void()> function) : m_function(std::move(function)) {}

    std::function<void()> m_function;
    bool m_called = false;
};

}  // namespace engine
