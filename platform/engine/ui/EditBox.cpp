/*
 * Keeps a field's text in m_text and mirrors it in a child label, while a single static weak
 * pointer says which field has the focus. A tap or openKeyboard moves the focus; typed text then
 * comes through the static functions to the focused field, where insertText filters it by input
 * mode and maximum length. Changes to the text, colours or layout end in refreshLabel, which
 * rebuilds what the label shows. The delegate hears of typed changes and of focus, but not of
 * setText or of a field leaving the stage.
 */
#include "engine/ui/EditBox.h"

#include <cstring>

#include "engine/core/FileUtils.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/text/Utf8.h"
#include "engine/ui/EditBoxDelegate.h"

namespace engine {

namespace {

// The left and right room between the field's edge and its text.
constexpr float kTextInset = 5;

// ASCII digits only; digits of other scripts are refused.
bool isDigit(uint32_t c) {
    return c >= '0' && c <= '9';
}

}  // namespace

// Shared by all fields, so at most one is being edited. It is weak: focus does not keep a field
// alive.
WeakPtr<EditBox> EditBox::sm_focused;

EditBox* EditBox::create(const Size& size, const std::string& backgroundImage) {
    Scale9Sprite* background = Scale9Sprite::create(backgroundImage);
    // Checked here because the overload below takes a null background to mean none wanted, and
    // would build a bare field.
    if (background == nullptr) {
        return nullptr;
    }
    return create(size, background);
}

EditBox* EditBox::create(const Size& size, Scale9Sprite* background) {
    auto* box = new EditBox();
    return finishCreate(box, box->initWithBackground(size, background));
}

EditBox::~EditBox() {
    if (sm_focused.get() == this) {
        sm_focused = WeakPtr<EditBox>();
    }
}

bool EditBox::initWithBackground(const Size& size, Scale9Sprite* background) {
    if (!Widget::init()) {
        return false;
    }
    // The background and label must be in place before setContentSize below, which sizes the one
    // and places the other. The background goes in at -1, behind the label at 0.
    m_background = background;
    if (m_background != nullptr) {
        m_background->setAnchorPoint({0, 0});
        m_background->setPosition(0, 0);
        addChild(m_background, -1);
    }
    m_label = Label::createWithSystemFont("", m_fontName, m_fontSize);
    if (m_label == nullptr) {
        return false;
    }
    addChild(m_label, 0);
    setContentSize(size);
    refreshLabel();
    return true;
}

void EditBox::setContentSize(const Size& size) {
    Widget::setContentSize(size);
    if (m_background != nullptr) {
        m_background->setContentSize(size);
    }
    // The label is still null if a size is set before initWithBackground has made it.
    if (m_label != nullptr) {
        refreshLabel();
    }
}

// The empty test comes first, so the placeholder of a password field is shown unmasked. The mask
// counts characters, not bytes: "né" is three bytes but shows two marks.
std::string EditBox::getDisplayedText() const {
    if (m_text.empty()) {
        return m_placeHolder;
    }
    if (m_inputFlag != InputFlag::PASSWORD) {
        return m_text;
    }
    std::string masked;
    for (size_t i = 0, count = splitUtf8(m_text).size(); i < count; ++i) {
        masked += kMaskCharacter;
    }
    return masked;
}

// Sets the label's text, colour and place together, as the first two depend on whether m_text is
// empty. The anchor matches the alignment, so the text grows away from its fixed edge: in a field
// 200 wide and 40 high, y is 20 and x is 5, 100 or 195 for left, centre or right.
void EditBox::refreshLabel() {
    const Size& size = getContentSize();
    m_label->setString(getDisplayedText());
    m_label->setTextColor(m_text.empty() ? m_placeholderColor : m_fontColor);
    const float y = size.height / 2;
    switch (m_alignment) {
        case TextHAlignment::LEFT:
            m_label->setAnchorPoint({0, 0.5f});
            m_label->setPosition(kTextInset, y);
            break;
        case TextHAlignment::CENTER:
            m_label->setAnchorPoint({0.5f, 0.5f});
            m_label->setPosition(size.width / 2, y);
            break;
        case TextHAlignment::RIGHT:
            m_label->setAnchorPoint({1, 0.5f});
            m_label->setPosition(size.width - kTextInset, y);
            break;
    }
}

// Cuts between whole characters, never inside one: with a maximum of 3, "héllo" becomes "hél",
// four bytes. The input mode is not applied here, only in insertText.
void EditBox::setText(const std::string& text) {
    std::string kept;
    int count = 0;
    for (const Utf8Character& character : splitUtf8(text)) {
        if (m_maxLength > 0 && count >= m_maxLength) {
            break;
        }
        kept += character.bytes;
        ++count;
    }
    m_text = std::move(kept);
    refreshLabel();
}

void EditBox::setPlaceHolder(const std::string& text) {
    m_placeHolder = text;
    refreshLabel();
}

void EditBox::setFontName(const std::string& fontName) {
    setFont(fontName, m_fontSize);
}

void EditBox::setFontSize(float size) {
    setFont(m_fontName, size);
}

void EditBox::setFont(const std::string& fontName, float size) {
    m_fontName = fontName;
    m_fontSize = size;
    // a font file when there is one, else the system font of that name
    if (fontName.empty() || !FileUtils::getInstance()->isFileExist(fontName) ||
        !m_label->setTTFFont(fontName, size)) {
        m_label->setSystemFont(fontName, size);
    }
    refreshLabel();
}

void EditBox::setFontColor(const Color4B& color) {
    m_fontColor = color;
    refreshLabel();
}

void EditBox::setPlaceholderFontColor(const Color4B& color) {
    m_placeholderColor = color;
    refreshLabel();
}

void EditBox::setTextHorizontalAlignment(TextHAlignment alignment) {
    m_alignment = alignment;
    refreshLabel();
}

void EditBox::setMaxLength(int maxLength) {
    m_maxLength = maxLength;
    // Setting the text again cuts what is already there to the new limit, without a call to the
    // delegate.
    setText(m_text);
}

void EditBox::setInputFlag(InputFlag flag) {
    m_inputFlag = flag;
    refreshLabel();
}

// The field that had the focus ends first, so its delegate hears the end before this one's hears
// the beginning. Opening a field that is already focused tells nobody again.
void EditBox::openKeyboard() {
    EditBox* focused = sm_focused.get();
    if (focused == this) {
        return;
    }
    if (focused != nullptr) {
        focused->closeKeyboard();
    }
    sm_focused = WeakPtr<EditBox>(this);
    if (m_delegate != nullptr) {
        m_delegate->editBoxEditingDidBegin(this);
    }
}

void EditBox::closeKeyboard() {
    if (sm_focused.get() != this) {
        return;
    }
    // Focus is dropped before the delegate is called, so isEditing is already false there and a
    // nested closeKeyboard does nothing.
    sm_focused = WeakPtr<EditBox>();
    if (m_delegate != nullptr) {
        m_delegate->editBoxEditingDidEnd(this);
    }
}

bool EditBox::isEditing() const {
    return sm_focused.get() == this;
}

EditBox* EditBox::getFocused() {
    return sm_focused.get();
}

// Judges one character given the text so far, which only DECIMAL needs, to refuse a second point.
bool EditBox::takes(uint32_t c, const std::string& sofar) const {
    switch (m_inputMode) {
        case InputMode::NUMERIC:
            return isDigit(c);
        case InputMode::DECIMAL:
            return isDigit(c) || (c == '.' && sofar.find('.') == std::string::npos);
        case InputMode::PHONE_NUMBER:
            // strchr compares as char, so the range test is needed: without it U+012B would narrow
            // to 0x2B, '+', and be taken.
            return isDigit(c) ||
                   (c < 0x80 && std::strchr("+-*#() ", static_cast<int>(c)) != nullptr);
        // Dropping only the carriage return turns a pasted "\r\n" into one line break.
        case InputMode::ANY:
            return c != '\r';
        // E-mail, URL and single-line modes refuse line breaks and nothing else; the form of an
        // address is not checked.
        default:
            return c != '\n' && c != '\r';
    }
}

// Appends at the end, as there is no cursor. A refused character uses no room: with a maximum of 2
// in NUMERIC mode, "a1b2" gives "12".
void EditBox::insertText(const std::string& text) {
    std::string changed = m_text;
    int count = static_cast<int>(splitUtf8(m_text).size());
    for (const Utf8Character& character : splitUtf8(text)) {
        if (m_maxLength > 0 && count >= m_maxLength) {
            break;
        }
        // Passing the growing copy, not m_text, lets a point earlier in the same text count:
        // "1.2.3" typed into an empty DECIMAL field gives "1.23".
        if (!takes(character.codePoint, changed)) {
            continue;
        }
        changed += character.bytes;
        ++count;
    }
    if (changed == m_text) {
        return;
    }
    m_text = std::move(changed);
    refreshLabel();
    if (m_delegate != nullptr) {
        m_delegate->editBoxTextChanged(this, m_text);
    }
}

void EditBox::deleteBackward() {
    std::vector<Utf8Character> characters = splitUtf8(m_text);
    if (characters.empty()) {
        return;
    }
    // Removes all the bytes of the last character; dropping a single byte could leave broken
    // UTF-8.
    m_text.resize(m_text.size() - characters.back().bytes.size());
    refreshLabel();
    if (m_delegate != nullptr) {
        m_delegate->editBoxTextChanged(this, m_text);
    }
}

void EditBox::pressReturn() {
    if (m_inputMode == InputMode::ANY) {
        insertText("\n");
        return;
    }
    // the delegate may drop the field: keep it to the end of the call
    retain();
    closeKeyboard();
    if (m_delegate != nullptr) {
        m_delegate->editBoxReturn(this);
    }
    release();
}

// True means that a field had the focus, not that its text changed; the two functions below answer
// the same way.
bool EditBox::typeText(const std::string& text) {
    EditBox* focused = getFocused();
    if (focused == nullptr) {
        return false;
    }
    focused->insertText(text);
    return true;
}

bool EditBox::pressReturnOnFocused() {
    EditBox* focused = getFocused();
    if (focused == nullptr) {
        return false;
    }
    focused->pressReturn();
    return true;
}

bool EditBox::deleteBackwardOnFocused() {
    EditBox* focused = getFocused();
    if (focused == nullptr) {
        return false;
    }
    focused->deleteBackward();
    return true;
}

void EditBox::onTouchEnded(const Touch& touch) {
    // Tested before the base class handles the touch, since that may move the field or take it off
    // the stage. The retain keeps the field alive for the checks that follow, and a field no
    // longer running or visible gets no focus.
    const bool inside = hitTest(touch.location);
    retain();
    Widget::onTouchEnded(touch);
    if (inside && isRunning() && isVisible()) {
        openKeyboard();
    }
    release();
}

void EditBox::onExit() {
    // off the stage the field keeps no keyboard; its owner is going, so no delegate call
    if (sm_focused.get() == this) {
        sm_focused = WeakPtr<EditBox>();
    }
    Widget::onExit();
}

}  // namespace engine
