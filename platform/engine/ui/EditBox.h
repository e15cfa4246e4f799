// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Ref.h"
#include "engine/ui/Widget.h"

namespace engine {

class EditBoxDelegate;
class Label;
class Scale9Sprite;

// A one-line text field on a nine-slice background. A tap focuses it (the keyboard
// opens); what is typed goes to the focused field: the device's keyboard, the desktop
// program or a test calls typeText / pressReturn.
class EditBox : public Widget {
public:
    enum class InputMode { ANY, EMAIL_ADDRESS, NUMERIC, PHONE_NUMBER, URL, DECIMAL, SINGLE_LINE };
    enum class InputFlag {
        PASSWORD,
        SENSITIVE,
        INITIAL_CAPS_WORD,
        INITIAL_CAPS_SENTENCE,
        INITIAL_CAPS_ALL_CHARACTERS,
        LOWERCASE_ALL_CHARACTERS,
    };
    enum class KeyboardReturnType { DEFAULT, DONE, SEND, SEARCH, GO, NEXT };

    // The mask shown for each character of a password.
    static constexpr const char* kMaskCharacter = "\u25CF";

    // Null when the background image cannot be read.
    static EditBox* create(const Size& size, const std::string& backgroundImage);
    // A null background leaves the field without one.
    static EditBox* create(const Size& size, Scale9Sprite* background);
    ~EditBox() override;

    // Cut to the maximum length. Tells the delegate nothing.
    void setText(const std::string& text);
    const std::string& getText() const { return m_text; }
    // What the field shows: the text, masked for a password, or the placeholder.
    std::string getDisplayedText() const;

    void setPlaceHolder(const std::string& text);
    const std::string& getPlaceHolder() const { return m_placeHolder; }
    // A font file, or any other name for the system font.
    void setFontName(const std::string& fontName);
    void setFontSize(float size);
    void setFont(const std::string& fontName, float size);
    float getFontSize() const { return m_fontSize; }
    void setFontColor(const Color4B& color);
    void setPlaceholderFontColor(const Color4B& color);
    void setTextHorizontalAlignment(TextHAlignment alignment);

    // In characters (UTF-8 code points); 0 or less: no limit.
    void setMaxLength(int maxLength);
    int getMaxLength() const { return m_maxLength; }
    // NUMERIC takes digits, DECIMAL digits and one point, PHONE_NUMBER digits and
    // "+-*#() "; every mode but ANY is one line. SINGLE_LINE until set.
    void setInputMode(InputMode mode) { m_inputMode = mode; }
    InputMode getInputMode() const { return m_inputMode; }
    void setInputFlag(InputFlag flag);
    InputFlag getInputFlag() const { return m_inputFlag; }
    void setReturnType(KeyboardReturnType type) { m_returnType = type; }
    KeyboardReturnType getReturnType() const { return m_returnType; }

    // The box does not own its delegate.
    void setDelegate(EditBoxDelegate* delegate) { m_delegate = delegate; }
    EditBoxDelegate* getDelegate() const { return m_delegate; }

    // Focus: the delegate hears that editing began; a field that had the focus ends.
    void openKeyboard();
    // The delegate hears that editing ended.
    void closeKeyboard();
    bool isEditing() const;
    static EditBox* getFocused();

    // Keys into this field, as the keyboard would send them: characters the mode does
    // not take are dropped, and so is what would pass the maximum length. The delegate
    // hears of a change.
    void insertText(const std::string& text);
    void deleteBackward();
    // A new line in ANY mode; else editing ends and the delegate hears the return key.
    void pressReturn();
    // The same, to the focused field; false when no field has the focus.
    static bool typeText(const std::string& text);
    static bool pressReturnOnFocused();
    static bool deleteBackwardOnFocused();

    Label* getTextLabel() const { return m_label; }
    Scale9Sprite* getBackground() const { return m_background; }

    void setContentSize(const Size& size) override;
    void onExit() override;
    bool isClippingToBounds() const override { return true; }

protected:
    EditBox() = default;
    bool initWithBackground(const Size& size, Scale9Sprite* background);

    void onTouchEnded(const Touch& touch) override;

private:
    bool takes(uint32_t codePoint, const std::string& sofar) const;
    void refreshLabel();

    std::string m_text;
    std::string m_placeHolder;
    std::string m_fontName;
    float m_fontSize = 20;
    Color4B m_fontColor = Color4B::WHITE;
    Color4B m_placeholderColor{128, 128, 128, 255};
    TextHAlignment m_alignment = TextHAlignment::LEFT;
    int m_maxLength = 0;
    InputMode m_inputMode = InputMode::SINGLE_LINE;
    InputFlag m_inputFlag = InputFlag::INITIAL_CAPS_SENTENCE;
    KeyboardReturnType m_returnType = KeyboardReturnType::DEFAULT;
    EditBoxDelegate* m_delegate = nullptr;
    Scale9Sprite* m_background = nullptr;
    Label* m_label = nullptr;

    static WeakPtr<EditBox> sm_focused;
};

}  // namespace engine
