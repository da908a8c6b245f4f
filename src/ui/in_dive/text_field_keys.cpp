/*
 * Maps a key and the field's current text to a submit or cancel callback, and each function
 * returns whether the key was consumed. A null callback is skipped, but the key still counts as
 * handled.
 */
#include "ui/in_dive/text_field_keys.h"

namespace halvane::text_field_keys {

bool subtaskInput(Key key, const QString &text, const std::function<void()> &onSubmit,
                  const std::function<void()> &onCancel) {
    switch (key) {
    case Key::returnKey:
    case Key::tab:
        // A text of only spaces and tabs is blank here. One holding a line break is not, because
        // trimSpacesAndTabs leaves line breaks in place.
        if (!trimSpacesAndTabs(text).isEmpty() && onSubmit)
            onSubmit();
        return true;
    case Key::escape:
        if (onCancel)
            onCancel();
        return true;
    case Key::other:
        return false;
    }
    return false;
}

bool focusableField(Key key, const QString &text, const std::function<void()> &onSubmit) {
    if (key != Key::returnKey && key != Key::tab)
        return false;
    if (key == Key::tab && trimSpacesAndTabs(text).isEmpty())
        return false;
    if (onSubmit)
        onSubmit();
    return true;
}

QString trimSpacesAndTabs(const QString &text) {
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Two indices close in from both ends. An all-blank text ends with begin equal to end, so mid
    // returns an empty string.
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace halvane::text_field_keys
