// Any thread: the kit's worker runs the checks, the test lets them through.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>

#include "kits/SmsSdk.h"

namespace testsupport {

// An SMS provider that sends every code and holds each check until the test lets it through,
// one at a time or all at once. Every code is confirmed but `rejected` (none when empty).
class GatedSms : public smssdk::SmsProvider {
public:
    explicit GatedSms(std::string rejected = "") : m_rejected(std::move(rejected)) {}

    bool sendCode(const std::string&, const std::string&, const std::string&,
                  std::string&) override {
        return true;
    }
    bool verifyCode(const std::string&, const std::string&, const std::string& code,
                    std::string&) override {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_entered;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open || m_permits > 0; });
        if (!m_open) {
            --m_permits;
        }
        return m_rejected.empty() || code != m_rejected;
    }

    // Lets the next check answer, and returns once the kit has told the handler (it is then
    // at the check queued after it).
    void answerOne() {
        std::unique_lock<std::mutex> lock(m_mutex);
        const int next = m_entered + 1;
        ++m_permits;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_entered >= next; });
    }
    // Lets the next check answer; the kit's waitIdle returns once the handler has heard it
    // when no other check is queued.
    void permitOne() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_permits;
        }
        m_changed.notify_all();
    }
    // Lets every check through, those held now and all after.
    void open() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }
    // Returns once `count` checks have started.
    void awaitEntered(int count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_entered >= count; });
    }

private:
    const std::string m_rejected;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_entered = 0;
    int m_permits = 0;
    bool m_open = false;
};

}  // namespace testsupport
