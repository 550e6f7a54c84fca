#pragma once

#include <QColor>
#include <QFont>
#include <QList>

#include <optional>

class QWidget;

// A font with its colour, as the font dialog offers and returns it.
struct FontChoice
{
    QFont font;
    QColor color;
};

// The font dialog of the program: face, style, size, underline, strikeout and
// colour. Tests pre-set the answer instead of clicking.
class FontDialog
{
public:
    // Starts from initial; the choice, or nothing when the user cancels.
    static std::optional<FontChoice> getFont(QWidget *parent, const FontChoice &initial);

    // Testing: once an answer is set, the dialog is not shown. Each call takes
    // the next answer; when none is left it answers as a cancel.
    static void setNextFont(const QFont &font, const QColor &color);
    static void setNextCancel();
    // The starting fonts the dialog was given, oldest first.
    static const QList<FontChoice> &offered();
    // Forgets answers and offers; the dialog is shown again.
    static void reset();

private:
    static inline bool s_automatic = false;
    static inline QList<std::optional<FontChoice>> s_answers;
    static inline QList<FontChoice> s_offered;
};
