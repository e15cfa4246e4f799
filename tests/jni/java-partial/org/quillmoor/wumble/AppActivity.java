package org.quillmoor.wumble;

// A host with only the activity: every other class of the contract is missing.
public final class AppActivity {
    private AppActivity() {}

    public static native void scanCard(int cardNumber);
}
