/*
 * Turns calls from the app's Java class into PhoneApp calls, and PhoneApp's asset lookups into
 * calls on a Java object. registerPhoneAppNatives keeps the virtual machine and binds the entry
 * points by name and signature; each of them checks or converts its arguments and calls PhoneApp
 * inside guarded. Assets go the other way: onStart wraps the Java reader in a shared AssetReader,
 * and the source it hands to PhoneApp::start reaches that reader through readAsset on whichever
 * thread asks.
 */
#include "PhoneAppNatives.h"

#include <memory>
#include <optional>
#include <vector>

#include "PhoneApp.h"
#include "engine/core/Log.h"
#include "jni/AttachedThread.h"
#include "jni/JavaText.h"
#include "jni/JniSettings.h"
#include "jni/LocalRef.h"

namespace {

// Kept instead of a JNIEnv, which is valid on one thread only. It is set before the natives are
// bound, so onStart and the lookups it sets up find it filled.
JavaVM* g_vm = nullptr;

// The app's asset reader, held by a global reference for as long as any copy of the asset
// source may still call it (a lookup on another thread can outlast stop).
class AssetReader {
public:
    // The reference passed to a native dies when that native returns, hence the global one. It
    // also keeps the reader's class loaded, without which the method ID would become invalid.
    AssetReader(JNIEnv* env, jobject reader, jmethodID read)
        : m_reader(env->NewGlobalRef(reader)), m_read(read) {}
    // The last copy of the source may be dropped on a thread other than the one that made the
    // reader, so the destructor gets an env of its own.
    ~AssetReader() {
        jni::AttachedThread thread(g_vm);
        if (thread.env() != nullptr && m_reader != nullptr) {
            thread.env()->DeleteGlobalRef(m_reader);
        }
    }
    // A copy would delete the same global reference a second time.
    AssetReader(const AssetReader&) = delete;
    AssetReader& operator=(const AssetReader&) = delete;

    jobject reader() const { return m_reader; }
    jmethodID read() const { return m_read; }

private:
    jobject m_reader;
    jmethodID m_read;
};

// Nothing may unwind into the virtual machine.
template <typename Function>
auto guarded(const char* what, Function function, decltype(function()) otherwise) {
    try {
        return function();
    } catch (const std::exception& error) {
        engine::logf(engine::LogPriority::Error, "main", "-------> %s failed: %s \n", what,
                     error.what());
    } catch (...) {
        engine::logf(engine::LogPriority::Error, "main", "-------> %s failed \n", what);
    }
    // Reached only after an exception was caught and logged. The fallback has the function's own
    // result type, so Java gets an ordinary answer, such as JNI_FALSE for a failed frame.
    return otherwise;
}

// The reader's bytes for `name`, on whichever thread asks (attached for the call).
std::optional<std::string> readAsset(jobject reader, jmethodID read, const std::string& name) {
    // Declared before the local references, so it is destroyed after them, while they still need
    // its env.
    jni::AttachedThread thread(g_vm);
    JNIEnv* env = thread.env();
    if (env == nullptr) {
        return std::nullopt;
    }
    jni::LocalRef<jstring> javaName = jni::newJavaString(env, name);
    if (!javaName) {
        return std::nullopt;
    }
    jni::LocalRef<jbyteArray> bytes(
        env, static_cast<jbyteArray>(env->CallObjectMethod(reader, read, javaName.get())));
    // Taken before anything else is asked of the env: with an exception pending, most JNI calls,
    // GetArrayLength among them, are not allowed.
    const std::string thrown = jni::takePendingException(env);
    if (!thrown.empty()) {
        engine::logf(engine::LogPriority::Error, "main", "-------> the asset reader threw %s \n",
                     thrown.c_str());
        return std::nullopt;
    }
    // A null array means no asset, whereas an array of length 0 goes on and gives an empty string,
    // an asset without content.
    if (!bytes) {
        return std::nullopt;
    }
    const jsize length = env->GetArrayLength(bytes.get());
    // Sized up front and filled by length, so zero bytes inside binary assets survive.
    std::string content(static_cast<size_t>(length), '\0');
    env->GetByteArrayRegion(bytes.get(), 0, length, reinterpret_cast<jbyte*>(content.data()));
    if (!jni::takePendingException(env).empty()) {
        return std::nullopt;
    }
    return content;
}

jboolean JNICALL onStart(JNIEnv* env, jclass, jstring dataFolder, jobject assetReader, jint width,
                         jint height, jfloat density) {
    return guarded(
        "start",
        [&]() -> jboolean {
            // GetObjectClass must not be given null, so the reader is checked before its class is
            // asked for.
            if (PhoneApp::isRunning() || assetReader == nullptr) {
                return JNI_FALSE;
            }
            jni::LocalRef<jclass> readerClass(env, env->GetObjectClass(assetReader));
            // Looked up on the object's own class, as the Java side declares the parameter as
            // plain Object: an instance of any class with a byte[] read(String) will do.
            jmethodID read = env->GetMethodID(readerClass.get(), "read", "(Ljava/lang/String;)[B");
            if (read == nullptr) {
                // A failed lookup leaves a NoSuchMethodError pending; cleared, Java sees false
                // rather than a throw.
                env->ExceptionClear();
                engine::log(engine::LogPriority::Error, "main",
                            "-------> the asset reader has no byte[] read(String)");
                return JNI_FALSE;
            }
            // AssetReader cannot be copied, so copies of the source share this one, and the last
            // to go releases the Java object.
            auto reader = std::make_shared<AssetReader>(env, assetReader, read);
            engine::FileUtils::AssetSource source = [reader](const std::string& name) {
                return readAsset(reader->reader(), reader->read(), name);
            };
            const bool started = PhoneApp::start(jni::javaStringText(env, dataFolder),
                                                 std::move(source), width, height, density);
            return started ? JNI_TRUE : JNI_FALSE;
        },
        JNI_FALSE);
}

void JNICALL onSurfaceChanged(JNIEnv*, jclass, jint width, jint height) {
    guarded(
        "surfaceChanged",
        [&] {
            PhoneApp::surfaceChanged(width, height);
            // guarded takes its fallback as a parameter of the function's result type, which
            // cannot be void, so the natives that return nothing use a dummy 0.
            return 0;
        },
        0);
}

jboolean JNICALL onFrame(JNIEnv* env, jclass, jobject buffer, jint stride) {
    return guarded(
        "frame",
        [&]() -> jboolean {
            // Gives the address of the buffer's own memory, so frame draws without a copy. A
            // buffer that is not direct answers null here and -1 for its capacity.
            void* address = buffer != nullptr ? env->GetDirectBufferAddress(buffer) : nullptr;
            const jlong capacity = buffer != nullptr ? env->GetDirectBufferCapacity(buffer) : -1;
            // Must come before the cast to size_t below, which would turn -1 into an enormous
            // capacity.
            if (address == nullptr || capacity < 0) {
                engine::log(engine::LogPriority::Error, "main",
                            "-------> a frame needs a direct buffer");
                return JNI_FALSE;
            }
            return PhoneApp::frame(static_cast<std::uint8_t*>(address),
                                   static_cast<std::size_t>(capacity), stride)
                       ? JNI_TRUE
                       : JNI_FALSE;
        },
        JNI_FALSE);
}

void JNICALL onTouch(JNIEnv* env, jclass, jint action, jintArray ids, jfloatArray xs,
                     jfloatArray ys) {
    guarded(
        "touch",
        [&] {
            // The action is checked before it is cast to TouchAction, whose values run from 0 to
            // 3; a 4 drops the whole touch.
            if (action < 0 || action > 3 || ids == nullptr || xs == nullptr || ys == nullptr) {
                return 0;
            }
            const jsize count = env->GetArrayLength(ids);
            // The ids set the count. With two ids, three xs are fine and the third is ignored, but
            // a single x drops the touch, since reading the region would run past the array.
            if (env->GetArrayLength(xs) < count || env->GetArrayLength(ys) < count) {
                return 0;
            }
            std::vector<jint> idValues(static_cast<size_t>(count));
            std::vector<jfloat> xValues(static_cast<size_t>(count));
            std::vector<jfloat> yValues(static_cast<size_t>(count));
            // The region calls copy into the vectors, so no Java array stays pinned or needs
            // releasing.
            env->GetIntArrayRegion(ids, 0, count, idValues.data());
            env->GetFloatArrayRegion(xs, 0, count, xValues.data());
            env->GetFloatArrayRegion(ys, 0, count, yValues.data());
            std::vector<PhoneApp::Pointer> pointers;
            for (jsize i = 0; i < count; ++i) {
                pointers.push_back({idValues[static_cast<size_t>(i)],
                                    xValues[static_cast<size_t>(i)],
                                    yValues[static_cast<size_t>(i)]});
            }
            PhoneApp::touch(static_cast<PhoneApp::TouchAction>(action), pointers);
            return 0;
        },
        0);
}

void JNICALL onTypeText(JNIEnv* env, jclass, jstring text) {
    guarded(
        "typeText",
        [&] {
            PhoneApp::typeText(jni::javaStringText(env, text));
            return 0;
        },
        0);
}

void JNICALL onKey(JNIEnv*, jclass, jint key) {
    guarded(
        "key",
        [&] {
            // Other codes, such as 2, are ignored without a log, so a new Key value must be let
            // through here as well.
            if (key == 0 || key == 1) {
                PhoneApp::key(static_cast<PhoneApp::Key>(key));
            }
            return 0;
        },
        0);
}

void JNICALL onBack(JNIEnv*, jclass) {
    guarded(
        "back",
        [] {
            PhoneApp::back();
            return 0;
        },
        0);
}

void JNICALL onPause(JNIEnv*, jclass) {
    guarded(
        "pause",
        [] {
            PhoneApp::pause();
            return 0;
        },
        0);
}

void JNICALL onResume(JNIEnv*, jclass) {
    guarded(
        "resume",
        [] {
            PhoneApp::resume();
            return 0;
        },
        0);
}

void JNICALL onStop(JNIEnv*, jclass) {
    guarded(
        "stop",
        [] {
            PhoneApp::stop();
            return 0;
        },
        0);
}

// JNINativeMethod holds a bare void*, so the compiler no longer checks the function's type: the
// signature text beside it in the table must be kept in step by hand.
template <typename Function>
void* pointer(Function function) {
    return reinterpret_cast<void*>(function);
}

}  // namespace

// JNI names separate packages with slashes: a package "a/b" gives "a/b/WumbleApp", and without a
// package the class name stands alone.
std::string phoneAppClassName() {
    std::string name = jni::settings::kAppPackage;
    if (!name.empty()) {
        name += '/';
    }
    return name + "WumbleApp";
}

bool registerPhoneAppNatives(JavaVM* vm, JNIEnv* env) {
    g_vm = vm;
    const std::string className = phoneAppClassName();
    // FindClass searches with the class loader of the calling Java code, which during library
    // loading is the app's. On a natively created thread it would not see the app's classes.
    jni::LocalRef<jclass> cls(env, env->FindClass(className.c_str()));
    if (!cls) {
        env->ExceptionClear();
        engine::logf(engine::LogPriority::Error, "main", "-------> no Java class %s \n",
                     className.c_str());
        return false;
    }
    // Signatures list the Java parameters only, without the env and class each function takes
    // first: "(I[I[F[F)V" is an int, an int array and two float arrays, returning void, as in
    // onTouch.
    const JNINativeMethod methods[] = {
        {const_cast<char*>("start"),
         const_cast<char*>("(Ljava/lang/String;Ljava/lang/Object;IIF)Z"), pointer(&onStart)},
        {const_cast<char*>("surfaceChanged"), const_cast<char*>("(II)V"),
         pointer(&onSurfaceChanged)},
        {const_cast<char*>("frame"), const_cast<char*>("(Ljava/nio/ByteBuffer;I)Z"),
         pointer(&onFrame)},
        {const_cast<char*>("touch"), const_cast<char*>("(I[I[F[F)V"), pointer(&onTouch)},
        {const_cast<char*>("back"), const_cast<char*>("()V"), pointer(&onBack)},
        {const_cast<char*>("typeText"), const_cast<char*>("(Ljava/lang/String;)V"),
         pointer(&onTypeText)},
        {const_cast<char*>("key"), const_cast<char*>("(I)V"), pointer(&onKey)},
        {const_cast<char*>("pause"), const_cast<char*>("()V"), pointer(&onPause)},
        {const_cast<char*>("resume"), const_cast<char*>("()V"), pointer(&onResume)},
        {const_cast<char*>("stop"), const_cast<char*>("()V"), pointer(&onStop)},
    };
    bool all = true;
    for (const JNINativeMethod& method : methods) {
        // Bound one by one, so that a method the class lacks is logged by name and the others are
        // still bound, even though the answer is then false.
        if (env->RegisterNatives(cls.get(), &method, 1) != JNI_OK) {
            env->ExceptionClear();
            engine::logf(engine::LogPriority::Error, "main", "-------> no Java native %s.%s%s \n",
                         className.c_str(), method.name, method.signature);
            all = false;
        }
    }
    return all;
}
