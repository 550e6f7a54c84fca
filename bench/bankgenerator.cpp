/*
 * Fills a newly created bank file with random questions. generateBank creates and opens the bank,
 * then appends every question inside one transaction that is committed at the end or rolled back
 * on the first failed append. A single seeded QRandomGenerator supplies each question's type,
 * texts, option count, answer, flag and knowledge point. text() builds each string from ideographs
 * and an occasional Latin word.
 */
#include "bankgenerator.h"

#include "bank/questionbank.h"

#include <QRandomGenerator>

namespace {

QString text(QRandomGenerator &random, int minLength, int maxLength)
{
    // Common CJK ideographs, with a Latin word now and then.
    const int length = random.bounded(minLength, maxLength + 1);
    QString s;
    s.reserve(length + 8);
    for (int i = 0; i < length; ++i) {
        // One unit in twenty is the four-character "ABC ", so the string can run longer than
        // length.
        if (random.bounded(20) == 0)
            s += QStringLiteral("ABC ");
        else
            s += QChar(char16_t(0x4E00 + random.bounded(0x2000)));
    }
    return s;
}

} // namespace

bool generateBank(const QString &path, int questions, quint32 seed, QString *error)
{
    if (!QuestionBank::create(path, error))
        return false;
    QuestionBank bank;
    if (!bank.open(path, error) || !bank.beginTransaction(error))
        return false;
    // Every draw below comes from this one generator in a fixed order, so adding or reordering a
    // draw changes every later question for the same seed.
    QRandomGenerator random(seed);
    for (int i = 0; i < questions; ++i) {
        Question q;
        const int roll = random.bounded(100);
        // The roll maps 0–39 to type 0, 40–69 to 1, 70–89 to 2, 90–98 to 3, and 99 to the unknown
        // code -1. For example, 95 gives 3.
        q.题型 = roll < 40 ? 0 : roll < 70 ? 1 : roll < 90 ? 2 : roll < 99 ? 3 : -1;
        q.题号 = QString::number(i + 1);
        q.题干 = text(random, 15, 80);
        if (q.题型 == 0 || q.题型 == 1) {
            const int options = random.bounded(2, 7);
            int index = 0;
            // Only the first options fields get text. For example, 3 fills A, B and C, and the
            // rest keep the Question default. Since options is 2 to 6, F is filled only when it is
            // 6.
            for (QString *option : {&q.A, &q.B, &q.C, &q.D, &q.E, &q.F}) {
                if (index++ < options)
                    *option = text(random, 1, 20);
            }
            // Type 0 gets the answer "A" and type 1 gets "AB".
            q.答案 = QStringLiteral("AB").left(q.题型 + 1);
        } else {
            q.答案 = text(random, 1, 30);
        }
        // About twenty flagged, as a teacher would: a handful per paper.
        q.固定组卷 = random.bounded(questions) < 20;
        q.知识点 = QStringLiteral("知识点%1").arg(random.bounded(60));
        q.解析 = text(random, 0, 40);
        if (!bank.appendQuestion(q, error)) {
            // The rows appended so far in this call are discarded, but the created file stays.
            bank.rollbackTransaction();
            return false;
        }
    }
    return bank.commitTransaction(error);
}
