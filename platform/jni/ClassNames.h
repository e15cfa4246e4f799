// Any thread.
#pragma once

#include <string>

namespace jni {

// The Java class that stands for one of the host's classes (host/Host.h, host/NativeMethods.h),
// in JNI form, placed in the packages the build was configured with. Any other name is
// taken to be a JNI class name already and given back unchanged.
std::string javaClassName(const std::string& hostClass);

// "a/b/C" as the class loader wants it: "a.b.C".
std::string dottedClassName(const std::string& jniClassName);

}  // namespace jni
