#include "compose/optionlayout.h"

#include "compose/document.h"
#include "compose/richtyping.h"

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace {

enum class OptionLayout { OnePerLine, OneLine, TwoPerLine };

const std::array<QString, 6> Letters{u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s, u"F"_s};

bool hasPictures(const QuestionRich &rich)
{
    for (const QString &letter : Letters) {
        if (!rich.picturesFor(letter).isEmpty())
            return true;
    }
    return false;
}

OptionLayout chooseOptionLayout(const Question &q, const QuestionRich &rich,
                                const OptionLayoutSettings &settings)
{
    // A picture needs the width of the column, not a share of a line.
    if (settings.everyLine || hasPictures(rich))
        return OptionLayout::OnePerLine;
    qint64 max = 0;
    qint64 sum = 0;
    for (const QString &option : q.options()) {
        max = std::max<qint64>(max, option.size());
        sum += option.size();
    }
    const qint64 ab = q.A.size() + q.B.size();
    const qint64 cd = q.C.size() + q.D.size();
    const qint64 ef = q.E.size() + q.F.size();
    if (max > settings.oneOver || ab > settings.abLessThan || cd > settings.abLessThan ||
        ef > settings.abLessThan)
        return OptionLayout::OnePerLine;
    if (sum < settings.allLessThan)
        return OptionLayout::OneLine;
    // Here every pair is at most abLessThan. A pair of exactly that length
    // does not force one option per line, and C+D or E+F of that length share
    // a line already; A+B of that length shares its line as well.
    return OptionLayout::TwoPerLine;
}

// Column positions: 10 points per character plus 20 per option before the stop.
float tabStop(qint64 characters, qint64 options)
{
    return float((characters + 2 * options) * 10);
}

// Types "before" (a tab or a new paragraph), the option's label and its text.
class OptionTyper
{
public:
    OptionTyper(Document &document, const Question &q, const QuestionRich &rich)
        : m_document(document)
        , m_options(q.options())
        , m_rich(rich)
    {
    }

    void operator()(int index, QStringView before = {})
    {
        const QString &letter = Letters[std::size_t(index)];
        m_document.typeText(before % letter % u'.');
        typeField(m_document, m_rich, letter, m_options[std::size_t(index)]);
    }

private:
    Document &m_document;
    std::array<QString, 6> m_options;
    const QuestionRich &m_rich;
};

void writeOnePerLine(Document &document, const Question &q, const QuestionRich &rich)
{
    OptionTyper option(document, q, rich);
    // A to C stand even when empty, so the bare label keeps its line.
    option(0);
    option(1, u"\r");
    option(2, u"\r");
    if (!q.D.isEmpty() || !rich.picturesFor(Letters[3]).isEmpty())
        option(3, u"\r");
    if (!q.E.isEmpty() || !rich.picturesFor(Letters[4]).isEmpty())
        option(4, u"\r");
    if (!q.F.isEmpty() || !rich.picturesFor(Letters[5]).isEmpty())
        option(5, u"\r");
    document.typeParagraph();
}

// The stops of B, C and D.
using OneLineStops = std::array<float, 3>;

OneLineStops lengthStops(const Question &q)
{
    return {tabStop(q.A.size(), 1), tabStop(q.A.size() + q.B.size(), 2),
            tabStop(q.A.size() + q.B.size() + q.C.size(), 3)};
}

float lengthStop(const Question &q)
{
    return tabStop(std::max(q.A.size(), q.C.size()), 1);
}

// Whether every option with its label fits in a column of the given width;
// E and F have no stop of their own on one line, so they never fit there.
bool optionsFit(const Question &q, const OptionLayoutSettings &settings, float width, bool withEF)
{
    if (!withEF && (!q.E.isEmpty() || !q.F.isEmpty()))
        return false;
    for (const QString &option : q.options()) {
        if ((option.size() + 2) * settings.fontSize > width)
            return false;
    }
    return true;
}

void writeOneLine(Document &document, const Question &q, const QuestionRich &rich,
                  const OneLineStops &stops)
{
    OptionTyper option(document, q, rich);
    option(0);
    document.addTabStop(stops[0]);
    option(1, u"\t");
    document.addTabStop(stops[1]);
    option(2, u"\t");
    if (!q.D.isEmpty()) {
        document.addTabStop(stops[2]);
        option(3, u"\t");
    }
    // E and F have no stop of their own: they go to the next default stop.
    if (!q.E.isEmpty())
        option(4, u"\t");
    if (!q.F.isEmpty())
        option(5, u"\t");
    document.typeParagraph();
}

void writeTwoPerLine(Document &document, const Question &q, const QuestionRich &rich, float stop)
{
    OptionTyper option(document, q, rich);
    document.clearTabStops();
    option(0);
    document.addTabStop(stop);
    option(1, u"\t");
    document.typeParagraph(); // takes the stop over, so D and F line up under B
    option(2);
    if (!q.D.isEmpty())
        option(3, u"\t");
    // E and F get a line of their own whenever either holds text, whether or
    // not D does, so no option is left off the paper.
    if (!q.E.isEmpty() || !q.F.isEmpty()) {
        document.typeParagraph();
        if (!q.E.isEmpty())
            option(4);
        if (!q.F.isEmpty())
            option(5, u"\t");
    }
    document.typeParagraph();
}

} // namespace

void writeChoiceOptions(Document &document, const Question &question,
                        const OptionLayoutSettings &settings, const QuestionRich &rich)
{
    OptionLayout layout = chooseOptionLayout(question, rich, settings);
    const float width = settings.columnWidth;
    if (layout == OptionLayout::OneLine) {
        const OneLineStops stops = lengthStops(question);
        const float lastStop = question.D.isEmpty() ? stops[1] : stops[2];
        if (width > 0 && settings.align && optionsFit(question, settings, width / 4, false)) {
            writeOneLine(document, question, rich, {width / 4, width / 2, width * 3 / 4});
            return;
        }
        if (width <= 0 || lastStop < width) {
            writeOneLine(document, question, rich, stops);
            return;
        }
        layout = OptionLayout::TwoPerLine;
    }
    if (layout == OptionLayout::TwoPerLine) {
        const float stop = lengthStop(question);
        if (width > 0 && settings.align && optionsFit(question, settings, width / 2, true)) {
            writeTwoPerLine(document, question, rich, width / 2);
            return;
        }
        if (width <= 0 || stop < width) {
            writeTwoPerLine(document, question, rich, stop);
            return;
        }
    }
    writeOnePerLine(document, question, rich);
}
