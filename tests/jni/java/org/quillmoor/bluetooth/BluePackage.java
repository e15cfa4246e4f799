package org.quillmoor.bluetooth;

import org.quillmoor.jnitest.Host;

public final class BluePackage {
    private BluePackage() {}

    public static void listen() {
        Host.record("BluePackage.listen");
    }

    public static void openDevice() {
        Host.record("BluePackage.openDevice");
    }

    public static void stopScan() {
        Host.record("BluePackage.stopScan");
    }

    public static void connect(String deviceId) {
        Host.record("BluePackage.connect", deviceId);
    }

    public static void deconnect() {
        Host.record("BluePackage.deconnect");
    }

    public static native void scanedDevice(String deviceId, String name);

    public static native void recvData(String hex);

    public static native void connectDeviceStateChange(int state);
}
