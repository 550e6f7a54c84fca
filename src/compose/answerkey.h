#pragma once

#include <QList>
#include <QString>

class Document;
class SettingsFile;
struct PaperVersion;

// How the key follows its paper.
struct AnswerKeySettings
{
    bool analysis = true;             // a "解析：" paragraph after each answer that has one
    bool boldNumbers = true;          // TG_id_bold
    bool continuousNumbering = false; // numbers as the paper's run
};

// Types the answer key of the versions into document, each version on a page
// of its own: its title followed by "参考答案", then per section the paper's
// heading and one "number.answer" paragraph per question, in the paper's fonts.
// False when a font setting is unusable (*error says which).
bool writeAnswerKey(Document &document, const SettingsFile &ini, const AnswerKeySettings &settings,
                    const QList<PaperVersion> &versions, QString *error);
