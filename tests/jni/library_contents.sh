#!/bin/sh
# libwumble.so holds the core and the JNI host only: no stand-in host (the tests' or the
# desktop program's), nothing of the desktop backends, the local service or the test
# frameworks, and none of the desktop's libraries (GTK, WebKitGTK, GStreamer, libcurl), nor
# the Java machine itself, which the app that loads the library brings.
# Usage: library_contents.sh path/to/libwumble.so
set -u
library=$1
status=0

needed=$(readelf -d "$library" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
if [ -z "$needed" ]; then
    echo "readelf found no libraries needed by $library"
    exit 1
fi
for pattern in gtk gdk webkit javascriptcore soup gst curl gtest gmock httplib jvm X11; do
    found=$(printf '%s\n' "$needed" | grep -i -- "$pattern")
    if [ -n "$found" ]; then
        echo "$library needs $found"
        status=1
    fi
done

symbols=$(nm -C "$library")
if [ -z "$symbols" ]; then
    echo "nm found no symbols in $library"
    exit 1
fi
for pattern in 'host::TestHost' 'host::DesktopHost' 'host::HostThread' 'host::MethodTable' \
               'host::randomUuid' 'desktop::' 'service::' 'testing::' 'testsupport::' \
               'jnitest::' ' gtk_' ' gst_' ' webkit_' ' curl_'; do
    count=$(printf '%s\n' "$symbols" | grep -c -F -- "$pattern")
    if [ "$count" -ne 0 ]; then
        echo "$library holds $count symbols of $pattern, e.g.:"
        printf "%s\n" "$symbols" | grep -F -- "$pattern" | head -3 | cut -c1-160
        status=1
    fi
done

echo "$library: $(wc -c < "$library") bytes; needs:" $needed
exit $status
