package org.quillmoor.jnitest;

// Texts built from UTF-16 code units, so that neither side's conversion is trusted to check
// the other.
public final class Texts {
    private Texts() {}

    public static String units(String text) {
        StringBuilder out = new StringBuilder();
        for (int i = 0; i < text.length(); ++i) {
            if (i > 0) {
                out.append(' ');
            }
            out.append(Integer.toHexString(text.charAt(i)));
        }
        return out.toString();
    }

    // "a1 0 d83d" gives the string of those three code units.
    public static String fromUnits(String hex) {
        StringBuilder out = new StringBuilder();
        for (String unit : hex.trim().split(" +")) {
            if (!unit.isEmpty()) {
                out.append((char) Integer.parseInt(unit, 16));
            }
        }
        return out.toString();
    }

    // The same as fromUnits, but as the host would make it for NewStringUTF's counterpart:
    // the string's modified UTF-8 bytes as a Java program sees them (DataOutputStream).
    public static byte[] modifiedUtf8(String text) throws java.io.IOException {
        java.io.ByteArrayOutputStream bytes = new java.io.ByteArrayOutputStream();
        new java.io.DataOutputStream(bytes).writeUTF(text);
        byte[] all = bytes.toByteArray();
        return java.util.Arrays.copyOfRange(all, 2, all.length);  // without the length
    }
}
