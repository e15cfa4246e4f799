// start, surfaceChanged, frame, pause, resume and stop: the frame thread only (the thread that
// starts the app is its main thread until it stops). touch and back: any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/FileUtils.h"

// The application as a phone's activity and its surface drive it: started with the app's
// data folder and its package's assets, then frame by frame into a pixel buffer of the
// activity's, with touches and the back key from the UI thread in between.
class PhoneApp {
public:
    enum class TouchAction { Began = 0, Moved = 1, Ended = 2, Cancelled = 3 };
    struct Pointer {
        int id = 0;
        float x = 0;  // frame pixels from the top left
        float y = 0;
    };

    // Runs the application's launch (its first scene) in a frame of width x height pixels.
    // Every asset comes from `assets`; the store, downloads and the asset cache live in
    // `dataFolder`. False (and nothing started) when the app runs already or the frame is empty.
    // What host callbacks handed to the main thread while the app was stopped never runs.
    static bool start(const std::string& dataFolder, engine::FileUtils::AssetSource assets,
                      int width, int height, float density);
    // The surface's new size, as on a rotation: the view and the design resolution follow.
    static void surfaceChanged(int width, int height);
    // One turn of the main loop (queued touches and keys, main-thread work, the scheduler,
    // actions), then the running scene drawn into `pixels`: RGBA, premultiplied, rows of
    // `stride` bytes, `capacity` bytes in all. Answers whether the buffer now shows anything
    // else than what the last frame left in it; unchanged, the buffer is not written.
    static bool frame(std::uint8_t* pixels, std::size_t capacity, int stride);
    enum class Key { Return = 0, Backspace = 1 };

    // Queued for the next frame.
    static void touch(TouchAction action, const std::vector<Pointer>& pointers);
    static void back();
    // What the phone's keyboard types into the focused field, and its keys.
    static void typeText(const std::string& text);
    static void key(Key key);
    // The app goes to the background and comes back: its audio pauses and resumes, its
    // animation stops and starts again (frames then change nothing).
    static void pause();
    static void resume();
    // Ends the app: its scenes, actions, audio and workers; nothing of it runs afterwards,
    // and start may be called again.
    static void stop();

    static bool isRunning();
    // The frame's size in pixels; 0 x 0 when not running.
    static int frameWidth();
    static int frameHeight();
};
