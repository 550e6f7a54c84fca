/*
 * Chooses the questions of each section of one paper. prepare reads the flagged counts per type,
 * the recent uses and the quotas once. selectSection is then called per type: it reads that type's
 * settings, and drawQuestions picks ids by quota, by probing random ids or from the full candidate
 * list, then loads the questions, adds the flagged ones and shuffles them all. drawFrom prefers
 * questions that were not printed recently and falls back to the least recently used.
 * m_sectionIndex numbers only the sections that end up holding questions, and drawNotes turns
 * repeats and shortfalls into lines for the user.
 */
#include "compose/selection.h"

#include "bank/questionbank.h"
#include "compose/settingsfile.h"

#include <QRandomGenerator>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

// For index 2 with 4 questions at 5 points each, this gives 三、, the type's name, then
// (共4题，每题5分，共20分).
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

// Resetting the counts and the numeral counter lets a second prepare start a new paper. Each
// failed bank read returns false with *error as the bank set it.
bool QuestionSelection::prepare(QString *error)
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
    // avoidRecent is 0 when it is absent or not a number.
    auto uses = m_bank.recentUses(m_ini.readInteger(QStringLiteral("avoidRecent"), 0), error);
    if (!uses)
        return false;
    m_recentUses = std::move(*uses);
    auto quotas = m_bank.quotas(error);
    if (!quotas)
        return false;
    m_quotas = std::move(*quotas);
    return true;
}

bool QuestionSelection::selectSection(QuestionType type, std::optional<SectionPlan> *plan,
                                      QString *error)
{
    plan->reset();
    const int code = int(type);
    // The keys carry the type's code: code 2 reads random_t2 and f2. A missing random count means
    // 10, and a missing score means 0.
    const int randomCount = m_ini.readInteger(u"random_t" % QString::number(code), 10);
    if (randomCount < 1)
        return true; // the type's flagged questions stay off the paper too

    SectionPlan section;
    section.type = type;
    section.randomCount = randomCount;
    section.fixedCount = m_fixedCounts[size_t(code)];
    section.score = m_ini.readInteger(u"f" % QString::number(code), 0);
    // Flagged questions are fetched only when the bank counted some for this type, which saves a
    // query otherwise.
    if (!drawQuestions(section, randomCount, section.fixedCount != 0, error))
        return false;
    // A type with neither drawn nor flagged questions gets no section and uses up no numeral.
    if (section.questions.isEmpty())
        return true;

    // Counting up from -1 makes the first written section index 0.
    section.sectionIndex = ++m_sectionIndex;
    *plan = std::move(section);
    return true;
}

bool QuestionSelection::drawQuestions(SectionPlan &section, int count, bool addFixed,
                                      QString *error)
{
    const int type = int(section.type);
    // All reads see one state of the bank, so a flag set meanwhile by another
    // process cannot put a question in both parts.
    const std::unique_ptr<ReadSnapshot> snapshot = m_bank.readSnapshot(error);
    if (!snapshot)
        return false;

    QList<Quota> quotas;
    for (const Quota &quota : std::as_const(m_quotas)) {
        if (quota.type == type)
            quotas.append(quota);
    }
    QList<qint64> picked;
    // Quotas take precedence. Probing and the full list serve only types without any quota.
    if (!quotas.isEmpty()) {
        if (!drawByQuota(section, count, quotas, &picked, error))
            return false;
    } else {
        bool probed = false;
        if (!drawByProbing(type, count, &picked, &probed, error))
            return false;
        // When probing declined or fell short, every candidate id is read and sampled instead.
        if (!probed) {
            auto ids = m_bank.candidateIds(type, error);
            if (!ids)
                return false;
            section.repeats += drawFrom(*ids, count, &picked);
        }
    }

    auto questions = m_bank.questionsByIds(picked, error);
    if (!questions)
        return false;
    if (addFixed) {
        const auto fixed = m_bank.fixedQuestions(type, error);
        if (!fixed)
            return false;
        *questions += *fixed;
    }
    // The flagged questions came last; mix them in with the others.
    for (qsizetype i = questions->size() - 1; i > 0; --i)
        questions->swapItemsAt(i, qsizetype(m_random.bounded(quint64(i) + 1)));
    section.questions = std::move(*questions);
    return true;
}

bool QuestionSelection::drawByQuota(SectionPlan &section, int count, const QList<Quota> &quotas,
                                    QList<qint64> *picked, QString *error)
{
    const int type = int(section.type);
    QSet<qint64> quotaIds;
    // rest goes down by what each quota asked, not by what it gave, so a point short of questions
    // does not pass its deficit on. With count 10 and quotas of 3 and 4, where the first gives
    // only 2: rest is 3, and the section draws 2+4+3=9.
    int rest = count;
    for (const Quota &quota : quotas) {
        auto ids = m_bank.candidateIdsOfPoint(type, quota.point, error);
        if (!ids)
            return false;
        for (qint64 id : std::as_const(*ids))
            quotaIds.insert(id);
        const qsizetype before = picked->size();
        section.repeats += drawFrom(*ids, quota.count, picked);
        const int given = int(picked->size() - before);
        // The shortfall is recorded for drawNotes; the draw carries on with what there was.
        if (given < quota.count)
            section.shortfalls.append({quota.point, quota.count, given});
        rest -= quota.count;
    }
    if (rest < 1)
        return true;
    auto ids = m_bank.candidateIds(type, error);
    if (!ids)
        return false;
    // Leaves only questions outside every quota's point for the remainder.
    ids->removeIf([&](qint64 id) { return quotaIds.contains(id); });
    section.repeats += drawFrom(*ids, rest, picked);
    return true;
}

bool QuestionSelection::drawByProbing(int type, int count, QList<qint64> *picked, bool *drawn,
                                      QString *error)
{
    // Probing pays only when the candidates are many beside the count (so that
    // few probes hit one already taken) and not too thinly spread over their
    // ids; otherwise reading every id is as quick.
    constexpr qint64 Margin = 4;
    constexpr qint64 Spread = 8;
    constexpr int MaxRounds = 16;
    *drawn = false;
    if (count < 1)
        return true;
    const auto span = m_bank.candidateSpan(type, error);
    if (!span)
        return false;
    // range counts every id from the lowest to the highest: first 100 and last 1099 give 1000.
    const qint64 range = span->last - span->first + 1;
    // Recent questions are refused like taken ones: they must leave plenty.
    const qint64 fresh = span->count - m_recentUses.size();
    // With count 10, at least 40 candidates must be fresh, and 200 candidates may span at most
    // 1600 ids before probing is declined.
    if (fresh < Margin * count || span->count * Spread < range)
        return true;

    QSet<qint64> taken;
    QList<qint64> chosen;
    for (int round = 0; round < MaxRounds && chosen.size() < count; ++round) {
        // Enough probes for one round to find the rest most of the time.
        const double wanted = double(count - chosen.size());
        // About range/count probes are needed per hit. With 8 still wanted, range 1000 and 400
        // candidates: 8×2.5×1.25+8 = 33 probes.
        const auto probes = qsizetype(wanted * double(range) / double(span->count) * 1.25) + 8;
        QList<qint64> ids;
        ids.reserve(probes);
        for (qsizetype i = 0; i < probes; ++i)
            ids.append(span->first + qint64(m_random.bounded(quint64(range))));
        const auto hits = m_bank.candidatesAmong(type, ids, error);
        if (!hits)
            return false;
        const QSet<qint64> candidates(hits->begin(), hits->end());
        // Taken in the order drawn: each a uniform pick among those left.
        for (qint64 id : std::as_const(ids)) {
            if (chosen.size() == count)
                break;
            // Repeated probes and recently used ids are skipped. Recent questions therefore never
            // come through probing, only through drawFrom's fallback.
            if (candidates.contains(id) && !m_recentUses.contains(id) && !taken.contains(id)) {
                taken.insert(id);
                chosen.append(id);
            }
        }
    }
    // Only counts that disagree with the rows get here empty-handed.
    if (chosen.size() < count)
        return true;
    picked->append(chosen);
    *drawn = true;
    return true;
}

int QuestionSelection::drawFrom(QList<qint64> &ids, int count, QList<qint64> *picked)
{
    // Partial Fisher-Yates: the first `picks` places end up a uniform sample.
    const auto sample = [&](QList<qint64> &pool, qsizetype picks) {
        for (qsizetype i = 0; i < picks; ++i)
            pool.swapItemsAt(i, i + qsizetype(m_random.bounded(quint64(pool.size() - i))));
        picked->append(pool.first(picks));
    };
    QList<qint64> recent;
    if (!m_recentUses.isEmpty()) {
        // Splits the list in two: recent keeps only the recently used ids, and ids keeps only the
        // others.
        recent = ids;
        recent.removeIf([&](qint64 id) { return !m_recentUses.contains(id); });
        ids.removeIf([&](qint64 id) { return m_recentUses.contains(id); });
    }
    // With count 10 and 6 fresh ids, all 6 are taken and 4 are left for recent ones.
    const qsizetype fresh = std::clamp<qsizetype>(count, 0, ids.size());
    sample(ids, fresh);

    // Capped by the recent ids available; what neither list can supply is simply not drawn.
    const qsizetype repeats = std::min<qsizetype>(count - fresh, recent.size());
    if (repeats <= 0)
        return 0;
    // Least recently used first; among those last printed on the same paper,
    // the draw decides.
    const auto lastUse = [&](qint64 id) { return m_recentUses.value(id); };
    std::stable_sort(recent.begin(), recent.end(),
                     [&](qint64 a, qint64 b) { return lastUse(a) < lastUse(b); });
    // Every id used before the boundary is taken outright, and only those tied at it are sampled.
    // With 3 repeats needed and last uses 1, 2, 5, 5, 5: boundary 5, older 2, and one of the three
    // 5s is drawn.
    const qint64 boundary = lastUse(recent[repeats - 1]);
    qsizetype older = 0;
    // The loop stops by recent[repeats - 1] at the latest, since that id holds the boundary.
    while (lastUse(recent[older]) < boundary)
        ++older;
    picked->append(recent.first(older));
    QList<qint64> tied;
    for (qsizetype i = older; i < recent.size() && lastUse(recent[i]) == boundary; ++i)
        tied.append(recent[i]);
    sample(tied, repeats - older);
    // The caller adds this to the section's repeats.
    return int(repeats);
}

QStringList drawNotes(const QList<SectionPlan> &sections)
{
    // Sections come in order, and within each the shortfalls come before the repeats line.
    QStringList notes;
    for (const SectionPlan &section : sections) {
        const QString &type = QuestionTypeNames[size_t(section.type)];
        for (const SectionPlan::Shortfall &s : section.shortfalls) {
            // An empty knowledge point is shown as （无）.
            notes << type % u"：知识点“" % (s.point.isEmpty() ? u"（无）"_s : s.point) % u"”只有 " %
                         QString::number(s.given) % u" 题可用，少于分配的 " %
                         QString::number(s.asked) % u" 题";
        }
        if (section.repeats > 0) {
            notes << type % u"：未在最近试卷中出现的题目不够，重复使用了 " %
                         QString::number(section.repeats) % u" 题";
        }
    }
    return notes;
}
