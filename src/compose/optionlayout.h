#pragma once

#include "bank/question.h"
#include "bank/richtext.h"

class Document;

// The settings that choose how a choice question's options are laid out.
struct OptionLayoutSettings
{
    bool everyLine = true; // every option on a line of its own, whatever the lengths
    int oneOver = 0;       // an option longer than this: one per line
    int abLessThan = 0;    // a pair A+B, C+D or E+F longer than this: one per line
    int allLessThan = 0;   // all options together shorter than this: one line
    // The text column's width in points; 0 leaves the stops where the lengths
    // put them, however far out. Otherwise no stop goes beyond it: a layout
    // whose stops would gives way to the next narrower one.
    float columnWidth = 0;
    float fontSize = 9; // points; a character is taken to be this wide
    // Stops at quarters (one line) or halves (two per line) of the column,
    // the same for every question, when the options fit in them.
    bool align = false;
};

// Types the options A to F of a choice question, starting in the empty
// paragraph after the stem and ending with the last option's paragraph closed.
// The layout (one per line, all on one line, or two per line) is chosen by the
// options' lengths in UTF-16 code units; tab stops are set on the options'
// paragraphs as the layout needs them, within the column width when one is given.
// Options keep their formatting from rich; an option with a picture makes it
// one per line, the picture after the option's text.
void writeChoiceOptions(Document &document, const Question &question,
                        const OptionLayoutSettings &settings, const QuestionRich &rich = {});
