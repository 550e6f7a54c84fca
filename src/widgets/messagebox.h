#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>

// Every message box of the program goes through here, so tests can pre-set the
// answers instead of clicking.
class MessageBox
{
public:
    struct Shown
    {
        QMessageBox::Icon icon;
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;
        QString details;
        QMessageBox::StandardButton defaultButton;
        QString actionText; // the extra button of showResultWithAction
    };

    static QMessageBox::StandardButton
    show(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
         QMessageBox::StandardButtons buttons = QMessageBox::Ok,
         QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
         const QString &details = QString());

    // The program's error box for a failed command: the error's own text.
    static void showError(QWidget *parent, const QString &text);
    // A result in a plain box with OK; details, when given, behind a button.
    static void showResult(QWidget *parent, const QString &text,
                           const QString &details = QString());

    // A result with OK and one more button labelled actionText; true when that
    // button was chosen (a test answers it with QMessageBox::Apply).
    static bool showResultWithAction(QWidget *parent, const QString &text,
                                     const QString &actionText, const QString &details = QString());

    // Testing: once an answer is set, boxes are not shown. Each box takes the
    // next answer; when none is left it takes Cancel, No or Ok, whichever it has.
    static void setNextAnswer(QMessageBox::StandardButton answer);
    // The boxes that came up since the answers were first set.
    static const QList<Shown> &shown();
    static void reset();

private:
    static inline bool s_automatic = false;
    static inline QList<QMessageBox::StandardButton> s_answers;
    static inline QList<Shown> s_shown;
};
