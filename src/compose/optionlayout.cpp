#include "compose/optionlayout.h"

#include "compose/document.h"

#include <algorithm>
#include <array>

namespace {

enum class OptionLayout { OnePerLine, OneLine, TwoPerLine };

OptionLayout chooseOptionLayout(const Question &q, const OptionLayoutSettings &settings)
{
    if (settings.everyLine)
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

void writeOnePerLine(Document &document, const Question &q)
{
    // A to C stand even when empty, so the bare label keeps its line.
    document.typeText(u"A." % q.A % u"\rB." % q.B % u"\rC." % q.C);
    if (!q.D.isEmpty())
        document.typeText(u"\rD." % q.D);
    if (!q.E.isEmpty())
        document.typeText(u"\rE." % q.E);
    if (!q.F.isEmpty())
        document.typeText(u"\rF." % q.F);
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

void writeOneLine(Document &document, const Question &q, const OneLineStops &stops)
{
    document.typeText(u"A." % q.A);
    document.addTabStop(stops[0]);
    document.typeText(u"\tB." % q.B);
    document.addTabStop(stops[1]);
    document.typeText(u"\tC." % q.C);
    if (!q.D.isEmpty()) {
        document.addTabStop(stops[2]);
        document.typeText(u"\tD." % q.D);
    }
    // E and F have no stop of their own: they go to the next default stop.
    if (!q.E.isEmpty())
        document.typeText(u"\tE." % q.E);
    if (!q.F.isEmpty())
        document.typeText(u"\tF." % q.F);
    document.typeParagraph();
}

void writeTwoPerLine(Document &document, const Question &q, float stop)
{
    document.clearTabStops();
    document.typeText(u"A." % q.A);
    document.addTabStop(stop);
    document.typeText(u"\tB." % q.B);
    document.typeParagraph(); // takes the stop over, so D and F line up under B
    document.typeText(u"C." % q.C);
    if (!q.D.isEmpty())
        document.typeText(u"\tD." % q.D);
    // E and F get a line of their own whenever either holds text, whether or
    // not D does, so no option is left off the paper.
    if (!q.E.isEmpty() || !q.F.isEmpty()) {
        document.typeParagraph();
        if (!q.E.isEmpty())
            document.typeText(u"E." % q.E);
        if (!q.F.isEmpty())
            document.typeText(u"\tF." % q.F);
    }
    document.typeParagraph();
}

} // namespace

void writeChoiceOptions(Document &document, const Question &question,
                        const OptionLayoutSettings &settings)
{
    OptionLayout layout = chooseOptionLayout(question, settings);
    const float width = settings.columnWidth;
    if (layout == OptionLayout::OneLine) {
        const OneLineStops stops = lengthStops(question);
        const float lastStop = question.D.isEmpty() ? stops[1] : stops[2];
        if (width > 0 && settings.align && optionsFit(question, settings, width / 4, false)) {
            writeOneLine(document, question, {width / 4, width / 2, width * 3 / 4});
            return;
        }
        if (width <= 0 || lastStop < width) {
            writeOneLine(document, question, stops);
            return;
        }
        layout = OptionLayout::TwoPerLine;
    }
    if (layout == OptionLayout::TwoPerLine) {
        const float stop = lengthStop(question);
        if (width > 0 && settings.align && optionsFit(question, settings, width / 2, true)) {
            writeTwoPerLine(document, question, width / 2);
            return;
        }
        if (width <= 0 || stop < width) {
            writeTwoPerLine(document, question, stop);
            return;
        }
    }
    writeOnePerLine(document, question);
}
