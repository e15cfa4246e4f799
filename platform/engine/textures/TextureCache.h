// Main thread only. The decoding of asynchronous loads runs on the cache's own thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/textures/Image.h"

namespace engine {

class Texture2D;

// Decoded pictures by key: the full path of the file (a name is found through the
// search paths first). The cache keeps a texture until it is removed.
class TextureCache {
public:
    using LoadedCallback = std::function<void(Texture2D* texture)>;

    static TextureCache* getInstance();

    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The cached texture, or the file read and decoded now; null when there is no such
    // file or it is not a picture we can decode (PNG, JPEG), or one larger than its limits
    // (those of a fetched picture for a file in the writable folder, see Image).
    Texture2D* addImage(const std::string& fileName);

    // The callback always runs on the main thread. A cached texture, or a file that no
    // search path holds (null), calls back at once, from inside this call. Otherwise the
    // file is decoded on the loading thread and the callback runs in a later frame, with
    // the texture (now cached) or null when it could not be decoded. A file already on its
    // way is not decoded again: its callbacks run together, in the order they were given.
    void addImageAsync(const std::string& fileName, LoadedCallback callback);

    Texture2D* getTextureForKey(const std::string& key) const;
    void removeTextureForKey(const std::string& key);
    void removeTexture(Texture2D* texture);
    void removeAllTextures();
    size_t getTextureCount() const { return m_textures.size(); }

    // Blocks until every asynchronous decode has been handed to the main thread (its
    // callback then runs in the next frame). For tests and tools.
    void waitForAsyncDecodes();

private:
    TextureCache() = default;
    std::string keyFor(const std::string& fileName) const;
    void startLoader();
    void loaderLoop();
    // At exit, before the director goes: what is queued is dropped, the decode under way
    // finishes and the loading thread ends.
    void stopLoader();
    struct Request {
        std::string key;
        Image::Limits limits;
    };
    void finishAsync(const std::string& key, std::shared_ptr<Image> image);

    std::map<std::string, Texture2D*> m_textures;
    // the callbacks of the files queued or being decoded, by key; main thread only
    std::map<std::string, std::vector<LoadedCallback>> m_waitingCallbacks;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Request> m_queue;
    int m_decoding = 0;
    bool m_stopping = false;
    std::thread m_loader;
};

}  // namespace engine
