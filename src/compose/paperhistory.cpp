#include "compose/paperhistory.h"

#include "bank/questionbank.h"
#include "compose/paperoptions.h"
#include "compose/paperwriter.h"
#include "compose/settingsfile.h"
#include "compose/versions.h"

#include <QFile>
#include <QTemporaryDir>

#include <array>

namespace {

bool isChoice(int type)
{
    return type == int(QuestionType::Single) || type == int(QuestionType::Multiple);
}

// The bank's letters of printed's options in printed order, found by text in
// the drawn question. Options of equal text print alike, so either letter
// will do for them.
QString optionOrder(const Question &printed, const Question &drawn)
{
    const std::array<QString, 6> original = drawn.options();
    std::array<bool, 6> taken{};
    QString order;
    for (const QString &text : printed.options()) {
        if (text.isEmpty())
            continue;
        for (size_t j = 0; j < original.size(); ++j) {
            if (!taken[j] && original[j] == text) {
                taken[j] = true;
                order += QChar(u'A' + int(j));
                break;
            }
        }
    }
    return order;
}

} // namespace

PaperRecord makePaperRecord(const ComposedPapers &papers, quint32 seed)
{
    PaperRecord record;
    record.created = QDateTime::currentDateTime();
    record.title = papers.title;
    record.seed = seed;
    record.settings = papers.settings;
    record.versions = int(papers.versions.size());
    record.answerKey = papers.key.has_value();
    for (qsizetype v = 0; v < papers.versions.size(); ++v) {
        const QList<SectionPlan> &sections = papers.versions[v].sections;
        for (qsizetype s = 0; s < sections.size(); ++s) {
            const SectionPlan &section = sections[s];
            if (v == 0)
                record.questionCount += int(section.questions.size());
            // Every version holds the same questions; the first as drawn.
            const QList<Question> &drawn = papers.versions.first().sections[s].questions;
            for (qsizetype p = 0; p < section.questions.size(); ++p) {
                RecordedQuestion r;
                r.version = int(v);
                r.section = section.sectionIndex;
                r.position = int(p);
                r.type = int(section.type);
                r.score = section.score;
                r.question = section.questions[p];
                if (isChoice(r.type)) {
                    const auto same =
                        std::find_if(drawn.begin(), drawn.end(),
                                     [&](const Question &q) { return q.id == r.question.id; });
                    r.optionOrder =
                        optionOrder(r.question, same != drawn.end() ? *same : r.question);
                }
                record.questions.append(std::move(r));
            }
        }
    }
    return record;
}

bool recordPapers(QuestionBank &bank, const ComposedPapers &papers, quint32 seed, QString *error,
                  qint64 *id)
{
    return bank.recordPaper(makePaperRecord(papers, seed), error, id);
}

bool reprintPapers(const PaperRecord &record, bool answerKey, ComposedPapers *papers,
                   QString *error)
{
    *papers = ComposedPapers();
    // A damaged record must not ask for millions of versions.
    if (record.versions < 1 || record.versions > MaxVersions) {
        if (error)
            *error =
                QStringLiteral("试卷记录 %1 已损坏：版本数 %2").arg(record.id).arg(record.versions);
        return false;
    }
    // The writer reads its settings from a file: the one recorded, not today's.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lumo.ini"));
    QFile file(path);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly) ||
        file.write(record.settings) != record.settings.size() || !file.flush()) {
        if (error)
            *error = QStringLiteral("无法写入临时设置文件：") + file.errorString();
        return false;
    }
    file.close();
    const SettingsFile ini(path);

    QList<PaperVersion> versions(record.versions);
    for (qsizetype v = 0; v < versions.size(); ++v)
        versions[v].title = versionTitle(record.title, int(v), int(versions.size()));
    for (const RecordedQuestion &r : record.questions) {
        if (r.version < 0 || r.version >= versions.size())
            continue;
        QList<SectionPlan> &sections = versions[r.version].sections;
        if (sections.isEmpty() || sections.last().sectionIndex != r.section) {
            SectionPlan section;
            section.type = QuestionType(std::clamp(r.type, 0, QuestionTypeCount - 1));
            section.sectionIndex = std::clamp(r.section, 0, QuestionTypeCount - 1);
            section.score = r.score;
            sections.append(section);
        }
        sections.last().questions.append(r.question);
    }
    if (!writePapers(ini, versions, answerKey, readVersionOptions(ini).answerAnalysis, papers,
                     error))
        return false;
    papers->title = record.title;
    papers->settings = record.settings;
    papers->versions = versions;
    return true;
}
