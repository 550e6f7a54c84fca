#include "compose/selection.h"

#include "bank/questionbank.h"
#include "compose/settingsfile.h"

#include <QRandomGenerator>

#include <algorithm>

QString SectionPlan::heading() const
{
    return SectionNumerals[size_t(sectionIndex)] % u"、" % QuestionTypeNames[size_t(type)] %
           u"(共" % QString::number(questionCount()) % u"题，每题" % QString::number(score) %
           u"分，共" % QString::number(points()) % u"分)";
}

QuestionSelection::QuestionSelection(QuestionBank &bank, const SettingsFile &ini,
                                     QRandomGenerator &random)
    : m_bank(bank)
    , m_ini(ini)
    , m_random(random)
{
}

bool QuestionSelection::loadFixedCounts(QString *error)
{
    m_fixedCounts.fill(0);
    m_sectionIndex = -1;
    const auto counts = m_bank.countFixedPerType(error);
    if (!counts)
        return false;
    for (const TypeCount &count : *counts) {
        // Rows of unknown type codes belong to no section.
        if (count.type >= 0 && count.type < QuestionTypeCount)
            m_fixedCounts[size_t(count.type)] = count.count;
    }
    return true;
}

bool QuestionSelection::selectSection(QuestionType type, std::optional<SectionPlan> *plan,
                                      QString *error)
{
    plan->reset();
    const int code = int(type);
    const int randomCount = m_ini.readInteger(u"random_t" % QString::number(code), 10);
    if (randomCount < 1)
        return true; // the type's flagged questions stay off the paper too
    const int score = m_ini.readInteger(u"f" % QString::number(code), 0);
    const int fixedCount = m_fixedCounts[size_t(code)];

    auto questions = drawQuestions(code, randomCount, fixedCount != 0, error);
    if (!questions)
        return false;
    if (questions->isEmpty())
        return true;

    ++m_sectionIndex;
    SectionPlan section;
    section.type = type;
    section.sectionIndex = m_sectionIndex;
    section.randomCount = randomCount;
    section.fixedCount = fixedCount;
    section.score = score;
    section.questions = std::move(*questions);
    *plan = std::move(section);
    return true;
}

std::optional<QList<Question>> QuestionSelection::drawQuestions(int type, int count, bool addFixed,
                                                                QString *error)
{
    // All reads see one state of the bank, so a flag set meanwhile by another
    // process cannot put a question in both parts.
    const std::unique_ptr<ReadSnapshot> snapshot = m_bank.readSnapshot(error);
    if (!snapshot)
        return std::nullopt;
    auto ids = m_bank.candidateIds(type, error);
    if (!ids)
        return std::nullopt;

    // Partial Fisher-Yates: the first `picks` places end up a uniform sample.
    const qsizetype picks = std::clamp<qsizetype>(count, 0, ids->size());
    for (qsizetype i = 0; i < picks; ++i)
        ids->swapItemsAt(i, i + qsizetype(m_random.bounded(quint64(ids->size() - i))));
    ids->resize(picks);

    auto questions = m_bank.questionsByIds(*ids, error);
    if (!questions)
        return std::nullopt;
    if (addFixed) {
        const auto fixed = m_bank.fixedQuestions(type, error);
        if (!fixed)
            return std::nullopt;
        *questions += *fixed;
    }
    // The flagged questions came last; mix them in with the others.
    for (qsizetype i = questions->size() - 1; i > 0; --i)
        questions->swapItemsAt(i, qsizetype(m_random.bounded(quint64(i) + 1)));
    return questions;
}
