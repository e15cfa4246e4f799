/*
 * Builds a scrolled column of GTK widgets whose clicks and entries become command lines, passed to
 * the callback given at construction. The constructor lays out the sections from top to bottom and
 * files the widgets that run or steer commands in a map, where control() finds them by name. In
 * the other direction the show methods write state into labels, and addLogLine keeps a bounded
 * list of lines that the text view is filled from. Signal handlers carry a bare pointer to the
 * panel, so it has to be alive whenever one of its widgets can still send a signal.
 */
#include "ControlPanel.h"

#include <gtk/gtk.h>

#include <filesystem>

namespace {

constexpr size_t kKeptLogLines = 2000;
constexpr int kCoverSize = 56;

// Answers the inner box rather than the frame, so callers pack straight into the titled section.
GtkWidget* section(const std::string& title, GtkWidget* parent) {
    GtkWidget* frame = gtk_frame_new(title.c_str());
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    gtk_container_set_border_width(GTK_CONTAINER(box), 4);
    gtk_container_add(GTK_CONTAINER(frame), box);
    gtk_box_pack_start(GTK_BOX(parent), frame, FALSE, FALSE, 0);
    return box;
}

GtkWidget* row(GtkWidget* parent) {
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
    gtk_box_pack_start(GTK_BOX(parent), box, FALSE, FALSE, 0);
    return box;
}

}  // namespace

ControlPanel::ControlPanel(const std::vector<Card>& cards, RunLine runLine)
    : m_runLine(std::move(runLine)) {
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    gtk_container_set_border_width(GTK_CONTAINER(column), 6);
    m_root = gtk_scrolled_window_new(nullptr, nullptr);
    // A new widget carries a floating reference. Sinking it makes the panel an owner, so the root
    // lives until the destructor's unref even if the container it was put in goes first.
    g_object_ref_sink(m_root);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(m_root), GTK_POLICY_NEVER,
                                   GTK_POLICY_AUTOMATIC);
    gtk_widget_set_size_request(m_root, 380, -1);
    gtk_container_add(GTK_CONTAINER(m_root), column);

    // the cards: a click lays one on the phone, or on the reader
    GtkWidget* cardBox = section("Cards (click to lay one)", column);
    GtkWidget* where = row(cardBox);
    m_onReader = gtk_check_button_new_with_label("on the reader, not the phone");
    gtk_box_pack_start(GTK_BOX(where), m_onReader, FALSE, FALSE, 0);
    m_controls["on reader"] = m_onReader;
    button("lift", "reader clear", where);
    GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER,
                                   GTK_POLICY_AUTOMATIC);
    gtk_widget_set_size_request(scroller, -1, 190);
    GtkWidget* grid = gtk_flow_box_new();
    gtk_flow_box_set_selection_mode(GTK_FLOW_BOX(grid), GTK_SELECTION_NONE);
    gtk_flow_box_set_max_children_per_line(GTK_FLOW_BOX(grid), 6);
    gtk_container_add(GTK_CONTAINER(scroller), grid);
    gtk_box_pack_start(GTK_BOX(cardBox), scroller, FALSE, FALSE, 0);
    for (const Card& card : cards) {
        GtkWidget* cell = gtk_button_new();
        GtkWidget* inside = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        // A picture that cannot be loaded gives a null cover and sets the error, which is freed
        // below; the card then still gets its button, with the number alone. The size is a limit
        // on both sides, so a cover keeps its proportions.
        GError* error = nullptr;
        GdkPixbuf* cover = card.coverFile.empty()
                               ? nullptr
                               : gdk_pixbuf_new_from_file_at_size(card.coverFile.c_str(),
                                                                  kCoverSize, kCoverSize, &error);
        if (error != nullptr) {
            g_error_free(error);
        }
        if (cover != nullptr) {
            gtk_box_pack_start(GTK_BOX(inside), gtk_image_new_from_pixbuf(cover), FALSE, FALSE, 0);
            // The image widget holds a reference of its own, so the one from loading is given up
            // here.
            g_object_unref(cover);
        }
        gtk_box_pack_start(GTK_BOX(inside), gtk_label_new(std::to_string(card.rfid).c_str()), FALSE,
                           FALSE, 0);
        gtk_container_add(GTK_CONTAINER(cell), inside);
        gtk_widget_set_tooltip_text(cell, (card.group + " " + std::to_string(card.rfid)).c_str());
        // The number itself is packed into the pointer, so there is nothing to allocate or free.
        g_object_set_data(G_OBJECT(cell), "rfid", GINT_TO_POINTER(card.rfid));
        // The plus sign turns the lambda into a plain function pointer, which the cast needs. Such
        // a lambda can capture nothing, so the panel travels as the user data.
        g_signal_connect(
            cell, "clicked", G_CALLBACK(+[](GtkButton* pressed, gpointer data) {
                auto* self = static_cast<ControlPanel*>(data);
                const int rfid = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(pressed), "rfid"));
                // The tick box is read at the click, so one set of buttons serves both places:
                // card 104 runs "nfc 104", or "reader card 104" when the box is ticked.
                const bool reader =
                    gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(self->m_onReader));
                self->m_runLine((reader ? "reader card " : "nfc ") + std::to_string(rfid));
            }),
            this);
        gtk_container_add(GTK_CONTAINER(grid), cell);
        m_controls["card " + std::to_string(card.rfid)] = cell;
    }

    GtkWidget* readerBox = section("Card reader", column);
    GtkWidget* readerRow = row(readerBox);
    button("connect", "reader connect", readerRow);
    button("disconnect", "reader disconnect", readerRow);
    m_reader = gtk_label_new("not connected");
    gtk_box_pack_start(GTK_BOX(readerRow), m_reader, FALSE, FALSE, 6);

    radio("Network", {{"wifi", "network on"}, {"mobile", "network mobile"}, {"off", "network off"}},
          column);
    radio("Call",
          {{"idle", "call idle"}, {"ringing", "call ringing"}, {"off-hook", "call offhook"}},
          column);

    // any command: the SMS code (verify), the kits' identities (pick N), a tap, ...
    GtkWidget* commandBox = section("Command (as typed in the terminal)", column);
    m_commandEntry = gtk_entry_new();
    gtk_entry_set_placeholder_text(GTK_ENTRY(m_commandEntry), "e.g. verify, pick 1, help");
    gtk_box_pack_start(GTK_BOX(commandBox), m_commandEntry, FALSE, FALSE, 0);
    m_controls["command"] = m_commandEntry;
    g_signal_connect(m_commandEntry, "activate", G_CALLBACK(+[](GtkEntry* entry, gpointer data) {
                         // Copied before the entry is cleared, because GTK owns the text it
                         // answers and clearing changes it.
                         const std::string line = gtk_entry_get_text(entry);
                         gtk_entry_set_text(entry, "");
                         if (!line.empty()) {
                             static_cast<ControlPanel*>(data)->m_runLine(line);
                         }
                     }),
                     this);

    GtkWidget* playingBox = section("Playing now", column);
    m_playing = gtk_label_new("nothing");
    // A list too wide for the label loses its beginning, so the names at the end stay readable.
    gtk_label_set_ellipsize(GTK_LABEL(m_playing), PANGO_ELLIPSIZE_START);
    gtk_label_set_xalign(GTK_LABEL(m_playing), 0);
    gtk_box_pack_start(GTK_BOX(playingBox), m_playing, FALSE, FALSE, 0);

    GtkWidget* logBox = section("Log", column);
    GtkWidget* logRow = row(logBox);
    m_filter = gtk_search_entry_new();
    gtk_entry_set_placeholder_text(GTK_ENTRY(m_filter), "filter");
    gtk_box_pack_start(GTK_BOX(logRow), m_filter, TRUE, TRUE, 0);
    m_systemLog = gtk_check_button_new_with_label("the app's log too");
    gtk_box_pack_start(GTK_BOX(logRow), m_systemLog, FALSE, FALSE, 0);
    // Both signals pass the widget and then the user data, so one function serves them; a change
    // of the text or of the tick box rebuilds the whole view.
    auto refilter =
        +[](GtkWidget*, gpointer data) { static_cast<ControlPanel*>(data)->refilterLog(); };
    g_signal_connect(m_filter, "search-changed", G_CALLBACK(refilter), this);
    g_signal_connect(m_systemLog, "toggled", G_CALLBACK(refilter), this);
    GtkWidget* logScroller = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_widget_set_size_request(logScroller, -1, 150);
    m_logView = gtk_text_view_new();
    gtk_text_view_set_editable(GTK_TEXT_VIEW(m_logView), FALSE);
    gtk_text_view_set_monospace(GTK_TEXT_VIEW(m_logView), TRUE);
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(m_logView), GTK_WRAP_CHAR);
    // The buffer belongs to the text view and no reference is taken, so m_log is valid only as
    // long as m_logView.
    m_log = gtk_text_view_get_buffer(GTK_TEXT_VIEW(m_logView));
    gtk_container_add(GTK_CONTAINER(logScroller), m_logView);
    gtk_box_pack_start(GTK_BOX(logBox), logScroller, TRUE, TRUE, 0);
    gtk_widget_show_all(m_root);
}

ControlPanel::~ControlPanel() {
    g_object_unref(m_root);
}

GtkWidget* ControlPanel::button(const std::string& label, const std::string& line, GtkWidget* box) {
    GtkWidget* pressed = gtk_button_new_with_label(label.c_str());
    // The button owns a copy of the line and frees it when it goes, so the handler can read it
    // long after the argument is gone.
    g_object_set_data_full(G_OBJECT(pressed), "line", g_strdup(line.c_str()), g_free);
    g_signal_connect(pressed, "clicked", G_CALLBACK(+[](GtkButton* widget, gpointer data) {
                         const char* command =
                             static_cast<const char*>(g_object_get_data(G_OBJECT(widget), "line"));
                         static_cast<ControlPanel*>(data)->m_runLine(command);
                     }),
                     this);
    gtk_box_pack_start(GTK_BOX(box), pressed, FALSE, FALSE, 0);
    // Controls are filed under the line they run, so the button labelled "connect" is found as
    // "reader connect". The one labelled "lift" is the exception and keeps its label.
    m_controls[label == "lift" ? "lift" : line] = pressed;
    return pressed;
}

void ControlPanel::radio(const std::string& title,
                         const std::vector<std::pair<std::string, std::string>>& choices,
                         GtkWidget* parent) {
    GtkWidget* box = row(section(title, parent));
    GSList* group = nullptr;
    // The first button, made with no group, starts out active. The handlers are connected after
    // the buttons are made, so building the group runs no command.
    for (const auto& [label, line] : choices) {
        GtkWidget* choice = gtk_radio_button_new_with_label(group, label.c_str());
        // Fetched again after each button, because joining changes the head of the list and the
        // next button needs the current one.
        group = gtk_radio_button_get_group(GTK_RADIO_BUTTON(choice));
        g_object_set_data_full(G_OBJECT(choice), "line", g_strdup(line.c_str()), g_free);
        g_signal_connect(choice, "toggled", G_CALLBACK(+[](GtkToggleButton* widget, gpointer data) {
                             // One change of choice toggles two buttons, the one going off and the
                             // one coming on; only the second may run its line.
                             if (!gtk_toggle_button_get_active(widget)) {
                                 return;
                             }
                             const char* command = static_cast<const char*>(
                                 g_object_get_data(G_OBJECT(widget), "line"));
                             static_cast<ControlPanel*>(data)->m_runLine(command);
                         }),
                         this);
        gtk_box_pack_start(GTK_BOX(box), choice, FALSE, FALSE, 0);
        m_controls[line] = choice;
    }
}

void ControlPanel::showPlaying(const std::vector<std::string>& files) {
    std::string text;
    for (const std::string& file : files) {
        // Only the file names are shown: "/a/x.mp3" and "/b/y.mp3" become "x.mp3, y.mp3".
        text += (text.empty() ? "" : ", ") + std::filesystem::path(file).filename().string();
    }
    const std::string shown = text.empty() ? "nothing" : text;
    // An unchanged text is left alone, which spares the label a new layout when the same files are
    // shown again.
    if (shown != gtk_label_get_text(GTK_LABEL(m_playing))) {
        gtk_label_set_text(GTK_LABEL(m_playing), shown.c_str());
    }
}

void ControlPanel::showReader(bool connected) {
    gtk_label_set_text(GTK_LABEL(m_reader), connected ? "connected" : "not connected");
}

// The tick box holds back system lines only, while the filter applies to both kinds. The match is
// a plain substring, and upper and lower case differ.
bool ControlPanel::shows(const LogLine& line) const {
    if (!line.program && !gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(m_systemLog))) {
        return false;
    }
    const std::string filter = gtk_entry_get_text(GTK_ENTRY(m_filter));
    return filter.empty() || line.text.find(filter) != std::string::npos;
}

void ControlPanel::addLogLine(const std::string& text, bool programLine) {
    m_lines.push_back({text, programLine});
    if (m_lines.size() > kKeptLogLines) {
        // A quarter goes at once, so the costly rebuild does not come with each new line: the
        // 2001st line removes 500 and leaves 1501, and the next trim is 500 lines away.
        m_lines.erase(m_lines.begin(), m_lines.begin() + kKeptLogLines / 4);
        refilterLog();
        // The rebuild has already put the new line in the view if it passes the filter; going on
        // would insert it twice.
        return;
    }
    if (shows(m_lines.back())) {
        GtkTextIter end;
        gtk_text_buffer_get_end_iter(m_log, &end);
        gtk_text_buffer_insert(m_log, &end, (text + "\n").c_str(), -1);
        gtk_text_view_scroll_to_mark(GTK_TEXT_VIEW(m_logView), gtk_text_buffer_get_insert(m_log), 0,
                                     FALSE, 0, 0);
        // The scroll above aims at the cursor's mark, so the cursor is parked at the end for the
        // next line to follow. The iterator is fetched afresh for that.
        gtk_text_buffer_get_end_iter(m_log, &end);
        gtk_text_buffer_place_cursor(m_log, &end);
    }
}

void ControlPanel::refilterLog() {
    std::string text;
    for (const LogLine& line : m_lines) {
        if (shows(line)) {
            text += line.text + "\n";
        }
    }
    // The text is put together first and set in one go, so the view changes once instead of line
    // by line.
    gtk_text_buffer_set_text(m_log, text.c_str(), -1);
}

GtkWidget* ControlPanel::control(const std::string& name) const {
    auto found = m_controls.find(name);
    return found != m_controls.end() ? found->second : nullptr;
}

// The map is ordered by key, so the names come back sorted.
std::vector<std::string> ControlPanel::controlNames() const {
    std::vector<std::string> names;
    for (const auto& [name, widget] : m_controls) {
        names.push_back(name);
    }
    return names;
}
