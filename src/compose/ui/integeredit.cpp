/*
 * Edits and shows 32-bit whole numbers. keyPressEvent lets through only digits, signs and
 * parentheses, the validator checks pasted text and its range, and focusOutEvent rewrites the text
 * in formatValue's grouped form. The validator and value() both read the text through readNumber,
 * so what may be entered and what it is worth follow one rule. DisplayBox is a separate read-only
 * box for computed results.
 */
#include "compose/ui/integeredit.h"

#include <QKeyEvent>
#include <QSignalBlocker>
#include <QValidator>

#include <limits>

namespace {

const QString TypedCharacters = QStringLiteral("0123456789+-()");

enum class Reading { NoNumber, Number, OutOfRange };

// Strips commas and outer spaces, then takes one leading "(", "-" or "+" as the sign. "(5", "(5)"
// and "-5" all give -5, while "5)" and "-(5)" leave a non-digit and give NoNumber.
Reading readNumber(const QString &shown, int *value)
{
    QString text = shown;
    text.remove(QLatin1Char(','));
    text = text.trimmed();
    bool negative = false;
    if (text.startsWith(QLatin1Char('('))) {
        // "(5" while the closing parenthesis is still to be typed is negative too.
        negative = true;
        text.remove(0, 1);
        if (text.endsWith(QLatin1Char(')')))
            text.chop(1);
    } else if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))) {
        negative = text.startsWith(QLatin1Char('-'));
        text.remove(0, 1);
    }
    if (text.isEmpty())
        return Reading::NoNumber;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return Reading::NoNumber;
    }

    // A negative number may reach one past INT_MAX: "(2,147,483,648)" reads as INT_MIN, while
    // "2147483648" is OutOfRange. Stopping at the first digit past the limit keeps magnitude well
    // within qint64.
    const qint64 limit = qint64(std::numeric_limits<int>::max()) + (negative ? 1 : 0);
    qint64 magnitude = 0;
    for (const QChar c : text) {
        magnitude = magnitude * 10 + (c.unicode() - u'0');
        if (magnitude > limit)
            return Reading::OutOfRange;
    }
    *value = int(negative ? -magnitude : magnitude);
    return Reading::Number;
}

// Typing is filtered in keyPressEvent; this keeps pasted and dropped text to
// the same characters (commas included, as the box shows them) and in range.
class WholeNumberValidator : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString &input, int &) const override
    {
        for (const QChar c : input) {
            if (!TypedCharacters.contains(c) && c != QLatin1Char(','))
                return Invalid;
        }
        int value = 0;
        // NoNumber passes as Acceptable, so half-typed text such as "-" or "(" can stay in the
        // box. Only foreign characters and numbers beyond 32 bits are refused.
        return readNumber(input, &value) == Reading::OutOfRange ? Invalid : Acceptable;
    }
};

} // namespace

IntegerEdit::IntegerEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValidator(new WholeNumberValidator(this));
}

IntegerEdit *IntegerEdit::forKey(const QString &key, QWidget *parent)
{
    auto *box = new IntegerEdit(parent);
    box->setObjectName(key);
    box->setFixedWidth(FieldWidth);
    return box;
}

int IntegerEdit::value() const
{
    return parseValue(text()).value_or(0);
}

void IntegerEdit::setValue(int value)
{
    setText(formatValue(value));
}

int IntegerEdit::readValue()
{
    // The flag stays set for the box's life, so from then on focusOutEvent turns an empty box into
    // "0".
    m_zeroWhenEmpty = true;
    if (text().isEmpty() && !hasFocus()) {
        // Only the display changes: the value was 0 already.
        const QSignalBlocker blocker(this);
        setText(QStringLiteral("0"));
    }
    return value();
}

QString IntegerEdit::formatValue(int value)
{
    // The value is widened before qAbs so that INT_MIN has a magnitude. A comma goes before each
    // digit that has a multiple of three digits after it: "1234567" gets one at i = 1 and i = 4,
    // giving "1,234,567".
    const QString digits = QString::number(qAbs(qint64(value)));
    QString grouped;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += QLatin1Char(',');
        grouped += digits.at(i);
    }
    if (value < 0)
        return QLatin1Char('(') + grouped + QLatin1Char(')');
    return grouped;
}

std::optional<int> IntegerEdit::parseValue(const QString &text)
{
    int value = 0;
    if (readNumber(text, &value) != Reading::Number)
        return std::nullopt;
    return value;
}

void IntegerEdit::keyPressEvent(QKeyEvent *event)
{
    const QString typed = event->text();
    // Non-printing keys such as Backspace, arrows and shortcuts pass through. Printed text with
    // any character outside the set is accepted here, so it reaches neither the box nor the
    // parent, and a comma cannot be typed.
    if (!typed.isEmpty() && typed.at(0).isPrint()) {
        for (const QChar c : typed) {
            if (!TypedCharacters.contains(c)) {
                event->accept();
                return;
            }
        }
    }
    QLineEdit::keyPressEvent(event);
}

void IntegerEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // A context menu takes the focus for a moment; the user is still editing.
    if (event->reason() == Qt::PopupFocusReason)
        return;
    // Until readValue has been called, an empty box stays empty when the focus leaves it.
    if (text().isEmpty() && !m_zeroWhenEmpty)
        return;
    // Text that is no number, such as a lone "-", becomes "0". Comparing first skips a setText
    // that would change nothing.
    const QString shown = formatValue(value());
    if (shown != text())
        setText(shown);
}

DisplayBox::DisplayBox(const QColor &background, QWidget *parent)
    : QLineEdit(parent)
{
    setReadOnly(true);
    setFocusPolicy(Qt::NoFocus);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, background);
    setPalette(colours);
}

int DisplayBox::value() const
{
    // toInt() fails on the overflow text and on empty text, so both read as 0.
    return text().toInt();
}

void DisplayBox::setValue(std::optional<int> value)
{
    if (value) {
        setText(QString::number(*value));
        setToolTip(QString());
    } else {
        setText(QStringLiteral("溢出"));
        setToolTip(QStringLiteral("结果超出整数范围"));
    }
}
