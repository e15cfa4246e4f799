// Any thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

// The system's alert. Each message is recorded (tests read them) and handed to the
// presenter, which a program with a screen installs to show it; the presenter runs on
// the calling thread.
class MessageBox {
public:
    struct Shown {
        std::string message;
        std::string title;
    };
    using Presenter = std::function<void(const std::string& message, const std::string& title)>;

    static void show(const std::string& message, const std::string& title);

    static std::vector<Shown> getShown();
    static void clearShown();
    // An empty presenter shows nothing.
    static void setPresenter(Presenter presenter);
};

}  // namespace engine
