// Main thread only (GTK).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkTextBuffer GtkTextBuffer;

// The simulator's controls beside the phone's screen, for what a phone gives the app: the
// catalogue's cards (laid on the phone's NFC or on the reader), the reader, the network, the
// call state, a line for any command (the SMS code, the sign-in kit's identities), what plays
// now, and the log. Each control runs a command line, as if typed.
class ControlPanel {
public:
    struct Card {
        int rfid = 0;
        std::string group;
        std::string coverFile;  // "" when there is no picture
    };
    using RunLine = std::function<void(const std::string& line)>;

    ControlPanel(const std::vector<Card>& cards, RunLine runLine);
    ~ControlPanel();
    ControlPanel(const ControlPanel&) = delete;
    ControlPanel& operator=(const ControlPanel&) = delete;

    GtkWidget* widget() const { return m_root; }

    void showPlaying(const std::vector<std::string>& files);
    void showReader(bool connected);
    // A line for the log: the program's own, or the system's (shown when asked for).
    void addLogLine(const std::string& line, bool programLine);

    // A control by the name the README gives it ("card 104", "lift", "network off", ...);
    // null when there is none.
    GtkWidget* control(const std::string& name) const;
    std::vector<std::string> controlNames() const;

private:
    struct LogLine {
        std::string text;
        bool program;
    };

    GtkWidget* button(const std::string& label, const std::string& line, GtkWidget* box);
    void radio(const std::string& title,
               const std::vector<std::pair<std::string, std::string>>& choices, GtkWidget* box);
    void refilterLog();
    bool shows(const LogLine& line) const;

    RunLine m_runLine;
    GtkWidget* m_root = nullptr;
    GtkWidget* m_onReader = nullptr;
    GtkWidget* m_playing = nullptr;
    GtkWidget* m_reader = nullptr;
    GtkWidget* m_commandEntry = nullptr;
    GtkWidget* m_filter = nullptr;
    GtkWidget* m_systemLog = nullptr;
    GtkWidget* m_logView = nullptr;
    GtkTextBuffer* m_log = nullptr;
    std::vector<LogLine> m_lines;
    std::map<std::string, GtkWidget*> m_controls;
};
