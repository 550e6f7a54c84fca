#pragma once

#include "bank/paperrecord.h"
#include "bank/question.h"
#include "bank/richtext.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

class QRandomGenerator;
class QuestionBank;
class SettingsFile;

// The numerals of the paper's sections, in order.
inline const std::array<QString, QuestionTypeCount> SectionNumerals{
    QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"), QStringLiteral("四")};

// One section of the paper: its type, its numeral and the questions it holds.
struct SectionPlan
{
    QuestionType type = QuestionType::Single;
    int sectionIndex = 0; // into SectionNumerals
    int randomCount = 0;  // the type's random_tN as read
    int fixedCount = 0;   // the type's questions flagged 固定组卷 in the bank
    int score = 0;        // points per question: fN as read
    QList<Question> questions;
    // The formatting and pictures of those questions that have any, by id.
    QHash<qint64, QuestionRich> rich;
    // Questions of recent papers drawn again for want of unused ones (avoidRecent).
    int repeats = 0;
    // Knowledge points that had fewer questions than their quota.
    struct Shortfall
    {
        QString point;
        int asked = 0;
        int given = 0;
    };
    QList<Shortfall> shortfalls;

    // The heading announces what the section holds, not what was asked for,
    // so a bank with too few questions cannot make the paper claim more.
    qint64 questionCount() const { return questions.size(); }
    qint64 points() const { return questionCount() * score; }
    // e.g. 一、单选(共10题，每题2分，共20分)
    QString heading() const;
};

// Decides, for one paper, which types get a section, their numerals and their
// questions. Settings are read when each type comes up. Every random choice
// comes from the generator given, through QRandomGenerator::bounded only, so a
// seed gives the same paper from the same bank on any machine.
class QuestionSelection
{
public:
    QuestionSelection(QuestionBank &bank, const SettingsFile &ini, QRandomGenerator &random);

    // Reads what every section draws on: the flagged questions per type, the
    // questions of the last avoidRecent recorded papers and the quotas. Run
    // once before the sections.
    bool prepare(QString *error);

    // Types come in code order. A type gets no section (*plan left empty) when
    // its random count is below 1 or the bank has no question of it. A section
    // holds every flagged question of its type and up to random-count others,
    // each once, all in one random order. Numerals go to written sections only,
    // so they never skip one.
    //
    // Questions printed on recent papers are drawn only when too few others
    // remain, the least recently used first. A type with quotas draws each
    // quota from its knowledge point, then what is left of the random count
    // from the points without a quota.
    bool selectSection(QuestionType type, std::optional<SectionPlan> *plan, QString *error);

private:
    // Up to count questions of the type drawn uniformly among those not flagged
    // 固定组卷, with every flagged one when addFixed; each once, in random order.
    bool drawQuestions(SectionPlan &section, int count, bool addFixed, QString *error);
    // The ids of the quotas' points and then of the rest, appended to *picked.
    bool drawByQuota(SectionPlan &section, int count, const QList<Quota> &quotas,
                     QList<qint64> *picked, QString *error);
    // count candidates of the type drawn uniformly by probing random ids
    // between the lowest and highest candidate, unless the candidates are too
    // few or too sparse for it (*drawn false: draw from every id).
    bool drawByProbing(int type, int count, QList<qint64> *picked, bool *drawn, QString *error);
    // Up to count of ids (which it reorders), recent ones only when needed;
    // gives how many of those it took.
    int drawFrom(QList<qint64> &ids, int count, QList<qint64> *picked);

    QuestionBank &m_bank;
    const SettingsFile &m_ini;
    QRandomGenerator &m_random;
    std::array<int, QuestionTypeCount> m_fixedCounts{};
    QHash<qint64, qint64> m_recentUses; // question id -> newest recent paper that printed it
    QList<Quota> m_quotas;
    int m_sectionIndex = -1;
};

// What the user is told about a draw: the repeats and shortfalls of every
// section, one line each.
QStringList drawNotes(const QList<SectionPlan> &sections);
