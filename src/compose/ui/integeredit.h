#pragma once

#include <QLineEdit>

#include <optional>

// The whole-number box. Typed characters are limited to digits, "+", "-", "("
// and ")"; once the focus leaves, the value is shown grouped with negatives in
// parentheses ("1,250", "(1,250)"). The value is what the text shows: commas
// are ignored, "(...)" or a leading "-" is negative, an empty box counts as 0.
// Numbers outside 32 bits cannot be entered: they could not be stored.
class IntegerEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit IntegerEdit(QWidget *parent = nullptr);
    // A box of the settings dialog's usual width, named after its lumo.ini key.
    static IntegerEdit *forKey(const QString &key, QWidget *parent);
    static constexpr int FieldWidth = 64;

    // 0 for an empty box or a text that is no number (a lone "-", say).
    int value() const;
    // Shows the value grouped.
    void setValue(int value);
    // value(), and from now on an empty box shows 0; a box the user is typing
    // in gets the 0 when the focus leaves it.
    int readValue();

    // The pattern ",0;(,0)": 1250 gives "1,250", -1250 gives "(1,250)".
    static QString formatValue(int value);
    // The number a text shows; nothing for a text that is no number or lies
    // outside 32 bits.
    static std::optional<int> parseValue(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_zeroWhenEmpty = false;
};

// A read-only box for a computed whole number, shown in decimal.
class DisplayBox : public QLineEdit
{
    Q_OBJECT

public:
    explicit DisplayBox(const QColor &background, QWidget *parent = nullptr);

    // 0 when empty.
    int value() const;
    // Nothing means the result does not fit in 32 bits; the box says so.
    void setValue(std::optional<int> value);
};
