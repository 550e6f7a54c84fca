/*
 * Puts every message box behind one static helper. It either runs a real QMessageBox or, once a
 * test has queued an answer, records the box in s_shown and returns the next queued answer without
 * showing anything. showError and showResult are fixed-icon shortcuts through show.
 * showResultWithAction builds its own box, because its extra button is not a standard one.
 */
#include "widgets/messagebox.h"

#include "common/product.h"

#include <QPushButton>

QMessageBox::StandardButton MessageBox::show(QWidget *parent, QMessageBox::Icon icon,
                                             const QString &title, const QString &text,
                                             QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton,
                                             const QString &details)
{
    if (s_automatic) {
        // actionText stays empty here; only showResultWithAction fills it.
        s_shown.append({icon, title, text, buttons, details, defaultButton, {}});
        if (!s_answers.isEmpty())
            return s_answers.takeFirst();
        // Without a queued answer the box falls back to the first of Cancel, No and Ok that it
        // has. An OK/Cancel box yields Cancel and a Yes/No box yields No; a box with none of the
        // three yields NoButton.
        for (auto safe : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok}) {
            if (buttons.testFlag(safe))
                return safe;
        }
        return QMessageBox::NoButton;
    }

    QMessageBox box(icon, title, text, buttons, parent);
    // NoButton stands for no choice, so QMessageBox keeps picking its own default.
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    box.setDetailedText(details);
    // exec() returns the chosen standard button as an int, which is cast back here.
    return QMessageBox::StandardButton(box.exec());
}

void MessageBox::showError(QWidget *parent, const QString &text)
{
    show(parent, QMessageBox::Critical, ProductTitle, text);
}

void MessageBox::showResult(QWidget *parent, const QString &text, const QString &details)
{
    show(parent, QMessageBox::NoIcon, ProductTitle, text, QMessageBox::Ok, QMessageBox::NoButton,
         details);
}

bool MessageBox::showResultWithAction(QWidget *parent, const QString &text,
                                      const QString &actionText, const QString &details)
{
    if (s_automatic) {
        s_shown.append({QMessageBox::NoIcon, ProductTitle, text,
                        QMessageBox::Ok | QMessageBox::Apply, details, QMessageBox::Ok,
                        actionText});
        // In test mode a queued Apply stands for the extra button. Any other answer, or none,
        // reads as OK and gives false.
        return !s_answers.isEmpty() && s_answers.takeFirst() == QMessageBox::Apply;
    }
    QMessageBox box(QMessageBox::NoIcon, ProductTitle, text, QMessageBox::Ok, parent);
    QPushButton *action = box.addButton(actionText, QMessageBox::ActionRole);
    box.setDefaultButton(QMessageBox::Ok);
    box.setDetailedText(details);
    box.exec();
    // The extra button has no standard value, so the result comes from comparing the clicked
    // button.
    return box.clickedButton() == action;
}

void MessageBox::setNextAnswer(QMessageBox::StandardButton answer)
{
    s_automatic = true;
    s_answers.append(answer);
}

const QList<MessageBox::Shown> &MessageBox::shown()
{
    return s_shown;
}

void MessageBox::reset()
{
    // s_automatic stays set, so boxes after a reset are still not shown and take the fallback
    // above.
    s_answers.clear();
    s_shown.clear();
}
