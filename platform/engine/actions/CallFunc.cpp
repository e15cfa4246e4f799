#include "engine/actions/CallFunc.h"

namespace engine {

CallFunc* CallFunc::create(std::function<void()> function) {
    return finishCreate(new CallFunc(std::move(function)), true);
}

void CallFunc::update(float) {
    if (m_called) {
        return;
    }
    m_called = true;
    if (m_function) {
        // the function may stop this action and with it the last reference
        auto function = m_function;
        function();
    }
}

}  // namespace engine
