/*
 * Decodes picture files into textures, at once or on a loading thread, and keeps a reference to
 * each by key. addImageAsync files its callback in m_waitingCallbacks and queues a request;
 * loaderLoop decodes it and has the scheduler run finishAsync on the main thread, which caches the
 * texture and calls back. The mutex guards m_queue, m_decoding and m_stopping; the two maps belong
 * to the main thread and go without it.
 */
#include "engine/textures/TextureCache.h"

#include <cstdlib>

#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "engine/textures/Image.h"
#include "engine/textures/Texture2D.h"

namespace engine {

TextureCache* TextureCache::getInstance() {
    // never destroyed: its textures may still sit in the autorelease pool at exit; the
    // loading thread is stopped at exit (startLoader)
    static TextureCache* cache = new TextureCache();
    return cache;
}

namespace {

// A picture in the writable folder was fetched at run time (a cover, a head picture): it
// gets the tighter limits. The app's own pictures, which the asset source keeps in a folder
// of the writable one, are shipped pictures.
Image::Limits limitsFor(const std::string& fullPath) {
    FileUtils* files = FileUtils::getInstance();
    if (files->isAssetSourceFile(fullPath)) {
        return Image::kShipped;
    }
    // The closing slash makes this a folder test: with /data/app as the writable path,
    // /data/app2/a.png is not taken for a fetched file.
    std::string writable = files->getWritablePath();
    if (!writable.empty() && writable.back() != '/') {
        writable += '/';
    }
    const bool fetched = !writable.empty() && fullPath.compare(0, writable.size(), writable) == 0;
    return fetched ? Image::kFetched : Image::kShipped;
}

}  // namespace

std::string TextureCache::keyFor(const std::string& fileName) const {
    const std::string path = FileUtils::getInstance()->fullPathForFilename(fileName);
    return path.empty() ? fileName : path;
}

Texture2D* TextureCache::addImage(const std::string& fileName) {
    const std::string key = keyFor(fileName);
    if (Texture2D* cached = getTextureForKey(key)) {
        return cached;
    }
    if (!FileUtils::getInstance()->isFileExist(key)) {
        log(LogPriority::Error, "engine", "TextureCache: no image file " + fileName);
        return nullptr;
    }
    // A failure is not remembered, so a later call tries the file again.
    std::optional<Image> image = Image::decodeFile(key, limitsFor(key));
    if (!image) {
        log(LogPriority::Error, "engine", "TextureCache: cannot decode " + fileName);
        return nullptr;
    }
    Texture2D* texture = Texture2D::create(std::make_shared<const Image>(std::move(*image)), key);
    if (texture == nullptr) {
        return nullptr;
    }
    texture->retain();
    m_textures[key] = texture;
    return texture;
}

void TextureCache::addImageAsync(const std::string& fileName, LoadedCallback callback) {
    const std::string key = keyFor(fileName);
    if (Texture2D* cached = getTextureForKey(key)) {
        if (callback) {
            callback(cached);
        }
        return;
    }
    if (!FileUtils::getInstance()->isFileExist(key)) {
        log(LogPriority::Error, "engine", "TextureCache: no image file " + fileName);
        if (callback) {
            callback(nullptr);
        }
        return;
    }
    auto waiting = m_waitingCallbacks.find(key);
    if (waiting != m_waitingCallbacks.end()) {
        waiting->second.push_back(std::move(callback));
        return;
    }
    // Even an empty callback is filed, as the entry itself marks the key as on its way;
    // finishAsync skips the empty one.
    m_waitingCallbacks[key].push_back(std::move(callback));
    startLoader();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back(Request{key, limitsFor(key)});
    // Counts the queued requests and the one being decoded, and changes under the same lock as the
    // queue so that the two agree.
    ++m_decoding;
    m_wake.notify_one();
}

void TextureCache::startLoader() {
    if (!m_loader.joinable()) {
        // The loading thread hands its pictures to the director's scheduler, a static that
        // exit destroys: the thread is stopped first. A function given to atexit after a
        // static is made runs before that static is destroyed.
        Director::getInstance();
        std::atexit([] { TextureCache::getInstance()->stopLoader(); });
        m_loader = std::thread([this] { loaderLoop(); });
    }
}

void TextureCache::stopLoader() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        // Dropped requests leave the count too: with one decoding and three queued, 4 falls to 1,
        // which the loop itself brings to 0.
        m_decoding -= static_cast<int>(m_queue.size());
        m_queue.clear();
    }
    m_wake.notify_all();
    // The lock is released by now; joining while holding it would hang, as the loop needs it to
    // see m_stopping.
    if (m_loader.joinable()) {
        m_loader.join();
    }
}

void TextureCache::loaderLoop() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // The condition is tested before sleeping, so a request queued before the thread got here
        // is not missed.
        m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_stopping) {
            m_idle.notify_all();
            return;
        }
        Request request = std::move(m_queue.front());
        m_queue.pop_front();
        // Decoding runs unlocked, so the main thread can queue more meanwhile.
        lock.unlock();
        std::optional<Image> decoded = Image::decodeFile(request.key, request.limits);
        // Shared, so that copying the function below copies a pointer and not the pixels.
        std::shared_ptr<Image> image =
            decoded ? std::make_shared<Image>(std::move(*decoded)) : nullptr;
        Director::getInstance()->getScheduler()->performFunctionInMainThread(
            [this, key = std::move(request.key), image] { finishAsync(key, image); });
        lock.lock();
        // Lowered only after the hand-over, so a wait that ends at 0 finds the finished decodes
        // already with the scheduler.
        --m_decoding;
        m_idle.notify_all();
    }
}

void TextureCache::finishAsync(const std::string& key, std::shared_ptr<Image> image) {
    std::vector<LoadedCallback> callbacks;
    auto waiting = m_waitingCallbacks.find(key);
    if (waiting != m_waitingCallbacks.end()) {
        // Taken out before any callback runs: one that asks for a failed key again then starts a
        // fresh request instead of growing the list being walked.
        callbacks = std::move(waiting->second);
        m_waitingCallbacks.erase(waiting);
    }
    // the file may have been loaded at once (addImage) while it was decoded here
    Texture2D* texture = getTextureForKey(key);
    if (texture == nullptr && image != nullptr) {
        texture = Texture2D::create(std::move(image), key);
        if (texture != nullptr) {
            texture->retain();
            m_textures[key] = texture;
        }
    }
    if (texture == nullptr) {
        log(LogPriority::Error, "engine", "TextureCache: cannot decode " + key);
    }
    for (auto& callback : callbacks) {
        if (callback) {
            callback(texture);
        }
    }
}

void TextureCache::waitForAsyncDecodes() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [this] { return m_decoding == 0; });
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    auto found = m_textures.find(key);
    // The key is tried as given first, then as a name looked up through the search paths.
    if (found == m_textures.end()) {
        found = m_textures.find(keyFor(key));
    }
    return found == m_textures.end() ? nullptr : found->second;
}

void TextureCache::removeTextureForKey(const std::string& key) {
    auto found = m_textures.find(key);
    if (found == m_textures.end()) {
        found = m_textures.find(keyFor(key));
    }
    if (found != m_textures.end()) {
        found->second->release();
        m_textures.erase(found);
    }
}

void TextureCache::removeTexture(Texture2D* texture) {
    for (auto it = m_textures.begin(); it != m_textures.end(); ++it) {
        if (it->second == texture) {
            it->second->release();
            m_textures.erase(it);
            // The erase made the iterator invalid, so the loop must stop here.
            return;
        }
    }
}

// Loads still on their way are not cancelled and can fill the cache again when they finish.
void TextureCache::removeAllTextures() {
    for (auto& [key, texture] : m_textures) {
        texture->release();
    }
    m_textures.clear();
}

}  // namespace engine
