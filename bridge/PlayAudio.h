// Any thread. A finish callback runs where the audio engine notices the end.
#pragma once

#include <functional>
#include <string>

// The app's way to the engine's audio: one playback per call of play, under its audio id.
class PlayAudio {
public:
    using FinishCallback = std::function<void(int audioId, const std::string& filePath)>;

    // Once, at full volume, with the engine's default profile; -1 when it cannot play.
    static int play(const std::string& filePath);
    static void pause(int audioId);
    static void pauseAll();
    static void resume(int audioId);
    static void resumeAll();
    // The stopped audio's finish callback is not called.
    static void stop(int audioId);
    static void stopAll(int ignored);
    // -1 error or unknown id, 0 initialising, 1 playing, 2 paused.
    static int getState(int audioId);
    // Called once the audio has played to its end.
    static void setFinishCallback(int audioId, const FinishCallback& callback);
};
