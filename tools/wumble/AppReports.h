// Main thread only: it watches the running scene once a frame.
#pragma once

#include <memory>

class ReportingTransport;

namespace engine {
class Scene;
}

// The program's lines on what the app did by itself: a sign-in that left the login scene,
// the catalogue update's first failed request (or the failure it shows), and the cards the
// update stored. It only reads: the store's tables are the app's to write.
class AppReports {
public:
    explicit AppReports(std::shared_ptr<ReportingTransport> network);
    ~AppReports();
    AppReports(const AppReports&) = delete;
    AppReports& operator=(const AppReports&) = delete;

    // Looks at the running scene; runs once a frame from the engine's scheduler.
    void look();

    // One line per group of cards in the store: how many, and their tag numbers.
    static void reportCards();

private:
    std::shared_ptr<ReportingTransport> m_network;
    bool m_onLogin = false;
    bool m_onUpdate = false;
    bool m_failureSaid = false;
};
